// The real boralmi-centre on a free loopback port, driven over HTTP as a
// tablet and the worker's page would: join, send, resend, disconnect, export;
// limits, a body too large, wrong and revoked tokens, hostile text in every
// field, paths outside the site, and a kill in the middle of the batches.
#include <fcntl.h>
#include <httplib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "centre_fixture.h"
#include "shared/csv.h"

namespace boralmi::centre {
namespace {

using json = nlohmann::json;
using testing::Backend;
namespace fs = std::filesystem;

// Starts the built program as a child process, talks to it over real sockets and checks statuses,
// JSON bodies, exports and its log. CentreProcess owns the child and learns its port; HttpTest
// gives each test its own directory and process and wraps the calls of both sides. The usual path
// is log_in for a cookie and guard, join for a tablet's token, add_participant for an id, then
// batches of rows, read back through exported. The password must be set before the program starts,
// and a client is good only for the run in which it was made, since a restart may change the port.
constexpr const char* kPassword = "centre password 1";

// A file that does not exist yet reads as an empty string, which lets start() poll for output
// before the child has created it.
std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// One run of the program: started on a free port and stopped (SIGTERM) at the end.
class CentreProcess {
 public:
  // Only a reference to dir is kept, so the directory must outlive this object.
  CentreProcess(const testing::TempDir& dir, std::string database, std::vector<std::string> options = {})
      : dir_(dir), database_(std::move(database)), options_(std::move(options)) {}
  // Does nothing when the process was never started or has already been stopped, because stop()
  // checks pid_ first.
  ~CentreProcess() { stop(SIGTERM); }

  // Sets the password through --set-password, as a script would.
  void set_password(const std::string& password) {
    // The single quotes pass the database string through the shell as one argument, so it must not
    // contain a single quote itself. The password goes through standard input and never appears on
    // a command line.
    const std::string command = std::string(BORALMI_CENTRE_PROGRAM) + " --database '" + database_ +
                                "' --set-password > /dev/null 2>&1";
    FILE* in = popen(command.c_str(), "w");
    ASSERT_NE(in, nullptr);
    std::fputs((password + "\n").c_str(), in);
    // pclose waits for the program to end, so the password is stored before start() can run.
    // ASSERT and FAIL return from the function without a value, which is why this method and
    // start() are void.
    ASSERT_EQ(pclose(in), 0);
  }

