#include "platform/profile.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/file_writing.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Temporary files of a replacement are named "<file>.tmp.XXXXXX" and locked
// by their writer for as long as it lives, so that a later writer can tell
// those left by a writer that died: whatever process or PID namespace wrote
// them, the lock ends with the writer.
constexpr std::string_view kTempMarker = ".tmp.";
constexpr std::size_t kTempSuffixLength = 6;
constexpr int kTempAttempts = 5;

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
  std::size_t insertAt = 0;         // after the last key line of the section's first part
  bool insertNeedsLineEnd = false;  // that line is the last of the file and has no line end
};

// Where the line starting at `pos` ends: at a line feed, a carriage return
// and line feed, or a carriage return alone (old Mac files); the end of the
// text when the line has no line end.
struct LineBounds {
  std::size_t contentEnd;  // the line's last byte, line end excluded
  std::size_t next;        // the start of the next line
  bool hasLineEnd;
};

LineBounds lineAt(std::string_view text, std::size_t pos) {
  const std::size_t end = text.find_first_of("\r\n", pos);
  if (end == std::string_view::npos) return {text.size(), text.size(), false};
  const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
  return {end, end + (crlf ? 2 : 1), true};
}

KeyLocation locateKey(std::string_view text, std::string_view section, std::string_view key) {
  KeyLocation location;
  std::size_t pos = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  bool inSection = false;
  bool inFirstPart = false;
  while (pos < text.size()) {
    const auto [contentEnd, next, hasLineEnd] = lineAt(text, pos);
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

// The file's own line end: the one its first line ends with; LF for a file
// of one line.
std::string_view lineEndOf(std::string_view text) {
  const LineBounds first = lineAt(text, 0);
  if (!first.hasLineEnd) return "\n";
  return text.substr(first.contentEnd, first.next - first.contentEnd);
}

enum class ReadResult { Read, Missing, Unusable };

const std::string kTooLarge =
    "it is larger than the " + std::to_string(kProfileSizeLimit) + " bytes a settings file may hold";

// Reads a whole profile file. Anything but a regular file of at most
// kProfileSizeLimit bytes without NUL bytes is unusable, and `why` then says
// why. The file is opened without blocking so that a FIFO in its place
// cannot hang the reader.
ReadResult readProfileFile(const std::string& path, std::string& text, mode_t& mode, std::string& why) {
  const UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd.valid()) {
    // A folder on the way that is no folder means there is no such file;
    // the write then says which folder it cannot write.
    const bool missing = errno == ENOENT || errno == ENOTDIR;
    why = std::strerror(errno);
    return missing ? ReadResult::Missing : ReadResult::Unusable;
  }
  struct stat status {};
  if (fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<std::uint64_t>(status.st_size) > kProfileSizeLimit) {
    why = !S_ISREG(status.st_mode) ? "it is not a regular file" : kTooLarge;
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
    const ssize_t got = read(fd.get(), text.data() + length, text.size() - length);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      why = std::strerror(errno);
      return ReadResult::Unusable;
    }
    if (got == 0) break;
    length += static_cast<std::size_t>(got);
  }
  text.resize(length);
  if (length > kProfileSizeLimit) {
    why = kTooLarge;
    return ReadResult::Unusable;
  }
  if (text.find('\0') != std::string::npos) {
    why = "it holds NUL bytes, so it is no text file";
    return ReadResult::Unusable;
  }
  return ReadResult::Read;
}

// Creates the folder and its missing parents, each with mode 0700.
void createFolders(const std::string& folder) {
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    mkdir(folder.substr(0, slash).c_str(), 0700);
    if (slash == std::string::npos) return;
  }
}

// Removes the temporary files of replacements of `base` in `folder` that no
// writer holds locked. A living writer's file is kept.
void removeDeadWritersFiles(const std::string& folder, const std::string& base) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  const std::string prefix = base + std::string(kTempMarker);
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (!name.starts_with(prefix) || name.size() != prefix.size() + kTempSuffixLength) continue;
    const std::string_view suffix = name.substr(prefix.size());
    if (!std::all_of(suffix.begin(), suffix.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)); })) {
      continue;
    }
    const UniqueFd fd(openat(dirfd(dir), entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!fd.valid()) continue;
    struct stat status {};
    if (fstat(fd.get(), &status) == 0 && S_ISREG(status.st_mode) && flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
      unlinkat(dirfd(dir), entry->d_name, 0);
    }
  }
  closedir(dir);
}

