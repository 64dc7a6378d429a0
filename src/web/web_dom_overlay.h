// The browser overlay: in the browser build the host page shows every text, the
// heads-up display, the start menu and the dialogs. The renderer's hooks write
// into a per-frame capture record instead of drawing (the six screens, and the
// question and options as content blocks); after every draw the state payload
// goes to the page's game-UI object when its JSON text changed, and every
// update first reads at most one action of the page and hands it to the
// controller, which decides whether the state on show takes it.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "content/language.h"
#include "core/command.h"
#include "platform/page.h"
#include "shared/answer_logger.h"
#include "ui/progress_view.h"
#include "web/content_block.h"

namespace boralmi {

class ChoiceGame;

// The top bar a frame would have drawn.
struct HudRecord {
  std::vector<std::string> left_lines;
  std::string center_line;
  std::vector<std::string> right_lines;
  friend bool operator==(const HudRecord&, const HudRecord&) = default;
};

// A button of a dialog beyond its two: the action its press sends, its label,
// and whether it is who plays now (the page marks it "지금 하는 분").
struct PageChoice {
  std::string action;
  std::string text;
  bool current = false;
  friend bool operator==(const PageChoice&, const PageChoice&) = default;
};

// A player's form as the page shows it in a dialog: the fields' labels, what
// the fields hold as the form opens (and as last sent), and why the last try
// was refused ("" before any). `player` is the player changed, "" for a new one.
struct PageForm {
  std::string nameLabel;
  std::string codeLabel;
  std::string name;
  std::string code;
  std::string message;
  std::string player;
  friend bool operator==(const PageForm&, const PageForm&) = default;
};

// A dialog of the page; the member names are those of the payload. The
// kicker, title, text and button labels keep the words the payload has always
// carried for the three game dialogs (the English kickers, "메인으로"); the
// page shows the members ending in "Text", from the text table.
struct ModalRecord {
  std::string modalKicker{};
  std::string modalTitle{};
  std::string modalBody{};
  std::vector<std::string> modalLines{};
  std::string primaryAction{};
  std::string primaryLabel{};
  std::string secondaryAction{};  // "" for no second button
  std::string secondaryLabel{};
  std::vector<std::string> guideLines{};   // the guide dialog's text, line by line; else empty
  std::optional<ProgressView> progress{};  // the progress dialog's figures; else none
  std::string modalKickerText{};           // the kicker line as the page shows it
  std::string modalTitleText{};
  std::string modalBodyText{};
  std::string modalKeysText{};  // behind the text where there are keys; "" for none
  std::string primaryLabelText{};
  std::string secondaryLabelText{};
  std::vector<int> guideKeyLines{};  // the guide lines about keys, by index, in order
  // The players' screens: their buttons in order (no primary or secondary
  // action then), the ringed one (-1 none), and a player's form.
  std::vector<PageChoice> choices{};
  int choiceFocus = -1;
  std::optional<PageForm> form{};
  friend bool operator==(const ModalRecord&, const ModalRecord&) = default;
};

// What the renderer's hooks recorded during one draw, but the content blocks.
struct CaptureRecord {
  std::optional<HudRecord> hud;
  std::string toast;  // "" for none
  std::optional<ModalRecord> modal;
  std::optional<ContentBlock> stop_button{};  // the top bar's stop button
  bool read_again = false;                    // the top bar shows the button that reads the question again
  friend bool operator==(const CaptureRecord&, const CaptureRecord&) = default;
};

// Everything the page shows for one frame, members in the order of the JSON
// text: the seventeen the page has always read, then those added since.
// `guideLines` is written only when it is not empty (the guide dialog),
// `progress` only while the progress dialog shows, `optionCount` and
// `focusIndex` only while the question screen shows options, `stopButton`
// only while the question screen shows.
struct Payload {
  bool menuVisible = false;
  bool hudVisible = false;
  bool modalVisible = false;
  bool blockPointer = false;  // the page keeps pointer input off the canvas
  std::vector<std::string> leftLines{};
  std::vector<std::string> rightLines{};
  std::string centerLine{};
  std::vector<ContentBlock> contentBlocks{};
  std::string toastText{};
  std::string modalKicker{};
  std::string modalTitle{};
  std::string modalBody{};
  std::vector<std::string> modalLines{};
  std::string primaryAction{};
  std::string primaryLabel{};
  std::string secondaryAction{};
  std::string secondaryLabel{};
  // --- added since ---
  // The logical screen the positions are in, which the page scales to its viewport.
  int screenWidth = 0;
  int screenHeight = 0;
  // How long the page's menu and dialog controls rest after they appear, as
  // the game's own presses and keys do after a change of screen.
  int restMs = 0;
  std::string modalKickerText{};  // the dialog's kicker line; "" without a dialog
  // The dialog's title, text and button labels as the page shows them, and a
  // sentence about keys that the page shows behind the text only where there
  // are keys; "" without a dialog.
  std::string modalTitleText{};
  std::string modalBodyText{};
  std::string modalKeysText{};
  std::string primaryLabelText{};
  std::string secondaryLabelText{};
  // The page's own texts (its menu, buttons and labels), by their keys in the
  // text table: PAGE_TEXT_KEYS. Written only when not empty: the bridge sends
  // them with the first payload it hands over and again only when they change,
  // and the page keeps the last ones it got.
  std::vector<std::pair<std::string, std::string>> texts{};
  std::vector<std::string> guideLines{};
  // The guide lines about keys, by index, which a touch screen leaves out;
  // written with `guideLines`.
  std::vector<int> guideKeyLines{};
  std::optional<ProgressView> progress{};
  // The options: the content blocks after the first (the question), in order.
  int optionCount = 0;
  int focusIndex = -1;  // the option under the focus ring
  // The top bar's stop button, where the game placed it, while the question
  // screen shows; its press is the action "stop".
  std::optional<ContentBlock> stopButton{};
  // The top bar shows the button that reads the question again (the action
  // "again") in place of its centre line; written only when it does.
  bool readAgain = false;
  // The top bar's height while the question screen shows it (its box stands
  // at 20, 16, the screen's width less 40 wide); written only then.
  int barHeight = 0;
  // Reading aloud: whether the menu offers its switch (a Korean voice is
  // there), and whether the game reads; both last, and only when offered.
  bool readingOffered = false;
  bool readingOn = false;
  // Who plays: the menu's line naming them ("김영희 님"), and where their logs
  // are and what names their downloads (the study code, else the name); each
  // written only when a player is named.
  std::string menuPlayer{};
  // For a player of the adaptive order, the menu's sentence of where the game
  // starts ("7단계부터 시작합니다") and, where that is above 1단계, the label of
  // its way to start there instead (the action "press start_first"); each
  // written only when the menu has it.
  std::string menuStart{};
  std::string menuFromFirst{};
  std::string logFolder{};
  std::string fileLabel{};
  // The players' screens' buttons and form (see ModalRecord), written only
  // when the dialog has them.
  std::vector<PageChoice> modalChoices{};
  int modalFocus = -1;
  std::optional<PageForm> modalForm{};
  // The keys the page hands on to the game (PAGE_KEYS, by KeyboardEvent.code):
  // from anywhere on the page but the canvas, in every payload; from the
  // question's blocks, while the question screen shows options.
  std::vector<std::string> screenKeys{};
  std::vector<std::string> questionKeys{};
  // The top bar's box and where its right lines end, left of the stop button,
  // while the question screen shows it: the page keeps its own lines there.
  struct TopBar {
    int x = 0, y = 0, w = 0, h = 0;
    int linesEnd = 0;
    friend bool operator==(const TopBar&, const TopBar&) = default;
  };
  std::optional<TopBar> topBar{};
  friend bool operator==(const Payload&, const Payload&) = default;
};

// The keys of the texts the page shows of its own once the program runs.
inline constexpr std::array<std::string_view, 44> PAGE_TEXT_KEYS = {
    "title",
    "controls",
    "page_start",
    "guide_button",
    "guide_notes",
    "progress_title",
    "page_guide_hint",
    "page_download_sessions",
    "page_download_answers",
    "page_download_all",
    "page_load_logs",
    "page_print",
    "page_new_tab",
    "page_canvas_label",
    "reading",
    "read_again",
    "switch_on",
    "switch_off",
    "other_player",
    "player_now",
    "progress_more",
    "centre_join",
    "centre_join_body",
    "centre_address",
    "centre_code",
    "centre_join_button",
    "centre_close",
    "centre_joining",
    "centre_code_form",
    "centre_address_form",
    "centre_unreachable",
    "centre_connected",
    "centre_no_longer",
    "centre_all_sent",
    "centre_waiting",
    "centre_same_title",
    "centre_same_body",
    "centre_same",
    "centre_new",
    "centre_add_title",
    "centre_add_body",
    "centre_add",
    "centre_keep",
    "centre_offline_past",
};

// The page's own texts, PAGE_TEXT_KEYS with their texts, in that order.
using PageTexts = std::vector<std::pair<std::string, std::string>>;
PageTexts page_texts(const LanguageManager& lang);

// The keys of the texts the page's log store shows (its status line before
// the program runs, the downloads' and the backup's notices and questions).
// The site's build writes them into the page (scripts/make-site); the store
// fills each "{}" in order.
inline constexpr std::array<std::string_view, 48> STORE_TEXT_KEYS = {
    "store_loading",
    "store_kept",
    "store_still_reading",
    "store_not_kept",
    "store_may_be_deleted",
    "store_not_written",
    "store_waiting",
    "store_waiting_games",
    "store_waiting_answers",
    "store_waiting_both",
    "store_file_prefix",
    "store_sessions_file",
    "store_answers_file",
    "store_sessions_empty",
    "store_answers_empty",
    "store_downloaded",
    "store_downloaded_waiting",
    "store_backup_name",
    "store_backup_empty",
    "store_loaded",
    "store_added_player",
    "store_added_to",
    "store_player_records",
    "store_unnamed_records",
    "store_unlisted_records",
    "store_ask_unowned_title",
    "store_ask_unowned_body",
    "store_add",
    "store_cancel",
    "store_coded_name",
    "store_ask_same_title",
    "store_ask_same_body",
    "store_same",
    "store_new",
    "store_not_loaded",
    "store_not_game_row",
    "store_player_whose",
    "store_unnamed_whose",
    "store_unlisted_whose",
    "store_sessions_log",
    "store_answers_log",
    "store_nothing_new",
    "store_not_backup",
    "store_damaged",
    "store_other_columns",
    "store_cannot_load",
    "store_unreadable",
    "store_backup_progress",
};

// STORE_TEXT_KEYS with their texts, in that order.
PageTexts store_texts(const LanguageManager& lang);

// The command of one of the page's action texts, each written exactly:
// "start", "guide", "progress", "next", "menu", "resume" and "end" press the
// buttons of those names (as "press start" does, and so on); "stop" and
// "again" the top bar's buttons; "answer <index> <input>" an option's button,
// the input one of the answers log's ("keyboard", "mouse", "touch"); "key
// <code>" a key the game uses, by its KeyboardEvent.code; "press <button>" or
// "press player <index>" a button the payload offered (page_button_action);
// "reading on" and "reading off" the switch of reading aloud; "fields
// <name>\n<code>" what a player's form holds; "records" that the page's store
// has read the records of who plays. Nothing for any other text.
std::optional<Command> parse_page_action(std::string_view action);

// The action text of a press of `button` ("press add_player", "press player 2").
std::string page_button_action(const PlacedButton& button);

// The page's dialogs, their texts from the text table.
ModalRecord _capture_level_complete(const LanguageManager& lang, int level,
                                    const std::vector<std::string>& summary_lines);
ModalRecord _capture_game_complete(const LanguageManager& lang,
                                   const std::vector<std::string>& summary_lines);
ModalRecord _capture_license(const LanguageManager& lang);
// The question asked before a game stops: "계속하기" first, then "그만하기".
ModalRecord _capture_stop_question(const LanguageManager& lang,
                                   std::string_view restart_key = "stop_restart");
ModalRecord _capture_progress(const LanguageManager& lang, const ProgressView& view,
                              bool move_offered = false);
// The players' list, a player's form or the question before a game moves.
ModalRecord _capture_button_screen(const LanguageManager& lang, const ButtonScreen& screen);

// The payload of the game's current frame, from what its draw captured and
// its content blocks (_build_web_content_blocks). HUD, content blocks and
// toast are sent only in PLAYING and FEEDBACK; the modal whenever one was
// captured. `toastText` is the message as one text.
// `texts` stays empty: the bridge adds the page's texts when the page needs them.
Payload _build_payload(const ChoiceGame& game, const CaptureRecord& capture,
                       const std::vector<ContentBlock>& content_blocks);

class JsonWriter;

// One member of the payload's JSON text: its name, whether a payload carries it
// (every payload does where `carried` is null), and how its value is written.
struct PayloadMember {
  std::string_view name;
  bool (*carried)(const Payload&);
  void (*write)(JsonWriter&, const Payload&);
};
// The payload's members in the order of its text: the seventeen the page has
// always read (PAYLOAD_FIRST_MEMBERS), then those added since.
extern const std::span<const PayloadMember> PAYLOAD_MEMBERS;
inline constexpr size_t PAYLOAD_FIRST_MEMBERS = 17;

// The payload's JSON text, exactly as the page and the change detection see
// it: PAYLOAD_MEMBERS, each that the payload carries.
std::string encode_payload(const Payload& payload);

// The program's side of the page's game-UI object. Every operation looks the
// object up anew; without it, or when a call fails, nothing happens.
class BrowserOverlayBridge {
 public:
  explicit BrowserOverlayBridge(PageWindow& page) : page_(page) {}

