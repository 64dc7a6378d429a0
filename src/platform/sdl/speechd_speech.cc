#include "platform/sdl/speechd_speech.h"

#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

#if __has_include(<libspeechd.h>)
#include <libspeechd.h>
#define BORALMI_HAS_SPEECHD 1
#endif

namespace boralmi::sdl {

#ifdef BORALMI_HAS_SPEECHD

namespace {

using Clock = std::chrono::steady_clock;

// A little slower than the voice's default, for older listeners (-100..100).
constexpr int kRate = -10;
// How long the game's end waits for the voice to be stopped.
constexpr std::chrono::milliseconds kEndWait{500};

// libspeechd's functions. Loaded once and never unloaded: a thread left
// waiting on a service that never answered may still be inside them.
struct Library {
  decltype(&::spd_open2) open = nullptr;
  decltype(&::spd_close) close = nullptr;
  decltype(&::spd_say) say = nullptr;
  decltype(&::spd_cancel) cancel = nullptr;
  decltype(&::spd_set_language) set_language = nullptr;
  decltype(&::spd_set_voice_rate) set_rate = nullptr;
};

template <typename F>
bool find(void* handle, const char* name, F& function) {
  function = reinterpret_cast<F>(dlsym(handle, name));
  return function != nullptr;
}

// The library, or nothing where it is not installed.
const Library* library() {
  static const std::optional<Library> loaded = []() -> std::optional<Library> {
    void* handle = dlopen("libspeechd.so.2", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return std::nullopt;
    Library l;
    if (!find(handle, "spd_open2", l.open) || !find(handle, "spd_close", l.close) ||
        !find(handle, "spd_say", l.say) || !find(handle, "spd_cancel", l.cancel) ||
        !find(handle, "spd_set_language", l.set_language) ||
        !find(handle, "spd_set_voice_rate", l.set_rate)) {
      dlclose(handle);
      return std::nullopt;
    }
    return l;
  }();
  return loaded ? &*loaded : nullptr;
}

// An open connection, closed with the library's own call.
class Connection {
 public:
  Connection(const Library& library, SPDConnection* connection)
      : library_(library), connection_(connection) {}
  ~Connection() {
    if (connection_ != nullptr) library_.close(connection_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  SPDConnection* get() const { return connection_; }

 private:
  const Library& library_;
  SPDConnection* connection_;
};

// Whether `deadline` leaves time, and how much for poll(2).
int poll_ms(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : -1;
}

// Waits until `fd` can take `events`; false when the deadline passes first.
bool wait_ready(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    const int ms = poll_ms(deadline);
    if (ms < 0) return false;
    pollfd p{fd, events, 0};
    const int n = poll(&p, 1, ms);
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

bool send_all(int fd, std::string_view data, Clock::time_point deadline) {
  while (!data.empty()) {
    if (!wait_ready(fd, POLLOUT, deadline)) return false;
    const ssize_t sent = send(fd, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0 && errno != EAGAIN && errno != EINTR) return false;
    if (sent > 0) data.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

// Whether a voice's language, up to the next tab or the line's end, is
// Korean: "ko", "ko-KR", "ko_KR"; not Konkani's "kok".
bool is_korean(std::string_view language) {
  if (!language.starts_with("ko")) return false;
  return language.size() == 2 || std::string_view("-_\t\r").find(language[2]) != std::string_view::npos;
}

// Asks for the Korean voices ("LIST SYNTHESIS_VOICES ko": a service that
// cannot filter by language sends all its voices, thousands with espeak-ng)
// and reads the answer in one pass, in large reads, on the connection's own
// socket: libspeechd's reader takes a system call for each byte of it. True
// when one of them is Korean, false when none is, nothing when the service
// does not answer whole by `deadline`. Between two of the library's calls its
// unbuffered stream holds nothing that this could miss.
std::optional<bool> has_korean_voice(int fd, Clock::time_point deadline) {
  if (!send_all(fd, "LIST SYNTHESIS_VOICES ko\r\n", deadline)) return std::nullopt;
  bool korean = false;
  std::string pending;
  char buffer[16384];
  for (;;) {
    if (!wait_ready(fd, POLLIN, deadline)) return std::nullopt;
    const ssize_t got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) return std::nullopt;
    if (got < 0) continue;
    pending.append(buffer, static_cast<size_t>(got));
    size_t start = 0;
    for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
      // "249-name<TAB>language<TAB>variant", then "249 OK VOICE LIST SENT".
      const std::string_view line(pending.data() + start, end - start);
      if (line.size() < 4) return std::nullopt;
      if (line[3] == ' ') return korean && line[0] == '2';
      const size_t tab = line.find('\t');
      korean = korean || (tab != std::string_view::npos && is_korean(line.substr(tab + 1)));
    }
    pending.erase(0, start);
  }
}

// Each of the library's reads and writes on the connection gives up after
// `limit`, failing the call.
void limit_calls(int fd, std::chrono::milliseconds limit) {
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(limit).count();
  const timeval tv{static_cast<time_t>(us / 1'000'000), static_cast<suseconds_t>(us % 1'000'000)};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// A request of the game: stop the voice, then read `text` unless empty.
struct Request {
  std::string text;
};

}  // namespace

struct SpeechDispatcher::Shared {
  std::mutex mutex;  // guards the rest; never held during a call to the service
  std::condition_variable changed;
  VoiceState state = VoiceState::kWaiting;
  Clock::time_point connect_deadline;
  std::optional<Request> request;  // the newest, not yet taken
  bool gone = false;               // the SpeechDispatcher was destroyed
  bool finished = false;           // the service's thread is done with the connection
};

namespace {

// The service's thread: connects, checks for a Korean voice, then carries the
// requests out until the SpeechDispatcher is gone or the service fails.
void serve(const std::shared_ptr<SpeechDispatcher::Shared>& shared, const Library& library,
           SpeechLimits limits) {
  // A write to a daemon that went away fails instead of ending the program.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  struct Finish {
    SpeechDispatcher::Shared& shared;
    ~Finish() {
      std::lock_guard lock(shared.mutex);
      shared.finished = true;
      shared.changed.notify_all();
    }
  };

  // The address from SPEECHD_ADDRESS or the user's default; the daemon is
  // spawned when it is not running. This may never return: the deadline that
  // state() keeps gives up on it.
  char* error = nullptr;
  Connection connection(library,
                        library.open("boralmi", "main", nullptr, SPD_MODE_SINGLE, nullptr, 1, &error));
  std::free(error);
  const Finish finish{*shared};
  VoiceState found = VoiceState::kFailed;
  if (connection.get() != nullptr) {
    const int fd = connection.get()->socket;
    limit_calls(fd, limits.call);
    if (library.set_language(connection.get(), "ko") == 0) {
      const std::optional<bool> korean = has_korean_voice(fd, Clock::now() + limits.call);
      if (korean == false) found = VoiceState::kNoVoice;
      if (korean == true && library.set_rate(connection.get(), kRate) == 0) found = VoiceState::kReady;
    }
  }
  {
    std::lock_guard lock(shared->mutex);
    if (shared->state != VoiceState::kWaiting || shared->gone) return;  // given up on, or no game
    shared->state = found;
    shared->changed.notify_all();
  }
  if (found != VoiceState::kReady) return;

  for (;;) {
    Request request;
    bool last = false;
    {
      std::unique_lock lock(shared->mutex);
      shared->changed.wait(lock, [&] { return shared->request || shared->gone; });
      if (!shared->request) return;
      request = std::move(*shared->request);
      shared->request.reset();
      last = shared->gone;
    }
    bool answered = library.cancel(connection.get()) == 0;
    if (answered && !request.text.empty()) {
      answered = library.say(connection.get(), SPD_TEXT, request.text.c_str()) >= 0;
    }
    if (!answered) {
      std::lock_guard lock(shared->mutex);
      shared->state = VoiceState::kFailed;
      return;
    }
    if (last) return;
  }
}

}  // namespace

SpeechDispatcher::SpeechDispatcher(SpeechLimits limits) : shared_(std::make_shared<Shared>()) {
  const Library* loaded = library();
  if (loaded == nullptr) {
    shared_->state = VoiceState::kNoService;
    return;
  }
  shared_->connect_deadline = Clock::now() + limits.connect;
  try {
    std::thread([shared = shared_, loaded, limits] { serve(shared, *loaded, limits); }).detach();
  } catch (const std::system_error&) {
    shared_->state = VoiceState::kFailed;  // no thread to be had: no voice, the game as without one
  }
}

SpeechDispatcher::~SpeechDispatcher() {
  std::unique_lock lock(shared_->mutex);
  shared_->gone = true;
  if (shared_->state != VoiceState::kReady) return;  // nothing said; a thread still connecting is left to end
  shared_->request = Request{};
  shared_->changed.notify_all();
  shared_->changed.wait_for(lock, kEndWait, [this] { return shared_->finished; });
}

VoiceState SpeechDispatcher::state() {
  std::lock_guard lock(shared_->mutex);
  if (shared_->state == VoiceState::kWaiting && Clock::now() >= shared_->connect_deadline) {
    shared_->state = VoiceState::kFailed;
  }
  return shared_->state;
}

void SpeechDispatcher::speak(const std::vector<std::string>& sentences) {
  // One message for the whole reading: the daemon's queue of several text
  // messages may drop some of them, and its voices read long texts whole.
  std::string text;
  for (const std::string& sentence : sentences) {
    if (sentence.empty()) continue;
    (text.empty() ? text : text += ' ') += sentence;
  }
  std::lock_guard lock(shared_->mutex);
  if (shared_->state != VoiceState::kReady) return;
  shared_->request = Request{std::move(text)};
  shared_->changed.notify_all();
}

void SpeechDispatcher::cancel() {
  std::lock_guard lock(shared_->mutex);
  if (shared_->state != VoiceState::kReady) return;
  shared_->request = Request{};
  shared_->changed.notify_all();
}

#else  // built without libspeechd's header: never a voice

struct SpeechDispatcher::Shared {};
SpeechDispatcher::SpeechDispatcher(SpeechLimits) {}
SpeechDispatcher::~SpeechDispatcher() = default;
VoiceState SpeechDispatcher::state() { return VoiceState::kNoService; }
void SpeechDispatcher::speak(const std::vector<std::string>&) {}
void SpeechDispatcher::cancel() {}

#endif

}  // namespace boralmi::sdl
