// The profile functions of the system, on a file of the user's own: a bare
// file name is the file of that name in %APPDATA%\Tazuneko, which every user
// may write. Earlier versions kept it in the Windows folder, which a normal
// user cannot write since Windows Vista; that file is still read while the
// user has none of their own, and the first save makes the user's file.
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <string>

#include "hosts/win32/wide_text.h"
#include "platform/profile.h"

namespace {

constexpr const wchar_t* kSettingsFolder = L"\\Tazuneko";

bool isBareName(const char* fileName) {
  for (const char* at = fileName; *at != '\0'; ++at) {
    if (*at == '\\' || *at == '/' || *at == ':') return false;
  }
  return true;
}

// %APPDATA%\Tazuneko, or empty when the system names no such folder.
std::wstring userFolder() {
  PWSTR roaming = nullptr;
  std::wstring folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &roaming))) {
    folder = std::wstring(roaming) + kSettingsFolder;
  }
  CoTaskMemFree(roaming);
  return folder;
}

std::wstring userPath(const char* fileName) {
  if (!isBareName(fileName)) return wideFromCp932(fileName);
  const std::wstring folder = userFolder();
  return folder.empty() ? std::wstring() : folder + L"\\" + wideFromCp932(fileName);
}

std::wstring windowsFolderPath(const char* fileName) {
  wchar_t folder[MAX_PATH];
  const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  return std::wstring(folder, length) + L"\\" + wideFromCp932(fileName);
}

bool folderExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The system's own one-line description of `error`, in its language, with
// the number when it has none.
std::string systemErrorText(DWORD error) {
  PWSTR text = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<PWSTR>(&text), 0, nullptr);
  std::wstring line = length > 0 ? std::wstring(text, length) : std::wstring();
  LocalFree(text);
  for (wchar_t& character : line) {
    if (character == L'\r' || character == L'\n') character = L' ';
  }
  while (!line.empty() &&
         (line.back() == L'\n' || line.back() == L'\r' || line.back() == L' ' || line.back() == L'.')) {
    line.pop_back();
  }
  const std::string number = "Windows error " + std::to_string(error);
  return line.empty() ? number : utf8From(line) + " (" + number + ")";
}

bool fileExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The file to read: the user's own, else the one an earlier version left in
// the Windows folder, else the user's (which gives the defaults).
std::wstring readPath(const char* fileName) {
  const std::wstring own = userPath(fileName);
  if (isBareName(fileName) && !fileExists(own)) {
    const std::wstring legacy = windowsFolderPath(fileName);
    if (!legacy.empty() && fileExists(legacy)) return legacy;
  }
  return own;
}

}  // namespace

std::string profilePath(const char* fileName) { return utf8From(userPath(fileName)); }

std::int32_t getPrivateProfileInt(const char* section, const char* key, std::int32_t defaultValue,
                                  const char* fileName) {
  const std::wstring path = readPath(fileName);
  if (path.empty()) return defaultValue;
  return static_cast<std::int32_t>(
      GetPrivateProfileIntW(wideFromCp932(section).c_str(), wideFromCp932(key).c_str(), defaultValue, path.c_str()));
}

void getPrivateProfileInts(const char* section, const ProfileIntKey* keys, std::size_t count, const char* fileName) {
  const std::wstring path = readPath(fileName);
  if (path.empty()) return;
  const std::wstring wideSection = wideFromCp932(section);
  for (std::size_t index = 0; index < count; ++index) {
    *keys[index].value = static_cast<std::int32_t>(GetPrivateProfileIntW(
        wideSection.c_str(), wideFromCp932(keys[index].key).c_str(), *keys[index].value, path.c_str()));
  }
}

std::optional<ProfileWriteFailure> writePrivateProfileStrings(const char* section, const ProfileKeyValue* pairs,
                                                              std::size_t count, const char* fileName) {
  const std::wstring path = userPath(fileName);
  if (path.empty()) return ProfileWriteFailure{fileName, "there is no settings folder"};
  if (isBareName(fileName) && !CreateDirectoryW(userFolder().c_str(), nullptr)) {
    const DWORD error = GetLastError();
    if (error != ERROR_ALREADY_EXISTS || !folderExists(userFolder())) {
      return ProfileWriteFailure{utf8From(path), systemErrorText(error)};
    }
  }
  const std::wstring wideSection = wideFromCp932(section);
  for (std::size_t index = 0; index < count; ++index) {
    if (!WritePrivateProfileStringW(wideSection.c_str(), wideFromCp932(pairs[index].key).c_str(),
                                    wideFromCp932(pairs[index].value).c_str(), path.c_str())) {
      return ProfileWriteFailure{utf8From(path), systemErrorText(GetLastError())};
    }
  }
  return std::nullopt;
}
