#include "support/fake_page.h"

namespace boralmi {
namespace {

void throw_if_missing(bool present, const char* operation) {
  if (!present) throw PageError(std::string("__tavunGameUi is undefined: ") + operation);
}

void throw_if_failing(int& failures, const char* operation) {
  if (failures <= 0) return;
  --failures;
  throw PageError(std::string(operation) + " threw");
}

}  // namespace

bool FakePage::has_game_ui() {
  ++lookups;
  return present;
}

void FakePage::focus_canvas() {
  throw_if_missing(present, "focusCanvas");
  ++focus_calls;
  throw_if_failing(focus_failures, "focusCanvas");
}

PageValue FakePage::consume_action() {
  throw_if_missing(present, "consumeAction");
  ++consume_calls;
  throw_if_failing(consume_failures, "consumeAction");  // a throwing call takes no action
  if (actions.empty()) return std::monostate{};
  PageValue value = actions.front();
  actions.pop_front();
  return value;
}

void FakePage::set_state(const std::string& json) {
  throw_if_missing(present, "setState");
  states.push_back(json);
  throw_if_failing(set_state_failures, "setState");
}

}  // namespace boralmi
