// The game's fixed Korean texts and the key -> text table the screens read.
#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace boralmi {

inline constexpr std::string_view GAME_TITLE = "보랄미";
inline constexpr std::string_view GAME_SUBTITLE = "두 물건의 값을 견주어 싼 쪽을 골라 보세요.";

// The guide (LICENSE_TEXT, which get_license_text() joins line by line),
// line by line, under its title (the key "license_title"): sections
// parted by empty lines. A section's first line is its heading when list
// items ("- ...") follow. Lines about keys are shown only where there are
// keys: a touch screen names none. "{}" stands for the research notes' name,
// the text of the key "guide_notes", which the page makes a link to the notes.
struct GuideLine {
  std::string_view text;
  bool keys_only = false;
};

inline constexpr std::array<GuideLine, 17> GUIDE_LINES{{
    {"이렇게 합니다"},
    {"- 두 물건의 값을 보고, 문제에 맞는 답을 골라 누르세요. 시간 제한은 없습니다."},
    {"- 위아래 화살표 키로 답을 고르고, 스페이스바나 엔터 키로 정합니다.", true},
    {"- 모두 20단계, 단계마다 5문제입니다. 앞 단계는 더 싼 것을, 그다음은 값의 차이를 고릅니다."},
    {"- 뒤 단계에서는 묶음의 한 개 값을 견주고, 낱개와 묶음 가운데 싸게 사는 쪽을 고릅니다."},
    {"- 그만하려면 위쪽의 ‘그만하기’를 누르세요. 그때까지 푼 문제는 기록됩니다."},
    {"- Esc 키를 눌러도 ‘게임을 그만할까요?’ 하고 묻습니다.", true},
    {"- 읽어 주기를 켜 두면 H 키를 눌러 문제를 다시 들을 수 있습니다.", true},
    {"- 이름 고치기에서 ‘단계: 실력에 맞춰’를 고르면 맞힌 만큼 단계가 오르내립니다."},
    {""},
    {"이 게임이 돕는 것"},
    {"- 값을 견주고 어림하는 힘은 셈을 하는 힘과 함께 장을 볼 때 바로 쓰입니다."},
    {"- 싼 쪽을 고를 때는 값을 견주고, 값의 차이를 고를 때는 정확히 뺄셈을 합니다."},
    {""},
    {"이 게임은 인지 훈련을 돕는 도구이며, 치매를 진단하거나 치료하지 않습니다."},
    {"특정 기관의 검사나 프로그램과는 관련이 없습니다."},
    {"자세한 연구 내용은 함께 들어 있는 {}에 적어 두었습니다."},
}};

struct Translation {
  std::string_view key;
  std::string_view text;
};

