#include "web/web_dom_overlay.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <variant>

#include "content/constants.h"
#include "core/choice_engine.h"
#include "shared/json.h"
#include "ui/ui.h"

namespace boralmi {
namespace {

bool is_active(GameState state) { return state == GameState::kPlaying || state == GameState::kFeedback; }

std::vector<int> rgb(Color c) { return {c.r, c.g, c.b}; }

// The page's text colour for the question and the options.
const std::vector<int> kTextColor = rgb(colors::BLACK);

// A text the renderer placed, as a block of its size, one line height apart.
void add_placed(std::vector<ContentBlock>& blocks, const PlacedText& text, std::string_view role,
                int option = -1) {
  const double line_height =
      text.font_size > 0 ? std::round(100.0 * text.line_height / text.font_size) / 100 : 1;
  std::vector<StyleField> style{{"fontSize", text.font_size},
                                {"fontWeight", text.font_weight},
                                {"color", rgb(text.color)},
                                {"paddingX", 0},
                                {"paddingY", 0},
                                {"lineHeight", line_height}};
  if (text.align_right) style.emplace_back("textAlign", std::string("right"));
  _add_web_content_block(blocks, text.rect, text.text, std::move(style), role, option);
}

// A text the page is given, "" for none.
std::string _safe_text(const std::optional<std::string>& value) { return value.value_or(""); }

// What replaces a drawing that the page does itself: nothing at all.
void _noop() {}

// Records into the overlay's capture record and content blocks what the
// renderer would have drawn.
class CaptureHooks final : public RendererHooks {
 public:
  CaptureHooks(CaptureRecord& record, std::vector<ContentBlock>& blocks, std::vector<ContentBlock>& feedback,
               const LanguageManager& lang)
      : record_(record), blocks_(blocks), feedback_(feedback), lang_(lang) {}

  void draw_question(const Rect& rect, std::string_view text, int font_size, int weight) override {
    _add_web_content_block(blocks_, rect, text,
                           {{"fontSize", font_size},
                            {"fontWeight", weight},
                            {"color", kTextColor},
                            {"paddingX", 16},
                            {"paddingY", 10},
                            {"lineHeight", 1.25}},
                           "question");
  }
  void draw_option(int index, const Rect& rect, std::string_view text, int font_size, OptionMark,
                   const std::optional<PlacedText>& mark_word) override {
    _add_web_content_block(blocks_, rect, text,
                           {{"fontSize", font_size},
                            {"fontWeight", 800},
                            {"color", kTextColor},
                            {"paddingX", 14},
                            {"paddingY", 8},
                            {"lineHeight", 1.15}},
                           "option", index);
    if (mark_word) add_placed(feedback_, *mark_word, "mark", index);
  }
  // The page's menu is its own: who plays reaches it from the game's menu view (_build_payload).
  void draw_menu(const MenuView&) override { _noop(); }
  void draw_top_bar(const std::vector<std::string>& left_lines, const std::optional<std::string>& center_line,
                    const std::optional<std::vector<std::string>>& right_lines) override {
    record_.hud =
        HudRecord{left_lines, _safe_text(center_line), right_lines.value_or(std::vector<std::string>{})};
  }
  void draw_feedback(const Feedback& feedback, const std::vector<PlacedText>& placed,
                     const std::optional<PlacedText>& score) override {
    // The bar's texts are all placed by the game: the message, the hint when
    // there is one, and the score.
    record_.hud = HudRecord{};
    record_.toast = feedback.message;
    for (size_t i = 0; i < placed.size(); ++i) add_placed(feedback_, placed[i], i == 0 ? "message" : "hint");
    if (score) add_placed(feedback_, *score, "score");
  }
  void draw_read_again() override { record_.read_again = true; }
  void draw_stop_button(const PlacedText& button) override {
    std::vector<ContentBlock> blocks;
    add_placed(blocks, button, "stop");
    record_.stop_button = blocks.front();
  }
  void draw_stop_question(std::string_view restart_key) override {
    record_.modal = _capture_stop_question(lang_, restart_key);
  }
  void draw_level_complete(int level, const std::vector<std::string>& summary_lines) override {
    record_.modal = _capture_level_complete(lang_, level, summary_lines);
  }
  void draw_game_complete(const std::vector<std::string>& summary_lines) override {
    record_.modal = _capture_game_complete(lang_, summary_lines);
  }
  void draw_license(int) override { record_.modal = _capture_license(lang_); }
  void draw_progress(const ProgressView& view, bool move_offered) override {
    record_.modal = _capture_progress(lang_, view, move_offered);
  }
  void draw_button_screen(const ButtonScreen& screen) override {
    record_.modal = _capture_button_screen(lang_, screen);
  }

