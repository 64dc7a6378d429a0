// The one source of random draws for trial generation.
#pragma once

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace boralmi {

// Every random decision goes through the two primitives below, so a test can
// script the draws (ScriptedRandom) or seed them.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // A uniform whole number from the closed range [low, high].
  virtual int integer(int low, int high) = 0;
  // A uniform real number in [0, 1).
  virtual double real() = 0;

  // A fair coin: true when real() is below 0.5.
  bool coin() { return real() < 0.5; }

  template <typename T>
  const T& element(const std::vector<T>& items) {
    return items.at(static_cast<size_t>(integer(0, static_cast<int>(items.size()) - 1)));
  }

  // A uniform shuffle (Fisher-Yates from the back).
  template <typename T>
  void shuffle(std::vector<T>& items) {
    for (int i = static_cast<int>(items.size()) - 1; i > 0; --i) {
      std::swap(items[static_cast<size_t>(i)], items[static_cast<size_t>(integer(0, i))]);
    }
  }
};

// std::mt19937, seeded from std::random_device unless a seed is given.
class Mt19937Random final : public RandomSource {
 public:
  Mt19937Random() : engine_(std::random_device{}()) {}
  explicit Mt19937Random(uint32_t seed) : engine_(seed) {}
  int integer(int low, int high) override { return std::uniform_int_distribution<int>(low, high)(engine_); }
  double real() override { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_); }

 private:
  std::mt19937 engine_;
};

// Plays back a fixed script of draws, for tests of worked examples. Each
// integer() returns the next scripted integer, which must lie in range.
class ScriptedRandom final : public RandomSource {
 public:
  ScriptedRandom(std::vector<int> integers, std::vector<double> reals = {})
      : integers_(std::move(integers)), reals_(std::move(reals)) {}
  int integer(int low, int high) override {
    if (next_int_ >= integers_.size()) throw std::logic_error("script ran out of integers");
    const int v = integers_[next_int_++];
    if (v < low || v > high) {
      throw std::logic_error("scripted " + std::to_string(v) + " outside [" + std::to_string(low) + ", " +
                             std::to_string(high) + "]");
    }
    return v;
  }
  double real() override {
    if (next_real_ >= reals_.size()) throw std::logic_error("script ran out of reals");
    return reals_[next_real_++];
  }
  bool exhausted() const { return next_int_ == integers_.size() && next_real_ == reals_.size(); }

 private:
  std::vector<int> integers_;
  std::vector<double> reals_;
  size_t next_int_ = 0;
  size_t next_real_ = 0;
};

}  // namespace boralmi
