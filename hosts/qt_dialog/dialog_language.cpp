/*
 * Picks Japanese or English for the dialog from the locale variables and translates its texts. The
 * Japanese source strings are themselves the lookup keys, so Japanese needs no translator and a
 * text without a translation stays Japanese. Installing a language swaps the one translator held
 * here, which later lookups go through; it needs the application object to exist.
 */
#include "hosts/qt_dialog/dialog_language.h"

#include <QCoreApplication>
#include <QTranslator>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "config/settings.h"

namespace {

constexpr const char* kContext = "Tazuneko";
// The English translation, compiled into the program.
constexpr const char* kEnglishTranslation = ":/translations/tazuneko_en.qm";

bool isSet(const char* value) { return value != nullptr && *value != '\0'; }

// "C", "POSIX" and their encodings ("C.UTF-8") are the locale of no language.
bool isPlainLocale(std::string_view locale) {
  const std::string_view name = locale.substr(0, locale.find_first_of(".@"));
  return name == "C" || name == "POSIX";
}

// The language part of a locale or LANGUAGE entry: "en" of "en_GB.UTF-8".
std::string_view languageOf(std::string_view entry) { return entry.substr(0, entry.find_first_of("_.@")); }

// Qt keeps only a pointer to an installed translator, so this static owns it for as long as it is
// in use.
std::unique_ptr<QTranslator>& installedTranslator() {
  static std::unique_ptr<QTranslator> translator;
  return translator;
}

}  // namespace

DialogLanguage dialogLanguageFor(const char* language, const char* lcAll, const char* lcMessages, const char* lang) {
  // An empty variable counts as unset, so the next one decides.
  const char* locale = isSet(lcAll) ? lcAll : isSet(lcMessages) ? lcMessages : isSet(lang) ? lang : nullptr;
  // Comes before LANGUAGE is read: without a real locale, even LANGUAGE=en gives Japanese.
  if (locale == nullptr || isPlainLocale(locale)) return DialogLanguage::Japanese;
  std::string_view preferences = isSet(language) ? language : "";
  // The first entry that is ja or en wins and others are skipped: "fr:en_GB:ja" gives English even
  // under LANG=ja_JP.UTF-8.
  for (;;) {
    const std::size_t colon = preferences.find(':');
    const std::string_view entry = languageOf(preferences.substr(0, colon));
    if (entry == "ja") return DialogLanguage::Japanese;
    if (entry == "en") return DialogLanguage::English;
    if (colon == std::string_view::npos) break;
    preferences.remove_prefix(colon + 1);
  }
  return languageOf(locale) == "ja" ? DialogLanguage::Japanese : DialogLanguage::English;
}

DialogLanguage dialogLanguageFromEnvironment() {
  return dialogLanguageFor(std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                           std::getenv("LANG"));
}

bool installDialogLanguage(DialogLanguage language) {
  std::unique_ptr<QTranslator>& installed = installedTranslator();
  // Removed before it is destroyed, so that Qt never holds a dangling pointer.
  if (installed != nullptr) {
    QCoreApplication::removeTranslator(installed.get());
    installed.reset();
  }
  if (language == DialogLanguage::Japanese) return true;
  auto translator = std::make_unique<QTranslator>();
  // On failure no translator is left installed, and texts stay Japanese.
  if (!translator->load(QString::fromLatin1(kEnglishTranslation))) return false;
  QCoreApplication::installTranslator(translator.get());
  installed = std::move(translator);
  return true;
}

QString dialogText(const char* japanese) { return QCoreApplication::translate(kContext, japanese); }

QString dialogWarningText(const char* japanese) {
  const std::string translated = translateMessageLines(japanese, [](const std::string& text) {
    return QCoreApplication::translate(kContext, text.c_str()).toStdString();
  });
  return QString::fromStdString(translated);
}
