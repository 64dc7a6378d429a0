/*
 * Answers HTTP requests with a JSON API for tablets that hold a device token, another for the
 * worker's page with a cookie session, and static files. The constructor picks TLS or plain HTTP
 * and adds the routes; bind() must succeed before run(), which blocks until stop(). A request
 * passes the pre-routing check, then its route; the API handlers are wrapped in guarded(), which
 * turns database and JSON exceptions into replies. Handlers that need a known caller check that
 * first, then the body, then call the store. Helpers that return nothing or false have already
 * sent the error, so the caller just returns.
 */
#include "centre/server.h"

#include <httplib.h>
#include <sodium.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "centre/export.h"
#include "centre/figures.h"
#include "centre/secrets.h"
#include "centre/static_files.h"
#include "centre/texts.h"
#include "shared/player_roster.h"

namespace boralmi::centre {
namespace {

using json = nlohmann::json;
using httplib::Request;
using httplib::Response;
namespace fs = std::filesystem;

constexpr std::string_view kCookie = "boralmi_centre";
constexpr std::string_view kGuardHeader = "X-Centre-Guard";
// In milliseconds. Failed joins and logins are counted over this span and held against
// ATTEMPTS_PER_MINUTE; the Retry-After of 60 seconds sent with a 429 is the same span and should
// change with it.
constexpr int64_t kMinute = 60 * 1000;
constexpr int kMaxPastGames = 1000;
constexpr int kDefaultPastGames = 60;
// Handed to string_field, which counts code points, so it allows 1024 characters whatever their
// length in bytes.
constexpr size_t kMaxPasswordBytes = 1024;
constexpr size_t kMaxDeviceNameChars = 20;

// The worker's page may run only its own files.
constexpr std::string_view kPagePolicy =
    "default-src 'self'; img-src 'self' data:; object-src 'none'; base-uri 'none'; frame-ancestors 'none'; "
    "form-action 'self'";

// The replies carry tokens, guards and participants' names, so no-store keeps browsers and proxies
// from holding copies.
void send_json(Response& res, int status, const json& body) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_content(body.dump(), "application/json; charset=utf-8");
}

void send_error(Response& res, int status, std::string_view code, std::string_view message) {
  send_json(res, status, {{"error", code}, {"message", message}});
}

void send_error(Response& res, int status, std::string_view code, Text message) {
  send_error(res, status, code, text_of(message));
}

// The request's body as a JSON object; nothing (and a 400 sent) for anything else.
std::optional<json> body_object(const Request& req, Response& res) {
  // With exceptions turned off, malformed text gives a discarded value instead of a throw. An
  // array or a bare number is good JSON but is refused too, so callers can look members up by
  // name.
  json body = json::parse(req.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) {
    send_error(res, 400, "bad_request", Text::kBadRequest);
    return std::nullopt;
  }
  return body;
}

// Characters (code points) of UTF-8 text; nothing for text that is not UTF-8.
std::optional<size_t> utf8_chars(std::string_view text) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte's top bits give the sequence length, and 0 marks a byte that cannot lead. For
    // example 보 is EB B3 B4: EB >> 4 is 14, so three bytes are taken and one character counted. A
    // stray B3 fits no case and ends the count.
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // The length test must come before the loop below, or a sequence cut short by the end of the
    // text would be read past it.
    if (n == 0 || i + n > text.size()) return std::nullopt;
    for (size_t k = 1; k < n; ++k) {
      // Each following byte must have the form 10xxxxxx, which leaves 2 after the shift.
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return std::nullopt;
    }
    i += n;
    ++chars;
  }
  return chars;
}

// A string member of at most `max_chars` characters; "" when absent and not required.
// Sends a 400 naming the field and returns nothing when it is of another type or too long.
std::optional<std::string> string_field(const json& body, const char* name, size_t max_chars, bool required,
                                        Response& res) {
  const auto found = body.find(name);
  // A JSON null counts as absent. A required member that is missing, and one of the wrong type,
  // fall through to the 400 at the end. "Required" asks only for a string to be there, so an empty
  // one passes.
  if (found == body.end() || found->is_null()) {
    if (!required) return std::string();
  } else if (found->is_string()) {
    const std::string& value = found->get_ref<const std::string&>();
    const auto chars = utf8_chars(value);
    // The limit is in characters, so a device name of 20 Korean letters fits although it takes 60
    // bytes. Text that is not UTF-8 has no count and is refused like text that is too long.
    if (chars && *chars <= max_chars) return value;
  }
  send_json(res, 400,
            {{"error", "bad_field"},
             {"field", name},
             {"message", std::string(text_of(Text::kBadRequest)) + " (" + name + ")"}});
  return std::nullopt;
}

// A whole-number member from `low` to `high`; nothing when absent (and not required) or, with a 400, out of
// form.
struct IntField {
  // Tells an allowed absence (true, no value) from a refusal whose 400 is already sent (false, no
  // value). Callers test this first, and may read `value` unchecked only when they asked for the
  // member as required.
  bool ok = false;
  std::optional<int64_t> value;
};
IntField int_field(const json& body, const char* name, int64_t low, int64_t high, bool required,
                   Response& res) {
  const auto found = body.find(name);
  if (found == body.end() || found->is_null()) {
    if (!required) return {true, std::nullopt};
  } else if (found->is_number_integer()) {
    // Only numbers written as integers get here: 3 does, while 3.0 and "3" end in the 400. Both
    // bounds are inclusive.
    const int64_t v = found->get<int64_t>();
    if (v >= low && v <= high) return {true, v};
  }
  send_json(res, 400,
            {{"error", "bad_field"},
             {"field", name},
             {"message", std::string(text_of(Text::kBadRequest)) + " (" + name + ")"}});
  return {};
}

