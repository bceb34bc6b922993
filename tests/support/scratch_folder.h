// A temporary folder for tests that touch files, and a guard that puts an
// environment variable back as it was.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

// Each object owns one folder on disk, so copying is disabled: a second destructor would delete
// the folder under the first.
class ScratchFolder {
 public:
  ScratchFolder() {
    // mkdtemp replaces the six X's in place, hence a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "tazuneko-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~ScratchFolder() {
    std::error_code ignored;
    // A test may have removed the owner's rights on the folder, which would keep remove_all from
    // emptying it.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

class EnvironmentGuard {
 public:
  explicit EnvironmentGuard(const char* name) : name_(name) {
    // Copied because a later setenv may invalidate getenv's pointer.
    if (const char* value = std::getenv(name)) saved_ = value;
  }
  ~EnvironmentGuard() {
    // An empty optional means the variable was unset, which differs from set to "".
    if (saved_) {
      setenv(name_, saved_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  EnvironmentGuard(const EnvironmentGuard&) = delete;
  EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the guard.
  const char* name_;
  std::optional<std::string> saved_;
};

inline std::string readWholeFile(const std::string& path) {
  // A file that cannot be opened reads as "".
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeWholeFile(const std::string& path, const std::string& text) {
  // The temporary stream closes when the statement ends, flushing the text.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Whether permission bits stop this process (they do not stop root).
inline bool permissionsApply() { return geteuid() != 0; }
