// The files the centre serves: the game's site at / and the worker's page at
// /centre/, never anything outside their folders (no "..", no hidden names, no
// link that leads out), each with its type, and a precompressed sibling (.br,
// then .gz) where the browser takes that encoding.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace boralmi::centre {

// The file under `root` that `url_path` (decoded, beginning with '/') names:
// index.html for a folder's path; nothing for a path that leads elsewhere or to no regular file.
std::optional<std::filesystem::path> resolve_static(const std::filesystem::path& root,
                                                    std::string_view url_path);

// The Content-Type of a file by its name.
std::string_view content_type(const std::filesystem::path& file);

// The best encoding of `file` that `accept_encoding` allows and that has a
// sibling beside it: {"br", file.br}, {"gzip", file.gz} or nothing.
struct Encoded {
  std::string encoding;
  std::filesystem::path file;
};
std::optional<Encoded> precompressed(const std::filesystem::path& file, std::string_view accept_encoding);

}  // namespace boralmi::centre
