// The everyday goods the questions name: each in the unit a Korean shop sells
// it in, counted with its own word, at a price a shopper would believe.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace boralmi {

// One good in one unit of sale: "배추 한 포기", "쌀 10kg 한 포대". A good may
// have several units ("달걀 한 판", "달걀 한 개"), one row each.
struct Good {
  std::string_view name;     // "배추": what the cheaper kind's options show
  std::string_view size;     // what one unit holds when its counter does not say: "10kg", or empty
  std::string_view counter;  // the word a count of units takes: 포기, 켤레, 개
  int low;                   // won for one unit in a shop, 2025-2026, inclusive
  int high;
  int most;                 // the most units a shopper buys at once; below 3 keeps it out of the pack kinds
  int cap;                  // the most won a shopper pays for it in one go: no pack question totals more
  std::string_view source;  // the price survey the range rests on, or "estimate"
  std::string_view cap_source;  // what the cap rests on: "estimate", or "estimate: " and the reckoning
};

// Every good with its units, grouped by shop shelf. docs/GOODS_PRICES.md
// lists the same rows with their sources.
extern const std::vector<Good> GOODS;

// The goods' names, each once, in table order.
const std::vector<std::string>& good_names();

// "배추 한 포기", "쌀 10kg 한 포대": one unit, as a question names it with its price.
std::string unit_phrase(const Good& good);

// "두부 2모", "쌀 10kg 2포대": `count` units.
std::string count_phrase(const Good& good, int count);

// "두부", "생수 2L짜리": the good as the object of buying some units of it.
std::string bought_phrase(const Good& good);

// The goods whose range holds each of `prices` (won for one unit), of which a
// shopper buys `count` units at once, and whose name is not `other_than`, in
// table order.
std::vector<const Good*> goods_at(std::initializer_list<int> prices, int count = 1,
                                  std::string_view other_than = {});

}  // namespace boralmi
