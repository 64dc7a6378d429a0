#include "platform/sdl/sdl_fonts.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace boralmi::sdl {
namespace {

void ensure_ttf() {
  if (TTF_WasInit() == 0) TTF_Init();
}

struct FamilyName {
  std::string_view platform;
  std::string_view fontconfig;
};

constexpr std::array<FamilyName, 3> kFamilies{{
    {"notosanscjkkr", "Noto Sans CJK KR"},
    {"malgungothic", "Malgun Gothic"},
    {"applegothic", "AppleGothic"},
}};

bool matched_family(FcPattern* match, const std::string& wanted) {
  FcChar8* family = nullptr;
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
    if (strcasecmp(reinterpret_cast<const char*>(family), wanted.c_str()) == 0) return true;
  }
  return false;
}

}  // namespace

std::shared_ptr<const RenderedLine> make_rendered_line(SurfacePtr surface) {
  if (!surface) return nullptr;
  if (surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
    surface.reset(SDL_ConvertSurfaceFormat(surface.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    if (!surface) return nullptr;
  }
  auto line = std::make_shared<RenderedLine>();
  line->width = surface->w;
  line->height = surface->h;
  line->coverage.resize(static_cast<size_t>(surface->w) * static_cast<size_t>(surface->h));
  line->rows.resize(static_cast<size_t>(surface->h));
  bool one_color = true;
  bool colored = false;
  for (int y = 0; y < surface->h; ++y) {
    const auto* row =
        reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
    uint8_t* coverage = line->coverage.data() + static_cast<ptrdiff_t>(y) * surface->w;
    int begin = surface->w;
    int end = 0;
    for (int x = 0; x < surface->w; ++x) {
      const Uint32 pixel = row[x];
      coverage[x] = static_cast<uint8_t>(pixel >> 24);
      if (coverage[x] == 0) continue;
      begin = std::min(begin, x);
      end = x + 1;
      if (!colored) {
        line->color = pixel & 0xffffffu;
        colored = true;
      } else if ((pixel & 0xffffffu) != line->color) {
        one_color = false;
      }
    }
    line->rows[static_cast<size_t>(y)] = begin < end ? RenderedLine::Span{begin, end} : RenderedLine::Span{};
  }
  if (!one_color) {
    line->coverage.clear();
    line->surface = std::move(surface);
  }
  return line;
}

std::unique_ptr<TextImage> SdlFont::render(std::string_view text, Color color) const {
  if (text.empty()) return std::make_unique<SdlTextImage>(nullptr, 0, TTF_FontHeight(font_.get()));
  std::string key{static_cast<char>(color.r), static_cast<char>(color.g), static_cast<char>(color.b)};
  key.append(text);
  auto found = rendered_.find(key);
  if (found == rendered_.end()) {
    const std::string text_line(text);
    SharedLine line = make_rendered_line(SurfacePtr(
        TTF_RenderUTF8_Blended(font_.get(), text_line.c_str(), SDL_Color{color.r, color.g, color.b, 255})));
    if (!line) return std::make_unique<SdlTextImage>(nullptr, 0, TTF_FontHeight(font_.get()));
    if (rendered_.size() >= kMaxCachedLines) rendered_.clear();
    found = rendered_.emplace(std::move(key), std::move(line)).first;
  }
  const SharedLine& line = found->second;
  return std::make_unique<SdlTextImage>(line, line->width, line->height);
}

int SdlFont::measure(std::string_view text) const {
  if (text.empty()) return 0;
  std::string line(text);
  if (auto found = widths_.find(line); found != widths_.end()) return found->second;
  int w = 0;
  int h = 0;
  if (TTF_SizeUTF8(font_.get(), line.c_str(), &w, &h) != 0) w = 0;
  if (widths_.size() >= kMaxCachedWidths) widths_.clear();
  widths_.emplace(std::move(line), w);
  return w;
}

bool SdlFont::has_glyphs(std::string_view text) const {
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    Uint32 code = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (int k = 1; k < length && i + static_cast<size_t>(k) < text.size(); ++k) {
      code = (code << 6) | (static_cast<unsigned char>(text[i + static_cast<size_t>(k)]) & 0x3F);
    }
    i += static_cast<size_t>(length);
    if (code == '\n' || code == '\r' || code == '\t') continue;
    if (TTF_GlyphIsProvided32(font_.get(), code) == 0) return false;
  }
  return true;
}

std::string fontconfig_family(const std::string& platform_family) {
  for (const auto& f : kFamilies) {
    if (f.platform == platform_family) return std::string(f.fontconfig);
  }
  return platform_family;
}

std::optional<FaceLocation> find_system_face(const std::string& family) {
  if (FcInit() == FcFalse) return std::nullopt;
  FcPatternPtr pattern(FcPatternCreate());
  if (!pattern) return std::nullopt;
  if (family.empty()) {
    FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>("ko"));
  } else {
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  }
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  FcPatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
  if (!match) return std::nullopt;
  FcChar8* file = nullptr;
  if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) return std::nullopt;
  FaceLocation face{reinterpret_cast<const char*>(file), 0, ""};
  FcPatternGetInteger(match.get(), FC_INDEX, 0, &face.index);
  if (!family.empty()) {
    if (!matched_family(match.get(), family))
      face.family.clear();
    else
      face.family = family;
  } else {
    FcChar8* name = nullptr;
    if (FcPatternGetString(match.get(), FC_FAMILY, 0, &name) == FcResultMatch) {
      face.family = reinterpret_cast<const char*>(name);
    }
  }
  return face;
}

std::unique_ptr<Font> SdlFontSource::open_face(const FaceLocation& face, int size) {
  ensure_ttf();
  TtfFontPtr font(TTF_OpenFontIndex(face.file.c_str(), size, face.index));
  if (!font) return nullptr;
  return std::make_unique<SdlFont>(std::move(font), size);
}

std::unique_ptr<Font> SdlFontSource::open_file(const std::string& path, int size) {
  ensure_ttf();
  TtfFontPtr font(TTF_OpenFont(path.c_str(), size));
  if (!font) return nullptr;
  return std::make_unique<SdlFont>(std::move(font), size);
}

std::unique_ptr<Font> SdlFontSource::open_family(const std::string& family, int size) {
  auto face = find_system_face(fontconfig_family(family));
  if (!face) return nullptr;
  // fontconfig always answers with some face; only the family asked for counts.
  if (face->family.empty()) return nullptr;
  return open_face(*face, size);
}

std::unique_ptr<Font> SdlFontSource::open_default(int size) {
  auto face = find_system_face("");
  if (!face) return nullptr;
  return open_face(*face, size);
}

}  // namespace boralmi::sdl
