#include "hosts/win32/translations.h"

namespace {

// String `id` of the table, empty when there is none: LoadStringW with no
// buffer gives the string where the resource holds it, not ended by a null.
std::wstring tableString(HINSTANCE instance, UINT id) {
  const wchar_t* text = nullptr;
  const int length = LoadStringW(instance, id, reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 && text != nullptr ? std::wstring(text, static_cast<std::size_t>(length)) : std::wstring();
}

}  // namespace

bool userReadsEnglish() { return PRIMARYLANGID(GetUserDefaultUILanguage()) != LANG_JAPANESE; }

std::wstring translated(HINSTANCE instance, const std::wstring& japanese) {
  for (UINT id = kFirstTranslationId;; id += 2) {
    const std::wstring source = tableString(instance, id);
    if (source.empty()) return japanese;
    if (source == japanese) return tableString(instance, id + 1);
  }
}
