// What the progress screen shows, in the words and numbers that both builds
// use: the desktop draws it (UIRenderer::draw_progress), the page shows it as a
// dialog. The controller builds it from the progress figures when the screen
// opens; nothing here reads a file.
#pragma once

#include <string>
#include <vector>

#include "content/language.h"
#include "shared/progress.h"

namespace boralmi {

struct ProgressView {
  // One game: a bar of the share of its answers that were right, dated, with
  // how far it went.
  struct Game {
    std::string date{};     // the day it started, "12월 16일"
    std::string month{};    // "12월"
    std::string day{};      // "16"
    int percent = 0;        // right answers of the answers given, 0 to 100
    std::string share{};    // the same as text, "85%"
    std::string reached{};  // the highest level it answered in, "7단계까지"
    bool stopped = false;   // ended before its last question
    std::string time{};     // its typical time for one question, "한 문제에 4.2초"; empty without one
    friend bool operator==(const Game&, const Game&) = default;
  };
  // One line of the table of the recent games against the earlier ones.
  struct Row {
    std::string label{};
    std::string recent{};  // "90%", "4.2초", or the no-data text
    std::string earlier{};
    friend bool operator==(const Row&, const Row&) = default;
  };
  // One day of the calendar.
  struct Day {
    std::string date{};     // "12월 16일 (화)"
    std::string weekday{};  // "화"
    std::string day{};      // of its month, "16"
    int games = 0;          // games started that day
    bool today = false;
    friend bool operator==(const Day&, const Day&) = default;
  };

  std::string title{};
  std::string empty_note{};  // what will appear here; shown while no game has finished
  std::string scores_heading{};
  std::string stopped_label{};  // marks a stopped game's bar
  std::vector<Game> games{};    // the bars, oldest first
  std::string kinds_heading{};
  std::string kind_heading{};  // the table's first column
  std::string recent_heading{};
  std::string earlier_heading{};
  std::vector<Row> kinds{};    // accuracy per question kind, in the kinds' order
  Row answer_time{};           // the typical answer time per game
  std::string days_heading{};  // "지난 4주 동안 게임한 날: 모두 12일"
  std::string today_label{};
  std::string games_unit{};  // after a number of games, "판"
  std::vector<Day> days{};   // oldest first, the first a Sunday; the last is today
  std::string damaged{};     // "읽지 못한 줄 3개"; empty when every row was read
  std::string more_hint{};   // under figures that go on below what the page shows
  std::string back_hint{};

  bool empty() const { return games.empty(); }
  friend bool operator==(const ProgressView&, const ProgressView&) = default;
};

// The view of `progress`, its texts from `lang`.
ProgressView make_progress_view(const Progress& progress, const LanguageManager& lang);

}  // namespace boralmi
