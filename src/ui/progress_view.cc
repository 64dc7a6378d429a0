/*
 * Turns the collected progress figures into the finished texts and few numbers that the progress
 * screen draws, in the language of the given LanguageManager. Words does the formatting of dates,
 * shares and times, and make_progress_view fills the view section by section: games, question
 * kinds, answer times, calendar, damaged rows. The painter relies on the order of the games and
 * days, which is carried over unchanged.
 */
#include "ui/progress_view.h"

#include <algorithm>

#include "content/constants.h"

namespace boralmi {
namespace {

using std::chrono::sys_days;
using std::chrono::year_month_day;

// chrono's month converts only explicitly, and only to unsigned, hence the two casts.
int month_of(year_month_day date) { return static_cast<int>(static_cast<unsigned>(date.month())); }
int day_of(year_month_day date) { return static_cast<int>(static_cast<unsigned>(date.day())); }

// Keeps a reference to the LanguageManager, which must outlive it; the text for a missing figure
// is looked up once, at construction.
class Words {
 public:
  explicit Words(const LanguageManager& lang) : lang_(lang), no_data_(lang.get_text("progress_no_data")) {}

  std::string text(std::string_view key) const { return lang_.get_text(key); }

  std::string month(year_month_day day) const { return std::to_string(month_of(day)) + text("unit_month"); }
  // "12월 16일"
  std::string date(year_month_day day) const {
    return month(day) + " " + std::to_string(day_of(day)) + text("unit_day");
  }
  std::string percent(std::optional<int> value) const {
    // A missing value gets the no-data text, so it stays distinct from a real 0 percent.
    return value ? std::to_string(*value) + text("unit_percent") : no_data_;
  }
  // Tenths of a second, rounded half up: "4.2초".
  std::string seconds(std::optional<long long> ms) const {
    if (!ms) return no_data_;
    // 4249 ms gives 4299 / 100 = 42, shown as 4.2; 4250 ms gives 43, shown as 4.3. Raising
    // negative times to 0 keeps a minus sign out of both the quotient and the remainder.
    const long long tenths = (std::max<long long>(0, *ms) + 50) / 100;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + text("unit_seconds");
  }

 private:
  const LanguageManager& lang_;
  std::string no_data_;
};

// A kind not listed in TRIAL_KINDS is shown under its own name. The result may therefore view the
// argument's characters, so the caller copies it into a string at once.
std::string_view kind_label(std::string_view kind) {
  for (const TrialKindText& row : TRIAL_KINDS) {
    if (row.name == kind) return row.label;
  }
  return kind;
}

}  // namespace

ProgressView make_progress_view(const Progress& progress, const LanguageManager& lang) {
  const Words words(lang);
  ProgressView view;
  view.title = words.text("progress_title");
  view.empty_note = words.text("progress_empty");
  view.scores_heading = words.text("progress_scores");
  view.stopped_label = words.text("progress_stopped");
  for (const GameFigures& game : progress.score_games()) {
    // A game left early is no low score: its share counts only the answers given.
    const int percent = Tally{game.score, game.answered}.percent().value_or(0);
    // The highest level its answers name (a game of the adaptive order goes up
    // and down); without its answers, in the fixed order's count of five a level.
    const int counted = (game.answered + TRIALS_PER_LEVEL - 1) / TRIALS_PER_LEVEL;
    // The count rounds up, so 11 answers at five a level reach level 3. A game with no answers
    // counts 0 and is raised to level 1.
    const int reached = std::clamp(game.highest_level > 0 ? game.highest_level : counted, 1, TOTAL_LEVELS);
    // Filled by position, so the order must match the fields of ProgressView::Game. A game without
    // a median time gets an empty text here, not the no-data text.
    view.games.push_back({words.date(game.date), words.month(game.date), std::to_string(day_of(game.date)),
                          percent, words.percent(percent),
                          lang.format_text("progress_reached", std::to_string(reached)), !game.completed,
                          game.median_response_ms
                              ? lang.format_text("progress_game_time", words.seconds(game.median_response_ms))
                              : std::string()});
  }

  view.kinds_heading = words.text("progress_kinds");
  view.kind_heading = words.text("progress_kind");
  view.recent_heading = words.text("progress_recent");
  view.earlier_heading = words.text("progress_earlier");
  for (const KindAccuracy& kind : progress.kinds) {
    view.kinds.push_back({std::string(kind_label(kind.kind)), words.percent(kind.recent.percent()),
                          words.percent(kind.earlier.percent())});
  }
  // The recent figure comes first, then the earlier one, as in the rows for the kinds.
  view.answer_time = {words.text("progress_time"), words.seconds(progress.typical_response_ms(true)),
                      words.seconds(progress.typical_response_ms(false))};

  // Counts days with play, not games: three games on one day add 1.
  const auto played = std::count_if(progress.days.begin(), progress.days.end(),
                                    [](const CalendarDay& day) { return day.played(); });
  view.days_heading = played > 1    ? lang.format_text("progress_days", std::to_string(played))
                      : played == 1 ? words.text("progress_days_one")
                                    : words.text("progress_days_none");
  view.today_label = words.text("progress_today");
  view.games_unit = words.text("unit_games");
  for (size_t i = 0; i < progress.days.size(); ++i) {
    const CalendarDay& day = progress.days[i];
    // c_encoding() numbers the days from Sunday = 0, so WEEKDAY_NAMES must begin with Sunday.
    const std::string weekday(WEEKDAY_NAMES[std::chrono::weekday(sys_days(day.date)).c_encoding()]);
    // The last day of the list is marked as today, so progress.days must end with the current day.
    // It must also start on a Sunday for the calendar's columns, which the painter assigns by
    // index modulo 7.
    view.days.push_back({words.date(day.date) + " (" + weekday + ")", weekday,
                         std::to_string(day_of(day.date)), day.games, i + 1 == progress.days.size()});
  }

  // With no damaged rows the text stays empty, which the painter takes as the sign to draw
  // nothing.
  if (progress.damaged_rows > 0) {
    view.damaged = words.text("progress_damaged") + " " + std::to_string(progress.damaged_rows) +
                   words.text("unit_count");
  }
  view.back_hint = words.text("press_esc");
  view.more_hint = words.text("progress_more");
  return view;
}

}  // namespace boralmi
