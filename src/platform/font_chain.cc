/*
 * Picks the interface font by trying sources in a fixed order until one opens. load_ui_font takes
 * the path found by get_font_path, then asks the chain's FontSource for the family and lastly the
 * default face. The told flag lives in the caller's FontChain, so the notice appears once per
 * chain, not once per size.
 */
#include "platform/font_chain.h"

#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <system_error>

#include "platform/platform_name.h"

namespace boralmi {
namespace {

// A face put in one of the first three places wins over the face the program
// ships, which comes last under its own name.
constexpr std::string_view kFontCandidates[] = {"assets/fonts/malgun.ttf", "malgun.ttf", "NotoSansKR-VF.ttf",
                                                "assets/fonts/NanumGothic.ttf"};

}  // namespace

std::string get_font_name(std::string_view platform_identifier) {
  if (is_windows(platform_identifier)) return "malgungothic";
  if (is_macos(platform_identifier)) return "applegothic";
  return "notosanscjkkr";
}

std::string get_resource_path(std::string_view base_dir, std::string_view relative_path) {
  return (std::filesystem::path(base_dir) / std::filesystem::path(relative_path)).string();
}

std::optional<std::string> get_font_path(std::string_view base_dir) {
  for (std::string_view candidate : kFontCandidates) {
    std::string path = get_resource_path(base_dir, candidate);
    std::error_code ec;
    // symlink_status does not follow links, so even a dangling link counts as found and ends the
    // search. A failed query counts as absent instead of throwing.
    if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return path;
  }
  return std::nullopt;
}

std::unique_ptr<Font> load_ui_font(FontChain& chain, int size) {
  if (auto path = get_font_path(chain.base_dir)) {
    // Only one candidate is tried: if malgun.ttf exists but does not open, the family comes next,
    // not NanumGothic.ttf.
    if (auto font = chain.source.open_file(*path, size)) return font;
  }
  if (auto font = chain.source.open_family(chain.family, size)) return font;
  auto font = chain.source.open_default(size);
  if (!font) throw std::runtime_error("no font with Korean glyphs could be opened");
  if (!chain.told) {
    chain.told = true;
    const std::string line = "boralmi: no font file in " + chain.base_dir + " and no system family " +
                             chain.family + " could be opened; the system's default face is used";
    if (chain.on_default_face) {
      chain.on_default_face(line);
    } else {
      std::cerr << line << '\n';
    }
  }
  return font;
}

}  // namespace boralmi