 private:
  CaptureRecord& record_;  // these three owned by the overlay
  std::vector<ContentBlock>& blocks_;
  std::vector<ContentBlock>& feedback_;
  const LanguageManager& lang_;  // owned by the game
};

void write_style_value(JsonWriter& json, const StyleValue& value) {
  std::visit(
      [&json](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, int>) {
          json.integer(v);
        } else if constexpr (std::is_same_v<T, double>) {
          json.number(v);
        } else if constexpr (std::is_same_v<T, std::string>) {
          json.string(v);
        } else {
          json.begin_array();
          for (int n : v) json.integer(n);
          json.end_array();
        }
      },
      value);
}

void write_row(JsonWriter& json, const ProgressView::Row& row) {
  json.begin_object();
  json.key("label").string(row.label).key("recent").string(row.recent).key("earlier").string(row.earlier);
  json.end_object();
}

// The progress dialog's figures, every one as text (numbers where the page
// draws a bar).
void write_progress(JsonWriter& json, const ProgressView& view) {
  json.begin_object();
  json.key("emptyNote").string(view.empty() ? view.empty_note : "");
  json.key("scoresHeading").string(view.scores_heading);
  json.key("stoppedLabel").string(view.stopped_label);
  json.key("games").begin_array();
  for (const ProgressView::Game& game : view.games) {
    json.begin_object();
    json.key("date").string(game.date);
    json.key("percent").integer(game.percent).key("share").string(game.share);
    json.key("reached").string(game.reached);
    json.key("stopped").boolean(game.stopped);
    json.key("time").string(game.time);
    json.end_object();
  }
  json.end_array();
  json.key("kindsHeading").string(view.kinds_heading);
  json.key("kindHeading").string(view.kind_heading);
  json.key("recentHeading").string(view.recent_heading);
  json.key("earlierHeading").string(view.earlier_heading);
  json.key("kinds").begin_array();
  for (const ProgressView::Row& row : view.kinds) write_row(json, row);
  json.end_array();
  json.key("answerTime");
  write_row(json, view.answer_time);
  json.key("daysHeading").string(view.days_heading);
  json.key("todayLabel").string(view.today_label);
  json.key("gamesUnit").string(view.games_unit);
  json.key("days").begin_array();
  for (const ProgressView::Day& day : view.days) {
    json.begin_object();
    json.key("date").string(day.date).key("weekday").string(day.weekday).key("day").string(day.day);
    json.key("games").integer(day.games).key("today").boolean(day.today);
    json.end_object();
  }
  json.end_array();
  json.key("damaged").string(view.damaged);
  json.key("moreHint").string(view.more_hint);
  json.end_object();
}

void write_block(JsonWriter& json, const ContentBlock& block) {
  json.begin_object();
  json.key("x").integer(block.x).key("y").integer(block.y);
  json.key("w").integer(block.w).key("h").integer(block.h);
  json.key("text").string(block.text);
  for (const auto& [name, value] : block.style) {
    json.key(name);
    write_style_value(json, value);
  }
  json.key("role").string(block.role);
  if (block.option >= 0) json.key("option").integer(block.option);
  json.end_object();
}

}  // namespace

// --- modal records ------------------------------------------------------------

namespace {

// The words the payload has always carried for the three game dialogs, which
// readers of the payload may rely on; the page shows the table's instead.
struct PayloadWords {
  std::string_view kicker, title, body, primary, secondary;
};
constexpr PayloadWords kLevelWords{"ROUND CLEAR", "단계를 마쳤습니다",
                                   "다음 단계 버튼이나 스페이스바로 계속 진행할 수 있습니다.", "다음 단계",
                                   "메인으로"};
constexpr PayloadWords kFinalWords{"COMPLETE", "모든 단계를 마쳤습니다",
                                   "메인으로 돌아가면 다시 처음부터 시작할 수 있습니다.", "메인으로", ""};
constexpr PayloadWords kGuideWords{
    "GUIDE", "게임 안내", "메인으로 돌아가기 버튼이나 Esc 키로 빠져나올 수 있습니다.", "메인으로", ""};

ModalRecord with_payload_words(ModalRecord modal, const PayloadWords& words) {
  modal.modalKicker = words.kicker;
  modal.modalTitle = words.title;
  modal.modalBody = words.body;
  modal.primaryLabel = words.primary;
  modal.secondaryLabel = words.secondary;
  return modal;
}

}  // namespace

