// The English face of the program's dialog on Windows: the translations in
// its string table, made by the build from the same translation file as the
// Linux dialog's, and whether the user reads them.
#pragma once

#include <windows.h>

#include <string>

// The id of the first string of the table: the source texts at even ids from
// here on, each followed by its translation.
inline constexpr UINT kFirstTranslationId = 200;

// Whether the user's display language is one other than Japanese.
bool userReadsEnglish();

// The translation of `japanese` in the string table of `instance`, or
// `japanese` itself when the table has none.
std::wstring translated(HINSTANCE instance, const std::wstring& japanese);
