// The renderer of the fixed screens: start menu, top bar (with the feedback
// after an answer), level and game results, and the guide; and the question
// and its options. Geometry is in logical pixels of the configured screen
// size, not the window's current size.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/constants.h"
#include "content/language.h"
#include "platform/geometry.h"
#include "platform/media.h"
#include "shared/player_roster.h"
#include "ui/progress_view.h"

namespace boralmi {

// The interface font at a pixel size, opened once for each size and kept by
// whoever gives it for as long as the renderer lives.
using FontLoader = std::function<const Font&(int pixel_size)>;

// The top bar's box on a screen `width` wide, and where the bar's right lines
// end when its stop button stands at `stop_x` (the page is handed both).
Rect top_bar_box(int width, int bar_height);
int top_bar_lines_end(int stop_x);

// What the player sees after an answer, in the top bar.
struct Feedback {
  std::string message;  // "맞았습니다.", or after a wrong answer the right one named
  Color color;
  std::string hint;  // how to go on; "" when the feedback ends by itself
};

// A text the renderer has placed: its lines (separated by '\n') centred in
// `rect`, or ending at its right edge, one `line_height` apart. Every line
// fits the rect's width, broken between words only.
struct PlacedText {
  Rect rect;
  std::string text;
  int font_size = 0;
  int font_weight = 800;  // as the page shows it; the desktop face has one weight
  int line_height = 0;
  Color color;
  bool align_right = false;
  friend bool operator==(const PlacedText&, const PlacedText&) = default;
};

// The buttons of the fixed screens: the start menu's, the level result's and
// those of the question asked before a game stops.
// The desktop's menu and players screens have the players' buttons too: "다른
// 사람", one button a player, "새 사람 추가" and the new player's "추가하기".
enum class ScreenButton {
  kStart,
  kGuide,
  kProgress,
  kNext,
  kMenu,
  kKeepPlaying,
  kStopGame,
  kReading,
  kOtherPlayer,
  kPlayer,
  kAddPlayer,
  kSavePlayer,   // a new player's form: "추가하기" puts them on the list
  kSaveChanges,  // a player's form, changing them: "저장하기"
  kEditPlayer,
  kRemovePlayer,
  kMoveGame,
  kConfirmMove,
  kCancel,
  kJoinCentre,  // the browser's players' list: "센터에 연결", a dialog of the page's own
  kStartFirst,  // the menu of an adaptive player starting higher: "1단계부터 하기"
  kLevelOrder,  // a player's form: their order of levels, changed at each press
};

// How the start menu shows its switch of reading aloud. Where the menu has
// the switch's place, its other buttons stand where they stand with the
// switch, so that nothing moves when it comes or goes.
enum class ReadingSwitch {
  kNone,     // no switch, nor its place
  kPlace,    // its place, empty: a voice may come, or there is none after all
  kOff,      // "읽어 주기: 꺼짐"
  kOn,       // "읽어 주기: 켜짐", in the look of a switch turned on
  kStopped,  // in its place, why this run reads no more (the service stopped answering)
};

// What the start menu shows besides its title and its fixed buttons.
struct MenuView {
  bool players = false;       // the device has players: "사람 고르기" among the buttons
  std::string player_line{};  // who plays, shown large ("김영희 님"); "" for nobody named
  ReadingSwitch reading = ReadingSwitch::kNone;
  // Where the game starts, for a player of the adaptive order ("7단계부터
  // 시작합니다"), in the subtitle's place; "" for the fixed order, which starts
  // at 1단계 as always.
  std::string start_line{};
  bool from_first = false;  // "1단계부터 하기" offered: the game would start higher
};

// A button where the renderer lays it out, in logical pixels.
struct PlacedButton {
  ScreenButton button;
  Rect rect;
  int index = -1;  // kPlayer: the player's place in the list shown
  friend bool operator==(const PlacedButton&, const PlacedButton&) = default;
};

// The form of a new player as it is being filled in.
struct PlayerForm {
  std::string id;  // the player changed; "" for a new one
  std::string name;
  std::string code;
  std::string composing;                   // the input method's composition, shown after the field's text
  int field = 0;                           // the field typed into: 0 the name, 1 the study code
  std::string message;                     // why the last try was refused; "" before any
  LevelOrder levels = LevelOrder::kFixed;  // changed by a press of its button
};

// The players screen: `title`, `notice` under it ("" for none), a button a
// player labelled with `names`, and `foot` at the foot. `current` (an index
// into `names`, -1 for none) is who plays now.
struct PlayersView {
  std::string title{};
  std::string notice{};
  std::vector<std::string> names{};
  std::vector<ScreenButton> foot{};
  int current = -1;
};

// A button as a screen of the page shows it: where the renderer placed it, and its label.
struct LabelledButton {
  PlacedButton placed;
  std::string label;
};

// One of the players' screens as the page shows it (the list, a player's
// form, the question before a game moves): its title, the lines under it, the
// form where it has one, and its buttons in order; `focus` is the ringed
// button, -1 for none.
struct ButtonScreen {
  std::string title{};
  std::vector<std::string> lines{};
  std::optional<PlayerForm> form{};
  std::vector<LabelledButton> buttons{};
  int focus = -1;
  int current = -1;  // the button of who plays now, marked "지금 하는 분"; -1 for none
};

// The mark an option carries once its trial is answered: the right option
// gets a check, a wrong choice a cross.
enum class OptionMark { kNone, kRight, kWrongChoice };

// Where the renderer's texts go instead of the screen once set (the browser
// build's host page shows every text). The screen operations then draw
// nothing at all, the question draws nothing, and an option keeps its frame
// and its mark's sign on the screen while its label and its mark's word go to
// draw_option. The top bar's stop button goes to draw_stop_button.
class RendererHooks {
 public:
  virtual ~RendererHooks() = default;
  // The question's text in `rect`, at the size the controller fitted to it.
  virtual void draw_question(const Rect& rect, std::string_view text, int font_size, int weight) = 0;
  // The label of option `index` (0-based, in option order) on its button
  // `rect`; after an answer its mark, whose word stands at `mark_word`.
  virtual void draw_option(int index, const Rect& rect, std::string_view text, int font_size, OptionMark mark,
                           const std::optional<PlacedText>& mark_word) = 0;
  // The start menu as `view` gives it.
  virtual void draw_menu(const MenuView& view) = 0;
  virtual void draw_top_bar(const std::vector<std::string>& left_lines,
                            const std::optional<std::string>& center_line,
                            const std::optional<std::vector<std::string>>& right_lines) = 0;
  // The top bar during the feedback: the message (and hint) as `placed`, and
  // the score where it stays, right of them (nothing where the message took
  // its place).
  virtual void draw_feedback(const Feedback& feedback, const std::vector<PlacedText>& placed,
                             const std::optional<PlacedText>& score) = 0;
  // The button that reads the question again, in the top bar in place of its
  // centre line (the page lays it out).
  virtual void draw_read_again() = 0;
  // The top bar's stop button: its box, its label and the label's size.
  virtual void draw_stop_button(const PlacedText& button) = 0;
  // The result of level `level` (1-based).
  virtual void draw_level_complete(int level, const std::vector<std::string>& summary_lines) = 0;
  // The question asked before a game stops, over the screen drawn before it;
  // `restart_key` says where the next game starts.
  virtual void draw_stop_question(std::string_view restart_key) = 0;
  virtual void draw_game_complete(const std::vector<std::string>& summary_lines) = 0;
  virtual void draw_license(int scroll_offset) = 0;
  // The past games; `move_offered` where they offer "게임 옮기기".
  virtual void draw_progress(const ProgressView& view, bool move_offered) = 0;
  // The players' list, a player's form or the question before a game moves.
  virtual void draw_button_screen(const ButtonScreen& screen) = 0;
};

// Draws onto `screen` and never presents; every call renders its texts anew.
class UIRenderer {
 public:
  // Loads the large, medium and small fonts, in that order; other sizes
  // (a top bar line too long for its font) as they are first needed.
  UIRenderer(Screen& screen, const LanguageManager& lang, const ScreenConfig& config, FontLoader load_font);
  // From now on the screens are laid out on `config`'s screen, in its fonts.
  void set_screen(const ScreenConfig& config);

