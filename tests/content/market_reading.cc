/*
 * Parses the Korean texts of a trial back into goods, counts and won amounts. read_packs splits
 * the prompt into lines, finds the good and its count by looking the whole phrase up in a table,
 * and reads the prices with won_amount. The table is built once from GOODS and shared by all
 * calls. Any part that does not match gives nullopt, never a partly filled reading.
 */
#include "content/market_reading.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <utility>

#include "content/korean.h"

namespace boralmi {

namespace {

// The sign takes more than one byte in UTF-8, so the code below steps by kWon.size() and not by 1.
const std::string kWon = "원";

// A line break at the very end adds no empty line, but a blank line in between counts, which
// matters for the exact line counts read_packs asks for.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The phrases the pack kinds build, looked up by their text: a count of units
// ("두부 2모") and a count to buy ("생수 2L짜리를 6병").
struct Phrases {
  std::map<std::string, std::pair<const Good*, int>> counted, bought;
  Phrases() {
    for (const Good& good : GOODS) {
      // Counts above 10 are not in the table, so a pack of 11 would not read back.
      for (int n = 1; n <= 10; ++n) {
        counted[count_phrase(good, n)] = {&good, n};
        bought[attach(bought_phrase(good), particle::OBJECT) + " " + std::to_string(n) +
               std::string(good.counter)] = {&good, n};
      }
    }
  }
};

// Built at the first call and unchanged afterwards, so the pointers look_up returns stay valid.
const Phrases& phrases() {
  static const Phrases table;
  return table;
}

template <typename Value>
const Value* look_up(const std::map<std::string, Value>& table, const std::string& text) {
  const auto found = table.find(text);
  return found == table.end() ? nullptr : &found->second;
}

// The text between `open` and `close` at the end of `line`: "(1,600원씩)" with
// "(" and "씩)" gives "1,600원".
std::optional<std::string> enclosed(const std::string& line, const std::string& open,
                                    const std::string& close) {
  if (!line.ends_with(close)) return std::nullopt;
  // The search runs from the end, so a bracket earlier in the line does no harm.
  const size_t at = line.rfind(open);
  if (at == std::string::npos) return std::nullopt;
  const size_t from = at + open.size();
  return line.substr(from, line.size() - close.size() - from);
}

}  // namespace

std::optional<int> won_amount(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ','), text.end());
  // The sign alone is refused here because the digit check below would accept an empty text and
  // atoi would make it 0.
  if (!text.ends_with(kWon) || text.size() == kWon.size()) return std::nullopt;
  const std::string digits = text.substr(0, text.size() - kWon.size());
  // Keeps out signs and spaces, which atoi would take.
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return std::atoi(digits.c_str());
}

std::vector<int> amounts_in(const std::string& text) {
  std::vector<int> amounts;
  for (size_t at = text.find(kWon); at != std::string::npos; at = text.find(kWon, at + kWon.size())) {
    size_t start = at;
    // Walks back from the sign over digits and commas. In "배추 3포기에 12,000원" it stops at the space,
    // so the 3 stays out.
    while (start > 0 && ((text[start - 1] >= '0' && text[start - 1] <= '9') || text[start - 1] == ','))
      --start;
    if (const auto amount = won_amount(text.substr(start, at + kWon.size() - start)))
      amounts.push_back(*amount);
  }
  return amounts;
}

std::optional<PackReading> read_packs(const Trial& trial) {
  const auto lines = lines_of(trial.prompt);
  if (trial.kind == TrialKind::kUnit) {
    if (lines.size() != 3) return std::nullopt;
    // "두부 2모에 3,000원": the good with the count, then the total.
    const auto pack =
        [](const std::string& label) -> std::optional<std::pair<std::pair<const Good*, int>, int>> {
      const size_t at = label.rfind("에 ");
      if (at == std::string::npos) return std::nullopt;
      const auto* counted = look_up(phrases().counted, label.substr(0, at));
      const auto total = won_amount(label.substr(at + std::string("에 ").size()));
      if (counted == nullptr || !total) return std::nullopt;
      return std::pair{*counted, *total};
    };
    const auto a = pack(lines[0]), b = pack(lines[1]);
    // Comparing pointers is enough, as both come from the same table. Pack A is simply the first
    // line; that it is the smaller one is not checked.
    if (!a || !b || a->first.first != b->first.first) return std::nullopt;
    return PackReading{a->first.first, a->first.second, b->first.second, a->second, b->second};
  }
  if (trial.kind == TrialKind::kBundle) {
    const std::string tail = " 사려고 합니다.";
    if (lines.size() != 4 || !lines[0].ends_with(tail)) return std::nullopt;
    const auto* bought = look_up(phrases().bought, lines[0].substr(0, lines[0].size() - tail.size()));
    if (bought == nullptr) return std::nullopt;
    const auto [good, count] = *bought;
    const std::string counted = std::to_string(count) + std::string(good->counter);  // "4모"
    // The count bought must come back in both offers, or the texts do not belong together.
    if (!lines[1].starts_with("낱개로 " + counted + " 사기 (") ||
        !lines[2].starts_with(counted + " 묶음 사기 ("))
      return std::nullopt;
    const auto per_piece = enclosed(lines[1], "(", "씩)");
    const auto bundle = enclosed(lines[2], "(", ")");
    if (!per_piece || !bundle) return std::nullopt;
    const auto piece = won_amount(*per_piece), total = won_amount(*bundle);
    if (!piece || !total) return std::nullopt;
    // The prompt shows only the price of one piece, so the total is worked out: 4 pieces at 1,000
    // give 4,000.
    return PackReading{good, count, count, *piece * count, *total};
  }
  return std::nullopt;
}

// Dividing by the smaller price gives the same result in either order. Both prices must be above
// zero.
double closeness(double a, double b) { return std::abs(a - b) / std::min(a, b); }

}  // namespace boralmi
