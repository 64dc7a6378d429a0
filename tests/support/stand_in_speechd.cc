/*
 * Answers a speech client over a Unix stream socket with fixed replies, so that a test can see
 * which commands were sent and choose when the answers go out. One thread runs serve(), which
 * polls the listening socket, a wake pipe and the clients, cuts the input into lines and passes
 * each to take(). The replies collect per client and leave only while answering_ is set. The
 * test's thread shares answering_, ending_ and commands_ with it under mutex_, and a byte in the
 * pipe ends a poll that has no timeout.
 */
#include "support/stand_in_speechd.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace boralmi {

namespace {

// Only the line is put in upper case, so `word` must be given in capitals. It is a plain prefix
// test: "speak" and "SPEAKING" both match "SPEAK".
bool starts_with_word(std::string_view line, std::string_view word) {
  if (line.size() < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(line[i])) != word[i]) return false;
  }
  return true;
}

void send_text(int fd, const std::string& text) {
  // A client gone meanwhile is no failure of the stand-in.
  (void)!::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
}

}  // namespace

StandInSpeechd::StandInSpeechd(std::filesystem::path socket, std::vector<std::string> languages,
                               bool answering)
    : socket_(std::move(socket)), languages_(std::move(languages)), answering_(answering) {
  listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = socket_.string();
  // The path must leave room for its closing zero, which the memcpy below copies too.
  if (listen_fd_ < 0 || path.size() >= sizeof address.sun_path) throw std::runtime_error("no socket " + path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ::unlink(path.c_str());
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listen_fd_, 8) != 0 || ::pipe(wake_) != 0) {
    throw std::runtime_error("cannot listen on " + path);
  }
  // Started last, since serve() uses the listening socket and the pipe from its first pass.
  thread_ = std::thread([this] { serve(); });
}

StandInSpeechd::~StandInSpeechd() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  (void)!::write(wake_[1], "x", 1);
  // The thread must be gone before the descriptors it polls are closed.
  thread_.join();
  ::close(listen_fd_);
  ::close(wake_[0]);
  ::close(wake_[1]);
  ::unlink(socket_.c_str());
}

void StandInSpeechd::hold() {
  std::lock_guard lock(mutex_);
  answering_ = false;
}

void StandInSpeechd::answer() {
  {
    std::lock_guard lock(mutex_);
    answering_ = true;
  }
  (void)!::write(wake_[1], "x", 1);
}

// Looks through everything recorded so far, so a command that came before the call counts at once.
// False means the time ran out.
bool StandInSpeechd::wait_for_command(const std::string& prefix, int seconds) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::seconds(seconds), [&] {
    return std::any_of(commands_.begin(), commands_.end(),
                       [&](const std::string& c) { return c.starts_with(prefix); });
  });
}

void StandInSpeechd::serve() {
  std::vector<Client> clients;
  for (;;) {
    // Slot 0 is the listening socket, slot 1 the wake pipe, and client i has slot i + 2.
    std::vector<pollfd> fds{{listen_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    for (const Client& c : clients) fds.push_back({c.fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), -1) < 0) continue;
    bool answering = false;
    {
      std::lock_guard lock(mutex_);
      if (ending_) break;
      answering = answering_;
    }
    if (fds[1].revents != 0) {
      char drained[64];
      (void)!::read(wake_[0], drained, sizeof drained);
    }
    if (fds[0].revents & POLLIN) {
      const int fd = ::accept(listen_fd_, nullptr, nullptr);
      if (fd >= 0) clients.push_back({fd});
    }
    for (size_t i = 0; i < clients.size(); ++i) {
      Client& c = clients[i];
      // A client accepted in this pass has no slot yet; its input waits for the next poll.
      const pollfd* p = i + 2 < fds.size() ? &fds[i + 2] : nullptr;
      if (p != nullptr && p->fd == c.fd && p->revents != 0) {
        char buffer[4096];
        const ssize_t got = ::recv(c.fd, buffer, sizeof buffer, 0);
        if (got <= 0) {
          ::close(c.fd);
          // Only marked here and erased after the loop, because erasing now would shift the later
          // clients away from their slots.
          c.fd = -1;
          continue;
        }
        c.in.append(buffer, static_cast<size_t>(got));
        // A read may end inside a line: "SPE" stays in c.in until "AK\r\n" completes it.
        for (size_t end; (end = c.in.find("\r\n")) != std::string::npos;) {
          std::string reply = take(c, c.in.substr(0, end));
          if (!reply.empty()) c.held.push_back(std::move(reply));
          c.in.erase(0, end + 2);
        }
      }
      if (!answering) continue;
      for (const std::string& reply : c.held) send_text(c.fd, reply);
      c.held.clear();
    }
    std::erase_if(clients, [](const Client& c) { return c.fd < 0; });
  }
  for (const Client& c : clients) ::close(c.fd);
}

std::string StandInSpeechd::take(Client& client, const std::string& line) {
  std::string reply;
  std::string kept = line;
  // After SPEAK, lines are text until a lone ".". The lines "a", "..b", "." are recorded as the
  // single command "TEXT a\n.b", and only the "." gets a reply.
  if (client.in_text) {
    if (line != ".") {
      // A line of the text; a leading dot comes doubled.
      client.text += (client.text.empty() ? "" : "\n") + (line.starts_with("..") ? line.substr(1) : line);
      return "";
    }
    kept = "TEXT " + client.text;
    client.text.clear();
    client.in_text = false;
    reply = "225-1\r\n225 OK MESSAGE QUEUED\r\n";
  } else if (starts_with_word(line, "SET SELF CLIENT_NAME")) {
    reply = "208 OK CLIENT NAME SET\r\n";
  } else if (starts_with_word(line, "SET SELF LANGUAGE")) {
    reply = "201 OK LANGUAGE SET\r\n";
  } else if (starts_with_word(line, "SET SELF PRIORITY")) {
    reply = "202 OK PRIORITY SET\r\n";
  } else if (starts_with_word(line, "SET SELF RATE")) {
    reply = "203 OK RATE SET\r\n";
  } else if (starts_with_word(line, "LIST SYNTHESIS_VOICES")) {
    for (size_t i = 0; i < languages_.size(); ++i) {
      reply += "249-voice" + std::to_string(i) + "\t" + languages_[i] + "\tnone\r\n";
    }
    reply += "249 OK VOICE LIST SENT\r\n";
  } else if (starts_with_word(line, "SPEAK")) {
    client.in_text = true;
    reply = "230 OK RECEIVING DATA\r\n";
  } else if (starts_with_word(line, "CANCEL")) {
    reply = "213 OK CANCELED\r\n";
  } else {
    reply = "300 ERR UNKNOWN COMMAND\r\n";
  }
  {
    // Recorded even while replies are held, so a test can wait for a command that is still
    // unanswered.
    std::lock_guard lock(mutex_);
    commands_.push_back(kept);
  }
  changed_.notify_all();
  return reply;
}

}  // namespace boralmi
