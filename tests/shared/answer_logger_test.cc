#include "shared/answer_logger.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "shared/csv.h"
#include "shared/shared_session_logger.h"
#include "support/local_time.h"
#include "support/temp_folder.h"

namespace boralmi {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;  // members in the file's order
using namespace std::chrono_literals;
using std::chrono::steady_clock;
using std::chrono::system_clock;

constexpr const char* kHeader =
    "session_started_at,answer_number,level,question,kind,prompt,options,correct_option,chosen_option,"
    "correct,response_ms,input,answered_at\r\n";

const std::vector<ColumnLevel> kKinds = {{"cheaper", "which is cheaper (싼 쪽 고르기)"}, {"gap", "the gap"}};

// Real files in a fresh folder; both clocks are fakes the test moves.
class AnswerLoggerTest : public ::testing::Test {
 protected:
  LogOptions options(fs::path log_dir, std::optional<fs::path> fallback = std::nullopt) {
    return {.log_dir = std::move(log_dir),
            .fallback_dir = [fallback] { return fallback; },
            .wall = [this] { return wall_; },
            .steady = [this] { return steady_; },
            .on_error = [this](const std::string& line) { errors_.push_back(line); }};
  }
  void advance(std::chrono::milliseconds elapsed) {
    wall_ += elapsed;
    steady_ += elapsed;
  }