ModalRecord _capture_level_complete(const LanguageManager& lang, int level,
                                    const std::vector<std::string>& summary_lines) {
  return with_payload_words({.modalLines = summary_lines,
                             .primaryAction = "next",
                             .secondaryAction = "menu",
                             .modalKickerText = lang.get_text("kicker_level"),
                             .modalTitleText = lang.format_text("dialog_level_title", std::to_string(level)),
                             .modalBodyText = lang.get_text("dialog_level_body"),
                             .modalKeysText = lang.get_text("dialog_keys"),
                             .primaryLabelText = lang.get_text("dialog_next"),
                             .secondaryLabelText = lang.get_text("dialog_menu")},
                            kLevelWords);
}

ModalRecord _capture_game_complete(const LanguageManager& lang,
                                   const std::vector<std::string>& summary_lines) {
  return with_payload_words({.modalLines = summary_lines,
                             .primaryAction = "menu",
                             .modalKickerText = lang.get_text("kicker_final"),
                             .modalTitleText = lang.get_text("dialog_final_title"),
                             .modalBodyText = lang.get_text("dialog_final_body"),
                             .modalKeysText = lang.get_text("dialog_keys"),
                             .primaryLabelText = lang.get_text("dialog_menu")},
                            kFinalWords);
}

ModalRecord _capture_license(const LanguageManager& lang) {
  // Every line, and which of them are about keys: the page leaves those out on a touch screen.
  std::vector<int> key_lines;
  for (size_t i = 0; i < GUIDE_LINES.size(); ++i) {
    if (GUIDE_LINES[i].keys_only) key_lines.push_back(static_cast<int>(i));
  }
  return with_payload_words({.primaryAction = "menu",
                             .guideLines = lang.get_license_lines(true),
                             .modalKickerText = lang.get_text("kicker_guide"),
                             .modalTitleText = lang.get_text("license_title"),
                             .modalBodyText = lang.get_text("dialog_guide_body"),
                             .modalKeysText = lang.get_text("dialog_guide_keys"),
                             .primaryLabelText = lang.get_text("dialog_menu"),
                             .guideKeyLines = key_lines},
                            kGuideWords);
}

ModalRecord _capture_stop_question(const LanguageManager& lang, std::string_view restart_key) {
  const std::string question = lang.get_text("stop_question");
  const std::string restart = lang.get_text(restart_key);
  const std::string keep = lang.get_text("keep_playing");
  const std::string stop = lang.get_text("stop_game");
  return {.modalTitle = question,
          .modalBody = restart,
          .primaryAction = "resume",
          .primaryLabel = keep,
          .secondaryAction = "end",
          .secondaryLabel = stop,
          .modalTitleText = question,
          .modalBodyText = restart,
          .primaryLabelText = keep,
          .secondaryLabelText = stop};
}

ModalRecord _capture_progress(const LanguageManager& lang, const ProgressView& view, bool move_offered) {
  const std::string body = lang.get_text("dialog_progress_body");
  const std::string menu = lang.get_text("dialog_menu");
  ModalRecord modal{.modalTitle = view.title,
                    .modalBody = body,
                    .primaryAction = "menu",
                    .primaryLabel = menu,
                    .progress = view,
                    .modalTitleText = view.title,
                    .modalBodyText = body,
                    .primaryLabelText = menu};
  if (move_offered) {
    modal.secondaryAction = page_button_action({ScreenButton::kMoveGame, {}});
    modal.secondaryLabel = modal.secondaryLabelText = lang.get_text("move_game");
  }
  return modal;
}

ModalRecord _capture_button_screen(const LanguageManager& lang, const ButtonScreen& screen) {
  ModalRecord modal{.modalTitle = screen.title,
                    .modalLines = screen.lines,
                    .modalTitleText = screen.title,
                    .choiceFocus = screen.focus};
  for (size_t i = 0; i < screen.buttons.size(); ++i) {
    const LabelledButton& b = screen.buttons[i];
    modal.choices.push_back({page_button_action(b.placed), b.label, static_cast<int>(i) == screen.current});
  }
  if (screen.form) {
    modal.form = PageForm{.nameLabel = lang.get_text("player_name"),
                          .codeLabel = lang.get_text("study_code"),
                          .name = screen.form->name,
                          .code = screen.form->code,
                          .message = screen.form->message,
                          .player = screen.form->id};
  }
  return modal;
}

