// The progress screen: its view in words and numbers, and what the renderer
// draws of it on a recording screen for a generated history.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/constants.h"
#include "support/kept_fonts.h"
#include "support/progress_history.h"
#include "support/recording_media.h"
#include "ui/progress_view.h"
#include "ui/ui.h"

namespace boralmi {
namespace {

using std::chrono::year_month_day;
using ::testing::Contains;
using ::testing::Not;

constexpr year_month_day kToday{std::chrono::year(2026), std::chrono::month(12),
                                std::chrono::day(16)};  // Wednesday

ProgressView view_of(const ProgressHistory& history) {
  return make_progress_view(build_progress(history, kToday, TRIAL_KIND_NAMES), LanguageManager{});
}

TEST(ProgressViewTest, FiguresInWords) {
  ProgressHistory history;
  history.sessions = {{"2026-11-30T09:00:00",
                       {std::chrono::year(2026), std::chrono::month(11), std::chrono::day(30)},
                       true,
                       87,
                       100},
                      {"2026-12-16T15:30:00", kToday, false, 12, 20}};
  history.answers = {{"2026-11-30T09:00:00", "cheaper", true, 4249},
                     {"2026-11-30T09:00:00", "cheaper", false, 4251},
                     {"2026-11-30T09:00:00", "gap", true, 950},
                     {"2026-12-16T15:30:00", "unit", true, 12345}};
  history.damaged_rows = 3;
  const ProgressView view = view_of(history);

  ASSERT_EQ(view.games.size(), 2u);
  EXPECT_EQ(view.games[0], (ProgressView::Game{"11월 30일", "11월", "30", 87, "87%", "20단계까지", false,
                                               "한 문제에 4.2초"}));
  // Left after 20 answers: 12 of them right, and as far as level 4.
  EXPECT_EQ(view.games[1], (ProgressView::Game{"12월 16일", "12월", "16", 60, "60%", "4단계까지", true,
                                               "한 문제에 12.3초"}));

  // Both games are recent: nothing earlier to compare with.
  ASSERT_EQ(view.kinds.size(), 4u);
  EXPECT_EQ(view.kinds[0], (ProgressView::Row{"싼 쪽 고르기", "50%", "없음"}));
  EXPECT_EQ(view.kinds[1], (ProgressView::Row{"값 차이", "100%", "없음"}));
  EXPECT_EQ(view.kinds[2], (ProgressView::Row{"한 개 값", "100%", "없음"}));
  EXPECT_EQ(view.kinds[3], (ProgressView::Row{"묶음", "없음", "없음"}));
  // The median of the two games' medians (4249 and 12345).
  EXPECT_EQ(view.answer_time, (ProgressView::Row{"한 문제에 걸린 시간(보통)", "8.3초", "없음"}));

  // Four weeks from Sunday up to today, a Wednesday.
  ASSERT_EQ(view.days.size(), 25u);
  EXPECT_EQ(view.days.front(), (ProgressView::Day{"11월 22일 (일)", "일", "22", 0, false}));
  EXPECT_EQ(view.days[6].weekday, "토");
  EXPECT_EQ(view.days[8], (ProgressView::Day{"11월 30일 (월)", "월", "30", 1, false}));
  EXPECT_EQ(view.days.back(), (ProgressView::Day{"12월 16일 (수)", "수", "16", 1, true}));
  EXPECT_EQ(view.days_heading, "지난 4주 동안 게임한 날: 모두 2일");
  EXPECT_EQ(view.damaged, "읽지 못한 줄 3개");
  EXPECT_FALSE(view.empty());

  const ProgressView none = view_of({});
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.empty_note.rfind("아직 게임 기록이 없습니다.", 0), 0u);
  EXPECT_EQ(none.damaged, "");
  EXPECT_EQ(none.days_heading, "지난 4주 동안 게임한 날이 없습니다");
}

// A game's bar: the share of right answers among those given, whole percent
// rounded half up, and the last level it answered in (five questions a level).
TEST(ProgressViewTest, ShareOfTheAnswersGivenAndHowFarTheGameWent) {
  struct Case {
    int score, answered;
    bool completed;
    const char* share;
    const char* reached;
  };
  const Case cases[] = {
      {1, 1, false, "100%", "1단계까지"},   {0, 5, false, "0%", "1단계까지"},
      {5, 6, false, "83%", "2단계까지"},    {2, 3, false, "67%", "1단계까지"},
      {1, 8, false, "13%", "2단계까지"},    {33, 35, false, "94%", "7단계까지"},
      {36, 36, false, "100%", "8단계까지"}, {87, 100, true, "87%", "20단계까지"},
  };
  for (const Case& c : cases) {
    ProgressHistory history;
    history.sessions = {{"2026-12-16T09:00:00", kToday, c.completed, c.score, c.answered}};
    const ProgressView::Game game = view_of(history).games.at(0);
    EXPECT_EQ(game.share, c.share) << c.score << "/" << c.answered;
    EXPECT_EQ(std::to_string(game.percent) + "%", c.share);
    EXPECT_EQ(game.reached, c.reached) << c.answered;
    EXPECT_EQ(game.stopped, !c.completed);
  }
}

// A game whose answers name their levels reached the highest of them: a game
// of the adaptive order goes up and down, and may start above 1단계.
TEST(ProgressViewTest, HowFarAGameWentIsTheHighestLevelItsAnswersName) {
  ProgressHistory history;
  history.sessions = {{"2026-12-16T09:00:00", kToday, true, 4, 6},
                      {"2026-12-16T10:00:00", kToday, false, 1, 2}};
  for (const int level : {7, 8, 9, 8, 9, 9}) {
    history.answers.push_back({"2026-12-16T09:00:00", "gap", true, 1000, level, 1});
  }
  history.answers.push_back({"2026-12-16T10:00:00", "cheaper", true, 1000, 14, 1});
  history.answers.push_back({"2026-12-16T10:00:00", "cheaper", false, 1000, 0, 2});  // a level out of form
  const ProgressView view = view_of(history);
  ASSERT_EQ(view.games.size(), 2u);
  EXPECT_EQ(view.games[0].reached, "9단계까지");
  EXPECT_EQ(view.games[1].reached, "14단계까지");
}

// The rounds of the last games, as an adaptive game's start reads them: a new
// round where the game, the level or the count of questions starts again.
TEST(ProgressRounds, LastGamesRoundsInOrder) {
  ProgressHistory history;
  history.sessions = {{"2026-12-14T09:00:00", kToday, true, 1, 1},
                      {"2026-12-15T09:00:00", kToday, true, 3, 3},
                      {"2026-12-16T09:00:00", kToday, true, 3, 4}};
  history.answers = {{"2026-12-14T09:00:00", "gap", true, 1, 12, 1},
                     {"2026-12-15T09:00:00", "gap", true, 1, 5, 1},
                     {"2026-12-15T09:00:00", "gap", true, 1, 5, 2},
                     {"2026-12-16T09:00:00", "gap", true, 1, 5, 3},   // another game at the same level
                     {"2026-12-16T09:00:00", "gap", false, 1, 5, 1},  // the same level again
                     {"2026-12-16T09:00:00", "gap", true, 1, 6, 1},
                     {"2026-12-16T09:00:00", "gap", true, 1, 6, 2}};
  const std::vector<std::pair<int, Tally>> expected = {{5, {2, 2}}, {5, {1, 1}}, {5, {0, 1}}, {6, {2, 2}}};
  EXPECT_EQ(last_rounds(history, 2), expected);
  EXPECT_EQ(last_rounds(history, 3).front(), (std::pair<int, Tally>{12, {1, 1}}));
}

// Under a game's bar, its typical time for one question; none for a game without answers.
TEST(ProgressViewTest, SecondsInTenthsRoundedHalfUp) {
  const std::pair<long long, const char*> cases[] = {{0, "0.0초"},     {49, "0.0초"},   {50, "0.1초"},
                                                     {4249, "4.2초"},  {4250, "4.3초"}, {9950, "10.0초"},
                                                     {61234, "61.2초"}};
  for (const auto& [ms, text] : cases) {
    ProgressHistory history;
    history.sessions = {{"2026-12-16T09:00:00", kToday, true, 1, 1}};
    history.answers = {{"2026-12-16T09:00:00", "gap", true, ms}};
    EXPECT_EQ(view_of(history).games[0].time, std::string("한 문제에 ") + text) << ms;
  }
  ProgressHistory unanswered;
  unanswered.sessions = {{"2026-12-16T09:00:00", kToday, false, 1, 5}};
  EXPECT_EQ(view_of(unanswered).games.at(0).time, "");
}

// Fonts whose line size and image height equal their pixel size, and whose code
// points are half that wide.
class ProgressScreenTest : public ::testing::TestWithParam<std::pair<int, int>> {
 protected:
  void draw(const ProgressView& view) {
    const auto [w, h] = GetParam();
    screen = std::make_unique<RecordingScreen>(w, h);
    UIRenderer ui(*screen, lang, make_screen_config(w, h),
                  kept_fonts([](int size) { return std::make_unique<RecordingFont>(size / 2, size, size); }));
    ui.draw_progress(view);
  }
  std::vector<ImageOp> texts_in(Color color) const {
    std::vector<ImageOp> out;
    for (const ImageOp& t : screen->texts()) {
      if (t.color == color) out.push_back(t);
    }
    return out;
  }