  // The question wrapped in `rect` in `font`, lines centred; `font_size` and
  // `weight` are what the hooks receive.
  void draw_question(const Rect& rect, std::string_view text, const Font& font, int font_size, int weight);
  // Option `index`: a white button with its text in `font`. A marked option
  // gets its border in the mark's colour and, at its right end, the sign and
  // the word ("정답" beside a check, "고른 답" beside a cross).
  void draw_option(int index, const Rect& rect, std::string_view text, const Font& font,
                   OptionMark mark = OptionMark::kNone);

  // The title, the subtitle, who plays and menu_buttons(view), a ring around
  // the one at `focus`.
  void draw_menu(const MenuView& view = {}, int focus = 0);
  // The start menu's buttons: "시작하기" (the largest) and under it, one above
  // the other or two by two where "사람 고르기" is among them, "게임 안내",
  // "지난 기록", "사람 고르기" where the menu has players, and the switch of
  // reading aloud where a voice is there ("읽어 주기: 켜짐" / "꺼짐").
  std::vector<PlacedButton> menu_buttons(const MenuView& view = {});

  // The players screen: its title and notice, a button a player in up to
  // three columns, and the foot's buttons. Who plays now carries a check and
  // "지금 하는 분".
  std::vector<PlacedButton> player_buttons(const PlayersView& view);
  void draw_players(const PlayersView& view, int focus);
  // A player's form, new ("새 사람 추가") or changed ("이름 고치기"): the name's
  // field and the study code's, the message, and player_form_buttons(); the
  // field typed into is ringed.
  Rect player_field(int field) const;
  // The form's buttons, its order of levels last, under the fields.
  std::vector<PlacedButton> player_form_buttons(const PlayerForm& form);
  // The button of the form's order of levels.
  Rect levels_choice() const;
  void draw_player_form(const PlayerForm& form);
  // The past games' button "게임 옮기기" at the title's left, where the past
  // games offer it.
  Rect move_game_button();
  // A question on a panel over a pale layer (as the stop question): its
  // lines, then "옮기기" and "취소".
  std::vector<PlacedButton> move_question_buttons(const std::vector<std::string>& lines);
  void draw_move_question(const std::vector<std::string>& lines, int focus);
  // The button that reads the question again, in the middle of the top bar
  // (which then has no centre line), while a question waits for its answer;
  // the hooks get only that it shows.
  Rect read_again_rect() const;
  void draw_read_again();

