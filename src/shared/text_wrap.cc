/*
 * Breaks text into lines that fit a pixel width, one paragraph at a time: split_words() cuts a
 * paragraph into views of its words, and wrap_text() joins them again until the next one would not
 * fit.
 */
#include "shared/text_wrap.h"

#include <utility>

namespace boralmi {
namespace {

constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";

// Words of one paragraph, split at runs of white space.
std::vector<std::string_view> split_words(std::string_view paragraph) {
  std::vector<std::string_view> words;
  size_t pos = paragraph.find_first_not_of(kWhiteSpace);
  while (pos != std::string_view::npos) {
    const size_t end = paragraph.find_first_of(kWhiteSpace, pos);
    words.push_back(paragraph.substr(pos, end == std::string_view::npos ? end : end - pos));
    // After the last word end is npos, so this search also gives npos and the loop stops.
    pos = paragraph.find_first_not_of(kWhiteSpace, end);
  }
  return words;
}

}  // namespace

std::vector<std::string> wrap_text(std::string_view text, const Font& font, int max_width) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    const size_t newline = text.find('\n', start);
    const std::string_view paragraph =
        text.substr(start, newline == std::string_view::npos ? newline : newline - start);
    const std::vector<std::string_view> words = split_words(paragraph);
    if (words.empty()) {
      // A blank paragraph keeps its place as an empty line: "a\n\nb" gives three lines.
      lines.emplace_back();
    } else {
      std::string current(words.front());
      for (size_t i = 1; i < words.size(); ++i) {
        std::string candidate = current + ' ' + std::string(words[i]);
        // Measures the whole joined line, space included. At 10 px a character and a limit of 50,
        // "ab cd" fits and "ef" starts a new line.
        if (font.measure(candidate) <= max_width) {
          current = std::move(candidate);
        } else {
          lines.push_back(std::move(current));
          current = std::string(words[i]);
        }
      }
      lines.push_back(std::move(current));
    }
    if (newline == std::string_view::npos) break;
    start = newline + 1;
  }
  return lines;
}

}  // namespace boralmi
