#include "platform/sdl/speechd_speech.h"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>
#include <string_view>
#include <thread>

#if __has_include(<libspeechd.h>)
#include <libspeechd.h>
#define BORALMI_HAS_SPEECHD 1
#endif

namespace boralmi::sdl {

#ifdef BORALMI_HAS_SPEECHD

namespace {

// A little slower than the voice's default, for older listeners (-100..100).
constexpr int kRate = -10;

// The loaded library and an open connection.
struct Client {
  void* library = nullptr;  // dlopen handle, closed last
  SPDConnection* connection = nullptr;
  decltype(&::spd_close) close = nullptr;
  decltype(&::spd_say) say = nullptr;
  decltype(&::spd_cancel) cancel = nullptr;

  ~Client() {
    if (connection != nullptr) close(connection);
    if (library != nullptr) dlclose(library);
  }
};

template <typename F>
bool find(void* library, const char* name, F& function) {
  function = reinterpret_cast<F>(dlsym(library, name));
  return function != nullptr;
}

bool is_korean(const char* language) {
  return language != nullptr && std::string_view(language).starts_with("ko");
}

// Loads the library, opens a connection and makes sure a Korean voice is
// there; nothing when any of it fails.
std::unique_ptr<Client> connect() {
  auto client = std::make_unique<Client>();
  client->library = dlopen("libspeechd.so.2", RTLD_NOW | RTLD_LOCAL);
  if (client->library == nullptr) return nullptr;
  decltype(&::spd_open2) open = nullptr;
  decltype(&::spd_set_language) set_language = nullptr;
  decltype(&::spd_set_voice_rate) set_rate = nullptr;
  decltype(&::spd_list_synthesis_voices) list_voices = nullptr;
  decltype(&::free_spd_voices) free_voices = nullptr;
  void* lib = client->library;
  if (!find(lib, "spd_open2", open) || !find(lib, "spd_close", client->close) ||
      !find(lib, "spd_say", client->say) || !find(lib, "spd_cancel", client->cancel) ||
      !find(lib, "spd_set_language", set_language) || !find(lib, "spd_set_voice_rate", set_rate) ||
      !find(lib, "spd_list_synthesis_voices", list_voices) || !find(lib, "free_spd_voices", free_voices)) {
    return nullptr;
  }
  // The address from SPEECHD_ADDRESS or the user's default; the daemon is spawned when it is not running.
  char* error = nullptr;
  client->connection = open("boralmi", "main", nullptr, SPD_MODE_SINGLE, nullptr, 1, &error);
  std::free(error);
  if (client->connection == nullptr || set_language(client->connection, "ko") != 0) return nullptr;
  bool korean = false;
  if (SPDVoice** voices = list_voices(client->connection)) {
    for (SPDVoice** v = voices; *v != nullptr && !korean; ++v) korean = is_korean((*v)->language);
    free_voices(voices);
  }
  if (!korean) return nullptr;
  set_rate(client->connection, kRate);
  return client;
}

}  // namespace

struct SpeechDispatcher::Shared {
  std::mutex calls;                // one call on the connection at a time; guards the rest
  std::unique_ptr<Client> client;  // null until connected, and after a failure
  bool gone = false;               // the SpeechDispatcher was destroyed
};

SpeechDispatcher::SpeechDispatcher() : shared_(std::make_shared<Shared>()) {
  std::thread([shared = shared_] {
    std::unique_ptr<Client> client = connect();
    std::lock_guard lock(shared->calls);
    if (!shared->gone) shared->client = std::move(client);
  }).detach();
}

SpeechDispatcher::~SpeechDispatcher() {
  std::lock_guard lock(shared_->calls);
  shared_->gone = true;
  if (shared_->client) shared_->client->cancel(shared_->client->connection);
  shared_->client.reset();
}

bool SpeechDispatcher::available() {
  std::lock_guard lock(shared_->calls);
  return shared_->client != nullptr;
}

void SpeechDispatcher::speak(const std::vector<std::string>& sentences) {
  std::lock_guard lock(shared_->calls);
  Client* client = shared_->client.get();
  if (client == nullptr) return;
  // One message for the whole reading: the daemon's queue of several text
  // messages may drop some of them, and its voices read long texts whole.
  std::string text;
  for (const std::string& sentence : sentences) (text.empty() ? text : text += ' ') += sentence;
  client->cancel(client->connection);
  if (client->say(client->connection, SPD_TEXT, text.c_str()) < 0) {
    shared_->client.reset();  // the daemon went away: the switch goes with it
  }
}

void SpeechDispatcher::cancel() {
  std::lock_guard lock(shared_->calls);
  if (shared_->client) shared_->client->cancel(shared_->client->connection);
}

#else  // built without libspeechd's header: never a voice

struct SpeechDispatcher::Shared {};
SpeechDispatcher::SpeechDispatcher() = default;
SpeechDispatcher::~SpeechDispatcher() = default;
bool SpeechDispatcher::available() { return false; }
void SpeechDispatcher::speak(const std::vector<std::string>&) {}
void SpeechDispatcher::cancel() {}

#endif

}  // namespace boralmi::sdl
