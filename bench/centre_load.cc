// Load and size figures of boralmi-centre (make bench-centre; docs/PERFORMANCE.md):
//   load     URL PASSWORD TABLETS ROWS BATCH   tablets sending at once, each resending until confirmed;
//                                              then the export counts what arrived (lost, doubled)
//   bulk     DATABASE ROWS                     the database's own insert rate: rows in one transaction
//   generate DATABASE PARTICIPANTS WEEKS       a year of a centre: two games a week of 100 answers each
//   measure  URL PASSWORD RUNS                 each worker's page call, timed (median and slowest)
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <thread>

#include "centre/database.h"
#include "centre/secrets.h"
#include "centre/store.h"
#include "content/constants.h"
#include "shared/csv.h"

namespace {

using json = nlohmann::json;
using namespace boralmi;
using namespace boralmi::centre;
using Clock = std::chrono::steady_clock;

constexpr const char* kGameKey = "halvek_66_price_compare";

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<size_t>(q * static_cast<double>(values.size())))];
}

std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// A local time of day `day` days after 2025-03-03 (a Monday), at `minute` past 10:00.
std::string log_time(int day, int minute) {
  const auto d = std::chrono::year_month_day{std::chrono::sys_days{std::chrono::year{2025} / 3 / 3} +
                                             std::chrono::days{day}};
  return std::to_string(static_cast<int>(d.year())) + "-" +
         two(static_cast<int>(static_cast<unsigned>(d.month()))) + "-" +
         two(static_cast<int>(static_cast<unsigned>(d.day()))) + "T1" + std::to_string(minute / 60) + ":" +
         two(minute % 60) + ":00";
}

std::string answer_row(const std::string& started, int number, std::mt19937& random, bool* right = nullptr) {
  const bool correct = random() % 100 < 75;
  if (right) *right = correct;
  const std::vector<std::string> fields = {started,
                                           std::to_string(number),
                                           std::to_string((number - 1) / 5 + 1),
                                           std::to_string((number - 1) % 5 + 1),
                                           std::string(TRIAL_KIND_NAMES[random() % TRIAL_KIND_NAMES.size()]),
                                           "사과 1개와 배 1개 중 더 싼 것은?",
                                           "1,000원 | 1,500원 | 2,000원 | 2,500원",
                                           "1,000원",
                                           correct ? "1,000원" : "2,000원",
                                           correct ? "1" : "0",
                                           std::to_string(1500 + random() % 6000),
                                           "touch",
                                           started};
  return csv_record(std::span<const std::string>(fields));
}

std::string session_row(const std::string& started, int correct, int wrong) {
  const std::vector<std::string> fields = {kGameKey,
                                           "completed",
                                           started,
                                           started,
                                           "900",
                                           "ko",
                                           "0",
                                           std::to_string(correct),
                                           std::to_string(wrong),
                                           "0",
                                           "0",
                                           std::to_string(correct)};
  return csv_record(std::span<const std::string>(fields));
}

struct Worker {
  httplib::Headers headers;
};

httplib::Client client_of(const std::string& url) {
  httplib::Client c(url);
  c.set_read_timeout(120);
  c.set_connection_timeout(5);
  return c;
}

Worker log_in(const std::string& url, const std::string& password) {
  auto c = client_of(url);
  auto r = c.Post("/api/worker/login", json{{"password", password}}.dump(), "application/json");
  if (!r || r->status != 200) throw std::runtime_error("login failed");
  const std::string cookie = r->get_header_value("Set-Cookie");
  return {{{"Cookie", cookie.substr(0, cookie.find(';'))},
           {"X-Centre-Guard", json::parse(r->body)["guard"].get<std::string>()}}};
}

