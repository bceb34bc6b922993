#include "hosts/win32/japanese_fonts.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace {

// A face by both of its names: GDI lists a face by its Japanese name on a
// Japanese system and by its English one elsewhere.
struct FaceNames {
  const wchar_t* japanese;
  const wchar_t* english;
};

// The Japanese faces of every Windows 10 and 11 installation, after
// Microsoft's lists of the fonts of Windows 10 and of Windows 11 in its
// typography documentation (learn.microsoft.com/typography/fonts/
// windows_10_font_list and windows_11_font_list), which name the Meiryo,
// Mincho and BIZ UD faces as the optional "Japanese Supplemental Fonts" and
// these as present in every edition. In order of preference: the classic
// gothic faces the dialog and the captions were made for, then the newer one.
constexpr FaceNames kShippedProportionalFaces[] = {
    {L"ＭＳ Ｐゴシック", L"MS PGothic"},
    {L"MS UI Gothic", L"MS UI Gothic"},
    {L"Yu Gothic UI", L"Yu Gothic UI"},
    {L"游ゴシック", L"Yu Gothic"},
};
constexpr FaceNames kShippedFixedFaces[] = {
    {L"ＭＳ ゴシック", L"MS Gothic"},
};

struct JapaneseFace {
  std::wstring name;
  bool fixedPitch;
};

int CALLBACK collectFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM found) {
  auto& faces = *reinterpret_cast<std::vector<JapaneseFace>*>(found);
  // A face whose name starts with "@" is the same face turned for vertical
  // writing.
  if (font->lfFaceName[0] != L'@') {
    faces.push_back({font->lfFaceName, (font->lfPitchAndFamily & 0x3) == FIXED_PITCH});
  }
  return 1;
}

// Every installed face that has the Japanese character set, in the order GDI
// lists them.
std::vector<JapaneseFace> installedJapaneseFaces() {
  std::vector<JapaneseFace> faces;
  HDC screen = GetDC(nullptr);
  LOGFONTW query{};
  query.lfCharSet = SHIFTJIS_CHARSET;
  EnumFontFamiliesExW(screen, &query, collectFace, reinterpret_cast<LPARAM>(&faces), 0);
  ReleaseDC(nullptr, screen);
  return faces;
}

bool isInstalled(const std::vector<JapaneseFace>& faces, const std::wstring& name) {
  return std::any_of(faces.begin(), faces.end(), [&](const JapaneseFace& face) { return face.name == name; });
}

// The other name of a shipped face, or `name` itself.
std::wstring otherName(const std::wstring& name) {
  for (const FaceNames& face : kShippedProportionalFaces) {
    if (name == face.japanese) return face.english;
    if (name == face.english) return face.japanese;
  }
  for (const FaceNames& face : kShippedFixedFaces) {
    if (name == face.japanese) return face.english;
    if (name == face.english) return face.japanese;
  }
  return name;
}

}  // namespace

std::wstring japaneseFace(const std::wstring& wanted, bool fixedPitch) {
  const std::vector<JapaneseFace> faces = installedJapaneseFaces();
  if (isInstalled(faces, wanted) || isInstalled(faces, otherName(wanted))) return wanted;
  const auto shipped = [&](const auto& list) -> std::wstring {
    for (const FaceNames& face : list) {
      if (isInstalled(faces, face.japanese)) return face.japanese;
      if (isInstalled(faces, face.english)) return face.english;
    }
    return {};
  };
  std::wstring chosen = fixedPitch ? shipped(kShippedFixedFaces) : shipped(kShippedProportionalFaces);
  if (chosen.empty()) chosen = fixedPitch ? shipped(kShippedProportionalFaces) : shipped(kShippedFixedFaces);
  if (!chosen.empty()) return chosen;
  for (const JapaneseFace& face : faces) {
    if (face.fixedPitch == fixedPitch) return face.name;
  }
  return faces.empty() ? wanted : faces.front().name;
}
