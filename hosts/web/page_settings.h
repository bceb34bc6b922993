// The settings of the page: the five keys of the settings file kept in the
// browser's local storage under the same names, with the same values, and
// the query's overrides for one visit.
#pragma once

#include <string>

// The file the page's settings are read through, in the module's own memory
// file system, so that a stored value is read exactly as a value in the
// settings file is.
inline constexpr const char* kPageSettingsFolder = "/settings";

// Rewrites the settings file from the page's storage: each stored key as a
// line of its own, its value cut at the first line break, as the value of
// that line would end in a file. A key that is not stored stays out, so it
// takes its default. Storage that cannot be read reads as empty; a value
// longer than any number is cut to a few kilobytes.
void loadStoredSettings();

// Copies the five keys as the settings file now holds them into the page's
// storage when the file changed since loadStoredSettings. Returns an empty
// text, or why the storage refused them.
std::string saveChangedSettings();

extern "C" {
// Sets this visit's overrides from the query's words: order "random" or
// "turn", background one of the named colours, comments a number read as
// the settings file reads "COMM". An empty text leaves that choice to the
// stored settings, and so does a word the command line does not know, which
// is reported (UTF-8, valid until the next call) and otherwise ignored.
const char* pageSetOverrides(const char* order, const char* background, const char* comments);
}