// The texts the screens read by key. The browser build's host page shows the
// results and the guide as dialogs with texts of their own (the keys dialog_*
// and kicker_*; the titles there end without a full stop), and its menu and
// controls with the keys page_* and a few of the screens' texts.
inline constexpr auto TRANSLATIONS = std::to_array<Translation>({
    {"title", GAME_TITLE},
    {"controls", GAME_SUBTITLE},
    // The top bar: "20단계 중 3단계", "5문제 중 두 번째" (the question's place in
    // native Korean, native_ordinal()), and this level's right answers under the
    // words that say so.
    {"level", "{}단계 중 {}단계"},
    {"question", "{}문제 중 {} 번째"},
    {"score_scope", "이번 단계"},
    {"score", "맞힌 문제 {}"},
    {"complete", "{}단계를 마쳤습니다."},
    {"all_complete", "모든 단계를 마쳤습니다."},
    {"next_level", "화면을 누르면 다음 단계로 갑니다."},
    {"menu", "화면을 누르면 처음 화면으로 돌아갑니다."},
    // Reading aloud: the menu's switch, its two states, and the button that reads the question again.
    {"reading", "읽어 주기"},
    {"switch_on", "켜짐"},
    {"switch_off", "꺼짐"},
    {"read_again", "다시 듣기"},
    // Where the switch was on and the speech service stopped answering: this run reads no more.
    {"reading_stopped", "소리가 나오지 않아 읽어 주기를 껐습니다."},
    // The guide's title, and the button that opens it.
    {"license_title", "게임 안내"},
    {"guide_button", "게임 안내"},
    {"guide_notes", "참고 연구 글"},
    {"press_esc", "화면을 누르거나 Esc 키를 누르면 처음 화면으로 돌아갑니다."},
    {"pick_answer", "알맞은 것을 골라 주세요."},
    {"correct", "맞았습니다. 잘하셨습니다!"},
    {"wrong", "아쉽습니다."},
    // After a wrong answer, behind the key "wrong"; {} is the right option's text.
    {"right_answer", "정답은 ‘{}’입니다."},
    // Beside the marks on the options after an answer.
    {"mark_right", "정답"},
    {"mark_chosen", "고른 답"},
    // Under a message that stays until the player presses.
    {"press_continue", "화면을 누르면 다음으로 넘어갑니다."},
    // The one line of each result, a level's or the whole game's: the questions,
    // then the right answers; where none was right, a kinder line for either.
    {"score_line", "{}문제 가운데 {}문제를 맞혔습니다."},
    {"score_none", "이번에는 맞힌 문제가 없습니다. 다음에는 천천히 해 보세요."},
    // The page's dialogs: kicker line, title (without a full stop), text and buttons.
    {"kicker_level", "단계 결과"},
    {"kicker_final", "최종 결과"},
    {"kicker_guide", "게임 안내"},
    {"dialog_level_title", "{}단계를 마쳤습니다"},
    {"dialog_final_title", "모든 단계를 마쳤습니다"},
    {"dialog_level_body", "‘다음 단계’를 누르면 이어서 합니다."},
    {"dialog_final_body", "‘처음 화면으로’를 누르면 처음부터 다시 할 수 있습니다."},
    {"dialog_guide_body", "‘처음 화면으로’를 누르면 안내를 닫습니다."},
    // Behind a dialog's text where there are keys.
    {"dialog_keys", "스페이스바나 엔터 키를 눌러도 됩니다."},
    {"dialog_guide_keys", "Esc 키를 눌러도 됩니다."},
    {"dialog_next", "다음 단계"},
    {"dialog_menu", "처음 화면으로"},
    // Leaving a game: the top bar's button, the question it asks and its other answer.
    {"stop_game", "그만하기"},
    {"stop_question", "게임을 그만할까요? 지금까지 푼 문제는 기록됩니다."},
    // Under the stop question: a game stopped is not taken up again.
    {"stop_restart", "그만하면 다음에는 1단계부터 다시 시작합니다."},
    {"keep_playing", "계속하기"},
    {"dialog_progress_body", "‘인쇄하기’를 누르면 종이로 뽑거나 파일로 저장할 수 있습니다."},
    // The page's own menu and controls.
    {"page_start", "시작하기"},
    {"page_guide_hint", "게임 화면을 누른 뒤 I 키를 눌러도 게임 안내가 열립니다."},
    {"page_download_sessions", "게임별 기록 받기"},
    {"page_download_answers", "문제별 기록 받기"},
    {"page_download_all", "보관 파일 받기"},
    {"page_load_logs", "보관 파일 불러오기"},
    {"page_print", "인쇄하기"},
    {"page_new_tab", "새 창에서 열립니다"},
    {"page_canvas_label", "보랄미 게임 화면. 위아래 화살표로 답을 고르고 스페이스바나 엔터로 정합니다."},
    // The page's log store: its status line, the downloads' names and notices,
    // and what loading a backup says and asks (each "{}" filled in order).
    {"store_loading", "기록 저장소를 준비하고 있습니다."},
    {"store_kept", "게임 기록은 이 브라우저에 저장됩니다."},
    {"store_still_reading", "지난 게임 기록을 아직 읽고 있습니다. 지금 하는 게임도 기록됩니다."},
    {"store_not_kept",
     "이 브라우저에는 게임 기록을 저장할 수 없습니다. 기록은 이 창을 닫으면 사라지니, "
     "게임을 마치면 ‘보관 파일 받기’로 모든 기록을 받아 두세요."},
    {"store_may_be_deleted",
     "이 브라우저는 저장 공간이 모자라거나 오래 쓰지 않으면 게임 기록을 지울 수 있습니다. "
     "‘보관 파일 받기’로 모든 기록을 받아 두면 기록을 지킬 수 있습니다."},
    {"store_not_written",
     "게임 기록을 이 브라우저에 저장하지 못했습니다. 창을 닫기 전에 ‘보관 파일 받기’로 모든 기록을 받아 "
     "두세요."},
    {"store_waiting",
     "이 브라우저에 아직 저장하지 못한 기록이 있습니다: {}. 지난 기록과 받는 파일에는 들어 있습니다. "
     "창을 닫기 전에 ‘보관 파일 받기’로 모든 기록을 받아 두세요."},
    {"store_waiting_games", "지난 게임 {}판"},
    {"store_waiting_answers", "답한 {}문제"},
    {"store_waiting_both", "{}과 {}"},
    {"store_file_prefix", "보랄미"},
    {"store_sessions_file", "기록"},
    {"store_answers_file", "문제기록"},
    {"store_sessions_empty", "아직 내려받을 기록이 없습니다. 게임을 한 판 마치면 기록이 생깁니다."},
    {"store_answers_empty", "아직 내려받을 문제 기록이 없습니다. 게임에서 답을 하나 고르면 기록이 생깁니다."},
    {"store_downloaded", "내려받았습니다: {}"},
    {"store_downloaded_waiting",
     "내려받았습니다: {}. 이 파일의 기록 가운데 {}줄은 아직 이 브라우저에 저장하지 못한 것입니다."},
    {"store_backup_name", "기록모음"},
    {"store_backup_empty", "아직 내려받을 기록이 없습니다. 게임에서 답을 하나 고르면 기록이 생깁니다."},
    {"store_loaded", "기록을 불러왔습니다. {}"},
    {"store_added_player", "{} 님을 이 기기의 사람으로 더했습니다."},
    {"store_added_to", "{}에 지난 게임 {}판과 답한 {}문제를 더했습니다."},
    {"store_player_records", "{} 님의 기록"},
    {"store_unnamed_records", "이름 없이 한 기록"},
    {"store_unlisted_records", "목록에서 뺀 사람의 기록"},
    {"store_ask_unowned_title", "이 파일의 기록을 {}에 더할까요?"},
    {"store_ask_unowned_body", "이 파일에는 누구의 기록인지 적혀 있지 않습니다."},
    {"store_add", "더하기"},
    {"store_cancel", "불러오지 않기"},
    {"store_coded_name", "{}({})"},
    {"store_ask_same_title", "이 파일의 {} 님과 이 기기의 {} 님이 같은 분인가요?"},
    {"store_ask_same_body",
     "같은 분이면 이 파일의 기록을 {} 님의 기록에 더합니다. 다른 분이면 {} 님을 새 사람으로 더합니다."},
    {"store_same", "같은 분입니다"},
    {"store_new", "다른 분입니다"},
    {"store_not_loaded", "파일을 불러오지 않았습니다. 기록은 바뀌지 않았습니다."},
    // A row the game cannot write: whose log (the file's names), which log, its number there.
    {"store_not_game_row",
     "이 파일의 {}{} {}번째 줄은 이 게임이 남기는 기록과 달라 파일을 불러오지 않았습니다. 기록은 바뀌지 "
     "않았습니다."},
    {"store_player_whose", "{} 님의 "},
    {"store_unnamed_whose", "이름 없이 한 "},
    {"store_unlisted_whose", "목록에서 뺀 사람의 "},
    {"store_sessions_log", "게임별 기록"},
    {"store_answers_log", "문제별 기록"},
    {"store_nothing_new", "불러온 파일의 기록은 모두 이미 있습니다. 기록은 바뀌지 않았습니다."},
    {"store_not_backup", "이 파일은 보랄미 기록 파일이 아닙니다. 기록은 바뀌지 않았습니다."},
    {"store_damaged", "이 파일은 손상되어 불러올 수 없습니다. 기록은 바뀌지 않았습니다."},
    {"store_other_columns",
     "이 파일의 기록은 이 게임의 기록과 형식이 달라 불러올 수 없습니다. 기록은 바뀌지 않았습니다."},
    {"store_cannot_load", "이 브라우저에는 기록을 저장할 수 없어 파일을 불러오지 못했습니다."},
    {"store_unreadable", "파일을 읽지 못했습니다. 기록은 바뀌지 않았습니다."},
    // While the backup reads the players' records, one player after another.
    {"store_backup_progress", "보관 파일을 만들고 있습니다. {}명 가운데 {}명의 기록을 읽었습니다."},
    // The care centre's server, which gathers every tablet's rows: joining it from the players'
    // screen, the menu's two lines about it, what joining asks of each player of the device,
    // and the past games' line when the centre does not answer. "{}" stands for a name or a count.
    {"centre_join", "센터에 연결"},
    {"centre_join_body",
     "센터 화면에 나온 연결 코드를 넣어 주세요. 이 기기의 기록은 이 기기에도 그대로 남습니다."},
    {"centre_address", "센터 주소"},
    {"centre_code", "연결 코드 (숫자 여섯 자리)"},
    {"centre_join_button", "연결하기"},
    {"centre_close", "닫기"},
    {"centre_joining", "센터에 연결하고 있습니다…"},
    {"centre_code_form", "연결 코드는 숫자 여섯 자리입니다."},
    {"centre_address_form", "센터 주소가 올바르지 않습니다. http://로 시작하는 주소를 넣어 주세요."},
    {"centre_unreachable", "센터에 닿지 못했습니다. 센터 주소와 와이파이 연결을 확인해 주세요."},
    {"centre_connected", "센터: {} 연결됨"},
    {"centre_no_longer", "센터와의 연결이 끊겼습니다. 게임과 기록은 이 기기에 그대로 남습니다."},
    {"centre_all_sent", "센터에 모두 보냈습니다."},
    {"centre_waiting", "센터에 보내지 못한 기록이 {}개 있습니다. 연결되면 보냅니다."},
    {"centre_same_title", "이 기기의 {} 님이 센터의 {} 님과 같은 분인가요?"},
    {"centre_same_body", "같은 분이면 이 기기에서 한 게임을 센터에 있는 그분의 기록에 더합니다."},
    {"centre_same", "같은 분입니다"},
    {"centre_new", "다른 분입니다"},
    {"centre_add_title", "{} 님을 센터에 새로 더할까요?"},
    {"centre_add_body", "더하면 이 기기에서 한 게임을 센터에 보냅니다. 더하지 않으면 이 기기에만 남습니다."},
    {"centre_add", "센터에 더하기"},
    {"centre_keep", "이 기기에만 두기"},
    {"centre_offline_past", "센터에 닿지 않아 이 기기에서 한 게임만 보여 드립니다."},
    // The progress screen and its dialog on the page.
    {"progress_title", "지난 기록"},
    {"progress_empty",
     "아직 게임 기록이 없습니다. 게임을 한 판 하고 나면 여기에 맞힌 비율, 나아간 단계, 걸린 시간, 게임한 "
     "날이 "
     "나옵니다."},
    {"progress_scores", "최근 게임의 맞힌 비율"},
    // Under a game's bar: how far it went, the mark of a game left before its
    // end (by 그만하기), and its typical time for one question.
    {"progress_reached", "{}단계까지"},
    {"progress_stopped", "중간에 그만함"},
    {"progress_game_time", "한 문제에 {}"},
    {"progress_kinds", "문제 종류별 맞힌 비율"},
    {"progress_kind", "문제 종류"},
    {"progress_recent", "최근 5판"},
    {"progress_earlier", "그전 20판"},
    {"progress_time", "한 문제에 걸린 시간(보통)"},
    {"progress_no_data", "없음"},
    // The calendar's heading, with the number of days played (one, none).
    {"progress_days", "지난 4주 동안 게임한 날: 모두 {}일"},
    {"progress_days_one", "지난 4주 동안 게임한 날: 하루"},
    {"progress_days_none", "지난 4주 동안 게임한 날이 없습니다"},
    {"progress_today", "오늘"},
    // Under the past games where they go on below what the screen shows.
    {"progress_more", "아래로 더 있습니다"},
    // Followed by " <count>개".
    {"progress_damaged", "읽지 못한 줄"},
    // The players of the device: the menu's line and button, the list, and adding one.
    {"player_line", "{} 님"},
    {"other_player", "사람 고르기"},
    {"players_title", "누가 하시나요?"},
    {"no_name_player", "이름 없이 하기"},
    // On the list, under the name of who plays now.
    {"player_now", "지금 하는 분"},
    // Under the list's title once a new player is on it: who plays is chosen there.
    {"player_added", "{} 님을 목록에 넣었습니다. 하실 분의 이름을 누르세요."},
    {"no_name_record", "이름 없는 기록"},
    {"add_player", "새 사람 추가"},
    {"save_player", "추가하기"},  // a new player's form: the player goes on the list
    {"player_name", "이름"},
    {"study_code", "연구 번호 (없으면 비워 두세요)"},
    {"player_keys", "Tab 키로 칸을 옮기고, 엔터 키로 추가합니다."},
    {"progress_title_player", "{} 님의 지난 기록"},
    // Changing a player, taking them off the list, and moving the last game to another player.
    {"edit_player", "이름 고치기"},
    {"save_changes", "저장하기"},
    {"remove_player", "목록에서 빼기"},
    {"player_removed", "{} 님을 목록에서 뺐습니다. 기록은 지우지 않고 그대로 두었습니다."},
    {"move_game", "게임 옮기기"},
    {"move_title", "누구의 게임이었나요?"},
    {"move_question", "{}에 한 마지막 게임을 {} 님의 기록으로 옮길까요?"},
    {"move_question_unnamed", "{}에 한 마지막 게임을 이름 없는 기록으로 옮길까요?"},
    {"move_detail", "그 게임의 답도 함께 옮겨지고, 두 기록에 겹쳐 남지 않습니다."},
    {"move_confirm", "옮기기"},
    {"cancel", "취소"},
    {"move_failed", "옮기지 못했습니다. 기록은 그대로입니다."},
    // Why a new player's name or study code is refused; nothing is saved.
    {"entry_empty", "이름을 적어 주세요."},
    {"entry_too_long", "이름은 20자까지 적을 수 있습니다."},
    {"entry_control", "이름에 쓸 수 없는 글자가 있습니다."},
    {"entry_separator", "이름에는 빗금(/)이나 역빗금(\\)을 쓸 수 없습니다."},
    {"entry_taken", "같은 이름이 이미 있습니다. 다른 이름을 적어 주세요."},
    {"entry_code_form", "연구 번호는 영문, 숫자, 붙임표(-)로 20자까지 적어 주세요."},
    {"entry_invisible", "이름에 눈에 보이지 않는 글자가 섞여 있습니다. 이름을 지우고 다시 적어 주세요."},
    {"entry_code_too_long", "연구 번호는 20자까지 적을 수 있습니다."},
    {"entry_code_taken", "같은 연구 번호를 쓰는 사람이 이미 있습니다. 다른 번호를 적어 주세요."},
    {"entry_not_saved", "저장하지 못했습니다. 잠시 뒤에 다시 해 보세요."},
    // Units written right after a number: 12월 16일, 4.2초, 2판, 3개.
    {"unit_month", "월"},
    {"unit_day", "일"},
    {"unit_seconds", "초"},
    {"unit_games", "판"},
    {"unit_count", "개"},
    {"unit_percent", "%"},
    // A player's order of levels, in their form; the menu's sentence before
    // a game of the adaptive order, and its way to start at the first level.
    {"levels_fixed", "단계: 1단계부터 차례로"},
    {"levels_adaptive", "단계: 실력에 맞춰"},
    {"start_from", "{}단계부터 시작합니다"},
    {"start_first", "1단계부터 하기"},
    // Under a level's result in the adaptive order: the level that comes next.
    {"next_round", "다음은 {}단계입니다."},
    {"round_again", "{}단계를 한 번 더 합니다."},
    // Under the stop question in the adaptive order.
    {"stop_restart_adaptive", "그만하면 다음에는 실력에 맞는 단계부터 시작합니다."},
});

// Short weekday names from Sunday, as calendars write them.
inline constexpr std::array<std::string_view, 7> WEEKDAY_NAMES = {"일", "월", "화", "수", "목", "금", "토"};

// The one way the screens read texts. The game has one language, "ko".
class LanguageManager {
 public:
  // The key's text; a key the table lacks comes back unchanged, so a typo
  // shows on screen as its own name.
  std::string get_text(std::string_view key) const;
  // The key's text with its "{}" replaced by `value`: "정답은 ‘두부’입니다.".
  std::string format_text(std::string_view key, std::string_view value) const;
  // The key's text with each "{}" replaced by the next of `values`, in order:
  // "20단계 중 3단계".
  std::string format_text(std::string_view key, std::initializer_list<std::string_view> values) const;
  std::string get_current_language() const;
  std::string_view get_title() const;
  std::string_view get_subtitle() const;
  // The guide's lines, empty ones included, the notes' name in its place;
  // without `keys` the lines about keys are left out (a touch screen).
  std::vector<std::string> get_license_lines(bool keys = true) const;
  // The guide with keys, each line ending in a line feed.
  std::string get_license_text() const;

  std::string current_language = "ko";
};

}  // namespace boralmi