// --- payload ------------------------------------------------------------------

PageTexts page_texts(const LanguageManager& lang) {
  PageTexts texts;
  for (const std::string_view key : PAGE_TEXT_KEYS) texts.emplace_back(key, lang.get_text(key));
  return texts;
}

PageTexts store_texts(const LanguageManager& lang) {
  PageTexts texts;
  for (const std::string_view key : STORE_TEXT_KEYS) texts.emplace_back(key, lang.get_text(key));
  return texts;
}

Payload _build_payload(const ChoiceGame& game, const CaptureRecord& capture,
                       const std::vector<ContentBlock>& content_blocks) {
  const GameState state = game.current_state();
  const bool active = is_active(state);
  const HudRecord hud = capture.hud.value_or(HudRecord{});
  const ModalRecord modal = capture.modal.value_or(ModalRecord{});
  Payload p;
  p.menuVisible = state == GameState::kMenu;
  p.hudVisible = active;
  p.modalVisible = capture.modal.has_value();
  p.blockPointer = p.menuVisible || p.modalVisible;
  p.leftLines = hud.left_lines;
  p.rightLines = hud.right_lines;
  p.centerLine = hud.center_line;
  if (active) {
    p.contentBlocks = content_blocks;
    p.toastText = capture.toast;
  }
  p.modalKicker = modal.modalKicker;
  p.modalTitle = modal.modalTitle;
  p.modalBody = modal.modalBody;
  p.modalLines = modal.modalLines;
  p.primaryAction = modal.primaryAction;
  p.primaryLabel = modal.primaryLabel;
  p.secondaryAction = modal.secondaryAction;
  p.secondaryLabel = modal.secondaryLabel;
  p.screenWidth = game.screen_config().width;
  p.screenHeight = game.screen_config().height;
  p.restMs = INPUT_REST_MS;
  p.modalKickerText = modal.modalKickerText;
  p.modalTitleText = modal.modalTitleText;
  p.modalBodyText = modal.modalBodyText;
  p.modalKeysText = modal.modalKeysText;
  p.primaryLabelText = modal.primaryLabelText;
  p.secondaryLabelText = modal.secondaryLabelText;
  p.guideLines = modal.guideLines;
  p.guideKeyLines = modal.guideKeyLines;
  p.progress = modal.progress;
  const auto options = std::count_if(content_blocks.begin(), content_blocks.end(),
                                     [](const ContentBlock& b) { return b.role == "option"; });
  if (active && options > 0) {
    p.optionCount = static_cast<int>(options);
    p.focusIndex = std::min(game.focused_option(), p.optionCount - 1);
  }
  if (active) p.stopButton = capture.stop_button;
  p.readAgain = active && capture.read_again;
  if (active) p.barHeight = top_bar_height(game.screen_config().width, game.screen_config().height);
  for (const PageKey& key : PAGE_KEYS) {
    if (key.from_anywhere) p.screenKeys.emplace_back(key.code);
    if (key.from_question && p.optionCount > 0) p.questionKeys.emplace_back(key.code);
  }
  if (p.stopButton) {
    const Rect bar = top_bar_box(game.screen_config().width, p.barHeight);
    p.topBar = Payload::TopBar{bar.x, bar.y, bar.width, bar.height, top_bar_lines_end(p.stopButton->x)};
  }
  p.readingOffered = game.reading().offered();
  p.readingOn = game.reading().on();
  if (p.menuVisible) {
    const MenuView menu = game.menu_view();
    p.menuPlayer = menu.player_line;
    p.menuStart = menu.start_line;
    if (menu.from_first) p.menuFromFirst = game.texts().get_text("start_first");
  }
  p.fileLabel = game.players().file_label();
  if (!p.fileLabel.empty()) p.logFolder = game.players().log_dir().string();
  p.modalChoices = modal.choices;
  p.modalFocus = modal.choiceFocus;
  p.modalForm = modal.form;
  return p;
}

