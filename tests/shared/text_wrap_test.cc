#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/senior_helpers.h"
#include "support/recording_media.h"

namespace boralmi {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

TEST(WrapTextTest, SplitsParagraphsAndWords) {
  struct Case {
    const char* name;
    std::string text;
    int max_width;
    std::vector<std::string> lines;
  };
  // Every code point is 10 pixels wide.
  const Case cases[] = {
      {"empty text", "", 500, {""}},
      {"only spaces", "    ", 500, {""}},
      {"word then newline", "word\n", 500, {"word", ""}},
      {"lone newline", "\n", 500, {"", ""}},
      {"double newline", "one\n\ntwo", 500, {"one", "", "two"}},
      {"several spaces", "one    two", 500, {"one two"}},
      {"tab", "one\ttwo", 500, {"one two"}},
      {"leading and trailing blanks", " \t one two \v\f ", 500, {"one two"}},
      {"windows line ends", "one two\r\nthree\r\n", 500, {"one two", "three", ""}},
      {"candidate exactly max_width", "aa bb cc", 50, {"aa bb", "cc"}},
      {"candidate one pixel too wide", "aa bb cc", 49, {"aa", "bb", "cc"}},
      {"space counts in the candidate", "aa bb", 45, {"aa", "bb"}},
      {"max_width 0 gives a word per line", "a bb ccc", 0, {"a", "bb", "ccc"}},
      {"long word stays whole", "abcdefghijkl a b", 50, {"abcdefghijkl", "a b"}},
      {"width counts code points, not bytes", "가나 다라 마", 50, {"가나 다라", "마"}},
  };
  const RecordingFont font(10, 50);
  for (const Case& c : cases) {
    EXPECT_THAT(wrap_text(c.text, font, c.max_width), ElementsAreArray(c.lines)) << c.name;
  }
}

TEST(WrapTextTest, MeasuresWholeCandidatesButNeverAFirstWord) {
  const RecordingFont font(10, 50);
  EXPECT_THAT(wrap_text("aaaa bb cc\nsolo", font, 0), ElementsAre("aaaa", "bb", "cc", "solo"));
  EXPECT_THAT(font.measured(), ElementsAre("aaaa bb", "bb cc"));

  font.clear_log();
  EXPECT_THAT(wrap_text("unmeasured", font, -5), ElementsAre("unmeasured"));
  EXPECT_THAT(font.measured(), IsEmpty());
}

}  // namespace
}  // namespace boralmi
