#include "content/levels.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

#include "content/korean.h"

namespace boralmi {

const std::vector<std::string> GOODS{
    "배추", "무",   "고구마", "감자", "사과", "배",   "귤",   "수박", "두부", "달걀",
    "김치", "된장", "고추장", "미역", "멸치", "김",   "쌀",   "국수", "라면", "식용유",
    "설탕", "소금", "휴지",   "비누", "치약", "수건", "양말", "장갑", "우산", "슬리퍼",
};

namespace {

constexpr const char* kSameOption = "두 쪽 값이 같다";
constexpr const char* kUnknownOption = "알 수 없다";
constexpr int kUnitAttempts = 60;

// Shuffles the options and records where the answer landed.
Trial make_trial(TrialKind kind, RandomSource& rng, std::string prompt, std::string answer,
                 std::vector<std::string> options) {
  rng.shuffle(options);
  const auto at = std::find(options.begin(), options.end(), answer);
  const int index = static_cast<int>(std::distance(options.begin(), at));
  return {kind, std::move(prompt), std::move(answer), std::move(options), index};
}

// "사과는 3,000원, 배는 8,000원입니다."
std::string two_prices_line(const std::string& first, int first_price, const std::string& second,
                            int second_price) {
  return attach(first, particle::TOPIC) + " " + won(first_price) + ", " + attach(second, particle::TOPIC) +
         " " + won(second_price) + "입니다.";
}

// How often the right amount of a gap trial takes each rank among the four
// amounts, smallest first. A gap of k steps leaves room below it for k - 1
// amounts only, so it allows the ranks 1 to k. At levels 7 to 17 the gap is
// 1 to 5 steps, each equally likely; drawing among the allowed ranks with
// these weights puts the right amount at every rank in a quarter of those
// trials (rank 4, for one: 35 of 56 for the gaps of 4 and 5 steps, 2/5 of the
// trials, gives 1/4).
constexpr std::array<int, OPTION_COUNT> kGapRankWeights{1, 5, 15, 35};

// A 0-based rank below `ranks`, drawn by kGapRankWeights with one integer.
int draw_gap_rank(RandomSource& rng, int ranks) {
  const auto weight = [](int rank) { return kGapRankWeights[static_cast<size_t>(rank)]; };
  int total = 0;
  for (int r = 0; r < ranks; ++r) total += weight(r);
  int rank = 0;
  for (int ticket = rng.integer(1, total); ticket > weight(rank); ++rank) ticket -= weight(rank);
  return rank;
}

// Price per piece for the unit and bundle kinds: half a drawn price plus one step.
int piece_price(RandomSource& rng, const LevelConfig& config) {
  return price(rng, config.low, config.high, config.step) / 2 + config.step;
}

}  // namespace

std::string won(int amount) {
  const std::string digits = std::to_string(amount);
  std::string text;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text + "원";
}

int price(RandomSource& rng, int low, int high, int step) {
  return rng.integer(low / step, high / step) * step;
}

Trial cheaper_trial(RandomSource& rng, const LevelConfig& config) {
  auto [first, second] = rng.two_distinct(GOODS);
  int first_price = price(rng, config.low, config.high, config.step);
  const int gap = price(rng, config.min_gap, 4 * config.min_gap, config.step);
  int second_price = first_price + gap;
  // Half of the time the dearer good is named first.
  if (rng.coin()) {
    std::swap(first, second);
    std::swap(first_price, second_price);
  }
  std::string answer = first_price < second_price ? first : second;

  std::vector<std::string> others;
  std::copy_if(GOODS.begin(), GOODS.end(), std::back_inserter(others),
               [&a = first, &b = second](const std::string& g) { return g != a && g != b; });
  rng.shuffle(others);

  std::string prompt = two_prices_line(first, first_price, second, second_price) + "\n어느 것이 더 쌀까요?";
  return make_trial(TrialKind::kCheaper, rng, std::move(prompt), std::move(answer),
                    {first, second, others[0], others[1]});
}

Trial gap_trial(RandomSource& rng, const LevelConfig& config) {
  const auto [first, second] = rng.two_distinct(GOODS);
  const int first_price = price(rng, config.low, config.high, config.step);
  const int gap = price(rng, config.min_gap, 5 * config.min_gap, config.step);
  const int second_price = first_price + gap;  // the first-named good is always the cheaper

  // Four consecutive multiples of the step, the gap at a drawn rank among them.
  const int rank = draw_gap_rank(rng, std::min(gap / config.step, OPTION_COUNT));
  std::vector<std::string> options;
  for (int i = 0; i < OPTION_COUNT; ++i) options.push_back(won(gap + (i - rank) * config.step));

  std::string prompt =
      two_prices_line(first, first_price, second, second_price) + "\n값이 얼마나 차이 날까요?";
  return make_trial(TrialKind::kGap, rng, std::move(prompt), won(gap), std::move(options));
}

Trial unit_trial(RandomSource& rng, const LevelConfig& config) {
  static const std::vector<int> kStepOffsets{-2, -1, 1, 2};
  const std::string good = rng.element(GOODS);

  // Fixed packs for the (practically unreachable) case that every attempt is rejected.
  int count_a = 3, count_b = 5, unit_a = 1000, unit_b = 900;
  for (int attempt = 0; attempt < kUnitAttempts; ++attempt) {
    const int a = rng.integer(2, 6);
    const int b = a + rng.integer(1, 4);
    const int price_a = piece_price(rng, config);
    const int price_b = price_a + rng.element(kStepOffsets) * config.step;
    if (price_b <= 0) continue;
    count_a = a, count_b = b, unit_a = price_a, unit_b = price_b;
    break;
  }
  const auto label = [&good](int count, int total) {
    return good + " " + std::to_string(count) + "개에 " + won(total);
  };
  std::string label_a = label(count_a, unit_a * count_a);
  std::string label_b = label(count_b, unit_b * count_b);
  std::string answer = unit_a < unit_b ? label_a : label_b;

  std::string prompt = label_a + "\n" + label_b + "\n한 개 값이 더 싼 쪽은?";
  return make_trial(TrialKind::kUnit, rng, std::move(prompt), std::move(answer),
                    {std::move(label_a), std::move(label_b), kSameOption, kUnknownOption});
}

Trial bundle_trial(RandomSource& rng, const LevelConfig& config) {
  static const std::vector<int> kSigns{-1, 1};
  const std::string good = rng.element(GOODS);
  const int per_piece = piece_price(rng, config);
  const int count = rng.integer(3, 6);
  const int singles = per_piece * count;
  const int sign = rng.element(kSigns);
  const int offset = price(rng, config.step, 4 * config.step, config.step);
  const int bundle = singles + sign * offset;

  const std::string n = std::to_string(count);
  std::string label_a = "낱개로 " + n + "개 사기 (" + won(per_piece) + "씩)";
  std::string label_b = n + "개 묶음 사기 (" + won(bundle) + ")";
  std::string answer = singles < bundle ? label_a : label_b;

  std::string prompt = attach(good, particle::OBJECT) + " " + n + "개 사려고 합니다.\n" + label_a + "\n" +
                       label_b + "\n어느 쪽이 더 쌀까요?";
  return make_trial(TrialKind::kBundle, rng, std::move(prompt), std::move(answer),
                    {std::move(label_a), std::move(label_b), kSameOption, kUnknownOption});
}

Trial build_trial(TrialKind kind, RandomSource& rng, const LevelConfig& config) {
  const auto entry = std::find_if(BUILDERS.begin(), BUILDERS.end(),
                                  [kind](const TrialBuilder& b) { return b.kind == kind; });
  return entry->build(rng, config);
}

LevelManager::LevelManager() : LevelManager(std::make_unique<Mt19937Random>()) {}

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

}  // namespace boralmi