// Walks the Cookie header part by part, as in "a=1; boralmi_centre=xyz", and returns the first
// match. A missing cookie and an empty one both give "", which callers treat as no session.
std::string cookie_value(const Request& req, std::string_view name) {
  const std::string header = req.get_header_value("Cookie");
  std::string_view rest = header;
  while (!rest.empty()) {
    // The last part has no semicolon, so find() gives npos and the minimum takes the whole rest.
    const size_t end = std::min(rest.find(';'), rest.size());
    std::string_view part = rest.substr(0, end);
    while (part.starts_with(' ')) part.remove_prefix(1);
    // The '=' must follow the name directly, so a cookie whose name merely begins with this one
    // does not match. The size test guards the index.
    if (part.starts_with(name) && part.size() > name.size() && part[name.size()] == '=') {
      return std::string(part.substr(name.size() + 1));
    }
    // Steps over the semicolon as well. After the last part there is none, and the minimum keeps
    // the step within the view.
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return {};
}

// The sizes must be compared first, since sodium_memcmp reads a.size() bytes from both sides. Its
// time does not depend on where the two differ, unlike that of a plain ==.
bool same_secret(std::string_view a, std::string_view b) {
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

// "host[:port]" of an Origin header's value.
std::string_view origin_host(std::string_view origin) {
  // Scheme https with host centre and port 8443 gives "centre:8443", the form a Host header has.
  // The origin "null", which browsers send for opaque pages, has no "://" and gives "", so it
  // matches no host.
  const size_t scheme = origin.find("://");
  if (scheme == std::string_view::npos) return {};
  return origin.substr(scheme + 3);
}

json participant_json(const Participant& p) { return {{"id", p.id}, {"name", p.name}, {"code", p.code}}; }

json device_json(const Device& d) {
  return {
      {"id", d.id},           {"name", d.name},         {"joinedAt", d.joined_at}, {"lastSeen", d.last_seen},
      {"waiting", d.waiting}, {"received", d.received}, {"connected", d.connected}};
}

json tally_json(const Tally& t) { return {{"correct", t.correct}, {"asked", t.asked}}; }

json period_json(const PeriodFigures& p) {
  json kinds = json::array();
  for (const KindTally& k : p.kinds)
    kinds.push_back({{"kind", k.kind}, {"correct", k.tally.correct}, {"asked", k.tally.asked}});
  // With no typical time the member is sent as null rather than left out or set to 0, so the page
  // can tell "no figure" from a real number.
  return {{"games", p.games},
          {"days", p.days},
          {"answers", tally_json(p.answers)},
          {"kinds", kinds},
          {"typicalMs", p.typical_ms ? json(*p.typical_ms) : json(nullptr)}};
}

// The calendar day in this machine's time zone, which decides the programme's weeks and the date
// in export names. The zone must therefore be the centre's own.
std::chrono::sys_days local_today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // Fills our own struct; plain localtime() shares one between threads, and handlers run on many.
  // The struct counts years from 1900 and months from 0, so March 2025 arrives as 125 and 2.
  localtime_r(&now, &local);
  return std::chrono::sys_days{std::chrono::year{local.tm_year + 1900} /
                               std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)} /
                               std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
}

// Encodes byte by byte for the filename* part of Content-Disposition, so one Korean letter becomes
// three escapes: 보 gives %EB%B3%B4.
std::string percent_encoded(std::string_view text) {
  std::string out;
  // The bytes must be read as unsigned: a negative char would be widened to an int and print as
  // more than two hex digits.
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.') {
      out += static_cast<char>(c);
    } else {
      // Room for the percent sign, two digits and the closing NUL.
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", c);
      out += escape;
    }
  }
  return out;
}

// Reads the whole file into memory; nothing when it cannot be opened. An empty file gives "",
// which is not a failure.
std::optional<std::string> read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Set by the pre-routing handler and read by the logger. Both run on the thread that serves the
// request, so a copy per thread keeps requests served at the same time from overwriting each
// other's start.
thread_local std::chrono::steady_clock::time_point request_started;

}  // namespace

// Keeps references to `store` and `log`, so both must outlive the server. The options are its own
// copy.
CentreServer::CentreServer(CentreStore& store, ServerOptions options, std::ostream& log)
    : store_(store), options_(std::move(options)), log_(log) {
  // TLS needs both paths; with either one empty the server speaks plain HTTP. tls() makes the same
  // test, and the two must stay alike because the cookies' Secure flag depends on it.
  if (!options_.tls_cert.empty() && !options_.tls_key.empty()) {
    http_ = std::make_unique<httplib::SSLServer>(options_.tls_cert.c_str(), options_.tls_key.c_str());
  } else {
    http_ = std::make_unique<httplib::Server>();
  }
  // Enough threads that tablets keeping their connections open do not starve the worker's page.
  http_->new_task_queue = [] { return new httplib::ThreadPool(48); };
  // httplib itself answers a longer body with a bare 413, which the error handler below fills with
  // a message.
  http_->set_payload_max_length(MAX_BODY_BYTES);
  // In seconds. An idle kept-open connection holds one of the pool's threads until this runs out,
  // so a long value would use up the 48.
  http_->set_keep_alive_timeout(3);
  http_->set_read_timeout(10);
  http_->set_write_timeout(30);
  add_routes();
}

