// boralmi-centre: the care centre's own server, which gathers every tablet's
// rows and serves the game's site and the worker's page. See docs/CENTRE.md.
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include "centre/database.h"
#include "centre/secrets.h"
#include "centre/server.h"
#include "centre/store.h"
#include "centre/texts.h"
#include "content/constants.h"
#include "core/game.h"

namespace {

namespace fs = std::filesystem;
using namespace boralmi;
using namespace boralmi::centre;

// The defaults in this text are written out again in Options and in main ("centre.sqlite3",
// "build-web", "centre-page"), so a changed default has to be changed in both places.
constexpr const char* kUsage =
    "Usage: boralmi-centre [--listen HOST:PORT] [--data DIR] [--database URL]\n"
    "                      [--tls-cert FILE --tls-key FILE] [--site DIR] [--page DIR] [--behind-proxy]\n"
    "       boralmi-centre [--data DIR | --database URL] --set-password   (the password from standard "
    "input)\n"
    "  --listen        address and port to serve on (default 127.0.0.1:8080; port 0 picks a free one)\n"
    "  --data          the data folder, made on the first start (default centre-data)\n"
    "  --database      postgresql://... to keep the data in PostgreSQL (default: DIR/centre.sqlite3)\n"
    "  --tls-cert/key  serve HTTPS with this certificate and key (PEM)\n"
    "  --site          the game's built site, served at / (default: build-web)\n"
    "  --page          the worker's page, served at /centre/ (default: centre-page beside the program)\n"
    "  --behind-proxy  a reverse proxy on this machine forwards the requests (X-Real-IP, "
    "X-Forwarded-Proto)\n";

// Counted in code points by ask_password; the Korean prompt there states the same number in its
// own words.
constexpr size_t kMinPasswordChars = 8;

// An empty database, site or page means the option was not given. main then picks the SQLite file
// under `data`, "build-web" or the folder beside the program.
struct Options {
  std::string host = "127.0.0.1";
  int port = 8080;
  fs::path data = "centre-data";
  std::string database;
  std::string tls_cert;
  std::string tls_key;
  fs::path site;
  fs::path page;
  bool behind_proxy = false;
  bool set_password = false;
};

// Splits at the last colon because an IPv6 host has colons of its own: "[::1]:8080" gives host
// "::1" and port 8080. A bare port without a colon, or an empty host, is refused.
bool parse_listen(const std::string& value, Options& options) {
  const size_t colon = value.rfind(':');
  if (colon == std::string::npos) return false;
  std::string host = value.substr(0, colon);
  if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);
  const std::string port = value.substr(colon + 1);
  // At most five digits reach std::stoi, so the largest number it can meet is 99999 and it cannot
  // throw. The range check at the end then turns away 65536 to 99999.
  if (host.empty() || port.empty() || port.size() > 5 ||
      port.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  options.host = host;
  options.port = std::stoi(port);
  return options.port <= 65535;
}

// Returns nothing after a message on standard error, which main turns into exit status 2. When an
// option is repeated, its last value stands.
std::optional<Options> parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Moves `i` on to the value it returns, so the loop does not read that value as an option
    // afterwards.
    const auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    // Options that stand alone are tested before value() is called, because the call would swallow
    // the argument behind them. A new flag without a value belongs in that first group.
    std::optional<std::string> v;
    if (arg == "--set-password") {
      options.set_password = true;
    } else if (arg == "--behind-proxy") {
      options.behind_proxy = true;
    } else if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      std::exit(0);
    } else if (!(v = value())) {
      std::cerr << "boralmi-centre: " << arg << " needs a value\n" << kUsage;
      return std::nullopt;
    } else if (arg == "--listen") {
      if (!parse_listen(*v, options)) {
        std::cerr << "boralmi-centre: --listen takes HOST:PORT, as 127.0.0.1:8080\n";
        return std::nullopt;
      }
    } else if (arg == "--data") {
      options.data = *v;
    } else if (arg == "--database") {
      options.database = *v;
    } else if (arg == "--tls-cert") {
      options.tls_cert = *v;
    } else if (arg == "--tls-key") {
      options.tls_key = *v;
    } else if (arg == "--site") {
      options.site = *v;
    } else if (arg == "--page") {
      options.page = *v;
    } else {
      std::cerr << "boralmi-centre: unknown option " << arg << "\n" << kUsage;
      return std::nullopt;
    }
  }
  // True when exactly one of the two was given; both or neither pass.
  if (options.tls_cert.empty() != options.tls_key.empty()) {
    std::cerr << "boralmi-centre: --tls-cert and --tls-key go together\n";
    return std::nullopt;
  }
  return options;
}