namespace {

void write_strings(JsonWriter& json, const std::vector<std::string>& texts) { json.string_array(texts); }

constexpr PayloadMember kPayloadMembers[] = {
    {"menuVisible", nullptr, [](JsonWriter& json, const Payload& p) { json.boolean(p.menuVisible); }},
    {"hudVisible", nullptr, [](JsonWriter& json, const Payload& p) { json.boolean(p.hudVisible); }},
    {"modalVisible", nullptr, [](JsonWriter& json, const Payload& p) { json.boolean(p.modalVisible); }},
    {"blockPointer", nullptr, [](JsonWriter& json, const Payload& p) { json.boolean(p.blockPointer); }},
    {"leftLines", nullptr, [](JsonWriter& json, const Payload& p) { write_strings(json, p.leftLines); }},
    {"rightLines", nullptr, [](JsonWriter& json, const Payload& p) { write_strings(json, p.rightLines); }},
    {"centerLine", nullptr, [](JsonWriter& json, const Payload& p) { json.string(p.centerLine); }},
    {"contentBlocks", nullptr,
     [](JsonWriter& json, const Payload& p) {
       json.begin_array();
       for (const ContentBlock& block : p.contentBlocks) write_block(json, block);
       json.end_array();
     }},
    {"toastText", nullptr, [](JsonWriter& json, const Payload& p) { json.string(p.toastText); }},
    {"modalKicker", nullptr, [](JsonWriter& json, const Payload& p) { json.string(p.modalKicker); }},
    {"modalTitle", nullptr, [](JsonWriter& json, const Payload& p) { json.string(p.modalTitle); }},
    {"modalBody", nullptr, [](JsonWriter& json, const Payload& p) { json.string(p.modalBody); }},
    {"modalLines", nullptr, [](JsonWriter& json, const Payload& p) { write_strings(json, p.modalLines); }},
    {"primaryAction", nullptr, [](JsonWriter& json, const Payload& p) { json.string(p.primaryAction); }},
    {"primaryLabel", nullptr, [](JsonWriter& json, const Payload& p) { json.string(p.primaryLabel); }},
    {"secondaryAction", nullptr, [](JsonWriter& json, const Payload& p) { json.string(p.secondaryAction); }},
    {"secondaryLabel", nullptr, [](JsonWriter& json, const Payload& p) { json.string(p.secondaryLabel); }},
    // Added since the seventeen above, which keep their places.
    {"screenWidth", nullptr, [](JsonWriter& json, const Payload& p) { json.integer(p.screenWidth); }},
    {"screenHeight", nullptr, [](JsonWriter& json, const Payload& p) { json.integer(p.screenHeight); }},
    {"restMs", nullptr, [](JsonWriter& json, const Payload& p) { json.integer(p.restMs); }},
    {"modalKickerText", nullptr, [](JsonWriter& json, const Payload& p) { json.string(p.modalKickerText); }},
    {"modalTitleText", nullptr, [](JsonWriter& json, const Payload& p) { json.string(p.modalTitleText); }},
    {"modalBodyText", nullptr, [](JsonWriter& json, const Payload& p) { json.string(p.modalBodyText); }},
    {"modalKeysText", nullptr, [](JsonWriter& json, const Payload& p) { json.string(p.modalKeysText); }},
    {"primaryLabelText", nullptr,
     [](JsonWriter& json, const Payload& p) { json.string(p.primaryLabelText); }},
    {"secondaryLabelText", nullptr,
     [](JsonWriter& json, const Payload& p) { json.string(p.secondaryLabelText); }},
    {"texts", [](const Payload& p) { return !p.texts.empty(); },
     [](JsonWriter& json, const Payload& p) {
       json.begin_object();
       for (const auto& [key, text] : p.texts) json.key(key).string(text);
       json.end_object();
     }},
    {"guideLines", [](const Payload& p) { return !p.guideLines.empty(); },
     [](JsonWriter& json, const Payload& p) { write_strings(json, p.guideLines); }},
    {"guideKeyLines", [](const Payload& p) { return !p.guideLines.empty(); },
     [](JsonWriter& json, const Payload& p) {
       json.begin_array();
       for (const int line : p.guideKeyLines) json.integer(line);
       json.end_array();
     }},
    {"progress", [](const Payload& p) { return p.progress.has_value(); },
     [](JsonWriter& json, const Payload& p) { write_progress(json, *p.progress); }},
    {"optionCount", [](const Payload& p) { return p.optionCount > 0; },
     [](JsonWriter& json, const Payload& p) { json.integer(p.optionCount); }},
    {"focusIndex", [](const Payload& p) { return p.optionCount > 0; },
     [](JsonWriter& json, const Payload& p) { json.integer(p.focusIndex); }},
    {"stopButton", [](const Payload& p) { return p.stopButton.has_value(); },
     [](JsonWriter& json, const Payload& p) { write_block(json, *p.stopButton); }},
    {"readAgain", [](const Payload& p) { return p.readAgain; },
     [](JsonWriter& json, const Payload&) { json.boolean(true); }},
    {"barHeight", [](const Payload& p) { return p.barHeight > 0; },
     [](JsonWriter& json, const Payload& p) { json.integer(p.barHeight); }},
    // Only where a voice is there; the page reads a missing member as false.
    {"readingOffered", [](const Payload& p) { return p.readingOffered; },
     [](JsonWriter& json, const Payload&) { json.boolean(true); }},
    {"readingOn", [](const Payload& p) { return p.readingOffered; },
     [](JsonWriter& json, const Payload& p) { json.boolean(p.readingOn); }},
    {"menuPlayer", [](const Payload& p) { return !p.menuPlayer.empty(); },
     [](JsonWriter& json, const Payload& p) { json.string(p.menuPlayer); }},
    {"menuStart", [](const Payload& p) { return !p.menuStart.empty(); },
     [](JsonWriter& json, const Payload& p) { json.string(p.menuStart); }},
    {"menuFromFirst", [](const Payload& p) { return !p.menuFromFirst.empty(); },
     [](JsonWriter& json, const Payload& p) { json.string(p.menuFromFirst); }},
    {"logFolder", [](const Payload& p) { return !p.fileLabel.empty(); },
     [](JsonWriter& json, const Payload& p) { json.string(p.logFolder); }},
    {"fileLabel", [](const Payload& p) { return !p.fileLabel.empty(); },
     [](JsonWriter& json, const Payload& p) { json.string(p.fileLabel); }},
    {"modalChoices", [](const Payload& p) { return !p.modalChoices.empty(); },
     [](JsonWriter& json, const Payload& p) {
       json.begin_array();
       for (const PageChoice& choice : p.modalChoices) {
         json.begin_object().key("action").string(choice.action).key("text").string(choice.text);
         if (choice.current) json.key("current").boolean(true);
         json.end_object();
       }
       json.end_array();
     }},
    {"modalFocus", [](const Payload& p) { return !p.modalChoices.empty(); },
     [](JsonWriter& json, const Payload& p) { json.integer(p.modalFocus); }},
    {"modalForm", [](const Payload& p) { return p.modalForm.has_value(); },
     [](JsonWriter& json, const Payload& p) {
       const PageForm& f = *p.modalForm;
       json.begin_object();
       json.key("nameLabel").string(f.nameLabel).key("codeLabel").string(f.codeLabel);
       json.key("name").string(f.name).key("code").string(f.code);
       json.key("message").string(f.message).key("player").string(f.player);
       json.end_object();
     }},
    {"screenKeys", [](const Payload& p) { return !p.screenKeys.empty(); },
     [](JsonWriter& json, const Payload& p) { write_strings(json, p.screenKeys); }},
    {"questionKeys", [](const Payload& p) { return !p.questionKeys.empty(); },
     [](JsonWriter& json, const Payload& p) { write_strings(json, p.questionKeys); }},
    {"topBar", [](const Payload& p) { return p.topBar.has_value(); },
     [](JsonWriter& json, const Payload& p) {
       const Payload::TopBar& bar = *p.topBar;
       json.begin_object().key("x").integer(bar.x).key("y").integer(bar.y);
       json.key("w").integer(bar.w).key("h").integer(bar.h).key("linesEnd").integer(bar.linesEnd);
       json.end_object();
     }},
};

}  // namespace

