// A tmpfs mounted for a test, to make a small or read-only disk (needs root).
#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace boralmi {

// A tmpfs mounted on `dir` for the guard's life.
class Tmpfs {
 public:
  Tmpfs(std::filesystem::path dir, const std::string& options) : dir_(std::move(dir)) {
    std::filesystem::create_directories(dir_);
    ok_ = ::mount("tmpfs", dir_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    if (!ok_) error_ = std::strerror(errno);
  }
  ~Tmpfs() {
    if (ok_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  // Remounts read-only.
  bool make_read_only() {
    return ::mount("tmpfs", dir_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  std::filesystem::path dir_;
  bool ok_ = false;
  std::string error_;
};

}  // namespace boralmi
