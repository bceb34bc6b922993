#include "platform/profile.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Temporary files of a replacement are named "<file>.tmp.<pid>.XXXXXX", so
// that a later writer can recognise those left by a writer that died.
constexpr std::string_view kTempMarker = ".tmp.";
constexpr int kMaxSymlinkHops = 40;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  }
  return true;
}

// Where a key stands in a profile text, or where it would be added.
struct KeyLocation {
  bool sectionFound = false;
  bool keyFound = false;
  std::size_t valueBegin = 0;  // the value's bytes, blanks around it excluded
  std::size_t valueEnd = 0;
  std::size_t insertAt = 0;    // after the last key line of the section's first part
  bool insertNeedsLineEnd = false;  // that line is the last of the file and has no line end
};

KeyLocation locateKey(std::string_view text, std::string_view section, std::string_view key) {
  KeyLocation location;
  std::size_t pos = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  bool inSection = false;
  bool inFirstPart = false;
  while (pos < text.size()) {
    std::size_t lineEnd = text.find('\n', pos);
    const bool hasLineEnd = lineEnd != std::string_view::npos;
    if (!hasLineEnd) lineEnd = text.size();
    const std::size_t next = hasLineEnd ? lineEnd + 1 : lineEnd;
    std::size_t contentEnd = lineEnd;
    if (contentEnd > pos && text[contentEnd - 1] == '\r') --contentEnd;
    const std::string_view line = text.substr(pos, contentEnd - pos);
    const std::string_view content = trim(line);

    if (content.starts_with('[')) {
      const std::size_t close = content.find(']');
      if (close != std::string_view::npos) {
        inSection = equalsIgnoringCase(trim(content.substr(1, close - 1)), section);
        inFirstPart = inSection && !location.sectionFound;
        if (inFirstPart) {
          location.sectionFound = true;
          location.insertAt = next;
          location.insertNeedsLineEnd = !hasLineEnd;
        }
      }
    } else if (inSection && !content.starts_with(';')) {
      const std::size_t equals = line.find('=');
      if (equals != std::string_view::npos) {
        if (equalsIgnoringCase(trim(line.substr(0, equals)), key)) {
          const std::string_view value = trim(line.substr(equals + 1));
          location.keyFound = true;
          location.valueBegin = value.empty() ? contentEnd : static_cast<std::size_t>(value.data() - text.data());
          location.valueEnd = location.valueBegin + value.size();
          return location;
        }
        if (inFirstPart) {
          location.insertAt = next;
          location.insertNeedsLineEnd = !hasLineEnd;
        }
      }
    }
    pos = next;
  }
  return location;
}

// The file's own line end: CRLF when its first line ends so, else LF.
std::string_view lineEndOf(std::string_view text) {
  const std::size_t newline = text.find('\n');
  return (newline != std::string_view::npos && newline > 0 && text[newline - 1] == '\r') ? "\r\n" : "\n";
}

enum class ReadResult { Read, Missing, Unusable };

// Reads a whole profile file. Anything but a regular file of at most
// kProfileSizeLimit bytes without NUL bytes is unusable. The file is opened
// without blocking so that a FIFO in its place cannot hang the reader.
ReadResult readProfileFile(const std::string& path, std::string& text, mode_t& mode) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Unusable;
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<std::uint64_t>(status.st_size) > kProfileSizeLimit) {
    close(fd);
    return ReadResult::Unusable;
  }
  mode = status.st_mode & 07777;
  // The buffer starts one byte larger than the file and grows only if the
  // file grows while being read; one byte more than the limit shows a file
  // that grew past it.
  text.assign(static_cast<std::size_t>(status.st_size) + 1, '\0');
  std::size_t length = 0;
  while (true) {
    if (length == text.size()) {
      if (text.size() > kProfileSizeLimit) break;
      text.resize(std::min(text.size() * 2, kProfileSizeLimit + 1), '\0');
    }
    const ssize_t got = read(fd, text.data() + length, text.size() - length);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      close(fd);
      return ReadResult::Unusable;
    }
    if (got == 0) break;
    length += static_cast<std::size_t>(got);
  }
  close(fd);
  text.resize(length);
  if (length > kProfileSizeLimit || text.find('\0') != std::string::npos) return ReadResult::Unusable;
  return ReadResult::Read;
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Creates the folder and its missing parents, each with mode 0700.
void createFolders(const std::string& folder) {
  for (std::size_t slash = folder.find('/', 1); ; slash = folder.find('/', slash + 1)) {
    mkdir(folder.substr(0, slash).c_str(), 0700);
    if (slash == std::string::npos) return;
  }
}

// Removes temporary files of replacements of `base` in `folder` whose writer
// process no longer exists. A living writer's file is kept.
void removeDeadWritersFiles(const std::string& folder, const std::string& base) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  const std::string prefix = base + std::string(kTempMarker);
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (!name.starts_with(prefix)) continue;
    const std::string_view rest = name.substr(prefix.size());
    const std::size_t dot = rest.find('.');
    if (dot == 0 || dot == std::string_view::npos || dot > 9 || rest.size() - dot - 1 != 6) continue;
    pid_t pid = 0;
    bool wellFormed = true;
    for (char c : rest.substr(0, dot)) {
      wellFormed = wellFormed && c >= '0' && c <= '9';
      pid = pid * 10 + (c - '0');
    }
    for (char c : rest.substr(dot + 1)) wellFormed = wellFormed && std::isalnum(static_cast<unsigned char>(c));
    if (!wellFormed || pid <= 0) continue;
    if (kill(pid, 0) != 0 && errno == ESRCH) unlinkat(dirfd(dir), entry->d_name, 0);
  }
  closedir(dir);
}

bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Replaces the file at `path` with `text`: a new file beside it, written and
// synced in full, is renamed over it, and the folder is synced. On any
// failure the temporary file is removed and the old file stays as it was.
void replaceFile(const std::string& path, std::string_view text, mode_t mode) {
  const std::string folder = folderOf(path);
  const std::string base = path.substr(path.rfind('/') + 1);
  removeDeadWritersFiles(folder, base);
  std::string tempPath = path + std::string(kTempMarker) + std::to_string(getpid()) + ".XXXXXX";
  const int fd = mkostemp(tempPath.data(), O_CLOEXEC);
  if (fd < 0) return;
  const bool written = fchmod(fd, mode) == 0 && writeAll(fd, text) && fsync(fd) == 0;
  if (close(fd) != 0 || !written || rename(tempPath.c_str(), path.c_str()) != 0) {
    unlink(tempPath.c_str());
    return;
  }
  const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {
    fsync(folderFd);
    close(folderFd);
  }
}

bool holdsLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// A name or value that would break the line structure of the file, or that
// would not be read back as written.
bool isWritable(std::string_view section, const ProfileKeyValue& pair) {
  const std::string_view key = pair.key;
  return !holdsLineBreak(section) && section.find(']') == std::string_view::npos && trim(section) == section &&
         !holdsLineBreak(key) && key.find('=') == std::string_view::npos && !trim(key).empty() &&
         trim(key) == key && !trim(key).starts_with(';') && !key.starts_with('[') &&
         !holdsLineBreak(pair.value);
}

}  // namespace

std::optional<std::string> replacementTarget(std::string path) {
  for (int hop = 0; hop < kMaxSymlinkHops; ++hop) {
    char target[PATH_MAX];
    const ssize_t length = readlink(path.c_str(), target, sizeof target);
    if (length < 0) return path;
    if (static_cast<std::size_t>(length) == sizeof target) return std::nullopt;
    const std::string link(target, static_cast<std::size_t>(length));
    path = link.starts_with('/') ? link : folderOf(path) + "/" + link;
  }
  return std::nullopt;
}

std::string profileFolder() {
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  if (configHome != nullptr && configHome[0] == '/') return configHome;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.config";
  const passwd* entry = getpwuid(getuid());
  if (entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/') {
    return std::string(entry->pw_dir) + "/.config";
  }
  return {};
}

std::string profilePath(const char* fileName) {
  if (std::strchr(fileName, '/') != nullptr) return fileName;
  const std::string folder = profileFolder();
  if (folder.empty() || fileName[0] == '\0') return {};
  return folder + "/" + fileName;
}

std::int32_t parseProfileInt(std::string_view text) {
  std::size_t pos = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) pos = 1;
  // Kept as a magnitude that stops growing just past the 32-bit range.
  std::int64_t magnitude = 0;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    magnitude = std::min<std::int64_t>(magnitude * 10 + (text[pos] - '0'), std::int64_t{INT32_MAX} + 1);
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

void getPrivateProfileInts(const char* section, const ProfileIntKey* keys, std::size_t count,
                           const char* fileName) {
  const std::string path = profilePath(fileName);
  if (path.empty()) return;
  std::string text;
  mode_t mode = 0;
  if (readProfileFile(path, text, mode) != ReadResult::Read) return;
  for (std::size_t i = 0; i < count; ++i) {
    const KeyLocation location = locateKey(text, section, keys[i].key);
    if (location.keyFound) {
      *keys[i].value = parseProfileInt(
          std::string_view(text).substr(location.valueBegin, location.valueEnd - location.valueBegin));
    }
  }
}

std::int32_t getPrivateProfileInt(const char* section, const char* key, std::int32_t defaultValue,
                                  const char* fileName) {
  std::int32_t value = defaultValue;
  const ProfileIntKey request{key, &value};
  getPrivateProfileInts(section, &request, 1, fileName);
  return value;
}

std::string setProfileKey(std::string_view text, std::string_view section, std::string_view key,
                          std::string_view value) {
  const KeyLocation location = locateKey(text, section, key);
  std::string result(text);
  if (location.keyFound) {
    return result.replace(location.valueBegin, location.valueEnd - location.valueBegin, value);
  }
  const std::string_view lineEnd = lineEndOf(text);
  const std::string entry = std::string(key) + "=" + std::string(value) + std::string(lineEnd);
  if (location.sectionFound) {
    const std::string lead = location.insertNeedsLineEnd ? std::string(lineEnd) : std::string();
    return result.insert(location.insertAt, lead + entry);
  }
  if (!result.empty() && result.back() != '\n') result += lineEnd;
  return result + "[" + std::string(section) + "]" + std::string(lineEnd) + entry;
}

void writePrivateProfileStrings(const char* section, const ProfileKeyValue* pairs, std::size_t count,
                                const char* fileName) {
  for (std::size_t i = 0; i < count; ++i) {
    if (!isWritable(section, pairs[i])) return;
  }
  const std::string path = profilePath(fileName);
  if (path.empty()) return;
  const std::optional<std::string> target = replacementTarget(path);
  if (!target) return;
  createFolders(folderOf(*target));
  std::string text;
  mode_t mode = 0600;
  if (readProfileFile(*target, text, mode) == ReadResult::Unusable) return;
  for (std::size_t i = 0; i < count; ++i) text = setProfileKey(text, section, pairs[i].key, pairs[i].value);
  replaceFile(*target, text, mode);
}
