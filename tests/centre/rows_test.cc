// Rows checked against the game's log columns before the centre keeps them.
#include "centre/rows.h"

#include <gtest/gtest.h>

#include "centre_fixture.h"

namespace boralmi::centre {
namespace {

// Checks the gate that a log row passes before it is stored. Sound rows are built by the fixture,
// spoiled in one place with with_field, and run through check_row, which returns either a
// CheckedRow with the parsed fields or a RowProblem with the reason. refusal_of reduces that to
// the reason alone. Record ids and log times have checks of their own at the end.
const std::string kStarted = "2025-03-04T10:00:00";

// nullopt means that the row was accepted.
std::optional<Refusal> refusal_of(LogKind log, const std::string& row) {
  const auto checked = check_row(log, row, testing::test_rules());
  if (const auto* problem = std::get_if<RowProblem>(&checked)) return problem->refusal;
  return std::nullopt;
}

// `row` with field `index` (0-based) replaced by `value`.
std::string with_field(const std::string& row, size_t index, const std::string& value) {
  // row must be a single well-formed record with a field at index, since neither is checked. Going
  // through parse_csv and csv_record keeps the result valid CSV whatever the value holds, so a
  // refusal comes from the value and not from broken quoting.
  auto records = parse_csv(row);
  (*records)[0][index] = value;
  return csv_record(std::span<const std::string>((*records)[0]));
}

TEST(RowCheck, TheGamesOwnRowsPassWithTheirFigures) {
  const auto session =
      check_row(LogKind::kSessions, testing::session_row(kStarted, 87, 13), testing::test_rules());
  // std::get throws when the row was refused, which fails the test at once.
  const auto& s = std::get<SessionFields>(std::get<CheckedRow>(session));
  EXPECT_EQ(s.started_at, kStarted);
  EXPECT_EQ(s.score, 87);
  // The sum of the row's two counts, 87 + 13.
  EXPECT_EQ(s.answered, 100);
  const auto answer = check_row(LogKind::kAnswers, testing::answer_row(kStarted, 3, "bundle", false, 4200),
                                testing::test_rules());
  const auto& a = std::get<AnswerFields>(std::get<CheckedRow>(answer));
  EXPECT_EQ(a.kind, "bundle");
  EXPECT_FALSE(a.correct);
  EXPECT_EQ(a.response_ms, 4200);
}

TEST(RowCheck, RowsOutOfTheirColumnsFormAreRefusedWithTheReason) {
  const std::string session = testing::session_row(kStarted, 3, 1);
  const std::string answer = testing::answer_row(kStarted, 1, "cheaper", true, 900);
  struct Case {
    const char* name;
    LogKind log;
    std::string row;
    Refusal refusal;
  };
  // Form comes first: one record ending in CR LF, then the number of columns, then length and
  // values. The 60 and 60 are each allowed but make 120 answers, over the 100 of a game. 86400001
  // is one millisecond more than 24 * 60 * 60 * 1000.
  const Case cases[] = {
      {"no CR LF", LogKind::kSessions, session.substr(0, session.size() - 2), Refusal::kNotCsv},
      {"two records", LogKind::kSessions, session + session, Refusal::kNotCsv},
      {"a stray quote", LogKind::kSessions, "a\"b," + session, Refusal::kNotCsv},
      {"a field short", LogKind::kSessions, "x,completed\r\n", Refusal::kColumns},
      {"an answer as a session", LogKind::kSessions, answer, Refusal::kColumns},
      {"too long", LogKind::kAnswers, with_field(answer, 5, std::string(9000, 'x')), Refusal::kTooLong},
      {"another game", LogKind::kSessions, with_field(session, 0, "other_game"), Refusal::kValue},
      {"a status no game writes", LogKind::kSessions, with_field(session, 1, "won"), Refusal::kValue},
      {"no such day", LogKind::kSessions, with_field(session, 2, "2025-02-30T10:00:00"), Refusal::kValue},
      {"a time with a zone", LogKind::kSessions, with_field(session, 3, "2025-03-04T10:00:00Z"),
       Refusal::kValue},
      {"duration not a number", LogKind::kSessions, with_field(session, 4, "=1+1"), Refusal::kValue},
      {"a count over 100", LogKind::kSessions, with_field(session, 7, "101"), Refusal::kValue},
      {"more answers than a game", LogKind::kSessions, with_field(with_field(session, 7, "60"), 8, "60"),
       Refusal::kValue},
      {"a negative count", LogKind::kSessions, with_field(session, 11, "-1"), Refusal::kValue},
      {"an unknown kind", LogKind::kAnswers, with_field(answer, 4, "<script>"), Refusal::kValue},
      {"correct neither 0 nor 1", LogKind::kAnswers, with_field(answer, 9, "yes"), Refusal::kValue},
      {"an answer time over a day", LogKind::kAnswers, with_field(answer, 10, "86400001"), Refusal::kValue},
      {"an unknown input", LogKind::kAnswers, with_field(answer, 11, "voice"), Refusal::kValue},
      {"a line break in a prompt", LogKind::kAnswers, with_field(answer, 5, "a\nb"), Refusal::kValue},
      {"level 0", LogKind::kAnswers, with_field(answer, 2, "0"), Refusal::kValue},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal_of(c.log, c.row), c.refusal) << c.name;
  // Text that merely looks hostile is a prompt like any other.
  EXPECT_EQ(refusal_of(LogKind::kAnswers, with_field(answer, 5, "=cmd|' /C calc'!A0 <b>'; DROP TABLE x;--")),
            std::nullopt);
  // Only the duration may be negative, as it is the difference of two clock readings; a count of
  // -1 is refused above.
  EXPECT_EQ(refusal_of(LogKind::kSessions, with_field(session, 4, "-3")), std::nullopt) << "clock set back";
}

TEST(RowCheck, RecordIdsAndTimes) {
  // Letters, digits, dots, hyphens and underscores pass; an empty id, a space, a slash, a quote or
  // a letter outside ASCII does not.
  for (const char* id : {"lq3xk2ab1c.17", "m1a2b3.m4.0", "A-b_9"}) EXPECT_TRUE(valid_record_id(id)) << id;
  for (const char* id : {"", "a b", "a/b", "ä", "x'--"}) EXPECT_FALSE(valid_record_id(id)) << id;
  // One character past 64.
  EXPECT_FALSE(valid_record_id(std::string(65, 'a')));
  // 2024 is a leap year and 2023 is not, so 29 February passes here and fails below. The other
  // failures are a space for the T, hour 24 and a month of one digit.
  EXPECT_TRUE(valid_log_time("2024-02-29T23:59:59"));
  for (const char* t :
       {"2023-02-29T10:00:00", "2025-03-04 10:00:00", "2025-03-04T24:00:00", "2025-3-04T10:00:00"}) {
    EXPECT_FALSE(valid_log_time(t)) << t;
  }
}

}  // namespace
}  // namespace boralmi::centre
