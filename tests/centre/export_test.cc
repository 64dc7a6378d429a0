// The exports: the logs' columns and three of the centre's, cells that a
// spreadsheet would run written as text, and the columns' description.
#include "centre/export.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "centre_fixture.h"
#include "content/constants.h"
#include "shared/csv.h"

namespace boralmi::centre {
namespace {

// The first character decides: =, +, -, @, tab and carriage return each get an apostrophe in
// front, while "a=b" passes because its sign comes later. A leading minus needs a second look,
// since "-3" stays as it is but "-1+A1" becomes "'-1+A1".
TEST(Export, CellsThatASpreadsheetWouldRunBecomeText) {
  struct Case {
    const char* cell;
    const char* written;
  };
  const Case cases[] = {
      {"=HYPERLINK(\"http://x\")", "'=HYPERLINK(\"http://x\")"},
      {"+1+2", "'+1+2"},
      {"-1+A1", "'-1+A1"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tx", "'\tx"},
      {"\rx", "'\rx"},
      {"-3", "-3"},  // a plain number stays a number
      {"87", "87"},
      {"김영희", "김영희"},
      {"", ""},
      {"a=b", "a=b"},
  };
  for (const Case& c : cases) EXPECT_EQ(spreadsheet_safe(c.cell), c.written) << c.cell;
}

TEST(Export, ARowGetsWhoseItIsAndNamesOnlyWhereAskedAndThereIsNoCode) {
  const std::string row = testing::answer_row("2025-03-04T10:00:00", 1, "cheaper", true, 900);
  // Carries both a code and a name, so the named form below has to choose between them.
  const ExportRow with_code{row, "P001", "김영희", "태블릿 1", "a.1"};
  const ExportRow without_code{row, "", "=cmd|' /C calc'!A0", "태블릿 2", "a.2"};

  const ExportForm plain{LogKind::kAnswers, false};
  auto fields = (*parse_csv(export_header(plain)))[0];
  // Thirteen columns of the answers log plus three; stopping here on a mismatch keeps the iterator
  // arithmetic below in range.
  ASSERT_EQ(fields.size(), 16u);
  EXPECT_EQ(std::vector<std::string>(fields.end() - 3, fields.end()),
            (std::vector<std::string>{"participant_code", "device", "record_id"}));
  auto record = (*parse_csv(*export_record(plain, with_code)))[0];
  // Compares parsed fields, so the log's own cells must keep their values and order, whatever
  // their quoting.
  EXPECT_EQ(std::vector<std::string>(record.begin(), record.begin() + 13), (*parse_csv(row))[0]);
  EXPECT_EQ(std::vector<std::string>(record.end() - 3, record.end()),
            (std::vector<std::string>{"P001", "태블릿 1", "a.1"}));

  const ExportForm named{LogKind::kAnswers, true};
  EXPECT_EQ((*parse_csv(export_header(named)))[0].back(), "participant_name");
  EXPECT_EQ((*parse_csv(*export_record(named, with_code)))[0].back(), "") << "a code names them";
  // The name goes through the same escaping as other cells, hence the added apostrophe.
  EXPECT_EQ((*parse_csv(*export_record(named, without_code)))[0].back(), "'=cmd|' /C calc'!A0");
  // Two cells cannot fill the log's thirteen columns, so the row yields no record at all.
  EXPECT_EQ(export_record(plain, ExportRow{"not,csv", "", "", "", ""}), std::nullopt);
}

TEST(Export, TheDescriptionHasEveryColumnOfTheFile) {
  for (const ExportForm form : {ExportForm{LogKind::kSessions, false}, ExportForm{LogKind::kAnswers, true}}) {
    const auto described =
        nlohmann::json::parse(export_columns_json(form, testing::kGameKey, trial_kind_levels()));
    std::vector<std::string> keys;
    for (const auto& [key, value] : described.items()) {
      keys.push_back(key);
      EXPECT_TRUE(value.contains("Description")) << key;
    }
    const auto header = (*parse_csv(export_header(form)))[0];
    std::vector<std::string> sorted_header(header.begin(), header.end());
    std::sort(keys.begin(), keys.end());
    std::sort(sorted_header.begin(), sorted_header.end());
    // Both sides are sorted because a JSON object's keys do not keep the file's column order; a
    // missing, extra or repeated column still fails.
    EXPECT_EQ(keys, sorted_header);
  }
}

}  // namespace
}  // namespace boralmi::centre
