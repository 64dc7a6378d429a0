// A stand-in for Speech Dispatcher on a unix socket, speaking enough of its
// text protocol (SSIP) for the game's client: the client's name, the
// settings, the voice list, SPEAK with its text, CANCEL. It may hold its
// answers (as a daemon whose sound output hangs stops answering), keeping
// every command it is sent. The client reaches it through SPEECHD_ADDRESS.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace boralmi {

class StandInSpeechd {
 public:
  // Listens on `socket`; its voice list has one voice of each of `languages`,
  // all of them whatever language the client asks for (as Debian 12's daemon
  // does). Answers until hold() unless `answering` is false.
  StandInSpeechd(std::filesystem::path socket, std::vector<std::string> languages, bool answering = true);
  // Closes every connection: a client still waiting reads the end.
  ~StandInSpeechd();
  StandInSpeechd(const StandInSpeechd&) = delete;
  StandInSpeechd& operator=(const StandInSpeechd&) = delete;

  // "unix_socket:<path>", for SPEECHD_ADDRESS.
  std::string address() const { return "unix_socket:" + socket_.string(); }
  // From now on commands are kept and none is answered.
  void hold();
  // Answers the commands held, in order, and those that follow.
  void answer();
  // Waits (at most `seconds`) until a command line starting with `prefix` came
  // (without its line end; a SPEAK's text comes as one line "TEXT <text>").
  bool wait_for_command(const std::string& prefix, int seconds = 20) const;

 private:
  struct Client {
    int fd;
    std::string in;                 // bytes not yet taken as lines
    std::vector<std::string> held;  // answers not yet sent
    bool in_text = false;           // between SPEAK and the line "."
    std::string text;
  };
  void serve();
  // Takes one line of `client`'s, keeps it and gives its answer ("" for none).
  std::string take(Client& client, const std::string& line);

  std::filesystem::path socket_;
  std::vector<std::string> languages_;
  int listen_fd_ = -1;
  int wake_[2] = {-1, -1};  // a pipe whose write end ends or wakes serve()
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool answering_;
  bool ending_ = false;
  std::vector<std::string> commands_;
  std::thread thread_;
};

}  // namespace boralmi
