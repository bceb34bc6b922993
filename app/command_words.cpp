/*
 * Reads the text once, left to right, building one word at a time and moving it to the list at a
 * blank or at the end.
 */
#include "app/command_words.h"

bool splitCommandWords(const std::string& text, std::vector<std::string>& words, std::string& error) {
  words.clear();
  std::string word;
  bool inWord = false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char ch = text[at];
    if (ch == ' ' || ch == '\t') {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
      continue;
    }
    // Set before the quotes are read, so '' or "" still yields an empty word, while a run of
    // blanks yields none.
    inWord = true;
    if (ch == '\'') {
      const std::size_t close = text.find('\'', at + 1);
      if (close == std::string::npos) {
        error = "unterminated ' quote";
        return false;
      }
      word.append(text, at + 1, close - at - 1);
      at = close;
    } else if (ch == '"') {
      for (++at;; ++at) {
        if (at >= text.size()) {
          error = "unterminated \" quote";
          return false;
        }
        if (text[at] == '"') break;
        // Skips the backslash only before " or \, so "a\"b" gives a"b but "a\nb" keeps its
        // backslash.
        if (text[at] == '\\' && at + 1 < text.size() && (text[at + 1] == '"' || text[at + 1] == '\\')) ++at;
        word += text[at];
      }
    } else if (ch == '\\') {
      if (at + 1 >= text.size()) {
        error = "a backslash at the end";
        return false;
      }
      word += text[++at];
    } else {
      word += ch;
    }
  }
  if (inWord) words.push_back(std::move(word));
  if (words.empty()) {
    error = "no command";
    return false;
  }
  return true;
}
