// Profile files: small text files of "[section]" lines followed by
// "key=value" lines, read and written the way a hand-edited settings file
// expects. A bare file name (no '/') names the file in the user's settings
// folder; a name with a '/' is used as given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Files larger than this are not settings files: reading them gives the
// defaults, writing leaves them untouched, and no write makes a file larger.
inline constexpr std::size_t kProfileSizeLimit = 1024 * 1024;

struct ProfileKeyValue {
  const char* key;
  const char* value;
};

// One key of a batch read: `*value` holds the default on entry and receives
// the key's integer when the file holds it.
struct ProfileIntKey {
  const char* key;
  std::int32_t* value;
};

// The settings folder: $XDG_CONFIG_HOME when it is set and absolute, else
// $HOME/.config, else ".config" in the home folder of the user's password
// entry; empty when there is none of these.
std::string profileFolder();
// The path of the profile file `fileName`, or empty when it has none.
std::string profilePath(const char* fileName);

// The leading decimal integer of `text` with an optional sign, clamped to the
// 32-bit range; 0 when the text starts with no digit.
std::int32_t parseProfileInt(std::string_view text);

// Reads `key` of `section` in the profile file `fileName` as an integer, or
// `defaultValue` when the file, the section or the key is missing or the file
// cannot be read.
std::int32_t getPrivateProfileInt(const char* section, const char* key, std::int32_t defaultValue,
                                  const char* fileName);
// Reads several keys of `section` with one reading of the file.
void getPrivateProfileInts(const char* section, const ProfileIntKey* keys, std::size_t count, const char* fileName);

// Why a write left a profile file as it was: the file (its path, or the
// bare name when there is no settings folder) and the reason in one line.
struct ProfileWriteFailure {
  std::string path;
  std::string reason;
};

// Sets the keys of `section` in the file to the given texts in one
// replacement of the file, keeping every other byte of it. The file either
// keeps its old content or gets the complete new one; in the first case the
// failure is returned. A file that is not a regular file, is read-only, is
// larger than kProfileSizeLimit or would grow past it is left as it is.
std::optional<ProfileWriteFailure> writePrivateProfileStrings(const char* section, const ProfileKeyValue* pairs,
                                                              std::size_t count, const char* fileName);

// The text of a profile file after setting `key` of `section` to `value`:
// the first such key has its value replaced, a missing key is added after the
// last key line of the section's first part, a missing section is added at
// the end of the file.
std::string setProfileKey(std::string_view text, std::string_view section, std::string_view key,
                          std::string_view value);
