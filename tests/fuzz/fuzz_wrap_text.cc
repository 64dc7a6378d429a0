// wrap_text on any bytes, invalid UTF-8 included, at any width, with a font of
// controlled metrics (every code point `char_width` pixels).
//
// Held: never an empty list; no line holds '\n'; the words come back in order,
// each line being its words joined by one space; a line of two or more words
// fits; no line could have taken the next word; paragraphs wrap independently.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "shared/senior_helpers.h"
#include "support/recording_media.h"

namespace {

using boralmi::RecordingFont;
using boralmi::wrap_text;

constexpr std::string_view kSpace = " \t\r\n\v\f";

std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  size_t pos = text.find_first_not_of(kSpace);
  while (pos != std::string_view::npos) {
    const size_t end = text.find_first_of(kSpace, pos);
    words.emplace_back(text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
    pos = text.find_first_not_of(kSpace, end);
  }
  return words;
}

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

void require(bool held, const char* what) {
  if (!held) {
    std::fprintf(stderr, "wrap_text: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const int char_width = in.ConsumeIntegralInRange(0, 64);
  const int max_width = in.ConsumeBool() ? in.ConsumeIntegralInRange(-50, 600) : in.ConsumeIntegral<int>();
  const std::string text = in.ConsumeRemainingBytesAsString();
  const RecordingFont font(char_width);

  const std::vector<std::string> lines = wrap_text(text, font, max_width);
  require(!lines.empty(), "empty result");

  std::vector<std::string> words_back;
  for (const std::string& line : lines) {
    require(line.find('\n') == std::string::npos, "a line holds a line feed");
    const std::vector<std::string> words = words_of(line);
    require(line == joined(words), "a line is not its words joined by one space");
    if (words.size() >= 2) require(font.measure(line) <= max_width, "a line of several words is too wide");
    words_back.insert(words_back.end(), words.begin(), words.end());
  }
  require(words_back == words_of(text), "words lost, changed or reordered");

  // Paragraphs wrap on their own, and within one no line could take the next word.
  std::vector<std::string> by_paragraph;
  size_t start = 0;
  while (true) {
    const size_t newline = text.find('\n', start);
    const std::string paragraph =
        text.substr(start, newline == std::string::npos ? newline : newline - start);
    const std::vector<std::string> part = wrap_text(paragraph, font, max_width);
    for (size_t i = 0; i + 1 < part.size(); ++i) {
      const std::string next_word = words_of(part[i + 1]).front();
      require(font.measure(part[i] + " " + next_word) > max_width, "a line could have taken the next word");
    }
    by_paragraph.insert(by_paragraph.end(), part.begin(), part.end());
    if (newline == std::string::npos) break;
    start = newline + 1;
  }
  require(by_paragraph == lines, "wrapping the paragraphs one by one gives other lines");
  return 0;
}
