#include "web/web_dom_overlay.h"

#include <exception>
#include <type_traits>
#include <variant>

#include "core/choice_engine.h"
#include "web/json.h"

namespace boralmi {
namespace {

bool is_active(GameState state) { return state == GameState::kPlaying || state == GameState::kFeedback; }

// Records into the overlay's capture record what the renderer would have drawn.
class CaptureHooks final : public RendererHooks {
 public:
  explicit CaptureHooks(CaptureRecord& record) : record_(record) {}

  void draw_menu() override {}
  void draw_top_bar(const std::vector<std::string>& left_lines, const std::optional<std::string>& center_line,
                    const std::optional<std::vector<std::string>>& right_lines) override {
    record_.hud =
        HudRecord{left_lines, center_line.value_or(""), right_lines.value_or(std::vector<std::string>{})};
  }
  void draw_feedback(std::string_view text, Color) override { record_.toast = std::string(text); }
  void draw_level_complete(const std::vector<std::string>& summary_lines) override {
    record_.modal = _capture_level_complete(summary_lines);
  }
  void draw_game_complete(const std::vector<std::string>& summary_lines) override {
    record_.modal = _capture_game_complete(summary_lines);
  }
  void draw_license(int) override { record_.modal = _capture_license(); }

 private:
  CaptureRecord& record_;  // owned by the overlay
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

void write_block(JsonWriter& json, const ContentBlock& block) {
  json.begin_object();
  json.key("x").integer(block.x).key("y").integer(block.y);
  json.key("w").integer(block.w).key("h").integer(block.h);
  json.key("text").string(block.text);
  for (const auto& [name, value] : block.style) {
    json.key(name);
    write_style_value(json, value);
  }
  json.end_object();
}

// A new game from level 1 with nothing of an earlier game left over.
void _reset_start_fields(ChoiceGame& game) {
  game.total_score = 0;
  game.total_trials = 0;
  game.license_scroll_offset = 0;
  game.summary_lines.clear();
  game.feedback_text.clear();
  game.feedback_timer = 0;
}

void _advance_level(ChoiceGame& game) {
  game.level_manager.next_level();
  game.start_level(game.level_manager.current_level);
}

// Back to the start menu; a session still running ends as "stopped".
void _go_menu(ChoiceGame& game, GameState state) {
  if (state != GameState::kGameComplete) {
    try {
      game._finish_session("stopped");
    } catch (const std::exception&) {
      // The return to the menu completes even when the row cannot be written.
    }
  }
  game.license_scroll_offset = 0;
  game.feedback_text.clear();
  game.feedback_timer = 0;
  game.summary_lines.clear();
  game.state = GameState::kMenu;
}

}  // namespace

// --- modal records ------------------------------------------------------------

ModalRecord _capture_level_complete(const std::vector<std::string>& summary_lines) {
  return {"ROUND CLEAR",
          "단계를 마쳤습니다",
          "다음 단계 버튼이나 스페이스바로 계속 진행할 수 있습니다.",
          summary_lines,
          "next",
          "다음 단계",
          "menu",
          "메인으로"};
}

ModalRecord _capture_game_complete(const std::vector<std::string>& summary_lines) {
  return {"COMPLETE",
          "모든 단계를 마쳤습니다",
          "메인으로 돌아가면 다시 처음부터 시작할 수 있습니다.",
          summary_lines,
          "menu",
          "메인으로",
          "",
          ""};
}

ModalRecord _capture_license() {
  return {"GUIDE", "게임 안내", "메인으로 돌아가기 버튼이나 Esc 키로 빠져나올 수 있습니다.",
          {},      "menu",      "메인으로",
          "",      ""};
}

// --- payload ------------------------------------------------------------------

Payload _build_payload(const ChoiceGame& game, const CaptureRecord& capture) {
  const bool active = is_active(game.state);
  const HudRecord hud = capture.hud.value_or(HudRecord{});
  const ModalRecord modal = capture.modal.value_or(ModalRecord{});
  Payload p;
  p.menuVisible = game.state == GameState::kMenu;
  p.hudVisible = active;
  p.modalVisible = capture.modal.has_value();
  p.blockPointer = p.menuVisible || p.modalVisible;
  p.leftLines = hud.left_lines;
  p.rightLines = hud.right_lines;
  p.centerLine = hud.center_line;
  if (active) {
    p.contentBlocks = game._build_web_content_blocks();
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
  return p;
}

std::string encode_payload(const Payload& p) {
  JsonWriter json;
  json.begin_object();
  json.key("menuVisible").boolean(p.menuVisible);
  json.key("hudVisible").boolean(p.hudVisible);
  json.key("modalVisible").boolean(p.modalVisible);
  json.key("blockPointer").boolean(p.blockPointer);
  json.key("leftLines").string_array(p.leftLines);
  json.key("rightLines").string_array(p.rightLines);
  json.key("centerLine").string(p.centerLine);
  json.key("contentBlocks").begin_array();
  for (const ContentBlock& block : p.contentBlocks) write_block(json, block);
  json.end_array();
  json.key("toastText").string(p.toastText);
  json.key("modalKicker").string(p.modalKicker);
  json.key("modalTitle").string(p.modalTitle);
  json.key("modalBody").string(p.modalBody);
  json.key("modalLines").string_array(p.modalLines);
  json.key("primaryAction").string(p.primaryAction);
  json.key("primaryLabel").string(p.primaryLabel);
  json.key("secondaryAction").string(p.secondaryAction);
  json.key("secondaryLabel").string(p.secondaryLabel);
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

void BrowserOverlayBridge::sync(const Payload& payload) {
  PageWindow* ui = _bridge();
  if (ui == nullptr) return;
  std::string text = encode_payload(payload);
  if (text == _cache) return;
  _cache = text;
  try {
    ui->set_state(text);
  } catch (const PageError&) {
    // Counts as handed over; only the next different payload is offered.
  }
}

// --- overlay ------------------------------------------------------------------

WebDomOverlay::WebDomOverlay(ChoiceGame& game, PageWindow& page) : bridge(page), game_(game) {
  game_.ui_renderer.set_hooks(std::make_unique<CaptureHooks>(capture));
}

void WebDomOverlay::wrapped_update() {
  _handle_action(bridge.consume_action());
  game_.update();
}

void WebDomOverlay::wrapped_draw() {
  capture = CaptureRecord{};
  game_._reset_web_content_blocks();
  game_.draw();
  bridge.sync(_build_payload(game_, capture));
}

void WebDomOverlay::_handle_action(const std::optional<std::string>& action) {
  if (!action) return;
  const GameState state = game_.state;
  if (*action == "start" && state == GameState::kMenu) {
    _reset_start_fields(game_);
    game_.start_level(0);
  } else if (*action == "next" && state == GameState::kLevelComplete) {
    _advance_level(game_);
  } else if (*action == "menu" && (state == GameState::kLevelComplete || state == GameState::kGameComplete ||
                                   state == GameState::kLicense)) {
    _go_menu(game_, state);
  } else {
    return;
  }
  bridge.focus();
}

std::unique_ptr<WebDomOverlay> apply_web_dom_overlay(ChoiceGame& game, PageWindow& page) {
  if (!game.is_browser()) return nullptr;
  return std::make_unique<WebDomOverlay>(game, page);
}

}  // namespace boralmi
