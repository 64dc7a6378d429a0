// The start menu's payload as the page has always read it, byte for byte: its
// seventeen members, kept in tests/fixtures/start_menu_payload.json (a line).
#pragma once

#include <filesystem>
#include <string>

#include "support/read_file.h"

namespace boralmi {

// The fixture's text without its line end.
inline std::string start_menu_golden() {
  std::string text =
      read_file(std::filesystem::path(BORALMI_SOURCE_DIR) / "tests" / "fixtures" / "start_menu_payload.json");
  if (text.ends_with('\n')) text.pop_back();
  return text;
}

// How every start menu's payload begins: the seventeen members, and the comma
// before the members added since.
inline std::string start_menu_golden_head() {
  std::string text = start_menu_golden();
  if (text.ends_with('}')) text.back() = ',';
  return text + " ";
}

}  // namespace boralmi
