#include "shared/log_columns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace boralmi {
namespace {

// The column descriptions beside the logs are read by people and by their
// tools: an object a column, two spaces a level, UTF-8 as it is.
TEST(ColumnsJson, OneColumnAnObjectInItsForm) {
  const std::vector<ColumnInfo> columns = {
      {"kind", "What the question asks.", "", {{"cheaper", "싼 쪽 \"고르기\""}, {"gap", "값 차이"}}},
      {"response_ms", "Time to the answer.", "ms", {}}};
  EXPECT_EQ(columns_json(columns),
            "{\n"
            "  \"kind\": {\n"
            "    \"Description\": \"What the question asks.\",\n"
            "    \"Levels\": {\n"
            "      \"cheaper\": \"싼 쪽 \\\"고르기\\\"\",\n"
            "      \"gap\": \"값 차이\"\n"
            "    }\n"
            "  },\n"
            "  \"response_ms\": {\n"
            "    \"Description\": \"Time to the answer.\",\n"
            "    \"Units\": \"ms\"\n"
            "  }\n"
            "}\n");
}

}  // namespace
}  // namespace boralmi