  void start() {
    // Every run gets its own pair of files, and runs_ goes up only with the second name, so both
    // carry the same number. log() relies on the numbers running from 0 to runs_ - 1.
    const fs::path out = dir_.path() / ("out-" + std::to_string(runs_));
    const fs::path err = dir_.path() / ("err-" + std::to_string(runs_++));
    pid_ = fork();
    if (pid_ == 0) {
      // Standard output goes to a file because the parent finds the port in it; standard error
      // goes to another, which log() returns and a failed start prints.
      const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int null = ::open("/dev/null", O_RDONLY);
      dup2(o, 1);
      dup2(e, 2);
      dup2(null, 0);
      // The centre ends with the test, however the test ends.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      // Port 0 lets the system pick a free port, so runs side by side do not collide. The real one
      // is read from the output below.
      std::vector<std::string> args = {BORALMI_CENTRE_PROGRAM,
                                       "--listen",
                                       "127.0.0.1:0",
                                       "--database",
                                       database_,
                                       "--site",
                                       (dir_.path() / "site").string(),
                                       "--page",
                                       std::string(BORALMI_SOURCE_DIR) + "/src/centre/page"};
      args.insert(args.end(), options_.begin(), options_.end());
      // argv holds pointers into the strings of args, so args must not grow or change from here
      // on. execv needs the closing null pointer.
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(BORALMI_CENTRE_PROGRAM, argv.data());
      // Reached only when execv fails. _exit leaves without running the exit handlers or flushing
      // the buffers the child copied from the test program.
      _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string text = read_all(out);
      const size_t at = text.find("127.0.0.1:");
      if (at != std::string::npos && text.find('/', at) != std::string::npos) {
        port_ = std::stoi(text.substr(at + 10));
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FAIL() << "the centre did not start: " << read_all(err);
  }

  void stop(int signal) {
    // Makes a second stop harmless, and keeps kill() from being called with -1, which would signal
    // every process the user may signal.
    if (pid_ <= 0) return;
    kill(pid_, signal);
    int status = 0;
    // Waits without a limit until the child is gone, so a following start() never runs beside the
    // old process on the same database.
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  // What the program wrote on standard error in all its runs (its request log).
  std::string log() const {
    std::string all;
    for (int i = 0; i < runs_; ++i) all += read_all(dir_.path() / ("err-" + std::to_string(i)));
    return all;
  }

  int port() const { return port_; }

  // Takes the port of the current run at the time of the call. After a stop and start, ask for a
  // new client instead of keeping an old one.
  httplib::Client client() const {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(20);
    return c;
  }

 private:
  const testing::TempDir& dir_;
  std::string database_;
  std::vector<std::string> options_;
  pid_t pid_ = -1;
  int port_ = 0;
  int runs_ = 0;
};

// A status of 0 means that no response came at all. body is the parsed JSON and text the same
// bytes unparsed, for pages that are not JSON.
struct Answer {
  int status = 0;
  json body;
  httplib::Headers headers;
  std::string text;
};

// Parsing runs with exceptions off, so an HTML or CSV body gives a discarded json value instead of
// throwing; use text for those.
Answer answer_of(const httplib::Result& result) {
  if (!result) return {};
  Answer a{result->status, json::parse(result->body, nullptr, false), result->headers, result->body};
  return a;
}

class HttpTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_POSTGRES(GetParam());
    fs::create_directories(dir_.path() / "site");
    std::ofstream(dir_.path() / "site" / "index.html") << "<!doctype html><title>보랄미</title>";
    // Lies beside the site directory, one step above what may be served. The path test looks for
    // its "root:" in the answers.
    std::ofstream(dir_.path() / "secret.txt") << "root:x:0:0";
    centre_ = std::make_unique<CentreProcess>(dir_, testing::database_for(GetParam(), dir_));
    centre_->set_password(kPassword);
    centre_->start();
  }

  // get and post use a new client on every call, so nothing such as a cookie carries over; the
  // caller passes each header that matters.
  Answer get(const std::string& path, const httplib::Headers& headers = {}) {
    auto c = centre_->client();
    return answer_of(c.Get(path.c_str(), headers));
  }
  Answer post(const std::string& path, const json& body, const httplib::Headers& headers = {}) {
    auto c = centre_->client();
    return answer_of(c.Post(path.c_str(), headers, body.dump(), "application/json"));
  }

  // The worker's cookie and guard headers after a login.
  httplib::Headers log_in() {
    auto c = centre_->client();
    auto result = c.Post("/api/worker/login", json{{"password", kPassword}}.dump(), "application/json");
    EXPECT_TRUE(result && result->status == 200);
    const std::string cookie = result->get_header_value("Set-Cookie");
    EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
    EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);
    const std::string guard = json::parse(result->body)["guard"];
    // Only the part before the first semicolon goes back to the server, as a browser would send
    // it; HttpOnly, SameSite and the rest are instructions to the browser. A change needs both
    // headers.
    return {{"Cookie", cookie.substr(0, cookie.find(';'))}, {"X-Centre-Guard", guard}};
  }

  std::string join_code(const httplib::Headers& worker) {
    const Answer a = post("/api/worker/join-codes", json::object(), worker);
    EXPECT_EQ(a.status, 200);
    return a.body["code"];
  }

  // A joined tablet's token header.
  httplib::Headers join(const httplib::Headers& worker, const std::string& name = "") {
    // Fetches a fresh code for every tablet. When the name is left empty the centre names the
    // tablet itself, "태블릿 1", "태블릿 2", which the first test relies on.
    const Answer a = post("/api/device/join", {{"code", join_code(worker)}, {"name", name}});
    EXPECT_EQ(a.status, 200) << a.text;
    return {{"Authorization", "Bearer " + a.body["token"].get<std::string>()}};
  }