  TempFolder root_{"answer_logger_test"};
  system_clock::time_point wall_ = local_time(2025, 3, 14, 9, 26, 53, 400);
  steady_clock::time_point steady_ = steady_clock::time_point{} + 1000h;
  std::vector<std::string> errors_;
};

// A short scripted game: three answers, each written as it is given, joined to
// the session row by the session's start time.
TEST_F(AnswerLoggerTest, ScriptedGameByteForByte) {
  const fs::path dir = root_ / "session_logs";
  SessionLogger session("g", options(dir));
  AnswerLogger answers("g", options(dir), kKinds);
  EXPECT_EQ(answers.log_path(), dir / "g_answers.csv");
  EXPECT_EQ(session.started_at_text(), "");

  session.start();
  const std::string key = session.started_at_text();
  AnswerRecord first{.session_started_at = key,
                     .answer_number = 1,
                     .level = 1,
                     .question = 1,
                     .kind = "cheaper",
                     .prompt = {"사과 3,000원", "배 5,000원", "어느 쪽이 더 쌉니까?"},
                     .options = {"사과", "배"},
                     .correct_option = "사과",
                     .chosen_option = "사과",
                     .correct = true,
                     .input = AnswerInput::kKeyboard};
  answers.question_shown();
  advance(4200ms);
  first.response_ms = answers.response_ms();
  answers.record(first);
  EXPECT_TRUE(fs::exists(answers.log_path()));  // written when given, not at the end

  AnswerRecord second = first;
  second.answer_number = 2;
  second.question = 2;
  second.kind = "gap";
  second.prompt = {"두 값의 차이는?"};
  second.options = {"1,000원", "2,000원", "500원"};
  second.correct_option = "1,000원";
  second.chosen_option = "2,000원";
  second.correct = false;
  second.input = AnswerInput::kMouse;
  answers.question_shown();
  advance(12345ms);
  second.response_ms = answers.response_ms();
  answers.record(second);

  AnswerRecord third = first;
  third.answer_number = 3;
  third.question = 3;
  third.prompt = {"\"특가\" 상자"};
  third.input = AnswerInput::kTouch;
  third.response_ms = 800;
  advance(61s);
  answers.record(third);
  session.finish(SessionStatus::kStopped);

  EXPECT_EQ(file_bytes(answers.log_path()),
            std::string(kHeader) +
                "2025-03-14T09:26:53,1,1,1,cheaper,\"사과 3,000원 / 배 5,000원 / 어느 쪽이 더 쌉니까?\","
                "사과 | 배,사과,사과,1,4200,keyboard,2025-03-14T09:26:57\r\n"
                "2025-03-14T09:26:53,2,1,2,gap,두 값의 차이는?,\"1,000원 | 2,000원 | 500원\",\"1,000원\","
                "\"2,000원\",0,12345,mouse,2025-03-14T09:27:09\r\n"
                "2025-03-14T09:26:53,3,1,3,cheaper,\"\"\"특가\"\" 상자\",사과 | 배,사과,사과,1,800,touch,"
                "2025-03-14T09:28:10\r\n");
  const auto sessions = parse_csv(file_bytes(session.log_path()));
  ASSERT_TRUE(sessions.has_value());
  ASSERT_EQ(sessions->size(), 2u);
  EXPECT_EQ((*sessions)[1][2], key);  // the join key, byte for byte
  EXPECT_EQ(session.started_at_text(), "");
  EXPECT_TRUE(errors_.empty());
}

// Each column's rule on its own: the row of a plain answer with one thing changed.
TEST_F(AnswerLoggerTest, EachColumnsRule) {
  const AnswerRecord plain{.session_started_at = "2025-03-14T09:26:53",
                           .answer_number = 7,
                           .level = 2,
                           .question = 2,
                           .kind = "gap",
                           .prompt = {"a"},
                           .options = {"x", "y"},
                           .correct_option = "x",
                           .chosen_option = "y",
                           .correct = false,
                           .response_ms = 950,
                           .input = AnswerInput::kKeyboard};
  const std::vector<std::string> plain_fields = {
      "2025-03-14T09:26:53", "7", "2", "2", "gap", "a", "x | y", "x", "y", "0", "950", "keyboard",
      "2025-03-14T09:30:00"};
  struct Case {
    const char* name;
    void (*change)(AnswerRecord&);
    size_t column;
    const char* written;
  };
  const Case cases[] = {
      {"prompt lines joined",
       [](AnswerRecord& r) {
         r.prompt = {"one", "two", "three"};
       },
       5, "one / two / three"},
      {"no prompt lines", [](AnswerRecord& r) { r.prompt = {}; }, 5, ""},
      {"prompt with a comma",
       [](AnswerRecord& r) {
         r.prompt = {"1,200원", "900원"};
       },
       5, "\"1,200원 / 900원\""},
      {"prompt with quotes", [](AnswerRecord& r) { r.prompt = {"\"묶음\""}; }, 5, "\"\"\"묶음\"\"\""},
      {"prompt with a line break", [](AnswerRecord& r) { r.prompt = {"a\nb"}; }, 5, "\"a\nb\""},
      {"four options",
       [](AnswerRecord& r) {
         r.options = {"1", "2", "3", "4"};
       },
       6, "1 | 2 | 3 | 4"},
      {"options with commas",
       [](AnswerRecord& r) {
         r.options = {"1,000원", "500원"};
       },
       6, "\"1,000원 | 500원\""},
      {"right option quoted", [](AnswerRecord& r) { r.correct_option = "say \"x\""; }, 7,
       "\"say \"\"x\"\"\""},
      {"chosen option with a comma", [](AnswerRecord& r) { r.chosen_option = "2,000원"; }, 8, "\"2,000원\""},
      {"right answer", [](AnswerRecord& r) { r.correct = true; }, 9, "1"},
      {"response in ms", [](AnswerRecord& r) { r.response_ms = 1234567; }, 10, "1234567"},
      {"mouse", [](AnswerRecord& r) { r.input = AnswerInput::kMouse; }, 11, "mouse"},
      {"touch", [](AnswerRecord& r) { r.input = AnswerInput::kTouch; }, 11, "touch"},
      {"level 20, question 5", [](AnswerRecord& r) { r.level = 20, r.question = 5; }, 2, "20"},
      {"answer 100", [](AnswerRecord& r) { r.answer_number = 100; }, 1, "100"},
      {"kind as given", [](AnswerRecord& r) { r.kind = "bundle"; }, 4, "bundle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnswerRecord record = plain;
    c.change(record);
    std::vector<std::string> fields = plain_fields;
    if (record.question != plain.question) fields[3] = "5";
    fields[c.column] = c.written;
    std::string expected;
    for (const std::string& field : fields) expected += (expected.empty() ? "" : ",") + field;
    EXPECT_EQ(answer_row(record, "2025-03-14T09:30:00"), expected + "\r\n");
  }
}

// From question_shown() on the monotonic clock, whatever the wall clock does.
TEST_F(AnswerLoggerTest, ResponseTimeOnTheMonotonicClock) {
  AnswerLogger answers("g", options(root_.path()), kKinds);
  EXPECT_EQ(answers.response_ms(), 0);  // no question shown yet
  answers.question_shown();
  steady_ += 2500ms;
  wall_ -= 1h;  // the wall clock set back meanwhile
  EXPECT_EQ(answers.response_ms(), 2500);
  steady_ += 999us;
  EXPECT_EQ(answers.response_ms(), 2500);  // whole milliseconds, cut
  answers.question_shown();
  steady_ -= 5s;  // a clock source that runs backwards yields 0, not a negative time
  EXPECT_EQ(answers.response_ms(), 0);
}

// The column descriptions: written with the file, parsed back as JSON, one
// object per column in the header's order.
TEST_F(AnswerLoggerTest, ColumnDescriptionsBesideBothLogs) {
  const fs::path dir = root_ / "logs";
  {
    SessionLogger session("g", options(dir));
    AnswerLogger answers("g", options(dir), kKinds);
    session.start();
    answers.record({.session_started_at = session.started_at_text(), .answer_number = 1});
    EXPECT_TRUE(fs::exists(dir / "g_answers.json"));
    EXPECT_FALSE(fs::exists(dir / "g_sessions.json"));  // its log does not exist yet
    session.finish(SessionStatus::kCompleted);
  }
  struct Case {
    const char* file;
    std::vector<std::string_view> columns;
    const char* unit_column;
    const char* unit;
    const char* levels_column;
    std::vector<std::string> levels;
  };
  const Case cases[] = {
      {"g_sessions.json",
       {SESSION_LOG_COLUMNS.begin(), SESSION_LOG_COLUMNS.end()},
       "duration_seconds",
       "s",
       "status",
       {"completed", "stopped"}},
      {"g_answers.json",
       {ANSWER_LOG_COLUMNS.begin(), ANSWER_LOG_COLUMNS.end()},
       "response_ms",
       "ms",
       "kind",
       {"cheaper", "gap"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Json doc = Json::parse(file_bytes(dir / c.file), nullptr, /*allow_exceptions=*/false);
    ASSERT_TRUE(doc.is_object());
    std::vector<std::string> names;
    for (const auto& [name, column] : doc.items()) {
      names.push_back(name);
      SCOPED_TRACE(name);
      ASSERT_TRUE(column.is_object());
      ASSERT_FALSE(column.empty());
      EXPECT_EQ(column.begin().key(), "Description");
      EXPECT_GT(column.begin()->get<std::string>().size(), 10u);
      for (const auto& [key, value] : column.items()) {
        EXPECT_TRUE(key == "Description" || key == "Units" || key == "Levels") << key;
      }
      EXPECT_EQ(column.contains("Units"), name == c.unit_column);
      if (column.contains("Units")) {
        EXPECT_EQ(column["Units"], c.unit);
      }
      if (name == c.levels_column) {
        ASSERT_TRUE(column.contains("Levels"));
        std::vector<std::string> levels;
        for (const auto& [level, text] : column["Levels"].items()) levels.push_back(level);
        EXPECT_EQ(levels, c.levels);
      }
    }
    EXPECT_EQ(names, std::vector<std::string>(c.columns.begin(), c.columns.end()));
  }
  const Json answers_doc = Json::parse(file_bytes(dir / "g_answers.json"));
  EXPECT_EQ(answers_doc["kind"]["Levels"]["cheaper"], "which is cheaper (싼 쪽 고르기)");
}

// Written only where missing: beside a log made before there were descriptions
// at its next row, and in the fallback folder when the row goes there; a
// description already there is left as it is.
TEST_F(AnswerLoggerTest, ColumnDescriptionWrittenOnlyWhereMissing) {
  const fs::path old_dir = root_ / "old";
  fs::create_directories(old_dir);
  write_bytes(old_dir / "g_answers.csv", kHeader);
  const fs::path kept_dir = root_ / "kept";
  fs::create_directories(kept_dir);
  write_bytes(kept_dir / "g_answers.json", "{\"edited\": \"by hand\"}\n");
  write_bytes(root_ / "blocker", "not a folder");

  for (const fs::path& dir : {old_dir, kept_dir, root_ / "blocker" / "logs"}) {
    AnswerLogger answers("g", options(dir, root_ / "fallback"), kKinds);
    answers.record({.session_started_at = "2025-03-14T09:26:53", .answer_number = 1});
    EXPECT_EQ(answers.pending_rows(), 0u);
  }
  EXPECT_TRUE(Json::accept(file_bytes(old_dir / "g_answers.json")));
  EXPECT_EQ(file_bytes(kept_dir / "g_answers.json"), "{\"edited\": \"by hand\"}\n");
  EXPECT_TRUE(Json::accept(file_bytes(root_ / "fallback" / "g_answers.json")));
  EXPECT_EQ(parse_csv(file_bytes(root_ / "fallback" / "g_answers.csv"))->size(), 2u);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0], "answers log: cannot write " +
                            (root_ / "blocker" / "logs" / "g_answers.csv").string() + ": " +
                            (root_ / "blocker").string() + ": Not a directory; written to " +
                            (root_ / "fallback" / "g_answers.csv").string() + " instead");
}

// Rows that no folder takes stay in memory, in order, until one does; those
// still unwritten when the logger goes are named on the error sink.
TEST_F(AnswerLoggerTest, RowsKeptUntilTheFolderWorks) {
  write_bytes(root_ / "logs", "not a folder");
  {
    AnswerLogger answers("g", options(root_ / "logs"), kKinds);
    for (int n = 1; n <= 2; ++n) answers.record({.session_started_at = "s", .answer_number = n});
    EXPECT_EQ(answers.pending_rows(), 2u);
    EXPECT_EQ(errors_.back(), "answers log: cannot write " + (root_ / "logs" / "g_answers.csv").string() +
                                  ": " + (root_ / "logs").string() +
                                  ": Not a directory; 2 row(s) kept in memory for a later attempt");
    fs::remove(root_ / "logs");
    answers.record({.session_started_at = "s", .answer_number = 3});
    EXPECT_EQ(answers.pending_rows(), 0u);
    const auto rows = parse_csv(file_bytes(root_ / "logs" / "g_answers.csv"));
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 4u);
    for (int n = 1; n <= 3; ++n) EXPECT_EQ((*rows)[n][1], std::to_string(n));
  }
  errors_.clear();
  {
    AnswerLogger answers("g", options(root_ / "logs" / "g_answers.csv" / "x"), kKinds);
    answers.record({.session_started_at = "s", .answer_number = 4});
  }
  ASSERT_EQ(errors_.size(), 4u);  // the failed write, the last attempt, and the row named
  EXPECT_EQ(errors_[2], "answers log: 1 unwritten row(s) lost:");
  EXPECT_EQ(errors_[3], "s,4,0,0,,,,,,0,0,keyboard,2025-03-14T09:26:53");
}

}  // namespace
}  // namespace boralmi
