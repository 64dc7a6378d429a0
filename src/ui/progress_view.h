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
  // One finished game: a bar of its score out of `max_score`, dated.
  struct Game {
    std::string date{};   // the day it started, "12월 16일"
    std::string month{};  // "12월"
    std::string day{};    // "16"
    int score = 0;
    bool stopped = false;  // ended before its last question
    std::string time{};    // its typical answer time, "4.2초", or the no-data text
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
  std::string date_heading{};
  std::string score_heading{};
  std::string stopped_label{};  // marks a stopped game's bar
  int max_score = 0;
  std::vector<Game> games{};  // the score bars, oldest first
  std::string kinds_heading{};
  std::string kind_heading{};  // the table's first column
  std::string recent_heading{};
  std::string earlier_heading{};
  std::vector<Row> kinds{};    // accuracy per question kind, in the kinds' order
  Row answer_time{};           // the typical answer time per game
  std::string days_heading{};  // with the number of days played, "최근 4주 동안 게임한 날: 12일"
  std::string today_label{};
  std::string games_unit{};  // after a number of games, "판"
  std::vector<Day> days{};   // oldest first; the last is today
  std::string damaged{};     // "읽지 못한 줄 3개"; empty when every row was read
  std::string back_hint{};

  bool empty() const { return games.empty(); }
  friend bool operator==(const ProgressView&, const ProgressView&) = default;
};

// The view of `progress`, its texts from `lang`.
ProgressView make_progress_view(const Progress& progress, const LanguageManager& lang);

}  // namespace boralmi
