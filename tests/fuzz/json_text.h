// What the fuzz targets hold of every JSON text the program writes: plain
// printable ASCII, read back by a reader written apart from the game's writer
// (nlohmann's), with object members kept in the text's order.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace boralmi {

using JsonValue = nlohmann::ordered_json;

// The first byte outside printable ASCII, described; "" when there is none.
inline std::string ascii_violation(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c > 0x7e) return "byte " + std::to_string(c) + " at " + std::to_string(i);
  }
  return "";
}

// The document, or nothing when the text is not strict JSON.
inline std::optional<JsonValue> parse_json(std::string_view text) {
  JsonValue v = JsonValue::parse(text, nullptr, /*allow_exceptions=*/false);
  if (v.is_discarded()) return std::nullopt;
  return v;
}

}  // namespace boralmi