  int64_t add_participant(const httplib::Headers& tablet, const std::string& name, const std::string& code) {
    const Answer a = post("/api/device/participants", {{"name", name}, {"code", code}}, tablet);
    EXPECT_EQ(a.status, 201) << a.text;
    return a.body["participant"]["id"];
  }

  // The export's records without its header (the byte-order mark dropped).
  std::vector<CsvRecord> exported(const httplib::Headers& worker, const std::string& log,
                                  bool names = false) {
    auto c = centre_->client();
    auto result = c.Get(("/api/worker/export/" + log + ".csv" + (names ? "?names=1" : "")).c_str(), worker);
    EXPECT_TRUE(result && result->status == 200);
    std::string body = result->body;
    EXPECT_TRUE(body.starts_with("\xEF\xBB\xBF"));
    // The mark is three bytes in UTF-8. Left in, it would become part of the first header field.
    auto records = parse_csv(body.substr(3));
    EXPECT_TRUE(records);
    records->erase(records->begin());
    return *records;
  }

  // dir_ is declared before centre_ and so destroyed after it: the process is stopped before its
  // directory goes away.
  testing::TempDir dir_;
  std::unique_ptr<CentreProcess> centre_;
};

// Each tuple is record id, log name and CSV row, in that order; all rows of one call belong to the
// same participant.
json rows_of(int64_t participant,
             const std::vector<std::tuple<std::string, std::string, std::string>>& rows) {
  json list = json::array();
  for (const auto& [id, log, row] : rows) {
    list.push_back({{"record_id", id}, {"log", log}, {"participant", participant}, {"row", row}});
  }
  return list;
}

TEST_P(HttpTest, ATabletJoinsSendsResendsAndIsDisconnected) {
  const auto worker = log_in();
  // No join code has been made at this point, so no guess can be right by chance.
  EXPECT_EQ(post("/api/device/join", {{"code", "000000"}}).status, 403);
  const auto tablet = join(worker);
  EXPECT_EQ(post("/api/device/hello", {{"waiting", 3}}, tablet).status, 200);

  const int64_t kim = add_participant(tablet, "김영희", "P001");
  const Answer taken = post("/api/device/participants", {{"name", "김영순"}, {"code", "P001"}}, tablet);
  EXPECT_EQ(taken.status, 409);
  EXPECT_EQ(taken.body["error"], "code_taken");
  EXPECT_EQ(taken.body["message"], "같은 연구 번호의 참여자가 이미 있습니다.");
  const Answer listed = get("/api/device/participants", tablet);
  ASSERT_EQ(listed.body["participants"].size(), 1u);
  EXPECT_EQ(listed.body["participants"][0]["code"], "P001");

  const std::string started = "2025-03-04T10:00:00";
  // The answer and the session row of one game, both with the same start time. The waiting count
  // of 2 replaces the 3 sent with hello and is what the devices' page shows later.
  const json batch = {
      {"waiting", 2},
      {"rows", rows_of(kim, {{"k7.0", "answers", testing::answer_row(started, 1, "gap", true, 800)},
                             {"k7.1", "sessions", testing::session_row(started, 1, 0)}})}};
  const Answer first = post("/api/device/rows", batch, tablet);
  ASSERT_EQ(first.status, 200) << first.text;
  EXPECT_EQ(first.body["held"], json({"k7.0", "k7.1"}));
  EXPECT_EQ(first.body["added"], 2);
  // The same batch again, as when a tablet never saw the confirmation. Both ids are reported held,
  // so the tablet can stop sending them, but nothing is added.
  const Answer again = post("/api/device/rows", batch, tablet);
  EXPECT_EQ(again.body["held"], json({"k7.0", "k7.1"}));
  EXPECT_EQ(again.body["added"], 0);

  // A second tablet sees the participant's games from both.
  const auto other = join(worker);
  post("/api/device/rows",
       {{"rows", rows_of(kim, {{"z1.0", "sessions", testing::session_row("2025-03-06T10:00:00", 0, 1)}})}},
       other);
  const Answer past = get("/api/device/participants/" + std::to_string(kim) + "/rows", other);
  ASSERT_EQ(past.status, 200);
  ASSERT_EQ(past.body["sessions"].size(), 2u);
  EXPECT_EQ(past.body["sessions"][0]["record_id"], "k7.1");
  EXPECT_EQ(past.body["sessions"][0]["device"], "태블릿 1");
  EXPECT_EQ(past.body["sessions"][1]["device"], "태블릿 2");
  EXPECT_EQ(past.body["answers"][0]["row"], testing::answer_row(started, 1, "gap", true, 800));
  EXPECT_EQ(get("/api/device/participants/999/rows", other).status, 404);

  const auto sessions = exported(worker, "sessions");
  ASSERT_EQ(sessions.size(), 2u);
  // The 12 columns of the sessions log, then the participant's code, the tablet's name and the
  // record id.
  EXPECT_EQ(sessions[0].size(), 15u);
  EXPECT_EQ(std::vector<std::string>(sessions[0].end() - 3, sessions[0].end()),
            (std::vector<std::string>{"P001", "태블릿 1", "k7.1"}));
  EXPECT_EQ(exported(worker, "answers").size(), 1u);

  // The devices' page; a disconnected tablet is told so and its rows stay.
  const Answer devices = get("/api/worker/devices", worker);
  ASSERT_EQ(devices.body["devices"].size(), 2u);
  // Counts rows kept, not rows sent: the batch of two went out twice.
  EXPECT_EQ(devices.body["devices"][0]["received"], 2);
  EXPECT_EQ(devices.body["devices"][0]["waiting"], 2);
  const int64_t first_id = devices.body["devices"][0]["id"];
  EXPECT_EQ(
      post("/api/worker/devices/" + std::to_string(first_id) + "/disconnect", json::object(), worker).status,
      200);
  // The centre already holds these rows, and the tablet still gets 401 and not a confirmation,
  // because its token no longer counts.
  const Answer refused = post("/api/device/rows", batch, tablet);
  EXPECT_EQ(refused.status, 401);
  EXPECT_EQ(refused.body["error"], "disconnected");
  EXPECT_EQ(refused.body["message"], "이 기기는 센터와 연결이 끊겼습니다. 기록은 이 기기에 그대로 있습니다.");
  EXPECT_FALSE(get("/api/worker/devices", worker).body["devices"][0]["connected"]);
  EXPECT_EQ(exported(worker, "sessions").size(), 2u);
  // A tablet may leave by itself.
  EXPECT_EQ(post("/api/device/leave", json::object(), other).status, 200);
  EXPECT_EQ(get("/api/device/participants", other).status, 401);
}

TEST_P(HttpTest, TokensAndSessionsAreCheckedOnEveryCall) {
  struct Case {
    const char* method;
    const char* path;
  };
  const Case device_calls[] = {{"POST", "/api/device/hello"},
                               {"GET", "/api/device/participants"},
                               {"POST", "/api/device/participants"},
                               {"POST", "/api/device/rows"},
                               {"GET", "/api/device/participants/1/rows"},
                               {"POST", "/api/device/leave"}};
  // No token, a token nobody was given, and a scheme other than Bearer.
  for (const httplib::Headers& headers :
       {httplib::Headers{}, httplib::Headers{{"Authorization", "Bearer nope"}},
        httplib::Headers{{"Authorization", "Basic dXNlcjpwYXNz"}}}) {
    for (const Case& c : device_calls) {
      const Answer a =
          std::string(c.method) == "GET" ? get(c.path, headers) : post(c.path, json::object(), headers);
      EXPECT_EQ(a.status, 401) << c.path;
    }
  }
  // Participant 1 and device 1 do not exist in this test, so 401 instead of 404 shows that the
  // session is checked before the record is looked up.
  const Case worker_calls[] = {
      {"GET", "/api/worker/overview"},       {"GET", "/api/worker/devices"},
      {"GET", "/api/worker/participants/1"}, {"POST", "/api/worker/participants"},
      {"POST", "/api/worker/join-codes"},    {"GET", "/api/worker/export/answers.csv"},
      {"GET", "/api/worker/refused"},        {"POST", "/api/worker/devices/1/disconnect"}};
  for (const Case& c : worker_calls) {
    const Answer a = std::string(c.method) == "GET" ? get(c.path) : post(c.path, json::object());
    EXPECT_EQ(a.status, 401) << c.path;
    EXPECT_EQ(a.body["message"], "로그인이 필요합니다.");
  }
  // A change needs the session's guard, and no other site may ask.
  auto worker = log_in();
  httplib::Headers cookie_only = {*worker.find("Cookie")};
  // 403 and not 401: the session is known, but a cookie alone is sent by the browser on its own
  // and does not prove that the worker's page asked.
  EXPECT_EQ(post("/api/worker/join-codes", json::object(), cookie_only).status, 403);
  httplib::Headers wrong_guard = cookie_only;
  wrong_guard.emplace("X-Centre-Guard", "x");
  EXPECT_EQ(post("/api/worker/join-codes", json::object(), wrong_guard).status, 403);
  // Cookie and guard are both right here, so only the foreign Origin can cause the refusal.
  httplib::Headers other_site = worker;
  other_site.emplace("Origin", "http://evil.example");
  const Answer cross = post("/api/worker/join-codes", json::object(), other_site);
  EXPECT_EQ(cross.status, 403);
  EXPECT_EQ(cross.body["error"], "other_site");
  // Browsers set this header themselves and scripts cannot change it. It is checked on reads too,
  // not just on changes.
  httplib::Headers fetched = worker;
  fetched.emplace("Sec-Fetch-Site", "cross-site");
  EXPECT_EQ(get("/api/worker/overview", fetched).status, 403);
  // The same headers without the additions pass, so the refusals above came from the additions and
  // did not end the session.
  EXPECT_EQ(post("/api/worker/join-codes", json::object(), worker).status, 200);
  EXPECT_EQ(post("/api/worker/logout", json::object(), worker).status, 200);
  // The cookie is unchanged, so logging out has ended the session on the server, not merely in the
  // browser.
  EXPECT_EQ(get("/api/worker/overview", worker).status, 401);
}

TEST_P(HttpTest, FailedLoginsAndJoinsAreLimitedPerAddress) {
  // The two kinds of failure are counted apart. With one shared count of five, the join in the
  // third round would be the sixth failure and would no longer get 403.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(post("/api/worker/login", {{"password", "wrong password"}}).status, 403);
    EXPECT_EQ(post("/api/device/join", {{"code", "12345" + std::to_string(i)}}).status, 403);
  }
  const Answer login = post("/api/worker/login", {{"password", kPassword}});
  EXPECT_EQ(login.status, 429) << "even the right password waits";
  EXPECT_EQ(login.body["message"], "비밀번호를 여러 번 잘못 넣으셨습니다. 1분 뒤에 다시 해 보세요.");
  const Answer join = post("/api/device/join", {{"code", "123456"}});
  EXPECT_EQ(join.status, 429);
  EXPECT_EQ(join.body["message"], "연결 코드를 여러 번 잘못 넣으셨습니다. 1분 뒤에 다시 해 보세요.");
  // Seconds, matching the one minute named in the message.
  EXPECT_EQ(join.headers.find("Retry-After")->second, "60");
}

TEST_P(HttpTest, ABatchOutOfFormOrTooLargeKeepsNothing) {
  const auto worker = log_in();
  const auto tablet = join(worker);
  const int64_t kim = add_participant(tablet, "김영희", "");
  const json good = rows_of(kim, {{"g.0", "sessions", testing::session_row("2025-03-04T10:00:00", 1, 0)}})[0];

  // 200 rows of 6000 characters make about 1.2 million. The good record is put first, so keeping
  // rows as they are read would leave it in the export.
  json too_large = {{"rows", json::array()}};
  for (int i = 0; i < 200; ++i)
    too_large["rows"].push_back({{"record_id", "big." + std::to_string(i)},
                                 {"log", "answers"},
                                 {"participant", kim},
                                 {"row", std::string(6000, 'x')}});
  too_large["rows"][0] = good;
  const Answer big = post("/api/device/rows", too_large, tablet);
  EXPECT_EQ(big.status, 413);
  EXPECT_EQ(big.body["message"], "한 번에 보낸 내용이 너무 큽니다.");

  // In turn: a participant as text, a numeric record id, a row that is no object, rows that is no
  // list, a negative waiting count, and a record without its row. Each carries the good record, so
  // a batch kept in part would show up below.
  const json out_of_form[] = {
      {{"rows", {good, {{"record_id", "g.1"}, {"log", "sessions"}, {"participant", "1"}, {"row", "x"}}}}},
      {{"rows", {good, {{"record_id", 7}, {"log", "sessions"}, {"participant", kim}, {"row", "x"}}}}},
      {{"rows", {good, "a row"}}},
      {{"rows", good}},
      {{"rows", {good}}, {"waiting", -1}},
      {{"rows", {good, {{"record_id", "g.2"}, {"log", "sessions"}, {"participant", kim}}}}},
  };
  for (const json& batch : out_of_form) {
    const Answer a = post("/api/device/rows", batch, tablet);
    EXPECT_EQ(a.status, 400) << batch.dump();
    EXPECT_EQ(a.body["error"], "bad_field");
  }
  auto c = centre_->client();
  // Sent without the post helper, which can only send valid JSON.
  EXPECT_EQ(c.Post("/api/device/rows", tablet, "{not json", "application/json")->status, 400);
  EXPECT_TRUE(exported(worker, "sessions").empty());
  EXPECT_TRUE(exported(worker, "answers").empty());
}

TEST_P(HttpTest, HostileTextIsKeptAsTextAndExportedSoThatNoSpreadsheetRunsIt) {
  const auto worker = log_in();
  const auto tablet = join(worker, "<i onclick=alert(1)>");
  const std::string markup = "<i onclick=alert(1)>";
  // The markup is exactly 20 characters long, so the name is the whole of it.
  const int64_t odd = add_participant(tablet, markup.substr(0, 20), "");
  const int64_t formula = add_participant(tablet, "=HYPERLINK(\"x\")", "");
  EXPECT_EQ(post("/api/device/participants", {{"name", "이영"}, {"code", "P1'; DROP TABLE participants;--"}},
                 tablet)
                .body["error"],
            "code_form");
  EXPECT_EQ(
      post("/api/worker/participants", {{"name", std::string(41, 'x')}, {"code", ""}}, worker).body["field"],
      "name");

  // A prompt that is a formula and SQL, and a record id that is SQL.
  auto fields = (*parse_csv(testing::answer_row("2025-03-04T10:00:00", 1, "cheaper", true, 900)))[0];
  fields[5] = "=cmd|' /C calc'!A0 '); DROP TABLE answer_rows;--";
  fields[8] = "@SUM(1+1)";
  const std::string row = csv_record(std::span<const std::string>(fields));
  // Both records carry the same row and differ only in the id. A bad record id refuses that one
  // record with a reason and keeps its neighbour, unlike a batch out of form, which is turned down
  // whole.
  const Answer sent = post("/api/device/rows",
                           {{"rows", rows_of(formula, {{"h.0", "answers", row},
                                                       {"x'); DROP TABLE answer_rows;--", "answers", row}})}},
                           tablet);
  EXPECT_EQ(sent.body["held"], json({"h.0"}));
  ASSERT_EQ(sent.body["refused"].size(), 1u);
  EXPECT_EQ(sent.body["refused"][0]["reason"], "record_id");

  const Answer overview = get("/api/worker/overview", worker);
  ASSERT_EQ(overview.status, 200);
  EXPECT_EQ(overview.headers.find("Content-Type")->second, "application/json; charset=utf-8");
  EXPECT_EQ(overview.body["participants"][0]["id"], odd);
  EXPECT_EQ(overview.body["participants"][0]["name"], markup.substr(0, 20));
  EXPECT_EQ(get("/api/worker/devices", worker).body["devices"][0]["name"], "<i onclick=alert(1)>");

  const auto answers = exported(worker, "answers", true);
  ASSERT_EQ(answers.size(), 1u);
  // The leading apostrophe makes a spreadsheet take the cell as text. It is added for the export,
  // before "=" and "@" alike; the tablet's name, which starts with "<", stays as it is.
  EXPECT_EQ(answers[0][5], "'" + fields[5]);
  EXPECT_EQ(answers[0][8], "'@SUM(1+1)");
  EXPECT_EQ(answers[0][14], "<i onclick=alert(1)>");
  EXPECT_EQ(answers[0][16], "'=HYPERLINK(\"x\")");
  // Nothing of what was sent is in the server's log, only methods, paths and statuses.
  const std::string log = centre_->log();
  // The failed requests above are covered too, since the log is read after all of them.
  for (const char* secret : {"alert", "HYPERLINK", "DROP", kPassword, "Bearer"}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  }
  EXPECT_NE(log.find("POST /api/device/rows 200"), std::string::npos);
}

TEST_P(HttpTest, OnlyTheSitesAndThePagesOwnFilesAreServed) {
  const Answer home = get("/");
  EXPECT_EQ(home.status, 200);
  EXPECT_NE(home.text.find("보랄미"), std::string::npos);
  const Answer page = get("/centre/");
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.headers.find("Content-Security-Policy"), page.headers.end());
  // Steps out of both roots, written with plain dots, with encoded dots, and with an encoded slash
  // or backslash, so a check made before decoding would miss some of them.
  for (const char* path :
       {"/../secret.txt", "/%2e%2e/secret.txt", "/..%2fsecret.txt", "/centre/../../secret.txt",
        "/centre/%2e%2e/%2e%2e/secret.txt", "/%2e%2e%5csecret.txt", "/centre/fonts/../../secret.txt",
        "/centre/fonts/passwd", "/.%2e/.%2e/etc/passwd"}) {
    const Answer a = get(path);
    EXPECT_EQ(a.status, 404) << path;
    EXPECT_EQ(a.text.find("root:"), std::string::npos) << path;
  }
}

