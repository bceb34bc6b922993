// The program's texts are code-page-932 bytes (UTF-8 for the dialog
// template); the system's calls take UTF-16. These conversions are made
// where the texts meet the system, so they read the same on every system
// locale.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// UTF-16 of `bytes` read in code page `codePage`.
inline std::wstring wideFrom(std::string_view bytes, UINT codePage) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  const int length = MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) MultiByteToWideChar(codePage, 0, bytes.data(), size, wide.data(), length);
  return wide;
}

inline std::wstring wideFromCp932(std::string_view bytes) { return wideFrom(bytes, 932); }
inline std::wstring wideFromUtf8(std::string_view bytes) { return wideFrom(bytes, CP_UTF8); }

inline std::string utf8From(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, bytes.data(), length, nullptr, nullptr);
  return bytes;
}