const std::span<const PayloadMember> PAYLOAD_MEMBERS = kPayloadMembers;

std::string encode_payload(const Payload& p) {
  JsonWriter json;
  json.begin_object();
  for (const PayloadMember& member : kPayloadMembers) {
    if (member.carried != nullptr && !member.carried(p)) continue;
    json.key(member.name);
    member.write(json, p);
  }
  json.end_object();
  return json.text();
}

// --- bridge -------------------------------------------------------------------

PageWindow* BrowserOverlayBridge::_bridge() {
  try {
    return page_.has_game_ui() ? &page_ : nullptr;
  } catch (const PageError&) {
    return nullptr;
  }
}

void BrowserOverlayBridge::focus() {
  PageWindow* ui = _bridge();
  if (ui == nullptr) return;
  try {
    ui->focus_canvas();
  } catch (const PageError&) {
  }
}

std::optional<std::string> BrowserOverlayBridge::consume_action() {
  PageWindow* ui = _bridge();
  if (ui == nullptr) return std::nullopt;
  PageValue value;
  try {
    value = ui->consume_action();
  } catch (const PageError&) {
    return std::nullopt;
  }
  // JavaScript's falsy values mean no action; NaN, though falsy there, is kept as "NaN".
  if (const bool* b = std::get_if<bool>(&value)) {
    if (!*b) return std::nullopt;
    return "true";
  }
  if (const double* n = std::get_if<double>(&value)) {
    if (*n == 0) return std::nullopt;
    return js_number_text(*n);
  }
  if (const std::string* s = std::get_if<std::string>(&value)) {
    if (s->empty()) return std::nullopt;
    return *s;
  }
  return std::nullopt;
}