TEST_P(HttpTest, AServerKilledInTheMiddleOfBatchesLosesAndDoublesNothing) {
  const auto worker = log_in();
  const auto tablet = join(worker);
  const int64_t kim = add_participant(tablet, "김영희", "");
  // 8 senders of 25 batches of 40 answers each, as tablets resend until the centre confirms.
  constexpr int kSenders = 8, kBatches = 25, kRows = 40;
  // Added to by eight threads while the main thread polls it, hence atomic.
  std::atomic<int> held{0};
  // Sized before the threads start, and each sender touches only its own set, so no lock is
  // needed.
  std::vector<std::set<std::string>> confirmed(kSenders);
  const auto send_all = [&](int sender) {
    for (int b = 0; b < kBatches; ++b) {
      std::vector<std::tuple<std::string, std::string, std::string>> rows;
      for (int r = 0; r < kRows; ++r) {
        // The id depends only on sender, batch and row, so a resent row keeps it: sender 2, batch
        // 3, row 5 is "s2.125". Without that the centre could not recognise a repeat.
        const std::string id = "s" + std::to_string(sender) + "." + std::to_string(b * kRows + r);
        // A confirmed row is never sent again. If the centre lost one in the kill, it would be
        // missing from the export for good and the count below would show it.
        if (confirmed[sender].contains(id)) continue;
        rows.emplace_back(id, "answers",
                          testing::answer_row("2025-03-04T10:00:00", r + 1, "unit", r % 3, r * 10));
      }
      if (rows.empty()) continue;
      auto c = centre_->client();
      auto result =
          c.Post("/api/device/rows", tablet, json{{"rows", rows_of(kim, rows)}}.dump(), "application/json");
      if (!result || result->status != 200) continue;  // sent again in the next round
      const json answer = json::parse(result->body);
      for (const auto& id : answer["held"]) confirmed[sender].insert(id);
      held += kRows;
    }
  };
  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s) senders.emplace_back(send_all, s);
  // Killed once a third of the rows are in, with batches on the way.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // 8 * 25 * 40 is 8000 rows, and a third is 2666, passed with the 67th confirmed batch. The
  // deadline keeps a stuck server from hanging the test.
  while (held < kSenders * kBatches * kRows / 3 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // SIGKILL cannot be caught, so the program gets no chance to finish or tidy up.
  centre_->stop(SIGKILL);
  // The senders must have ended before start(), which writes the port they read through client().
  // Those still running fail quickly and leave their batches for the next round.
  for (auto& t : senders) t.join();
  centre_->start();
  // The old token still works after the restart. Rows that were stored but not confirmed before
  // the kill are sent a second time here, which is where doubles could arise.
  for (int s = 0; s < kSenders; ++s) send_all(s);

  const auto answers = exported(log_in(), "answers");
  std::set<std::string> ids;
  for (const CsvRecord& r : answers) ids.insert(r[15]);
  // Fewer than 8000 means a lost row, more means a doubled one; the set of ids at index 15
  // confirms that each is there once.
  EXPECT_EQ(answers.size(), static_cast<size_t>(kSenders * kBatches * kRows));
  EXPECT_EQ(ids.size(), answers.size()) << "doubled rows";
  for (int s = 0; s < kSenders; ++s) EXPECT_EQ(confirmed[s].size(), static_cast<size_t>(kBatches * kRows));
  EXPECT_LT(held, 2 * kSenders * kBatches * kRows) << "the kill came after the last batch";
}