// One line from standard input, without echo when it is a terminal.
std::optional<std::string> read_secret_line(const char* prompt) {
  // Piped input gets no prompt and no terminal settings, so a script can supply the password.
  const bool terminal = isatty(STDIN_FILENO);
  termios saved{};
  if (terminal) {
    std::cerr << prompt << std::flush;
    tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  std::string line;
  const bool got = static_cast<bool>(std::getline(std::cin, line));
  // The terminal is put back before the result is looked at, so echo also returns when the input
  // ended without a line. The line break stands in for the Enter that was not echoed.
  if (terminal) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    std::cerr << "\n";
  }
  if (!got) return std::nullopt;
  // getline removes the LF but leaves the CR of a CR LF line, which would otherwise become part of
  // the password.
  if (line.ends_with('\r')) line.pop_back();
  return line;
}

// Asks for the worker's password (twice on a terminal) and keeps its hash. Whether it was set.
bool ask_password(CentreStore& store) {
  const bool terminal = isatty(STDIN_FILENO);
  const auto password = read_secret_line("담당자 비밀번호를 정해 주세요(8자 이상): ");
  if (!password) {
    std::cerr << "boralmi-centre: no password on standard input\n";
    return false;
  }
  size_t chars = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a Hangul syllable of three
  // bytes counts as one character.
  for (unsigned char c : *password) chars += (c & 0xC0) != 0x80;
  if (chars < kMinPasswordChars) {
    std::cerr << "boralmi-centre: " << text_of(Text::kPasswordShort) << "\n";
    return false;
  }
  // Piped input is read once, so one line is enough there.
  if (terminal) {
    const auto again = read_secret_line("한 번 더 넣어 주세요: ");
    if (!again || *again != *password) {
      std::cerr << "boralmi-centre: 두 비밀번호가 다릅니다.\n";
      return false;
    }
  }
  const auto hash = hash_password(*password);
  if (!hash) {
    std::cerr << "boralmi-centre: the password could not be hashed (out of memory)\n";
    return false;
  }
  store.set_password_hash(*hash);
  return true;
}

// On Linux /proc/self/exe links to the running program, so files beside it are found from whatever
// folder it was started in. If the link cannot be read, the current folder is used.
fs::path program_dir() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path() : self.parent_path();
}