void BrowserOverlayBridge::sync(const Payload& payload, const PageTexts& texts) {
  PageWindow* ui = _bridge();
  if (ui == nullptr) return;
  std::string text = encode_payload(payload);
  const bool texts_new = texts_held_ != texts;
  if (!texts_new && text == _cache) return;
  std::string sent;
  if (texts_new && !texts.empty()) {
    Payload with_texts = payload;
    with_texts.texts = texts;
    sent = encode_payload(with_texts);
  }
  try {
    ui->set_state(sent.empty() ? text : sent);
    _cache = std::move(text);
    texts_held_ = texts;
  } catch (const PageError&) {
    _cache.reset();  // not handed over: the next frame offers it again
    texts_held_.reset();
  }
}

// --- overlay ------------------------------------------------------------------

WebDomOverlay::WebDomOverlay(ChoiceGame& game, PageWindow& page)
    : bridge(page), game_(game), page_texts_(page_texts(game.texts())) {
  game_.set_renderer_hooks(std::make_unique<CaptureHooks>(_tavun_overlay_capture, _web_content_blocks,
                                                          feedback_blocks, game_.texts()));
}

void WebDomOverlay::_reset_web_content_blocks() {
  _web_content_blocks.clear();
  feedback_blocks.clear();
}

std::vector<ContentBlock> WebDomOverlay::_build_web_content_blocks() const {
  std::vector<ContentBlock> blocks = _web_content_blocks;
  blocks.insert(blocks.end(), feedback_blocks.begin(), feedback_blocks.end());
  return blocks;
}

void WebDomOverlay::wrapped_update() {
  _handle_action(bridge.consume_action());
  game_.update();
}

void WebDomOverlay::wrapped_draw() {
  _tavun_overlay_capture = CaptureRecord{};
  _reset_web_content_blocks();
  game_.draw();
  bridge.sync(_build_payload(game_, _tavun_overlay_capture, _build_web_content_blocks()), page_texts_);
}

