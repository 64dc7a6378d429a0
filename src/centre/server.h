// boralmi-centre's HTTP side (cpp-httplib, HTTPS through OpenSSL): the
// game's site at /, the worker's page at /centre/, the device API under
// /api/device/ (a device token in "Authorization: Bearer") and the worker's API
// under /api/worker/ (a session cookie, and on every change the session's
// guard in "X-Centre-Guard"). docs/CENTRE.md describes every call.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "centre/store.h"
#include "shared/log_columns.h"

namespace httplib {
class Server;
}

namespace boralmi::centre {

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 8080;                 // 0: any free port
  std::filesystem::path site_dir;  // the game's built site
  std::filesystem::path page_dir;  // the worker's page
  std::filesystem::path font_dir;  // Nanum Gothic's TrueType files, for the names the site's face lacks
  std::string tls_cert;            // both set: HTTPS
  std::string tls_key;
  // Behind a reverse proxy on this machine: the client's address from
  // X-Real-IP and the scheme from X-Forwarded-Proto, when the request comes from loopback.
  bool behind_proxy = false;
  std::vector<ColumnLevel> kind_levels;  // the answers' kinds, for the export's description
  std::vector<std::pair<std::string, std::string>> kind_labels;  // name and Korean label, in the game's order
};

// Limits, in one place.
inline constexpr size_t MAX_BODY_BYTES = 1 << 20;  // a batch, or any other request
inline constexpr size_t MAX_BATCH_ROWS = 1000;
inline constexpr int ATTEMPTS_PER_MINUTE = 5;  // failed logins, or failed joins, per address
inline constexpr int64_t JOIN_CODE_MS = 10 * 60 * 1000;
inline constexpr int64_t WORKER_SESSION_MS = 12 * 3600 * 1000;

class CentreServer {
 public:
  // `log` gets one line per request (method, path, status, time); no body, no query, no header.
  CentreServer(CentreStore& store, ServerOptions options, std::ostream& log);
  ~CentreServer();
  CentreServer(const CentreServer&) = delete;
  CentreServer& operator=(const CentreServer&) = delete;

  // Binds the address; false (and `error` says why) when it cannot.
  bool bind(std::string& error);
  int port() const { return port_; }
  bool tls() const;
  // Serves until stop() (from another thread or a signal's watcher).
  void run();
  void stop();

 private:
  void add_routes();

  CentreStore& store_;
  ServerOptions options_;
  std::ostream& log_;
  std::unique_ptr<httplib::Server> http_;
  int port_ = 0;
};

}  // namespace boralmi::centre
