#include "shared/log_columns.h"

#include <algorithm>

#include "shared/json.h"
#include "shared/shared_session_logger.h"

namespace boralmi {
namespace {

constexpr std::string_view kTimeForm =
    "local date and time as YYYY-MM-DDTHH:MM:SS (no time zone; the fraction of a second cut off)";

// One column's description; the tests hold the names to the header's.
struct Described {
  std::string_view name;
  std::string description;
  std::string_view units = {};
  std::vector<ColumnLevel> levels = {};
  ColumnForm form = ColumnForm::text;
};

std::vector<ColumnInfo> to_columns(const std::vector<Described>& described) {
  std::vector<ColumnInfo> columns;
  for (const Described& d : described) {
    columns.push_back({std::string(d.name), d.description, std::string(d.units), d.levels, d.form});
  }
  return columns;
}

constexpr ColumnForm kTime = ColumnForm::time;
constexpr ColumnForm kCount = ColumnForm::count;

}  // namespace

std::vector<ColumnInfo> session_log_columns(std::string_view game_key) {
  const std::string time_form(kTimeForm);
  return to_columns({
      {"game", "Key of the game that wrote the row; always \"" + std::string(game_key) + "\" in this file."},
      {"status",
       "How the game ended.",
       {},
       {{std::string(status_name(SessionStatus::kCompleted)),
         "The player reached the final result after the last level."},
        {std::string(status_name(SessionStatus::kStopped)),
         "The game ended before that: the window was closed, Escape was pressed during play, "
         "or the program ended."}}},
      {"started_at",
       "When the game started (its first level began): " + time_form +
           ". The answers log refers to the game by this value (session_started_at).",
       {},
       {},
       kTime},
      {"ended_at", "When the game ended: " + time_form + ".", {}, {}, kTime},
      {"duration_seconds",
       "Time from start to end, in whole seconds, measured on a monotonic clock.",
       "s",
       {},
       kCount},
      {"language", "Language of the game's texts (ISO 639-1 code).", {}, {{"ko", "Korean"}}},
      {"levels_cleared", "Levels cleared; 0 where the game does not count them.", {}, {}, kCount},
      {"correct_actions", "Answers given that were right.", {}, {}, kCount},
      {"wrong_actions",
       "Answers given that were wrong; with correct_actions, the number of answers given.",
       {},
       {},
       kCount},
      {"hints_used", "Hints used; 0 where the game offers none.", {}, {}, kCount},
      {"restarts", "Restarts; 0 where the game offers none.", {}, {}, kCount},
      {"score", "Score at the end of the game: the number of right answers.", {}, {}, kCount},
  });
}

std::vector<ColumnInfo> answer_log_columns(std::span<const ColumnLevel> kinds) {
  const std::string time_form(kTimeForm);
  return to_columns({
      {"session_started_at",
       "The started_at of the session log's row for the game this answer belongs to (the join key): " +
           time_form + ".",
       {},
       {},
       kTime},
      {"answer_number", "Position of the answer within its game: 1, 2, ...", {}, {}, kCount},
      {"level", "Level of the question, from 1.", {}, {}, kCount},
      {"question", "Position of the question within its level, from 1.", {}, {}, kCount},
      {"kind", "What the question asks.", {}, {kinds.begin(), kinds.end()}},
      {"prompt", "Text of the question, its lines joined by \" / \"."},
      {"options", "Texts of the answer options in the order shown, top to bottom, joined by \" | \"."},
      {"correct_option", "Text of the right option."},
      {"chosen_option", "Text of the option the player chose."},
      {"correct",
       "Whether the chosen option was the right one.",
       {},
       {{"1", "The chosen option was right."}, {"0", "The chosen option was wrong."}}},
      {"response_ms",
       "Time from the moment the question was first shown to the answer, on a monotonic clock.",
       "ms",
       {},
       kCount},
      {"input",
       "How the answer was given.",
       {},
       {{"keyboard", "Space or Enter on the focused option (the arrow keys move the focus)."},
        {"mouse", "A click on the option."},
        {"touch", "A touch on the option."}}},
      {"answered_at", "When the answer was given: " + time_form + ".", {}, {}, kTime},
  });
}

std::string columns_json(std::span<const ColumnInfo> columns) {
  JsonWriter json({.broken_levels = 3, .ascii = false});
  json.begin_object();
  for (const ColumnInfo& column : columns) {
    json.key(column.name).begin_object().key("Description").string(column.description);
    if (!column.units.empty()) json.key("Units").string(column.units);
    if (!column.levels.empty()) {
      json.key("Levels").begin_object();
      for (const ColumnLevel& level : column.levels) json.key(level.value).string(level.description);
      json.end_object();
    }
    json.end_object();
  }
  json.end_object();
  return json.text() + "\n";
}

std::string row_rules_json(std::span<const ColumnInfo> columns, std::span<const CountLimit> limits) {
  JsonWriter json;
  json.begin_array();
  for (const ColumnInfo& column : columns) {
    json.begin_object().key("name").string(column.name);
    if (!column.levels.empty()) {
      json.key("values").begin_array();
      for (const ColumnLevel& level : column.levels) json.string(level.value);
      json.end_array().end_object();
      continue;
    }
    switch (column.form) {
      case ColumnForm::text:
        json.key("form").string("text");
        break;
      case ColumnForm::time:
        json.key("form").string("time");
        break;
      case ColumnForm::count: {
        const auto limit = std::find_if(limits.begin(), limits.end(),
                                        [&](const CountLimit& l) { return l.column == column.name; });
        json.key("form").string("count");
        if (limit != limits.end()) json.key("low").integer(limit->low).key("high").integer(limit->high);
        break;
      }
    }
    json.end_object();
  }
  json.end_array();
  return json.text();
}

std::string sidecar_name(std::string_view csv_file_name) {
  std::string name(csv_file_name);
  if (name.ends_with(".csv")) name.resize(name.size() - 4);
  return name + ".json";
}

}  // namespace boralmi