namespace {

// The name of each button in the page's "press" actions.
constexpr std::pair<ScreenButton, std::string_view> kButtonNames[] = {
    {ScreenButton::kStart, "start"},
    {ScreenButton::kGuide, "guide"},
    {ScreenButton::kProgress, "progress"},
    {ScreenButton::kNext, "next"},
    {ScreenButton::kMenu, "menu"},
    {ScreenButton::kKeepPlaying, "keep_playing"},
    {ScreenButton::kStopGame, "stop_game"},
    {ScreenButton::kReading, "reading"},
    {ScreenButton::kOtherPlayer, "other_player"},
    {ScreenButton::kPlayer, "player"},
    {ScreenButton::kAddPlayer, "add_player"},
    {ScreenButton::kSavePlayer, "save_player"},
    {ScreenButton::kSaveChanges, "save_changes"},
    {ScreenButton::kEditPlayer, "edit_player"},
    {ScreenButton::kRemovePlayer, "remove_player"},
    {ScreenButton::kMoveGame, "move_game"},
    {ScreenButton::kConfirmMove, "confirm_move"},
    {ScreenButton::kCancel, "cancel"},
    {ScreenButton::kJoinCentre, "join_centre"},
    {ScreenButton::kStartFirst, "start_first"},
    {ScreenButton::kLevelOrder, "level_order"},
};

// A whole number of at most `digits` digits, or nothing.
std::optional<int> small_number(std::string_view text, size_t digits) {
  if (text.empty() || text.size() > digits) return std::nullopt;
  int n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

std::optional<Command> parse_press(std::string_view rest) {
  const size_t space = rest.find(' ');
  const std::string_view name = rest.substr(0, space);
  for (const auto& [button, known] : kButtonNames) {
    if (known != name) continue;
    // A player's button names its place in the list; no other button has one.
    if (button != ScreenButton::kPlayer) {
      if (space != std::string_view::npos) return std::nullopt;
      return Command::press(button);
    }
    if (space == std::string_view::npos) return std::nullopt;
    const std::optional<int> index = small_number(rest.substr(space + 1), 4);
    if (!index) return std::nullopt;
    return Command::press(button, *index);
  }
  return std::nullopt;
}

}  // namespace

std::string page_button_action(const PlacedButton& button) {
  for (const auto& [known, name] : kButtonNames) {
    if (known != button.button) continue;
    std::string action = "press " + std::string(name);
    if (button.button == ScreenButton::kPlayer) action += " " + std::to_string(button.index);
    return action;
  }
  return "";
}

std::optional<Command> parse_page_action(std::string_view action) {
  using Kind = Command::Kind;
  constexpr std::string_view kPressWord = "press ";
  if (action.starts_with(kPressWord)) return parse_press(action.substr(kPressWord.size()));
  constexpr std::string_view kFieldsWord = "fields ";
  if (action.starts_with(kFieldsWord)) {
    // The two texts a line feed apart; a text field holds no line feed.
    const std::string_view fields = action.substr(kFieldsWord.size());
    const size_t feed = fields.find('\n');
    if (feed == std::string_view::npos || fields.find('\n', feed + 1) != std::string_view::npos) {
      return std::nullopt;
    }
    return Command{.kind = Kind::kFields,
                   .text = std::string(fields.substr(0, feed)),
                   .code = std::string(fields.substr(feed + 1))};
  }
  // The dialogs' and the menu's buttons, by the words the page has always sent.
  static constexpr std::pair<std::string_view, ScreenButton> kButtonWords[] = {
      {"start", ScreenButton::kStart},       {"guide", ScreenButton::kGuide},
      {"progress", ScreenButton::kProgress}, {"next", ScreenButton::kNext},
      {"menu", ScreenButton::kMenu},         {"resume", ScreenButton::kKeepPlaying},
      {"end", ScreenButton::kStopGame},
  };
  for (const auto& [word, button] : kButtonWords) {
    if (action == word) return Command::press(button);
  }
  if (action == "stop") return Command{.kind = Kind::kStop};
  if (action == "records") return Command{.kind = Kind::kRecords};
  if (action == "again") return Command{.kind = Kind::kReadAgain};
  if (action == "reading on" || action == "reading off") {
    return Command{.kind = Kind::kReading, .on = action == "reading on"};
  }
  constexpr std::string_view kKeyWord = "key ";
  if (action.starts_with(kKeyWord)) {
    const Key key = key_for_page_code(action.substr(kKeyWord.size()));
    if (key == Key::kOther) return std::nullopt;
    return Command{.kind = Kind::kKey, .key = key};
  }
  constexpr std::string_view kAnswerWord = "answer ";
  if (!action.starts_with(kAnswerWord)) return std::nullopt;
  action.remove_prefix(kAnswerWord.size());
  const size_t space = action.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const std::optional<int> index = small_number(action.substr(0, space), 2);
  if (!index) return std::nullopt;
  const std::string_view input = action.substr(space + 1);
  for (const AnswerInput kind : {AnswerInput::kKeyboard, AnswerInput::kMouse, AnswerInput::kTouch}) {
    if (input == input_name(kind)) return Command{.kind = Kind::kAnswer, .input = kind, .index = *index};
  }
  return std::nullopt;
}

void WebDomOverlay::_handle_action(const std::optional<std::string>& action) {
  if (!action) return;
  const std::optional<Command> parsed = parse_page_action(*action);
  if (parsed && game_.apply(*parsed)) bridge.focus();
}

std::unique_ptr<WebDomOverlay> apply_web_dom_overlay(ChoiceGame& game, PageWindow& page) {
  return std::make_unique<WebDomOverlay>(game, page);
}

}  // namespace boralmi