  // Left lines top-left, the centre line (when present and not empty) in the
  // middle, right lines left of the stop button, on a white header box. Lines
  // follow each other by the font's line size, centred in the box's height;
  // lines too many or too wide for the box get a smaller font.
  void draw_top_bar(const std::vector<std::string>& left_lines,
                    const std::optional<std::string>& center_line = std::nullopt,
                    const std::optional<std::vector<std::string>>& right_lines = std::nullopt);
  // The top bar during the feedback: the score lines stay, and the message
  // (with the hint under it) takes the place of the left and centre lines, in
  // the largest size up to the medium one at which every word fits the width
  // and every line the height; where that is below the small size, the
  // message takes the score's place too.
  void draw_feedback(const Feedback& feedback, const std::vector<std::string>& score_lines);
  // The top bar's "그만하기" button at the bar's right end, as high as a touch needs.
  Rect stop_button();

  // The level result: its lines, and level_result_buttons() with a ring
  // around the one at `focus`.
  void draw_level_complete(int level, const std::vector<std::string>& summary_lines, int focus = 0);
  // "다음 단계" and "처음 화면으로", side by side.
  // Under `lines` lines of the result.
  std::vector<PlacedButton> level_result_buttons(size_t lines = 1);
  void draw_game_complete(const std::vector<std::string>& summary_lines);
  // "게임을 그만할까요? ..." and where the next game starts (the text of
  // `restart_key`: at level 1, or in the adaptive order where the player's
  // answers say), on a panel over a pale layer, with stop_question_buttons()
  // and a ring around the one at `focus`.
  void draw_stop_question(int focus = 0, std::string_view restart_key = "stop_restart");
  // "계속하기" and "그만하기", side by side.
  std::vector<PlacedButton> stop_question_buttons(std::string_view restart_key = "stop_restart");
  // The guide: its lines between the title and the bottom hint, wrapped to the
  // screen's width, each a line size of its font below the one before (the
  // headings medium, the rest small); `scroll_offset` counts rows scrolled up.
  // Until its last row shows, "아래로 더 있습니다" and an arrow under the rows
  // say that it goes on below.
  void draw_license(int scroll_offset = 0);
  // The largest guide scroll offset worth having: the last line at the foot
  // of the guide's band. 0 when every line fits.
  int max_license_scroll();
  // The past games: score bars, the recent games against the earlier ones, and
  // the days played (progress_screen.cc); with `move_offered`, the button
  // "게임 옮기기".
  void draw_progress(const ProgressView& view, bool move_offered = false);

  // From now on the texts go to `hooks` (see RendererHooks); nullptr restores drawing.
  void set_hooks(std::unique_ptr<RendererHooks> hooks) { hooks_ = std::move(hooks); }

