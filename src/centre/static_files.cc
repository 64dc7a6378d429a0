/*
 * Turns a request's path into a file on disk, then picks the type and the encoding to send it
 * with. resolve_static first checks the path as text, then resolves links and checks where the
 * file really lies. The other two functions take the file it found. Take the type from that file,
 * not from the compressed sibling: "app.js.br" ends in ".br", which the table lacks. Nothing is
 * cached, so every lookup reads the disk again.
 */
#include "centre/static_files.h"

#include <array>
#include <utility>

namespace boralmi::centre {
namespace fs = std::filesystem;

std::optional<fs::path> resolve_static(const fs::path& root, std::string_view url_path) {
  if (!url_path.starts_with('/') || url_path.find('\0') != std::string_view::npos ||
      url_path.find('\\') != std::string_view::npos) {
    return std::nullopt;
  }
  fs::path relative;
  size_t at = 1;
  // With `<=`, a path ending in '/' gives one last empty segment, which is skipped: "/a//b.js"
  // becomes a/b.js, and "/" leaves `relative` empty.
  while (at <= url_path.size()) {
    const size_t end = std::min(url_path.find('/', at), url_path.size());
    const std::string_view segment = url_path.substr(at, end - at);
    // No parent, no hidden file or folder ("." and ".." among them).
    if (segment.starts_with('.')) return std::nullopt;
    if (!segment.empty()) relative /= std::string(segment);
    at = end + 1;
  }
  std::error_code ec;
  // The root's own links are resolved too, so that both sides of the comparison below are real
  // paths.
  const fs::path base = fs::canonical(root, ec);
  if (ec) return std::nullopt;
  fs::path file = base / relative;
  if (url_path.ends_with('/') || fs::is_directory(file, ec)) file /= "index.html";
  const fs::path real = fs::canonical(file, ec);
  if (ec || !fs::is_regular_file(real, ec)) return std::nullopt;
  // A link inside the folder that leads out of it is outside.
  const auto [root_end, real_at] = std::mismatch(base.begin(), base.end(), real.begin(), real.end());
  // The comparison goes by whole path components, so /srv/site2/x does not count as inside
  // /srv/site.
  if (root_end != base.end()) return std::nullopt;
  return real;
}

std::string_view content_type(const fs::path& file) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".json", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".txt", "text/plain; charset=utf-8"},
      {".csv", "text/csv; charset=utf-8"},
      {".ico", "image/x-icon"},
  }};
  // Only the last extension counts, and case matters: ".HTML" gets the fallback type.
  const std::string extension = file.extension().string();
  for (const auto& [ext, type] : kTypes) {
    if (ext == extension) return type;
  }
  return "application/octet-stream";
}

// The order here decides, not the browser's weights: "gzip, br;q=0.5" still gets .br if that
// sibling exists.
std::optional<Encoded> precompressed(const fs::path& file, std::string_view accept_encoding) {
  const auto accepts = [&](std::string_view encoding) {
    size_t at = 0;
    while (at < accept_encoding.size()) {
      size_t end = accept_encoding.find(',', at);
      if (end == std::string_view::npos) end = accept_encoding.size();
      std::string_view part = accept_encoding.substr(at, end - at);
      while (part.starts_with(' ')) part.remove_prefix(1);
      const size_t semi = part.find(';');
      std::string_view name = part.substr(0, semi);
      while (name.ends_with(' ')) name.remove_suffix(1);
      // A zero weight refuses the encoding: "gzip;q=0.0" is refused, while the 5 in "gzip;q=0.5"
      // lets it pass.
      const bool refused =
          semi != std::string_view::npos &&
          (part.find("q=0", semi) != std::string_view::npos &&
           part.find_first_of("123456789", part.find("q=0", semi)) == std::string_view::npos);
      if (name == encoding && !refused) return true;
      at = end + 1;
    }
    return false;
  };
  std::error_code ec;
  for (const auto& [encoding, suffix] : {std::pair{"br", ".br"}, std::pair{"gzip", ".gz"}}) {
    fs::path sibling = file;
    sibling += suffix;
    if (accepts(encoding) && fs::is_regular_file(sibling, ec)) return Encoded{encoding, sibling};
  }
  return std::nullopt;
}

}  // namespace boralmi::centre