  LanguageManager lang;
  std::unique_ptr<RecordingScreen> screen;
};

// 27 games: the last of them are bars, as many as their labels leave room for;
// the calendar shows the last four weeks.
TEST_P(ProgressScreenTest, EveryFigureOfAGeneratedHistory) {
  const ProgressHistory history = generated_history(27, kToday, 3);
  const Progress progress = build_progress(history, kToday, TRIAL_KIND_NAMES);
  const ProgressView view = make_progress_view(progress, lang);
  ASSERT_EQ(view.games.size(), 20u);
  draw(view);
  const auto [w, h] = GetParam();

  for (const ImageOp& t : screen->texts()) {
    EXPECT_TRUE(t.x >= 0 && t.y >= 0 && t.x + t.width <= w && t.y + t.height <= h) << t;
  }
  const auto overlap = screen->first_overlap();
  EXPECT_FALSE(overlap.has_value()) << overlap->first << " and " << overlap->second;
  for (const char* text :
       {"지난 기록", "최근 게임의 맞힌 비율", "문제 종류별 맞힌 비율", "최근 5판", "그전 20판",
        "읽지 못한 줄 3개", "화면을 누르거나 Esc 키를 누르면 처음 화면으로 돌아갑니다."}) {
    EXPECT_TRUE(screen->find_text(text).has_value()) << text;
  }

  // The bars stand on one axis: filled for a finished game, outlined for a stopped one,
  // as tall as the score allows, with the score over the bar and its day under the axis.
  const std::vector<RoundedRectOp> fills = screen->all<RoundedRectOp>();
  const std::vector<OutlineOp> outlines = screen->all<OutlineOp>();
  const auto stopped_outline = [&](const RoundedRectOp& fill) {
    return std::any_of(outlines.begin(), outlines.end(), [&](const OutlineOp& o) {
      return o.rect == fill.rect && o.color == colors::DARK_GRAY;
    });
  };
  std::vector<Rect> bars;
  for (const RoundedRectOp& fill : fills) {
    if (fill.color == colors::SUCCESS || (fill.color == colors::WHITE && stopped_outline(fill))) {
      bars.push_back(fill.rect);
    }
  }
  // The played calendar days are filled too; the bars are those on the axis of the first bar.
  const int axis = bars.front().bottom();
  bars.erase(std::remove_if(bars.begin(), bars.end(), [&](const Rect& r) { return r.bottom() != axis; }),
             bars.end());
  ASSERT_GE(bars.size(), 10u);
  ASSERT_LE(bars.size(), 20u);
  const size_t first = view.games.size() - bars.size();  // the newest games
  const std::vector<ImageOp> labels = texts_in(colors::BLACK);
  int stopped_words = 0;
  for (size_t i = 0; i < bars.size(); ++i) {
    const ProgressView::Game& game = view.games[first + i];
    SCOPED_TRACE(game.date);
    if (i > 0) {
      EXPECT_GT(bars[i].x, bars[i - 1].x) << "oldest first, left to right";
    }
    EXPECT_EQ(stopped_outline(RoundedRectOp{bars[i], colors::WHITE, 3}), game.stopped);
    for (size_t j = 0; j < i; ++j) {
      const ProgressView::Game& other = view.games[first + j];
      if (other.percent < game.percent) {
        EXPECT_GT(bars[i].height, bars[j].height);
      } else if (other.percent == game.percent && other.stopped == game.stopped) {
        EXPECT_EQ(bars[i].height, bars[j].height);
      }
    }
    const auto at = [&](const std::string& text, bool above) {
      return std::any_of(labels.begin(), labels.end(), [&](const ImageOp& t) {
        return t.text == text && t.centerx() == bars[i].centerx() &&
               (above ? t.y + t.height <= bars[i].y : t.y >= axis);
      });
    };
    EXPECT_TRUE(at(game.share, true));
    EXPECT_TRUE(at(game.day, false));
    EXPECT_TRUE(at(game.reached, false));
    EXPECT_EQ(at("중간에 그만함", false), game.stopped);
    stopped_words += game.stopped ? 1 : 0;
  }
  EXPECT_GT(stopped_words, 0);
  EXPECT_EQ(static_cast<int>(std::count_if(labels.begin(), labels.end(),
                                           [](const ImageOp& t) { return t.text == "중간에 그만함"; })),
            stopped_words);

  // Each kind's row: its label and both figures on one line.
  for (const ProgressView::Row& row : view.kinds) {
    const auto label = screen->find_text(row.label);
    ASSERT_TRUE(label.has_value()) << row.label;
    const auto on_line = [&](const std::string& text) {
      return std::any_of(labels.begin(), labels.end(), [&](const ImageOp& t) {
        return t.text == text && t.y == label->y && t.x > label->x + label->width;
      });
    };
    EXPECT_TRUE(on_line(row.recent)) << row.label << " " << row.recent;
    EXPECT_TRUE(on_line(row.earlier)) << row.label << " " << row.earlier;
  }
  EXPECT_EQ(view.kinds[0].recent, std::to_string(*progress.kinds[0].recent.percent()) + "%");

  // The calendar's weeks run from Sunday to Saturday, left to right.
  std::vector<ImageOp> weekdays;
  for (const ImageOp& t : texts_in(colors::DARK_GRAY)) {
    if (std::find(WEEKDAY_NAMES.begin(), WEEKDAY_NAMES.end(), t.text) != WEEKDAY_NAMES.end())
      weekdays.push_back(t);
  }
  ASSERT_EQ(weekdays.size(), 7u);
  for (size_t c = 0; c < 7; ++c) {
    EXPECT_EQ(weekdays[c].text, WEEKDAY_NAMES[c]);
    if (c > 0) {
      EXPECT_GT(weekdays[c].x, weekdays[c - 1].x);
    }
  }

  // The calendar: its days, the played ones filled with their number in white,
  // today's outlined in the accent colour.
  std::vector<std::string> played, white_numbers;
  for (const ProgressView::Day& day : view.days) {
    if (day.games > 0) played.push_back(day.day);
  }
  for (const ImageOp& t : texts_in(colors::WHITE)) white_numbers.push_back(t.text);
  EXPECT_EQ(white_numbers, played);
  EXPECT_GT(played.size(), 5u);
  EXPECT_LT(played.size(), 28u);
  const auto filled_cells = std::count_if(fills.begin(), fills.end(), [&](const RoundedRectOp& f) {
    return f.color == colors::SUCCESS && f.rect.bottom() != axis;
  });
  EXPECT_EQ(static_cast<size_t>(filled_cells), played.size());
  std::vector<OutlineOp> today;
  std::copy_if(outlines.begin(), outlines.end(), std::back_inserter(today),
               [](const OutlineOp& o) { return o.color == colors::ACCENT; });
  ASSERT_EQ(today.size(), 1u);
  ASSERT_FALSE(white_numbers.empty());
  EXPECT_EQ(white_numbers.back(), "16");  // the generated history plays today
  const ImageOp sixteen = texts_in(colors::WHITE).back();
  EXPECT_TRUE(today[0].rect.contains({sixteen.centerx(), sixteen.centery()}));
}

TEST_P(ProgressScreenTest, NoGameYetSaysWhatWillAppearHere) {
  draw(view_of({}));
  EXPECT_TRUE(screen->find_text("지난 기록").has_value());
  std::string said;
  for (const ImageOp& t : screen->texts()) said += t.text + " ";
  EXPECT_NE(said.find("아직 게임 기록이 없습니다."), std::string::npos) << said;
  EXPECT_NE(said.find("게임한 날이"), std::string::npos) << said;
  EXPECT_THAT(screen->text_strings(), Not(Contains("최근 점수 (100점 만점)")));
  const auto fills = screen->all<RoundedRectOp>();
  EXPECT_TRUE(std::none_of(fills.begin(), fills.end(),
                           [](const RoundedRectOp& f) { return f.color == colors::SUCCESS; }));
  EXPECT_FALSE(screen->first_overlap().has_value());
}

INSTANTIATE_TEST_SUITE_P(BothScreenSizes, ProgressScreenTest,
                         ::testing::Values(std::pair{1440, 900}, std::pair{1100, 740}), [](const auto& size) {
                           return std::to_string(size.param.first) + "x" + std::to_string(size.param.second);
                         });

}  // namespace
}  // namespace boralmi