 private:
  // One of the two result screens, which differ only in these numbers.
  struct ResultLayout {
    uint8_t alpha;
    int title_dy;
    int first_line_dy;
    std::string_view hint_key;
    int hint_dy;
  };
  // The level result's places; its hint goes under its buttons.
  static constexpr ResultLayout kLevelResult{215, -80, -20, "next_level", 0};
  // Where the first of the result's lines stands: at the layout's place where
  // the fonts leave room under the title, lower where they do not.
  int first_result_line_y(const ResultLayout& layout);
  void draw_result(const ResultLayout& layout, std::string_view title,
                   const std::vector<std::string>& summary_lines);
  // The label `placed` shows: its text from the table, or a player's name
  // from `names` by its index.
  std::string button_label(const PlacedButton& placed, const std::vector<std::string>& names = {}) const;
  // `buttons` with their labels.
  std::vector<LabelledButton> labelled(const std::vector<PlacedButton>& buttons,
                                       const std::vector<std::string>& names = {}) const;
  // The form's buttons with their labels, its order of levels as the form holds it.
  std::vector<LabelledButton> labelled_form_buttons(const PlayerForm& form);
  // `buttons` with their texts, the one at `focus` ringed; the first is the main
  // one. The one at `marked` carries a check and `mark_word` at its right end.
  // A switch of reading aloud among them shows `reading_on`.
  void draw_buttons(const std::vector<LabelledButton>& buttons, int focus, int marked = -1,
                    std::string_view mark_word = {}, bool reading_on = false);
  // The switch of reading aloud in `rect`: its name, and its state's word on
  // a pill, green when on, grey when off; a thicker green border when on.
  void draw_reading_switch(const Rect& rect, bool on);
  // "다시 듣기", the button that reads the question again (its key, H, is in the guide).
  std::string read_again_label() const;
  // The start menu's buttons, and the switch's place where the menu keeps one.
  struct MenuLayout {
    std::vector<PlacedButton> buttons;
    std::optional<Rect> reading_place;
  };
  MenuLayout menu_layout(const MenuView& view);
  // A question asked on a panel: the panel, the texts' lines in it, and its
  // two answers' buttons under them (the stop question's, the move's).
  struct QuestionPanel {
    Rect panel;
    std::vector<std::string> lines;
    int text_top;
    std::vector<PlacedButton> buttons;
  };
  QuestionPanel question_panel(const std::vector<std::string>& texts, ScreenButton first,
                               ScreenButton second);
  // The panel over a pale layer, its lines and its buttons, the one at `focus` ringed.
  void draw_question_panel(const QuestionPanel& question, int focus);
  // The stop button's label, placed.
  PlacedText stop_label();
  // The stop button, drawn or handed to the hooks.
  void draw_stop_button();
  // Where the top bar's right lines end: left of the stop button.
  int right_lines_end();
  // A row of buttons centred on `cx` from `top`, each as wide as its label needs.
  std::vector<PlacedButton> button_row(const std::vector<ScreenButton>& kinds, int cx, int top);

  // One row of the guide: its text, how far it stands in from the margin, and
  // whether it is a section's heading (in the medium font, the others small).
  struct GuideRow {
    std::string text;
    int indent;
    bool heading = false;
  };
  // The guide's rows, wrapped to the screen once and kept until the screen changes.
  const std::vector<GuideRow>& guide_rows();
  int guide_row_height(const GuideRow& row);
  // How many guide rows from `first` on the band between the title and the hint holds.
  int guide_rows_shown(const std::vector<GuideRow>& rows, int first);
  // The foot of that band: above the hint, and above the line that says the
  // guide goes on below where it needs scrolling.
  int guide_band_bottom(const std::vector<GuideRow>& rows);

  // The font of `pixel_size`, as the loader keeps it.
  const Font& sized_font(int pixel_size);
  // The font the top bar's side lines use: the small one, or a smaller one
  // when `count` lines of it would not fit the box's height.
  const Font& side_font(size_t count);
  // The message and the hint placed in `area`.
  std::vector<PlacedText> place_feedback(const Feedback& feedback, const Rect& area);
  // The score lines where the top bar's right lines stand; nothing for none.
  std::optional<PlacedText> place_score(const std::vector<std::string>& lines);
  // A placed text's lines, drawn.
  void draw_placed(const PlacedText& text);
  // The widest of `lines` in `font`.
  static int widest(const std::vector<std::string>& lines, const Font& font);

  Screen& screen;               // owned by the controller
  const LanguageManager& lang;  // owned by the controller
  // The three interface fonts, loaded anew by set_screen().
  const Font* font_large;  // these three kept by the loader
  const Font* font_medium;
  const Font* font_small;
  int width_;   // configured logical screen width
  int height_;  // configured logical screen height
  int bar_height_;
  int font_size_medium_;
  int font_size_small_;
  FontLoader load_font_;
  std::unique_ptr<RendererHooks> hooks_;
  std::optional<std::vector<GuideRow>> guide_rows_;  // see guide_rows
};

}  // namespace boralmi