  // Gives the keyboard focus to the game's canvas.
  void focus();
  // One pending page action in its text form; nothing for null, undefined,
  // false, "", 0 and -0, or when the call fails. Not trimmed or case-folded.
  std::optional<std::string> consume_action();
  // Hands the payload's text to the page unless it equals the last one handed
  // over. The page's own texts go with it when the page does not hold them
  // (the first hand-over, or after a failed one) or when they changed. After a
  // failed call the same text is offered again at the next sync (once a
  // frame), so the page cannot stay behind the game.
  void sync(const Payload& payload, const PageTexts& texts = {});

  // The text last handed over, without the page's texts; nothing before the
  // first hand-over and after a failed one.
  const std::optional<std::string>& cached_text() const { return _cache; }

 private:
  std::optional<std::string> _cache;
  std::optional<PageTexts> texts_held_;  // the page's texts as the page last got them

  // The game-UI object, or nullptr when the page has none.
  PageWindow* _bridge();

  PageWindow& page_;
};

// The overlay installed on one game; it must live as long as the game draws,
// since the renderer's hooks write into its capture record.
class WebDomOverlay {
 public:
  // Installs the capturing hooks on the game's renderer.
  WebDomOverlay(ChoiceGame& game, PageWindow& page);
  WebDomOverlay(const WebDomOverlay&) = delete;
  WebDomOverlay& operator=(const WebDomOverlay&) = delete;

