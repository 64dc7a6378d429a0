// The centre's tests run every case on both databases: SQLite in a temporary
// folder, and the PostgreSQL cluster that tests/centre/with-postgres starts
// (BORALMI_TEST_POSTGRES), emptied before each case.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "centre/database.h"
#include "centre/store.h"
#include "content/constants.h"
#include "shared/csv.h"

namespace boralmi::centre::testing {

inline constexpr std::string_view kGameKey = "halvek_66_price_compare";

inline LogRules test_rules() { return LogRules{std::string(kGameKey), TRIAL_KIND_NAMES}; }

enum class Backend { kSqlite, kPostgres };

inline std::string backend_name(const ::testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::kSqlite ? "sqlite" : "postgres";
}

// A fresh temporary folder, removed with its contents at the end.
class TempDir {
 public:
  TempDir() {
    static std::atomic<int> count{0};
    path_ = std::filesystem::temp_directory_path() /
            ("boralmi-centre-test-" + std::to_string(::getpid()) + "-" + std::to_string(count++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The PostgreSQL address of the cluster around the run; empty when there is none.
inline std::string postgres_address() {
  const char* address = std::getenv("BORALMI_TEST_POSTGRES");
  return address ? address : "";
}

// The database's tables dropped, so that a case starts from nothing.
inline void empty_postgres(const std::string& address) {
  auto db = open_postgres(address);
  db->transact(Access::kWrite, [](Transaction& tx) {
    tx.exec("DROP SCHEMA public CASCADE");
    tx.exec("CREATE SCHEMA public");
  });
}

// The database address of one case: an SQLite file in `dir`, or the emptied
// PostgreSQL database. Skips the case when the run has no PostgreSQL.
inline std::string database_for(Backend backend, const TempDir& dir) {
  if (backend == Backend::kSqlite) return (dir.path() / "centre.sqlite3").string();
  const std::string address = postgres_address();
  if (!address.empty()) empty_postgres(address);
  return address;
}

#define SKIP_WITHOUT_POSTGRES(backend)                               \
  if ((backend) == ::boralmi::centre::testing::Backend::kPostgres && \
      ::boralmi::centre::testing::postgres_address().empty())        \
  GTEST_SKIP() << "no PostgreSQL: run through tests/centre/with-postgres (ctest does)"

// A session row and an answer row as the game writes them.
inline std::string session_row(std::string_view started_at, int correct, int wrong,
                               std::string_view status = "completed") {
  return std::string(kGameKey) + "," + std::string(status) + "," + std::string(started_at) + "," +
         std::string(started_at) + ",600,ko,0," + std::to_string(correct) + "," + std::to_string(wrong) +
         ",0,0," + std::to_string(correct) + "\r\n";
}

inline std::string answer_row(std::string_view session_started_at, int number, std::string_view kind,
                              bool correct, long long response_ms) {
  const std::vector<std::string> fields = {std::string(session_started_at),
                                           std::to_string(number),
                                           "1",
                                           std::to_string(number),
                                           std::string(kind),
                                           "사과 1개와 배 1개 중 더 싼 것은? / 고르세요",
                                           "1,000원 | 2,000원",
                                           "1,000원",
                                           correct ? "1,000원" : "2,000원",
                                           correct ? "1" : "0",
                                           std::to_string(response_ms),
                                           "touch",
                                           std::string(session_started_at)};
  return csv_record(std::span<const std::string>(fields));
}

}  // namespace boralmi::centre::testing