CentreServer::~CentreServer() = default;

bool CentreServer::tls() const { return !options_.tls_cert.empty() && !options_.tls_key.empty(); }

bool CentreServer::bind(std::string& error) {
  // False when the TLS server could not load its certificate or key. The constructor cannot report
  // that, so it shows here, before a port is tried.
  if (!http_->is_valid()) {
    error = "the TLS certificate or key cannot be read: " + options_.tls_cert + ", " + options_.tls_key;
    return false;
  }
  // Port 0 lets the system choose a free one, and port_ then holds the number chosen. Either way
  // of binding leaves -1 on failure, so the one test below covers both.
  if (options_.port == 0) {
    port_ = http_->bind_to_any_port(options_.host);
  } else {
    port_ = http_->bind_to_port(options_.host, options_.port) ? options_.port : -1;
  }
  if (port_ <= 0) {
    error = "cannot listen on " + options_.host + ":" + std::to_string(options_.port);
    return false;
  }
  return true;
}

// Blocks the calling thread until stop(), and needs the socket that bind() opened.
void CentreServer::run() { http_->listen_after_bind(); }

// Makes run() return. As run() holds its own thread, this has to be called from another.
void CentreServer::stop() { http_->stop(); }

void CentreServer::add_routes() {
  httplib::Server& http = *http_;
  // The handlers outlive this call. Capturing these references by reference binds to the store and
  // options themselves, which last as long as the handlers, but local helpers such as device_of
  // and worker must be captured by copy.
  CentreStore& store = store_;
  const ServerOptions& options = options_;
  const bool tls = this->tls();

  // The client's address, for the limits: the proxy's word for it only when the proxy is this machine.
  const auto address_of = [&options](const Request& req) {
    // Without this test a client that reaches the port directly could name a new X-Real-IP on each
    // try and never meet the limit on failed joins and logins.
    const bool local = req.remote_addr == "127.0.0.1" || req.remote_addr == "::1";
    if (options.behind_proxy && local && req.has_header("X-Real-IP"))
      return req.get_header_value("X-Real-IP");
    return req.remote_addr;
  };
  // Whether the browser's side of the connection is HTTPS, here or at the proxy. It decides the
  // cookie's Secure flag: browsers generally drop a Secure cookie that arrives over plain HTTP,
  // and the login would not last.
  const auto secure = [&options, tls](const Request& req) {
    return tls || (options.behind_proxy && req.get_header_value("X-Forwarded-Proto") == "https");
  };

  http.set_logger([this](const Request& req, const Response& res) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                          request_started)
                        .count();
    // Requests end on many threads at once; the lock keeps the pieces of two request lines from
    // mixing.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    log_ << req.method << ' ' << req.path << ' ' << res.status << ' ' << ms << " ms" << std::endl;
  });

  http.set_pre_routing_handler([](const Request& req, Response& res) {
    // Set before any return, so that the logger has a start time for refused requests too.
    request_started = std::chrono::steady_clock::now();
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "same-origin");
    // Pages and files may be opened from links on other sites, so only the API is checked.
    // Unhandled means that routing goes on.
    if (!req.path.starts_with("/api/")) return httplib::Server::HandlerResponse::Unhandled;
    // The API answers the page's own origin only: a browser names the origin of every change it sends.
    const std::string origin = req.get_header_value("Origin");
    const std::string fetch_site = req.get_header_value("Sec-Fetch-Site");
    // A client that sends neither header passes, and its token or session is then checked by the
    // handler. Host is compared with its port, so a proxy must pass it on unchanged or the page's
    // own changes are refused. "same-site" is refused as well, since it means another origin under
    // the same domain.
    if ((!origin.empty() && origin_host(origin) != req.get_header_value("Host")) ||
        fetch_site == "cross-site" || fetch_site == "same-site") {
      send_error(res, 403, "other_site", Text::kOtherSite);
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  http.set_error_handler(httplib::Server::HandlerWithResponse([](const Request& req, Response& res) {
    // httplib also calls this for errors that handlers sent themselves. Their bodies are kept, and
    // only a bare status gets a text here.
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    if (res.status == 413) {
      send_error(res, 413, "too_large", Text::kTooLarge);
    } else if (req.path.starts_with("/api/") || res.status != 404) {
      // API clients get JSON for each error, such as the bare 404 that the last route sets for an
      // unknown API path. Outside the API a 404 is plain text.
      send_error(res, res.status, res.status == 404 ? "not_found" : "error", Text::kNotFound);
    } else {
      res.set_content(std::string(text_of(Text::kNotFound)), "text/plain; charset=utf-8");
    }
    return httplib::Server::HandlerResponse::Handled;
  }));

  // Every handler: a database that does not answer is a 503 with its reason in plain words.
  using Handler = std::function<void(const Request&, Response&)>;
  // Wraps a handler in the function given to httplib. The handler is moved into the closure,
  // because it runs long after add_routes has returned.
  const auto guarded = [this](Handler handler) {
    return [this, handler = std::move(handler)](const Request& req, Response& res) {
      try {
        handler(req, res);
      } catch (const DatabaseError& e) {
        {
          // The inner block ends the lock before the reply is built. The exception's own text goes
          // to the log only; the client gets the general message.
          static std::mutex mutex;
          std::lock_guard lock(mutex);
          log_ << "database: " << e.what() << std::endl;
        }
        send_error(res, 503, "database", Text::kDatabase);
      } catch (const json::exception&) {
        // The field helpers check types before reading, so this catches what gets past them: a
        // json call on a value of the wrong type throws.
        send_error(res, 400, "bad_request", Text::kBadRequest);
      }
    };
  };

  // --- devices ---------------------------------------------------------------

  // The device of the request's token; nothing (with the 401 sent) for none, or one disconnected.
  const auto device_of = [&store](const Request& req, Response& res) -> std::optional<Device> {
    const std::string header = req.get_header_value("Authorization");
    // A genuine header is 50 characters, 7 for "Bearer " and 43 for the token, so the cap of 200
    // only turns away junk before the store is asked.
    if (!header.starts_with("Bearer ") || header.size() > 200) {
      send_error(res, 401, "no_token", Text::kUnknownToken);
      return std::nullopt;
    }
    const auto device = store.device_of_token(header.substr(7));
    if (!device) {
      send_error(res, 401, "unknown_token", Text::kUnknownToken);
      return std::nullopt;
    }
    // A disconnected device is still found by its token, and its own error code lets the tablet
    // tell this from a token that was never known.
    if (!device->connected) {
      send_error(res, 401, "disconnected", Text::kDisconnected);
      return std::nullopt;
    }
    return device;
  };

  http.Post("/api/device/join", guarded([&store, address_of](const Request& req, Response& res) {
              const std::string address = address_of(req);
              // Checked before the body is read, so an address over the limit cannot try a code at
              // all, not even the right one.
              if (store.failures("join", address, kMinute) >= ATTEMPTS_PER_MINUTE) {
                res.set_header("Retry-After", "60");
                send_error(res, 429, "too_many_attempts", Text::kJoinLimited);
                return;
              }
              const auto body = body_object(req, res);
              if (!body) return;
              const auto code = string_field(*body, "code", 6, true, res);
              if (!code) return;
              const auto name = string_field(*body, "name", kMaxDeviceNameChars, false, res);
              if (!name) return;
              const auto joined = store.join(*code, tidy_name(*name));
              if (!joined) {
                // Only a wrong code counts towards the limit. A body out of form has returned
                // earlier and costs no attempt.
                store.note_failure("join", address);
                send_error(res, 403, "wrong_code", Text::kWrongCode);
                return;
              }
              // The database keeps only a token's hash, so the tablet must store the token from
              // this reply.
              send_json(res, 200, json{{"token", joined->token}, {"device", device_json(joined->device)}});
            }));

  http.Post("/api/device/hello", guarded([&store, device_of](const Request& req, Response& res) {
              const auto device = device_of(req, res);
              if (!device) return;
              const auto body = body_object(req, res);
              if (!body) return;
              // The count is optional; when absent, the empty value is passed on to touch_device.
              const auto waiting = int_field(*body, "waiting", 0, 100000000, false, res);
              if (!waiting.ok) return;
              store.touch_device(device->id, waiting.value);
              // `device` was read before touch_device, so the reply shows lastSeen and waiting as
              // they were before this hello.
              send_json(res, 200, {{"device", device_json(*device)}});
            }));

  http.Post("/api/device/leave", guarded([&store, device_of](const Request& req, Response& res) {
              const auto device = device_of(req, res);
              if (!device) return;
              store.disconnect(device->id);
              send_json(res, 200, {{"left", true}});
            }));

  http.Get("/api/device/participants", guarded([&store, device_of](const Request& req, Response& res) {
             const auto device = device_of(req, res);
             if (!device) return;
             store.touch_device(device->id, std::nullopt);
             json list = json::array();
             for (const Participant& p : store.participants()) list.push_back(participant_json(p));
             send_json(res, 200, {{"participants", list}});
           }));

  // A new participant, from a device or from the worker's page.
  const auto add_participant = [&store](const Request& req, Response& res, std::optional<int64_t> device) {
    const auto body = body_object(req, res);
    if (!body) return;
    const auto name = string_field(*body, "name", 40, true, res);
    if (!name) return;
    const auto code = string_field(*body, "code", 40, false, res);
    if (!code) return;
    const auto added = store.add_participant(*name, *code, device);
    if (const auto* problem = std::get_if<ParticipantProblem>(&added)) {
      // A name or code already in use is a conflict with stored data, hence 409. Other problems
      // lie in the request itself and give 400.
      const bool taken =
          *problem == ParticipantProblem::kNameTaken || *problem == ParticipantProblem::kCodeTaken;
      send_error(res, taken ? 409 : 400, participant_problem_code(*problem),
                 participant_problem_text(*problem));
      return;
    }
    send_json(res, 201, {{"participant", participant_json(std::get<Participant>(added))}});
  };

  http.Post("/api/device/participants",
            guarded([&store, device_of, add_participant](const Request& req, Response& res) {
              const auto device = device_of(req, res);
              if (!device) return;
              // Comes before the body is checked, so the tablet counts as seen even when the new
              // participant is refused.
              store.touch_device(device->id, std::nullopt);
              add_participant(req, res, device->id);
            }));

  // Two kinds of refusal: a batch out of form gets a 4xx, while rows the store turns down are
  // listed one by one in a 200 reply. Each is named by record_id and log, so the tablet can match
  // it to its own copy.
  http.Post(
      "/api/device/rows", guarded([&store, device_of](const Request& req, Response& res) {
        const auto device = device_of(req, res);
        if (!device) return;
        const auto body = body_object(req, res);
        if (!body) return;
        const auto waiting = int_field(*body, "waiting", 0, 100000000, false, res);
        if (!waiting.ok) return;
        const auto rows = body->find("rows");
        if (rows == body->end() || !rows->is_array()) {
          send_json(res, 400,
                    {{"error", "bad_field"}, {"field", "rows"}, {"message", text_of(Text::kBadRequest)}});
          return;
        }
        // Tested before the reserve below, so the size of the request cannot decide how much is
        // set aside.
        if (rows->size() > MAX_BATCH_ROWS) {
          send_error(res, 413, "too_many_rows", Text::kTooManyRows);
          return;
        }
        // The batch's form is checked whole before any row is kept: a batch out of form keeps nothing.
        std::vector<IncomingRow> incoming;
        incoming.reserve(rows->size());
        for (const json& r : *rows) {
          if (!r.is_object()) {
            send_json(res, 400,
                      {{"error", "bad_field"}, {"field", "rows"}, {"message", text_of(Text::kBadRequest)}});
            return;
          }
          // The limits here and for `row` are wider than the constants themselves. A value
          // somewhat too long therefore reaches store_rows instead of failing the whole batch with
          // a 400.
          const auto record_id = string_field(r, "record_id", MAX_RECORD_ID_CHARS * 4, true, res);
          if (!record_id) return;
          const auto log = string_field(r, "log", 16, true, res);
          if (!log) return;
          // Asked for as required, so once `ok` holds the value is there and can be read without a
          // test below.
          const auto participant = int_field(r, "participant", 1, INT64_MAX, true, res);
          if (!participant.ok) return;
          const auto row = string_field(r, "row", MAX_ROW_BYTES * 2, true, res);
          if (!row) return;
          incoming.push_back({*record_id, *log, *participant.value, *row});
        }
        // The waiting count goes along with the rows, so this route makes no touch_device call of
        // its own.
        const BatchOutcome outcome = store.store_rows(device->id, incoming, waiting.value);
        json refused = json::array();
        for (const RefusedRow& r : outcome.refused) {
          refused.push_back({{"record_id", r.record_id},
                             {"log", r.log},
                             {"reason", refusal_code(r.refusal)},
                             {"detail", r.detail},
                             {"message", refusal_text(r.refusal)}});
        }
        send_json(res, 200, {{"held", outcome.held}, {"refused", refused}, {"added", outcome.added}});
      }));

  http.Get(R"(/api/device/participants/(\d{1,18})/rows)",
           guarded([&store, device_of](const Request& req, Response& res) {
             const auto device = device_of(req, res);
             if (!device) return;
             // The route allows at most 18 digits, and the largest such number fits an int64, so
             // stoll cannot overflow. A longer id matches no participant route and ends as a 404.
             const int64_t id = std::stoll(req.matches[1]);
             if (!store.participant(id)) {
               send_error(res, 404, "no_participant", Text::kNotFound);
               return;
             }
             int games = kDefaultPastGames;
             if (req.has_param("games")) {
               const std::string value = req.get_param_value("games");
               // At most four digits reach stoi, so it cannot throw. "5000" becomes 1000 and "0"
               // becomes 1, while "", "12a" and "12345" fall back to 60.
               games = value.size() <= 4 && !value.empty() &&
                               value.find_first_not_of("0123456789") == std::string::npos
                           ? std::clamp(std::stoi(value), 1, kMaxPastGames)
                           : kDefaultPastGames;
             }
             store.touch_device(device->id, std::nullopt);
             const ParticipantRows rows = store.participant_rows(id, games);
             std::map<int64_t, std::string> names;
             // Collected once, so that the rows below need no query each.
             for (const Device& d : store.devices()) names[d.id] = d.name;
             const auto list = [&](const std::vector<StoredRow>& stored) {
               json out = json::array();
               for (const StoredRow& r : stored) {
                 // A device id that is not in the map gives an empty name, because operator[] adds
                 // a blank entry.
                 out.push_back({{"record_id", r.record_id}, {"device", names[r.device]}, {"row", r.row}});
               }
               return out;
             };
             send_json(res, 200, {{"sessions", list(rows.sessions)}, {"answers", list(rows.answers)}});
           }));

  // --- the worker ---------------------------------------------------------------

  // Whether the request comes from the worker's open session; for a change,
  // also with the session's guard. Sends the 401 or 403 when not.
  const auto worker = [&store](const Request& req, Response& res, bool change) {
    const std::string token = cookie_value(req, kCookie);
    // Without a cookie the store is not asked at all.
    const auto guard = token.empty() ? std::nullopt : store.session_guard(token);
    if (!guard) {
      send_error(res, 401, "not_logged_in", Text::kNotLoggedIn);
      return false;
    }
    // A browser may attach the cookie to a request that another page started, but that page cannot
    // read the guard to put it in the header. Routes that change something must therefore pass
    // `change` as true.
    if (change && !same_secret(req.get_header_value(std::string(kGuardHeader).c_str()), *guard)) {
      send_error(res, 403, "no_guard", Text::kGuardMissing);
      return false;
    }
    return true;
  };

  http.Get(
      "/api/worker/session", guarded([&store](const Request& req, Response& res) {
        const std::string token = cookie_value(req, kCookie);
        // Does not use worker(), which would send a 401: being logged out is a normal answer here.
        // A reloaded page gets its guard back this way, since scripts cannot read the HttpOnly
        // cookie.
        const auto guard = token.empty() ? std::nullopt : store.session_guard(token);
        send_json(res, 200, guard ? json{{"loggedIn", true}, {"guard", *guard}} : json{{"loggedIn", false}});
      }));

  http.Post("/api/worker/login", guarded([&store, address_of, secure](const Request& req, Response& res) {
              const std::string address = address_of(req);
              // Comes before the password check, because each Argon2id comparison costs much time
              // and memory by design.
              if (store.failures("login", address, kMinute) >= ATTEMPTS_PER_MINUTE) {
                res.set_header("Retry-After", "60");
                send_error(res, 429, "too_many_attempts", Text::kLoginLimited);
                return;
              }
              const auto body = body_object(req, res);
              if (!body) return;
              const auto password = string_field(*body, "password", kMaxPasswordBytes, true, res);
              if (!password) return;
              const auto hash = store.password_hash();
              // With no password set every login fails, and with the same reply as a wrong
              // password.
              if (!hash || !password_matches(*hash, *password)) {
                store.note_failure("login", address);
                send_error(res, 403, "wrong_password", Text::kWrongPassword);
                return;
              }
              const auto session = store.open_session(WORKER_SESSION_MS);
              // The token goes only into the cookie, out of reach of scripts, and the guard only
              // into the body, for the page to send back as a header. Max-Age is in seconds, hence
              // the division.
              std::string cookie =
                  std::string(kCookie) + "=" + session.token +
                  "; Path=/; HttpOnly; SameSite=Strict; Max-Age=" + std::to_string(WORKER_SESSION_MS / 1000);
              if (secure(req)) cookie += "; Secure";
              res.set_header("Set-Cookie", cookie);
              send_json(res, 200, {{"loggedIn", true}, {"guard", session.csrf}});
            }));

  http.Post("/api/worker/logout", guarded([&store, worker, secure](const Request& req, Response& res) {
              if (!worker(req, res, true)) return;
              // This is what ends the session; the cookie sent below only clears the browser's
              // copy.
              store.close_session(cookie_value(req, kCookie));
              // Max-Age=0 deletes the cookie, but only if name and Path are those used at login.
              // Change both places together.
              std::string cookie = std::string(kCookie) + "=; Path=/; HttpOnly; SameSite=Strict; Max-Age=0";
              if (secure(req)) cookie += "; Secure";
              res.set_header("Set-Cookie", cookie);
              send_json(res, 200, {{"loggedIn", false}});
            }));

  const auto kinds_json = [&options] {
    json kinds = json::array();
    for (const auto& [name, label] : options.kind_labels) kinds.push_back({{"name", name}, {"label", label}});
    return kinds;
  };
  const auto programme_json = [](const Programme& p, const ProgrammeWeeks& weeks) {
    // `start` is the text the worker saved and may be empty; `firstDay` is the day programme_weeks
    // arrived at, so the two can differ.
    return json{{"start", p.start},
                {"weeklyTarget", p.weekly_target},
                {"firstDay", format_day(weeks.start)},
                {"weeks", weeks.weeks},
                {"today", format_day(local_today())}};
  };

  http.Get("/api/worker/overview",
           guarded([&store, worker, kinds_json, programme_json](const Request& req, Response& res) {
             if (!worker(req, res, false)) return;
             const Programme programme = store.programme();
             // No id means everyone's sessions, which serve both the weeks and the attendance.
             const auto sessions = store.session_summaries(std::nullopt);
             const ProgrammeWeeks weeks = programme_weeks(programme, sessions, local_today());
             const auto participants = store.participants();
             const auto attended = attendance(participants, sessions, weeks);
             json list = json::array();
             // Entries are paired by position, so attendance() must return one for each
             // participant in the same order.
             for (size_t i = 0; i < participants.size(); ++i) {
               json p = participant_json(participants[i]);
               p["games"] = attended[i].games;
               p["lastPlayed"] = attended[i].last_played;
               p["days"] = attended[i].days;
               list.push_back(std::move(p));
             }
             send_json(res, 200,
                       {{"programme", programme_json(programme, weeks)},
                        {"kinds", kinds_json()},
                        {"participants", list}});
           }));

  http.Put(
      "/api/worker/programme", guarded([&store, worker](const Request& req, Response& res) {
        if (!worker(req, res, true)) return;
        const auto body = body_object(req, res);
        if (!body) return;
        const auto start = string_field(*body, "start", 10, false, res);
        if (!start) return;
        // An empty or absent start is allowed and saved as no date; the weeks are then worked out
        // from the sessions played.
        if (!start->empty() && !parse_day(*start)) {
          send_json(
              res, 400,
              {{"error", "bad_field"}, {"field", "start"}, {"message", text_of(Text::kProgrammeStart)}});
          return;
        }
        const auto found = body->find("weeklyTarget");
        // Done by hand instead of with int_field so that the reply can name the allowed range in
        // its own message. The order matters: `found` may be read only after the test against
        // end().
        if (found == body->end() || !found->is_number_integer() || found->get<int64_t>() < 1 ||
            found->get<int64_t>() > 7) {
          send_json(
              res, 400,
              {{"error", "bad_field"}, {"field", "weeklyTarget"}, {"message", text_of(Text::kWeeklyTarget)}});
          return;
        }
        store.set_programme({*start, static_cast<int>(found->get<int64_t>())});
        send_json(res, 200, {{"saved", true}});
      }));

  http.Post("/api/worker/participants", guarded([worker, add_participant](const Request& req, Response& res) {
              if (!worker(req, res, true)) return;
              add_participant(req, res, std::nullopt);
            }));

  http.Get(R"(/api/worker/participants/(\d{1,18}))",
           guarded([&store, worker, kinds_json, programme_json](const Request& req, Response& res) {
             if (!worker(req, res, false)) return;
             const int64_t id = std::stoll(req.matches[1]);
             const auto participant = store.participant(id);
             if (!participant) {
               send_error(res, 404, "no_participant", Text::kNotFound);
               return;
             }
             // With no start date the weeks depend on everybody's sessions, so this participant's
             // alone could number them differently from the overview. With a date set the sessions
             // are not needed, and the empty list spares the query.
             const Programme programme = store.programme();
             // The weeks are the programme's, for everyone alike.
             const ProgrammeWeeks weeks =
                 programme_weeks(programme,
                                 programme.start.empty() ? store.session_summaries(std::nullopt)
                                                         : std::vector<SessionSummary>{},
                                 local_today());
             const auto sessions = store.session_summaries(id);
             const auto answers = store.answer_summaries(id);
             std::vector<std::string_view> kinds;
             for (const auto& k : store.rules().kinds) kinds.push_back(k);
             const ParticipantFigures figures = participant_figures(sessions, answers, weeks, kinds);
             json games = json::array();
             for (const GameFigures& g : figures.games) {
               games.push_back({{"startedAt", g.started_at},
                                {"week", g.week},
                                {"completed", g.completed},
                                {"score", g.score},
                                {"answered", g.answered},
                                {"medianMs", g.median_ms ? json(*g.median_ms) : json(nullptr)}});
             }
             json weekly = json::array();
             for (const WeekFigures& w : figures.weeks) {
               // A week has the same members as whole, firstTwo and lastTwo, plus its number and
               // first day.
               json week = period_json(w.figures);
               week["week"] = w.week;
               week["firstDay"] = w.first_day;
               weekly.push_back(std::move(week));
             }
             send_json(res, 200,
                       {{"participant", participant_json(*participant)},
                        {"programme", programme_json(programme, weeks)},
                        {"kinds", kinds_json()},
                        {"games", games},
                        {"weeks", weekly},
                        {"whole", period_json(figures.whole)},
                        {"firstTwo", period_json(figures.first_two)},
                        {"lastTwo", period_json(figures.last_two)},
                        {"lastTwoFrom", figures.last_two_from}});
           }));

  http.Get("/api/worker/devices", guarded([&store, worker](const Request& req, Response& res) {
             if (!worker(req, res, false)) return;
             json list = json::array();
             for (const Device& d : store.devices()) list.push_back(device_json(d));
             send_json(res, 200, {{"devices", list}});
           }));

  http.Post(R"(/api/worker/devices/(\d{1,18})/disconnect)",
            guarded([&store, worker](const Request& req, Response& res) {
              if (!worker(req, res, true)) return;
              if (!store.disconnect(std::stoll(req.matches[1]))) {
                send_error(res, 404, "no_device", Text::kNotFound);
                return;
              }
              send_json(res, 200, {{"connected", false}});
            }));

  http.Post("/api/worker/join-codes", guarded([&store, worker](const Request& req, Response& res) {
              if (!worker(req, res, true)) return;
              const std::string code = store.new_join_code(JOIN_CODE_MS);
              // An absolute time in milliseconds by the store's clock, not a number of seconds
              // left.
              send_json(res, 200, {{"code", code}, {"expiresAt", store.now() + JOIN_CODE_MS}});
            }));

  http.Get("/api/worker/refused", guarded([&store, worker](const Request& req, Response& res) {
             if (!worker(req, res, false)) return;
             json list = json::array();
             for (const RefusalEntry& r : store.refused_rows(500)) {
               list.push_back({{"device", r.device_name},
                               {"record_id", r.record_id},
                               {"log", r.log},
                               {"participant", r.participant},
                               {"reason", refusal_code(r.refusal)},
                               {"message", refusal_text(r.refusal)},
                               {"detail", r.detail},
                               {"at", r.at}});
             }
             send_json(res, 200, {{"refused", list}});
           }));

  http.Get(R"(/api/worker/export/(sessions|answers)\.(csv|json))",
           guarded([&store, worker, &options](const Request& req, Response& res) {
             if (!worker(req, res, false)) return;
             // The route's pattern admits only two names, so whatever is not sessions is answers.
             // Only names=1 asks for names; a missing parameter or another value does not.
             const ExportForm form{req.matches[1] == "sessions" ? LogKind::kSessions : LogKind::kAnswers,
                                   req.get_param_value("names") == "1"};
             // The Korean name goes into filename* in percent-encoded form. The ASCII name beside
             // it is for clients that do not read filename*.
             const std::string stem =
                 std::string(form.log == LogKind::kSessions ? "보랄미-센터-기록-" : "보랄미-센터-문제기록-") +
                 format_day(local_today());
             const std::string ascii = std::string("boralmi-centre-") + std::string(log_name(form.log));
             // Needed here because these replies do not go through send_json.
             res.set_header("Cache-Control", "no-store");
             if (req.matches[2] == "json") {
               res.set_header("Content-Disposition", "attachment; filename=\"" + ascii +
                                                         ".json\"; filename*=UTF-8''" +
                                                         percent_encoded(stem + ".json"));
               res.set_content(export_columns_json(form, store.rules().game_key, options.kind_levels),
                               "application/json; charset=utf-8");
               return;
             }
             res.set_header("Content-Disposition", "attachment; filename=\"" + ascii +
                                                       ".csv\"; filename*=UTF-8''" +
                                                       percent_encoded(stem + ".csv"));
             // Streamed in pages; a byte-order mark first, so that Excel reads the Korean as UTF-8.
             res.set_chunked_content_provider("text/csv; charset=utf-8",
                                              [&store, form](size_t, httplib::DataSink& sink) {
                                                // Runs while the reply is being written, after the
                                                // handler has returned, so `form` is captured by
                                                // copy.
                                                std::string buffer = "\xEF\xBB\xBF" + export_header(form);
                                                bool open = true;
                                                store.each_export_row(form.log, [&](const ExportRow& row) {
                                                  // The callback cannot stop the walk through the
                                                  // rows. Once a write has failed, because the client
                                                  // has gone, the remaining rows are passed over
                                                  // without work.
                                                  if (!open) return;
                                                  if (const auto record = export_record(form, row))
                                                    buffer += *record;
                                                  // Sends in pieces of about 64 KiB, so a long export
                                                  // is never held whole in memory and a short row does
                                                  // not become a chunk of its own.
                                                  if (buffer.size() >= 64 * 1024) {
                                                    open = sink.write(buffer.data(), buffer.size());
                                                    buffer.clear();
                                                  }
                                                });
                                                // Sends what is left below the 64 KiB mark. With no
                                                // rows at all this is still the header line.
                                                if (open && !buffer.empty())
                                                  sink.write(buffer.data(), buffer.size());
                                                // Ends the chunked reply. Without it httplib would
                                                // call the provider again and the export would start
                                                // over.
                                                sink.done();
                                                return true;
                                              });
           }));

  // --- files ----------------------------------------------------------------------

  const auto serve_file = [](const Request& req, Response& res, const std::optional<fs::path>& file,
                             bool page) {
    // Only the status is set; the error handler supplies the text.
    if (!file) {
      res.status = 404;
      return;
    }
    // The error-code overloads do not throw if the file disappears after it was found; read_file
    // then fails and the reply is a 404.
    std::error_code ec;
    const auto size = fs::file_size(*file, ec);
    const auto stamp = fs::last_write_time(*file, ec).time_since_epoch().count();
    // Size and modification time stand for the content, so a repeat visit is answered without
    // reading the file.
    const std::string etag = "\"" + std::to_string(size) + "-" + std::to_string(stamp) + "\"";
    res.set_header("ETag", etag);
    res.set_header("Vary", "Accept-Encoding");
    // An address with ?v= is kept for a year and never asked for again, so a changed file must be
    // linked with a new value. Without it the browser keeps its copy but asks each time, and the
    // ETag decides.
    res.set_header("Cache-Control", req.has_param("v") ? "public, max-age=31536000, immutable" : "no-cache");
    if (page) {
      res.set_header("Content-Security-Policy", std::string(kPagePolicy));
      res.set_header("X-Frame-Options", "DENY");
    }
    // Compared as one exact text. A header with several tags or a weak one simply gets the full
    // file.
    if (req.get_header_value("If-None-Match") == etag) {
      res.status = 304;
      return;
    }
    fs::path source = *file;
    // A ready-compressed copy replaces only the bytes. The content type below still comes from the
    // original name, as the browser needs the type of the unpacked file.
    if (const auto encoded = precompressed(*file, req.get_header_value("Accept-Encoding"))) {
      source = encoded->file;
      res.set_header("Content-Encoding", encoded->encoding);
    }
    const auto bytes = read_file(source);
    if (!bytes) {
      res.status = 404;
      return;
    }
    res.set_content(*bytes, std::string(content_type(*file)).c_str());
  };

  // The final slash makes the page's relative links resolve under /centre/.
  http.Get("/centre", [](const Request&, Response& res) { res.set_redirect("/centre/", 301); });
  // Must be added before the general /centre/ route, since httplib takes the first pattern that
  // matches. The pattern admits only three file names, so the match can be joined to the directory
  // as it is.
  http.Get(R"(/centre/fonts/(NanumGothic(?:Bold|ExtraBold)?\.ttf))",
           [&options, serve_file](const Request& req, Response& res) {
             const fs::path file = options.font_dir / std::string(req.matches[1]);
             std::error_code ec;
             serve_file(req, res, fs::is_regular_file(file, ec) ? std::optional(file) : std::nullopt, true);
           });
  http.Get(R"(/centre/.*)", [&options, serve_file](const Request& req, Response& res) {
    // Cuts the 7 characters of "/centre", so "/centre/app.js" is looked up as "/app.js" in
    // page_dir.
    serve_file(req, res, resolve_static(options.page_dir, req.path.substr(7)), true);
  });
  // Matches any path, so it has to stay the last GET route.
  http.Get(R"(/.*)", [&options, serve_file](const Request& req, Response& res) {
    // An unknown API path must not be looked up among the site's files; the bare 404 becomes JSON
    // in the error handler.
    if (req.path.starts_with("/api/")) {
      res.status = 404;
      return;
    }
    // The site is optional: with no directory set, each of its paths is a 404. These files go out
    // without the page policy and frame headers.
    serve_file(req, res, options.site_dir.empty() ? std::nullopt : resolve_static(options.site_dir, req.path),
               false);
  });
}

}  // namespace boralmi::centre