  // The browser frame loop calls these in place of game.update() and game.draw().
  // One page action, then the game's own update.
  void wrapped_update();
  // A fresh capture record and no content blocks, the game's own draw, then
  // the payload to the page.
  void wrapped_draw();

  // Reads the action and hands its command to the game at once
  // (ChoiceGame::apply decides whether the screen on show takes it, and drops
  // a press in the half second after a change of screen as it drops a key);
  // when the game took it, asks the page to focus the game. Any other text
  // does nothing.
  void _handle_action(const std::optional<std::string>& action);

  // Empties the frame's content blocks.
  void _reset_web_content_blocks();
  // The frame's content blocks in the order the page gets them: the question,
  // the options, and during the feedback the message, its hint, the score
  // beside them and the words of the marks, each where the game placed it.
  std::vector<ContentBlock> _build_web_content_blocks() const;

  BrowserOverlayBridge bridge;
  // Of the frame being drawn, or last drawn: what the renderer's hooks
  // captured, and the content blocks, the question's and the options' apart
  // from those of the feedback (which the top bar draws before the options).
  CaptureRecord _tavun_overlay_capture;
  std::vector<ContentBlock> _web_content_blocks;
  std::vector<ContentBlock> feedback_blocks;

 private:
  ChoiceGame& game_;
  const PageTexts page_texts_;  // looked up once: the text table does not change
};

// Installs the overlay on `game` and returns it. Only the browser build's entry
// point calls it; native tests call it to run the browser build's behaviour.
std::unique_ptr<WebDomOverlay> apply_web_dom_overlay(ChoiceGame& game, PageWindow& page);

}  // namespace boralmi