// HTTPS with a certificate of its own: the worker's cookie is then Secure, and plain HTTP gets nothing.
TEST(HttpsTest, TheCentreServesHttpsWithASecureCookie) {
  testing::TempDir dir;
  fs::create_directories(dir.path() / "site");
  std::ofstream(dir.path() / "site" / "index.html") << "<!doctype html><title>보랄미</title>";
  const fs::path cert = dir.path() / "cert.pem", key = dir.path() / "key.pem";
  const std::string make_cert =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " + key.string() +
      " -out " + cert.string() + " 2>/dev/null";
  // Needs the openssl command on the path. The certificate is signed by its own key, which is why
  // the client below does not verify it.
  ASSERT_EQ(std::system(make_cert.c_str()), 0);
  CentreProcess centre(dir, (dir.path() / "centre.sqlite3").string(),
                       {"--tls-cert", cert.string(), "--tls-key", key.string()});
  centre.set_password(kPassword);
  centre.start();
  httplib::SSLClient tls("127.0.0.1", centre.port());
  tls.enable_server_certificate_verification(false);
  auto home = tls.Get("/");
  ASSERT_TRUE(home);
  EXPECT_EQ(home->status, 200);
  auto login = tls.Post("/api/worker/login", json{{"password", kPassword}}.dump(), "application/json");
  ASSERT_TRUE(login);
  EXPECT_EQ(login->status, 200);
  EXPECT_NE(login->get_header_value("Set-Cookie").find("; Secure"), std::string::npos);
  httplib::Client plain("127.0.0.1", centre.port());
  plain.set_read_timeout(2);
  auto refused = plain.Get("/");
  // Either no HTTP response or any status but 200 will do; the short timeout keeps a silent server
  // from holding up the test.
  EXPECT_TRUE(!refused || refused->status != 200);
}

// Runs every TEST_P above once on each database.
INSTANTIATE_TEST_SUITE_P(Databases, HttpTest, ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         testing::backend_name);

}  // namespace
}  // namespace boralmi::centre
