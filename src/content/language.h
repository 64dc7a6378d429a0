// The game's fixed Korean texts and the key -> text table the screens read.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace boralmi {

inline constexpr std::string_view GAME_TITLE = "보랄미";
inline constexpr std::string_view GAME_SUBTITLE = "두 물건의 값을 견주어 싼 쪽을 골라 보세요.";

// The guide screen: 16 lines, each ending in a line feed.
inline constexpr std::string_view LICENSE_TEXT =
    "보랄미 안내\n"
    "\n"
    "연구 힌트\n"
    "- 값을 견주고 어림하는 힘은 셈을 하는 힘과 함께 장보기 판단에 바로 쓰입니다.\n"
    "- 정확히 셈하는 과제와 달리, 이 게임은 값을 견주는 과제입니다.\n"
    "- 뒤 단계에서는 개수가 다른 묶음의 개당 값까지 견주게 됩니다.\n"
    "\n"
    "조작 방법\n"
    "- 두 물건의 값이 나옵니다. 물음에 맞는 것을 골라 누르세요.\n"
    "- 앞 단계는 싼 쪽을 고르고, 그다음은 값의 차이를 고릅니다.\n"
    "- 뒤 단계에서는 개수가 다른 묶음 가운데 한 개 값이 싼 쪽을 고릅니다.\n"
    "- 시간 제한이 없습니다.\n"
    "\n"
    "이 게임은 인지 훈련을 돕는 도구이며, 치매를 진단하거나 치료하지 않습니다.\n"
    "특정 기관의 검사나 프로그램과는 관련이 없습니다.\n"
    "자세한 참고 연구는 함께 들어 있는 RESEARCH_BASIS.md에 적어 두었습니다.\n";

struct Translation {
  std::string_view key;
  std::string_view text;
};

