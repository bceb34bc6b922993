// The language the settings dialog speaks: Japanese, its own, or English for
// a user whose language is another. The dialog's texts, its warning box and
// the help document it opens follow it; the title, the product's name, and
// the pictures' captions do not.
#pragma once

#include <QString>

enum class DialogLanguage { Japanese, English };

// The language for the environment's LANGUAGE, LC_ALL, LC_MESSAGES and LANG
// (each nullptr when unset), read as the C library reads them for messages:
// the first of LC_ALL, LC_MESSAGES and LANG that is set names the locale; a
// locale of C or POSIX, or none, keeps the dialog's own Japanese and ignores
// LANGUAGE. Otherwise the languages of LANGUAGE, then the locale's, are
// tried in turn: Japanese or English as the first of the two found, English
// when neither is.
DialogLanguage dialogLanguageFor(const char* language, const char* lcAll, const char* lcMessages, const char* lang);
DialogLanguage dialogLanguageFromEnvironment();

// Makes the dialog texts that Qt translates speak `language` from now on.
// Returns false, leaving the Japanese texts, when the program carries no
// translation for it.
bool installDialogLanguage(DialogLanguage language);

// A dialog text in the installed language: the context under which the
// translation file holds the dialog's texts.
QString dialogText(const char* japanese);

// A warning of the dialog, built as settingsNotSavedMessage builds its
// message, in the installed language.
QString dialogWarningText(const char* japanese);
