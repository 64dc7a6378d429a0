// A trial's numbers read back from its texts, as a shopper reads them off the
// screen, for the tests of the market and the tool that prints its figures.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "content/goods.h"
#include "content/levels.h"

namespace boralmi {

// "12,500원" -> 12500; nullopt for a text that is no won amount.
std::optional<int> won_amount(std::string text);

// Every won amount written in `text`, in order: "배추 3포기에 12,000원" -> {12000}.
std::vector<int> amounts_in(const std::string& text);

// The packs of a unit trial or the two ways of buying of a bundle trial.
struct PackReading {
  const Good* good;
  int count_a;  // unit: the smaller pack; bundle: the pieces to buy
  int count_b;  // unit: the larger pack; bundle: the same count
  int total_a;  // unit: pack A's total; bundle: the price of buying singly
  int total_b;  // unit: pack B's total; bundle: the bundle's price
};

// The packs of a unit or bundle trial, looked up in the goods table; nullopt
// when the texts name no good or have not the kind's form.
std::optional<PackReading> read_packs(const Trial& trial);

// How far apart two prices lie relative to each other: |a - b| / min(a, b).
// 2,000 and 2,100 a piece are 0.05 apart.
double closeness(double a, double b);

}  // namespace boralmi