// The texts the screens read by key. The browser build's host page shows the
// results and the guide as dialogs with texts of their own (the keys dialog_*
// and kicker_*; the titles there end without a full stop), and its menu and
// controls with the keys page_* and a few of the screens' texts.
inline constexpr std::array<Translation, 68> TRANSLATIONS{{
    {"title", GAME_TITLE},
    {"press_space", "화면을 눌러 시작하세요"},
    {"controls", GAME_SUBTITLE},
    {"level", "단계"},
    {"question", "문항"},
    {"score", "점수"},
    {"complete", "단계를 마쳤습니다."},
    {"all_complete", "모든 단계를 마쳤습니다."},
    {"next_level", "화면을 누르면 다음 단계로 갑니다."},
    {"menu", "화면을 누르면 처음 화면으로 돌아갑니다."},
    {"press_i", "I: 게임 안내"},
    {"press_r", "R: 지난 기록"},
    {"license_title", "게임 안내"},
    {"press_esc", "ESC 또는 화면 터치로 처음 화면으로 돌아갑니다."},
    {"pick_answer", "알맞은 것을 골라 주세요."},
    {"correct", "맞았습니다."},
    {"wrong", "값을 다시 견주어 보세요."},
    // After a wrong answer, behind the key "wrong"; {} is the right option's text.
    {"right_answer", "정답은 {}입니다."},
    // Beside the marks on the options after an answer.
    {"mark_right", "정답"},
    {"mark_chosen", "고른 답"},
    // Under a message that stays until the player presses.
    {"press_continue", "화면을 누르면 계속합니다."},
    // The one line of each result, followed by " <score> / <count>".
    {"level_score_line", "이번 단계 점수"},
    {"total_score_line", "전체 점수"},
    {"dialog_level_kicker", "ROUND CLEAR"},
    {"dialog_level_title", "단계를 마쳤습니다"},
    {"dialog_level_body", "다음 단계 버튼이나 스페이스바로 계속 진행할 수 있습니다."},
    {"dialog_final_kicker", "COMPLETE"},
    {"dialog_final_title", "모든 단계를 마쳤습니다"},
    {"dialog_final_body", "메인으로 돌아가면 다시 처음부터 시작할 수 있습니다."},
    {"dialog_guide_kicker", "GUIDE"},
    {"dialog_guide_body", "메인으로 버튼이나 Esc 키로 빠져나올 수 있습니다."},
    // The dialogs' kicker lines on the page, above their titles.
    {"kicker_level", "단계 결과"},
    {"kicker_final", "최종 결과"},
    {"kicker_guide", "도움말"},
    {"dialog_next", "다음 단계"},
    {"dialog_menu", "메인으로"},
    {"dialog_progress_body", "인쇄하기 버튼으로 종이에 인쇄하거나 PDF로 저장할 수 있습니다."},
    // The page's own menu and controls.
    {"page_start", "시작하기"},
    {"page_guide_hint", "게임 화면을 누른 뒤 I 키를 눌러도 게임 안내가 열립니다."},
    {"page_download_sessions", "기록 내려받기"},
    {"page_download_answers", "문항 기록 내려받기"},
    {"page_download_all", "기록 모두 내려받기"},
    {"page_load_logs", "기록 불러오기"},
    {"page_print", "인쇄하기"},
    {"page_new_tab", "새 탭에서 열립니다"},
    {"page_canvas_label", "보랄미 게임 화면. 위아래 화살표로 답을 고르고 스페이스바나 엔터로 정합니다."},
    // The progress screen and its dialog on the page.
    {"progress_title", "지난 기록"},
    {"progress_empty",
     "아직 게임 기록이 없습니다. 게임을 한 판 하고 나면 여기에 맞힌 비율과 몇 단계까지 했는지, 걸린 시간, "
     "게임한 날이 나옵니다."},
    {"progress_scores", "최근 게임의 맞힌 비율"},
    // Under a game's bar: how far it went, and the mark of a game left before its end.
    {"progress_reached", "{}단계까지"},
    {"progress_stopped", "그만둠"},
    {"progress_kinds", "문제 종류별 맞힌 비율"},
    {"progress_kind", "문제 종류"},
    {"progress_recent", "최근 5판"},
    {"progress_earlier", "그전 20판"},
    {"progress_time", "한 문제에 걸린 시간 (보통)"},
    {"progress_no_data", "없음"},
    // The calendar's heading, with the number of days played.
    {"progress_days", "최근 4주 동안 {}일 게임하셨습니다"},
    {"progress_days_none", "최근 4주 동안 게임한 날이 없습니다"},
    {"progress_today", "오늘"},
    // Under the past games where they go on below what the screen shows.
    {"progress_more", "아래로 더 있습니다"},
    // Followed by " <count>개".
    {"progress_damaged", "읽지 못한 줄"},
    // Units written right after a number: 12월 16일, 4.2초, 2판, 3개.
    {"unit_month", "월"},
    {"unit_day", "일"},
    {"unit_seconds", "초"},
    {"unit_games", "판"},
    {"unit_count", "개"},
    {"unit_percent", "%"},
}};

// Short weekday names from Sunday, as calendars write them.
inline constexpr std::array<std::string_view, 7> WEEKDAY_NAMES = {"일", "월", "화", "수", "목", "금", "토"};

// The one way the screens read texts. The game has one language, "ko".
class LanguageManager {
 public:
  // The key's text; a key the table lacks comes back unchanged, so a typo
  // shows on screen as its own name.
  std::string get_text(std::string_view key) const;
  // The key's text with its "{}" replaced by `value`: "정답은 두부입니다.".
  std::string format_text(std::string_view key, std::string_view value) const;
  std::string get_current_language() const;
  std::string_view get_title() const;
  std::string_view get_subtitle() const;
  std::string_view get_license_text() const;
  // The guide text split at its line feeds, empty lines included; the line
  // feed at the very end adds no empty line.
  std::vector<std::string_view> get_license_lines() const;

  std::string current_language = "ko";
};

}  // namespace boralmi