int load(const std::string& url, const std::string& password, int tablets, int rows_each, int batch) {
  const Worker worker = log_in(url, password);
  struct Tablet {
    httplib::Headers headers;
    int64_t participant = 0;
  };
  std::vector<Tablet> list;
  const std::string run =
      std::to_string(std::chrono::system_clock::now().time_since_epoch().count() % 1000000);
  for (int t = 0; t < tablets; ++t) {
    auto c = client_of(url);
    auto code = c.Post("/api/worker/join-codes", worker.headers, "{}", "application/json");
    const std::string join_code = json::parse(code->body)["code"];
    auto joined = c.Post("/api/device/join", json{{"code", join_code}}.dump(), "application/json");
    Tablet tablet{{{"Authorization", "Bearer " + json::parse(joined->body)["token"].get<std::string>()}}, 0};
    auto p = c.Post("/api/device/participants", tablet.headers,
                    json{{"name", "부하" + run + "-" + std::to_string(t)}, {"code", ""}}.dump(),
                    "application/json");
    tablet.participant = json::parse(p->body)["participant"]["id"];
    list.push_back(tablet);
  }
  std::mutex mutex;
  std::vector<double> batch_ms;
  std::atomic<int> failures{0};
  const auto started = Clock::now();
  std::vector<std::thread> threads;
  for (int t = 0; t < tablets; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 random(static_cast<unsigned>(t));
      auto c = client_of(url);
      for (int from = 0; from < rows_each; from += batch) {
        json rows = json::array();
        const std::string game = log_time(t, from / 100);
        for (int i = from; i < std::min(rows_each, from + batch); ++i) {
          rows.push_back({{"record_id", "load" + run + "." + std::to_string(t) + "." + std::to_string(i)},
                          {"log", "answers"},
                          {"participant", list[t].participant},
                          {"row", answer_row(game, i % 100 + 1, random)}});
        }
        const std::string body = json{{"waiting", rows_each - from}, {"rows", rows}}.dump();
        // As a tablet does: again, after a growing pause, until the centre confirms the batch.
        for (int attempt = 0;; ++attempt) {
          const auto sent = Clock::now();
          auto r = c.Post("/api/device/rows", list[t].headers, body, "application/json");
          if (r && r->status == 200 && json::parse(r->body)["held"].size() == rows.size()) {
            std::lock_guard lock(mutex);
            batch_ms.push_back(ms_since(sent));
            break;
          }
          ++failures;
          std::this_thread::sleep_for(std::chrono::milliseconds(50 << std::min(attempt, 6)));
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  const double seconds = ms_since(started) / 1000;

  // What arrived: every row of the run once.
  auto c = client_of(url);
  auto exported = c.Get("/api/worker/export/answers.csv", worker.headers);
  const auto records = parse_csv(exported->body.substr(3));
  std::set<std::string> ids;
  size_t rows_of_run = 0;
  for (const CsvRecord& r : *records) {
    if (!r.back().starts_with("load" + run + ".")) continue;
    ++rows_of_run;
    ids.insert(r.back());
  }
  const size_t expected = static_cast<size_t>(tablets) * static_cast<size_t>(rows_each);
  std::cout << "tablets " << tablets << ", rows " << expected << ", batch " << batch << ": " << seconds
            << " s, " << static_cast<long>(static_cast<double>(expected) / seconds) << " rows/s; batch p50 "
            << quantile(batch_ms, 0.5) << " ms, p99 " << quantile(batch_ms, 0.99) << " ms; resent batches "
            << failures << "; lost " << (expected - ids.size()) << ", doubled " << (rows_of_run - ids.size())
            << "\n";
  return ids.size() == expected && rows_of_run == expected ? 0 : 1;
}

int bulk(const std::string& address, int rows) {
  auto db = open_database(address);
  CentreStore store(*db, LogRules{kGameKey, TRIAL_KIND_NAMES});
  store.create_schema();
  auto p = store.add_participant("대량" + std::to_string(Clock::now().time_since_epoch().count() % 100000),
                                 "", std::nullopt);
  const int64_t participant = std::get<Participant>(p).id;
  store.join(store.new_join_code(60000), "bulk");
  int64_t device = store.devices().back().id;
  std::mt19937 random(1);
  std::vector<std::string> texts;
  for (int i = 0; i < rows; ++i) texts.push_back(answer_row(log_time(0, 0), i % 100 + 1, random));
  const std::string prefix = "bulk" + std::to_string(Clock::now().time_since_epoch().count() % 1000000) + ".";
  const auto started = Clock::now();
  db->transact(Access::kWrite, [&](Transaction& tx) {
    for (int i = 0; i < rows; ++i) {
      const std::array<Value, 9> params = {text(prefix + std::to_string(i)),
                                           number(participant),
                                           number(device),
                                           number(0),
                                           text(texts[static_cast<size_t>(i)]),
                                           text(log_time(0, 0)),
                                           text("gap"),
                                           number(1),
                                           number(1000)};
      tx.exec(
          "INSERT INTO answer_rows (record_id, participant_id, device_id, received_at, row_text, "
          "session_started_at, "
          "kind, correct, response_ms) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)",
          params);
    }
  });
  const double seconds = ms_since(started) / 1000;
  const char* name = db->dialect() == Dialect::kSqlite ? "SQLite" : "PostgreSQL";
  std::cout << "insert one by one, " << name << ": " << rows << " rows in one transaction, " << seconds
            << " s, " << static_cast<long>(rows / seconds) << " rows/s\n";
  // The database's own bulk rate: the same rows made by one statement, no round trip per row.
  const auto bulk_started = Clock::now();
  db->transact(Access::kWrite, [&](Transaction& tx) {
    const std::array<Value, 5> params = {number(rows), text(prefix + "b"), number(participant),
                                         number(device), text(texts[0])};
    tx.exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < CAST($1 AS BIGINT)) "
        "INSERT INTO answer_rows (record_id, participant_id, device_id, received_at, row_text, "
        "session_started_at, "
        "kind, correct, response_ms) SELECT $2 || CAST(i AS TEXT), CAST($3 AS BIGINT), CAST($4 AS BIGINT), "
        "0, $5, "
        "'2025-03-03T10:00:00', 'gap', 1, 1000 FROM n",
        params);
  });
  const double bulk_seconds = ms_since(bulk_started) / 1000;
  std::cout << "bulk insert, " << name << ": " << rows << " rows by one INSERT ... SELECT, " << bulk_seconds
            << " s, " << static_cast<long>(rows / bulk_seconds) << " rows/s\n";
  return 0;
}

int generate(const std::string& address, int participants, int weeks) {
  auto db = open_database(address);
  CentreStore store(*db, LogRules{kGameKey, TRIAL_KIND_NAMES});
  store.create_schema();
  store.set_programme({"2025-03-03", 2});
  std::vector<int64_t> devices;
  for (int d = 0; d < 10; ++d) devices.push_back(store.join(store.new_join_code(60000), "")->device.id);
  std::mt19937 random(7);
  size_t answers = 0, sessions = 0;
  const auto started = Clock::now();
  for (int p = 0; p < participants; ++p) {
    const auto added = store.add_participant("참여자 " + std::to_string(p + 1),
                                             "P" + std::to_string(1000 + p), std::nullopt);
    const int64_t id = std::get<Participant>(added).id;
    std::vector<IncomingRow> rows;
    int game = 0;
    for (int w = 0; w < weeks; ++w) {
      for (int day : {1, 3}) {  // Tuesday and Thursday
        const std::string at = log_time(w * 7 + day, p % 50);
        int correct = 0;
        for (int a = 1; a <= 100; ++a) {
          bool right = false;
          std::string row = answer_row(at, a, random, &right);
          correct += right;
          rows.push_back({"g" + std::to_string(p) + "." + std::to_string(game) + "." + std::to_string(a),
                          "answers", id, std::move(row)});
        }
        rows.push_back({"g" + std::to_string(p) + "." + std::to_string(game) + ".0", "sessions", id,
                        session_row(at, correct, 100 - correct)});
        ++game;
      }
    }
    for (size_t at = 0; at < rows.size(); at += 1000) {
      const auto part = std::span(rows).subspan(at, std::min<size_t>(1000, rows.size() - at));
      const BatchOutcome outcome =
          store.store_rows(devices[static_cast<size_t>(p) % devices.size()], part, 0);
      if (!outcome.refused.empty()) {
        std::cerr << "refused: " << outcome.refused[0].detail << "\n";
        return 1;
      }
    }
    sessions += static_cast<size_t>(game);
    answers += static_cast<size_t>(game) * 100;
  }
  std::cout << "generated " << participants << " participants, " << sessions << " games, " << answers
            << " answer rows in " << ms_since(started) / 1000 << " s\n";
  return 0;
}

int measure(const std::string& url, const std::string& password, int runs) {
  const Worker worker = log_in(url, password);
  auto c = client_of(url);
  auto overview = c.Get("/api/worker/overview", worker.headers);
  const json people = json::parse(overview->body)["participants"];
  const std::string someone = std::to_string(people[people.size() / 2]["id"].get<int64_t>());
  struct Call {
    const char* name;
    std::string method;
    std::string path;
  };
  const Call calls[] = {
      {"session", "GET", "/api/worker/session"},
      {"overview (all participants' attendance)", "GET", "/api/worker/overview"},
      {"one participant (weeks, games, report)", "GET", "/api/worker/participants/" + someone},
      {"devices", "GET", "/api/worker/devices"},
      {"refused rows", "GET", "/api/worker/refused"},
      {"new join code", "POST", "/api/worker/join-codes"},
      {"export, sessions CSV (whole file)", "GET", "/api/worker/export/sessions.csv"},
      {"export, answers CSV (whole file)", "GET", "/api/worker/export/answers.csv"},
      {"export, answers JSON description", "GET", "/api/worker/export/answers.json"},
  };
  for (const Call& call : calls) {
    std::vector<double> times;
    size_t bytes = 0;
    const bool whole_file = std::string(call.name).find("whole file") != std::string::npos;
    for (int i = 0; i < (whole_file ? 3 : runs); ++i) {
      const auto started = Clock::now();
      auto r = call.method == "GET" ? c.Get(call.path.c_str(), worker.headers)
                                    : c.Post(call.path.c_str(), worker.headers, "{}", "application/json");
      times.push_back(ms_since(started));
      if (!r || r->status != 200) {
        std::cerr << call.path << ": failed\n";
        return 1;
      }
      bytes = r->body.size();
    }
    std::cout << call.name << ": median " << quantile(times, 0.5) << " ms, slowest "
              << *std::max_element(times.begin(), times.end()) << " ms, " << bytes << " bytes\n";
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  init_secrets();
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 6 && args[0] == "load") {
      return load(args[1], args[2], std::stoi(args[3]), std::stoi(args[4]), std::stoi(args[5]));
    }
    if (args.size() == 3 && args[0] == "bulk") return bulk(args[1], std::stoi(args[2]));
    if (args.size() == 4 && args[0] == "generate")
      return generate(args[1], std::stoi(args[2]), std::stoi(args[3]));
    if (args.size() == 4 && args[0] == "measure") return measure(args[1], args[2], std::stoi(args[3]));
  } catch (const std::exception& e) {
    std::cerr << "boralmi_centre_load: " << e.what() << "\n";
    return 1;
  }
  std::cerr << "usage: see the head of bench/centre_load.cc\n";
  return 2;
}