// Makes and locks a temporary file beside `path`. A writer that was removing
// dead writers' files may have taken the new file for one of them before it
// was locked; the file is then made again.
UniqueFd makeLockedTemporary(const std::string& path, std::string& tempPath) {
  for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
    tempPath = path + std::string(kTempMarker) + std::string(kTempSuffixLength, 'X');
    UniqueFd fd(mkostemp(tempPath.data(), O_CLOEXEC));
    if (!fd.valid()) return fd;
    struct stat opened {};
    struct stat named {};
    if (flock(fd.get(), LOCK_EX) == 0 && fstat(fd.get(), &opened) == 0 && stat(tempPath.c_str(), &named) == 0 &&
        opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
      return fd;
    }
  }
  errno = EAGAIN;
  return UniqueFd();
}

// Replaces the file at `path` with `text`: a new file beside it, written and
// synced in full, is renamed over it, and the folder is synced. On any
// failure the temporary file is removed, the old file stays as it was, and
// the system's reason is returned.
std::optional<std::string> replaceFile(const std::string& path, std::string_view text, mode_t mode) {
  const std::string folder = folderOf(path);
  const std::string base = path.substr(path.rfind('/') + 1);
  removeDeadWritersFiles(folder, base);
  std::string tempPath;
  UniqueFd fd = makeLockedTemporary(path, tempPath);
  if (!fd.valid()) return "the folder " + folder + " cannot be written: " + std::strerror(errno);
  // The rename comes before the close, so that the file is never without
  // its writer's lock while it has the temporary name.
  const bool written =
      fchmod(fd.get(), mode) == 0 && writeAll(fd.get(), text) && renameIntoPlace(fd.get(), tempPath, path);
  const int error = errno;
  fd.reset();
  if (!written) {
    unlink(tempPath.c_str());
    return std::strerror(error);
  }
  return std::nullopt;
}

bool holdsLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// A name or value that would break the line structure of the file, or that
// would not be read back as written.
bool isWritable(std::string_view section, const ProfileKeyValue& pair) {
  const std::string_view key = pair.key;
  return !holdsLineBreak(section) && section.find(']') == std::string_view::npos && trim(section) == section &&
         !holdsLineBreak(key) && key.find('=') == std::string_view::npos && !trim(key).empty() && trim(key) == key &&
         !trim(key).starts_with(';') && !key.starts_with('[') && !holdsLineBreak(pair.value);
}

}  // namespace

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

void getPrivateProfileInts(const char* section, const ProfileIntKey* keys, std::size_t count, const char* fileName) {
  const std::string path = profilePath(fileName);
  if (path.empty()) return;
  std::string text;
  mode_t mode = 0;
  std::string why;
  if (readProfileFile(path, text, mode, why) != ReadResult::Read) return;
  for (std::size_t i = 0; i < count; ++i) {
    const KeyLocation location = locateKey(text, section, keys[i].key);
    if (location.keyFound) {
      *keys[i].value =
          parseProfileInt(std::string_view(text).substr(location.valueBegin, location.valueEnd - location.valueBegin));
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
  if (!result.empty() && result.back() != '\n' && result.back() != '\r') result += lineEnd;
  return result + "[" + std::string(section) + "]" + std::string(lineEnd) + entry;
}

std::optional<ProfileWriteFailure> writePrivateProfileStrings(const char* section, const ProfileKeyValue* pairs,
                                                              std::size_t count, const char* fileName) {
  for (std::size_t i = 0; i < count; ++i) {
    if (!isWritable(section, pairs[i])) return ProfileWriteFailure{fileName, "a name or value would break the file"};
  }
  const std::string path = profilePath(fileName);
  if (path.empty()) {
    return ProfileWriteFailure{fileName, "there is no settings folder: neither XDG_CONFIG_HOME nor HOME names one"};
  }
  std::string refusal;
  const std::optional<std::string> target = replacementTarget(path, refusal);
  if (!target) return ProfileWriteFailure{path, refusal};
  createFolders(folderOf(*target));
  std::string text;
  mode_t mode = 0600;
  std::string why;
  const ReadResult read = readProfileFile(*target, text, mode, why);
  if (read == ReadResult::Unusable) return ProfileWriteFailure{*target, why};
  if (read == ReadResult::Read && !mayReplace(*target, mode)) {
    return ProfileWriteFailure{*target, std::strerror(EACCES)};
  }
  for (std::size_t i = 0; i < count; ++i) text = setProfileKey(text, section, pairs[i].key, pairs[i].value);
  // The file must stay one the reader accepts.
  if (text.size() > kProfileSizeLimit)
    return ProfileWriteFailure{
        *target, "it would grow past the " + std::to_string(kProfileSizeLimit) + " bytes a settings file may hold"};
  if (std::optional<std::string> reason = replaceFile(*target, text, mode)) {
    return ProfileWriteFailure{*target, *reason};
  }
  return std::nullopt;
}