// The first of Nanum Gothic's folders that holds its regular face.
fs::path font_dir() {
  // The copy beside the program is preferred to the system's. An empty path is returned when
  // neither folder has the font.
  for (const fs::path& dir :
       {program_dir() / "assets" / "fonts", fs::path("/usr/share/fonts/truetype/nanum")}) {
    std::error_code ec;
    if (fs::is_regular_file(dir / "NanumGothic.ttf", ec)) return dir;
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  // Exit status 2 stands for a wrong command line, 1 for a failure while starting, 0 for a normal
  // end.
  const auto parsed = parse_options(argc, argv);
  if (!parsed) return 2;
  Options options = *parsed;
  // Has to come before ask_password, which hashes with libsodium.
  if (!init_secrets()) {
    std::cerr << "boralmi-centre: libsodium cannot start (no random source)\n";
    return 1;
  }
  // SIGINT and SIGTERM go to one thread that stops the server; every other thread has them blocked.
  sigset_t stop_signals;
  // A new thread inherits the signal mask of the thread that creates it, so the signals are
  // blocked before the watcher and the server start. sigwait also needs them blocked.
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  // Writing to a connection the other side has closed then gives an error instead of ending the
  // process.
  std::signal(SIGPIPE, SIG_IGN);

  // Declared before the store and the server, and therefore destroyed after them.
  std::unique_ptr<Database> db;
  const std::string address =
      options.database.empty() ? (options.data / "centre.sqlite3").string() : options.database;
  try {
    db = open_database(address);
  } catch (const DatabaseError& e) {
    std::cerr << "boralmi-centre: cannot open the database: " << e.what() << "\n";
    return 1;
  }
  CentreStore store(*db, LogRules{std::string(Game::SESSION_NAME), TRIAL_KIND_NAMES});
  try {
    store.create_schema();
    // Placed after create_schema, so that a password can be set on a new database too. The program
    // ends here without starting the server.
    if (options.set_password) return ask_password(store) ? 0 : 1;
    if (!store.password_hash()) {
      // Without a terminal nobody can answer a prompt, so the start fails with the command to run.
      // That command shows "URL" in place of the database address, which may contain a password.
      if (!isatty(STDIN_FILENO)) {
        std::cerr << "boralmi-centre: no worker's password yet; set one with\n  boralmi-centre "
                  << (options.database.empty() ? "--data " + options.data.string() : "--database URL")
                  << " --set-password\n";
        return 1;
      }
      std::cerr << "보랄미 센터를 처음 시작합니다.\n";
      if (!ask_password(store)) return 1;
    }
  } catch (const DatabaseError& e) {
    std::cerr << "boralmi-centre: the database failed: " << e.what() << "\n";
    return 1;
  }

  ServerOptions server_options;
  server_options.host = options.host;
  server_options.port = options.port;
  // The default site folder is relative to the current folder, while the default page folder lies
  // beside the program.
  server_options.site_dir = options.site.empty() ? fs::path("build-web") : options.site;
  server_options.page_dir = options.page.empty() ? program_dir() / "centre-page" : options.page;
  server_options.font_dir = font_dir();
  server_options.tls_cert = options.tls_cert;
  server_options.tls_key = options.tls_key;
  server_options.behind_proxy = options.behind_proxy;
  server_options.kind_levels = trial_kind_levels();
  for (const TrialKindText& kind : TRIAL_KINDS) {
    server_options.kind_labels.emplace_back(std::string(kind.name), std::string(kind.label));
  }
  std::error_code ec;
  // A missing worker's page ends the start, whereas a missing game site below gives a warning and
  // the server still runs.
  if (!fs::is_regular_file(server_options.page_dir / "index.html", ec)) {
    std::cerr << "boralmi-centre: the worker's page is not in " << server_options.page_dir << "\n";
    return 1;
  }
  if (!fs::is_regular_file(server_options.site_dir / "index.html", ec)) {
    std::cerr << "boralmi-centre: warning: no game site in " << server_options.site_dir
              << " (scripts/build-web builds it); / answers 404\n";
  }

  CentreServer server(store, server_options, std::cerr);
  std::string error;
  // Done before the watcher thread exists, so a failure can return from main with no thread left
  // to join.
  if (!server.bind(error)) {
    std::cerr << "boralmi-centre: " << error << "\n";
    return 1;
  }
  // The signal set is copied, but the server is captured by reference, so this thread must be
  // joined before `server` goes out of scope.
  std::thread watcher([&server, stop_signals] {
    int signal = 0;
    sigwait(&stop_signals, &signal);
    server.stop();
  });
  // An IPv6 address needs its brackets back inside a URL, since parse_listen took them off: "::1"
  // is shown as "[::1]".
  const std::string shown_host =
      options.host.find(':') != std::string::npos ? "[" + options.host + "]" : options.host;
  std::cout << "boralmi-centre: listening on " << (server.tls() ? "https" : "http") << "://" << shown_host
            << ":" << server.port() << "/ (worker's page /centre/; data: " << db->where() << ")" << std::endl;
  server.run();
  // Stopped by a signal; or the listener failed, and the watcher is woken the same way.
  pthread_kill(watcher.native_handle(), SIGTERM);
  // Destroying a std::thread that was not joined would terminate the program.
  watcher.join();
  std::cout << "boralmi-centre: stopped" << std::endl;
  return 0;
}
