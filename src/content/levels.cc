#include "content/levels.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <string_view>
#include <utility>

#include "content/korean.h"

namespace boralmi {

namespace {

constexpr const char* kSameOption = "두 쪽 값이 같습니다";
constexpr const char* kUnknownOption = "알 수 없습니다";

// Shuffles the options and records where the answer landed.
Trial make_trial(TrialKind kind, RandomSource& rng, std::string prompt, std::string answer,
                 std::vector<std::string> options) {
  rng.shuffle(options);
  const auto at = std::find(options.begin(), options.end(), answer);
  const int index = static_cast<int>(std::distance(options.begin(), at));
  return {kind, std::move(prompt), std::move(answer), std::move(options), index};
}

// One good drawn evenly from those that sell at each of `prices` (won a unit),
// of which a shopper buys `count` units at once, named other than `other_than`.
// The level table's prices always leave one (a test walks them all); the
// whole table stands in otherwise.
const Good& draw_good(RandomSource& rng, std::initializer_list<int> prices, int count = 1,
                      std::string_view other_than = {}) {
  std::vector<const Good*> fit = goods_at(prices, count, other_than);
  if (fit.empty()) fit = goods_at({}, 0, other_than);
  return *rng.element(fit);
}

// The first-named good at its price, then the second, another good, at its own.
std::pair<const Good&, const Good&> draw_two_goods(RandomSource& rng, int first_price, int second_price) {
  const Good& first = draw_good(rng, {first_price});
  return {first, draw_good(rng, {second_price}, 1, first.name)};
}

// "배추 한 포기는 5,000원,\n두부 한 모는 2,000원입니다.": each good with its
// price on a line of its own, so that no screen parts a good from its price.
std::string two_prices_lines(const Good& first, int first_price, const Good& second, int second_price) {
  return attach(unit_phrase(first), particle::TOPIC) + " " + _won(first_price) + ",\n" +
         attach(unit_phrase(second), particle::TOPIC) + " " + _won(second_price) + "입니다.";
}

// The three wrong amounts of a gap trial: three of the other gaps the level
// can draw, chosen evenly. The gap is drawn evenly from its n possible
// amounts, so every set of four of them comes from each of its members with
// the same chance, 1/n times 1/C(n - 1, 3): whatever set the player sees,
// each of its amounts is the answer equally often, and the set tells nothing.
// A level with fewer than four possible gaps would take the next steps above.
std::vector<int> wrong_gaps(RandomSource& rng, const LevelConfig& config, int gap) {
  std::vector<int> others;
  int amount = config.min_gap / config.step * config.step;
  for (; amount <= 5 * config.min_gap; amount += config.step) {
    if (amount != gap) others.push_back(amount);
  }
  constexpr size_t kWrong = OPTION_COUNT - 1;
  for (; others.size() < kWrong; amount += config.step) others.push_back(amount);
  rng.shuffle(others);
  others.resize(kWrong);
  return others;
}

// A pack question lies either closer than the level's median closeness or
// not, on an even coin, so that the median stays the level's: the lower half
// from the median over kClosenessSpread up to it, the upper half from it up to
// the median times kClosenessSpread.
constexpr double kClosenessSpread = 1.41421356;  // the square root of 2

void set_closeness(PackShape& shape, double median, bool closer) {
  shape.closeness_from = closer ? median / kClosenessSpread : median;
  shape.closeness_to = closer ? median : median * kClosenessSpread;
}

// Pack prices are whole hundreds, or multiples of the level's step where it is larger.
int pack_step(const LevelConfig& config) { return std::max(100, config.step); }

double median_closeness(TrialKind kind, const LevelConfig& config) {
  return kind == TrialKind::kUnit ? config.unit_closeness : config.bundle_closeness;
}

PackShape draw_shape(RandomSource& rng, TrialKind kind, const LevelConfig& config) {
  PackShape shape{kind, 0, 0, false, 0, 0, pack_step(config)};
  if (kind == TrialKind::kUnit) {
    shape.count_a = rng.integer(2, 6);
    shape.count_b = shape.count_a + rng.integer(1, 4);
  } else {
    shape.count_a = shape.count_b = rng.integer(3, 6);
  }
  shape.second_cheaper = rng.integer(0, 1) == 1;
  set_closeness(shape, median_closeness(kind, config), rng.integer(0, 1) == 1);
  return shape;
}

struct Pack {
  const Good* good;
  PackShape shape;
  PackTotals totals;
};

constexpr int kPackAttempts = 10;

// The goods that carry `shape`, in table order.
std::vector<const Good*> goods_for(const PackShape& shape) {
  std::vector<const Good*> fit;
  for (const Good& good : GOODS) {
    if (!pack_totals(good, shape).empty()) fit.push_back(&good);
  }
  return fit;
}

// A shape, then a good evenly among all that carry it, then one of that
// good's pairs of totals evenly. A shape that no good carries is drawn again
// (the goods' tests find goods for every shape a level draws); after
// kPackAttempts the last shape takes any closeness below 1.5 times.
Pack draw_pack(RandomSource& rng, TrialKind kind, const LevelConfig& config) {
  PackShape shape{};
  std::vector<const Good*> fit;
  for (int attempt = 0; attempt < kPackAttempts && fit.empty(); ++attempt) {
    shape = draw_shape(rng, kind, config);
    fit = goods_for(shape);
  }
  if (fit.empty()) {
    shape.closeness_from = 0;
    shape.closeness_to = 0.5;
    fit = goods_for(shape);
  }
  const Good* good = rng.element(fit);
  return {good, shape, rng.element(pack_totals(*good, shape))};
}

}  // namespace

std::string _won(int amount) {
  const std::string digits = std::to_string(amount);
  std::string text;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text + "원";
}

int _price(RandomSource& rng, int low, int high, int step) {
  return rng.integer(low / step, high / step) * step;
}

std::vector<PackTotals> pack_totals(const Good& good, const PackShape& shape) {
  std::vector<PackTotals> fits;
  if (good.most < shape.count_b) return fits;
  const int step = shape.step;
  const int n = shape.count_a;
  for (int piece = (good.low + step - 1) / step * step; piece <= good.high; piece += step) {
    // Each gap a whole number of steps, from the closest pair out.
    for (int gap = step;; gap += step) {
      PackTotals totals{};
      int lower = 0;  // the lower price a piece, or the lower total of a bundle question
      if (shape.kind == TrialKind::kUnit) {
        // `piece` is the cheaper price a piece, `piece + gap` the dearer.
        if (piece + gap > good.high) break;
        const int piece_a = shape.second_cheaper ? piece + gap : piece;
        const int piece_b = shape.second_cheaper ? piece : piece + gap;
        totals = {piece_a * n, piece_b * shape.count_b};
        // Wider gaps only make a larger pack that is cheaper a piece cheaper in total.
        if (totals.total_b <= totals.total_a) break;
        lower = piece;
      } else {
        // `piece` is the single price; the bundle lies `gap` off the singles' total.
        const int singles = piece * n;
        const int bundle = shape.second_cheaper ? singles - gap : singles + gap;
        if (bundle < good.low * n || bundle > good.high * n) break;
        totals = {singles, bundle};
        lower = std::min(singles, bundle);
      }
      const double apart = static_cast<double>(gap) / lower;
      if (apart >= shape.closeness_to) break;
      if (apart >= shape.closeness_from && std::max(totals.total_a, totals.total_b) <= good.cap)
        fits.push_back(totals);
    }
  }
  return fits;
}

std::vector<PackShape> pack_shapes(TrialKind kind, const LevelConfig& config) {
  std::vector<PackShape> shapes;
  if (kind != TrialKind::kUnit && kind != TrialKind::kBundle) return shapes;
  for (bool closer : {true, false}) {
    for (bool second_cheaper : {false, true}) {
      const auto add = [&](int a, int b) {
        PackShape shape{kind, a, b, second_cheaper, 0, 0, pack_step(config)};
        set_closeness(shape, median_closeness(kind, config), closer);
        shapes.push_back(shape);
      };
      if (kind == TrialKind::kUnit) {
        for (int a = 2; a <= 6; ++a) {
          for (int more = 1; more <= 4; ++more) add(a, a + more);
        }
      } else {
        for (int count = 3; count <= 6; ++count) add(count, count);
      }
    }
  }
  return shapes;
}

Trial _cheaper_trial(RandomSource& rng, const LevelConfig& config) {
  int first_price = _price(rng, config.low, config.high, config.step);
  const int gap = _price(rng, config.min_gap, 4 * config.min_gap, config.step);
  int second_price = first_price + gap;
  // Half of the time the dearer price is named first.
  if (rng.coin()) std::swap(first_price, second_price);
  const auto [first, second] = draw_two_goods(rng, first_price, second_price);
  std::string answer(first_price < second_price ? first.name : second.name);

  std::vector<std::string> others;
  std::copy_if(good_names().begin(), good_names().end(), std::back_inserter(others),
               [&a = first.name, &b = second.name](const std::string& g) { return g != a && g != b; });
  rng.shuffle(others);

  std::string prompt =
      two_prices_lines(first, first_price, second, second_price) + "\n두 물건 가운데 어느 것이 더 쌀까요?";
  return make_trial(TrialKind::kCheaper, rng, std::move(prompt), std::move(answer),
                    {std::string(first.name), std::string(second.name), others[0], others[1]});
}

Trial _gap_trial(RandomSource& rng, const LevelConfig& config) {
  const int first_price = _price(rng, config.low, config.high, config.step);
  const int gap = _price(rng, config.min_gap, 5 * config.min_gap, config.step);
  const int second_price = first_price + gap;  // the first-named good is always the cheaper
  const auto [first, second] = draw_two_goods(rng, first_price, second_price);

  std::vector<std::string> options{_won(gap)};
  for (int amount : wrong_gaps(rng, config, gap)) options.push_back(_won(amount));

  std::string prompt =
      two_prices_lines(first, first_price, second, second_price) + "\n값이 얼마나 차이 날까요?";
  return make_trial(TrialKind::kGap, rng, std::move(prompt), _won(gap), std::move(options));
}

Trial _unit_trial(RandomSource& rng, const LevelConfig& config) {
  const Pack pack = draw_pack(rng, TrialKind::kUnit, config);
  const Good& good = *pack.good;
  const auto label = [&good](int count, int total) {
    return count_phrase(good, count) + "에 " + _won(total);
  };
  std::string label_a = label(pack.shape.count_a, pack.totals.total_a);
  std::string label_b = label(pack.shape.count_b, pack.totals.total_b);
  std::string answer = pack.shape.second_cheaper ? label_b : label_a;

  std::string prompt =
      label_a + "\n" + label_b + "\n어느 쪽이 한 " + std::string(good.counter) + " 값이 더 쌀까요?";
  return make_trial(TrialKind::kUnit, rng, std::move(prompt), std::move(answer),
                    {std::move(label_a), std::move(label_b), kSameOption, kUnknownOption});
}

Trial _bundle_trial(RandomSource& rng, const LevelConfig& config) {
  const Pack pack = draw_pack(rng, TrialKind::kBundle, config);
  const Good& good = *pack.good;
  const int count = pack.shape.count_a;
  const std::string n = std::to_string(count) + std::string(good.counter);  // "4모"
  std::string label_a = "낱개로 " + n + " 사기 (" + _won(pack.totals.total_a / count) + "씩)";
  std::string label_b = n + " 묶음 사기 (" + _won(pack.totals.total_b) + ")";
  std::string answer = pack.shape.second_cheaper ? label_b : label_a;

  std::string prompt = attach(bought_phrase(good), particle::OBJECT) + " " + n + " 사려고 합니다.\n" +
                       label_a + "\n" + label_b + "\n어느 쪽이 더 쌀까요?";
  return make_trial(TrialKind::kBundle, rng, std::move(prompt), std::move(answer),
                    {std::move(label_a), std::move(label_b), kSameOption, kUnknownOption});
}

Trial build_trial(TrialKind kind, RandomSource& rng, const LevelConfig& config) {
  const auto entry = std::find_if(BUILDERS.begin(), BUILDERS.end(),
                                  [kind](const TrialBuilder& b) { return b.kind == kind; });
  return entry->build(rng, config);
}

LevelManager::LevelManager(std::unique_ptr<RandomSource> rng) : rng_(std::move(rng)) {}

void LevelManager::start_level(int level_index) {
  current_level_ = level_index;
  current_trial_index_ = 0;
  score_ = 0;
  const LevelConfig config = get_level_config(level_index);
  trials_.clear();
  for (int i = 0; i < TRIALS_PER_LEVEL; ++i) {
    const TrialKind kind = rng_->element(config.kinds);
    trials_.push_back(build_trial(kind, *rng_, config));
  }
  shown_ = 0;
}

const Trial* LevelManager::get_current_trial() const {
  if (shown_ < 0 || shown_ >= static_cast<int>(trials_.size())) return nullptr;
  return &trials_[static_cast<size_t>(shown_)];
}

void LevelManager::replace_current_trial(Trial trial) {
  if (get_current_trial() != nullptr) trials_[static_cast<size_t>(shown_)] = std::move(trial);
}

bool LevelManager::check_answer(int option_index) {
  const Trial* trial = get_current_trial();
  const bool right = trial != nullptr && option_index == trial->correct_index;
  if (right) ++score_;
  return right;
}

bool LevelManager::next_trial() {
  ++current_trial_index_;
  if (current_trial_index_ >= static_cast<int>(trials_.size())) return false;
  shown_ = current_trial_index_;
  return true;
}

bool LevelManager::is_last_level() const { return current_level_ >= TOTAL_LEVELS - 1; }

void LevelManager::next_level() { ++current_level_; }

LevelInfo LevelManager::get_level_info() const {
  return {current_level_ + 1, current_trial_index_ + 1, static_cast<int>(trials_.size()), score_};
}

int next_adaptive_level(int level_index, int score) {
  int next = level_index;
  if (score >= kAdaptiveUpScore) {
    next += 1;
  } else if (score < kAdaptiveDropScore) {
    next -= 2;
  } else if (score < kAdaptiveStayScore) {
    next -= 1;
  }
  return std::clamp(next, 0, TOTAL_LEVELS - 1);
}

int adaptive_start_level(std::span<const PlayedRound> rounds) {
  int best = 0;  // 1-based; 0 for none
  for (const PlayedRound& round : rounds) {
    if (round.right >= kAdaptiveStayScore) best = std::max(best, round.level);
  }
  return std::clamp(best - 2, 0, TOTAL_LEVELS - 1);
}

}  // namespace boralmi
