// A command given as one word of the command line (--lock-command "swaylock
// -c 000000") read into the words of its argument vector, the way a shell
// splits words but with nothing expanded: no variables, no globbing, no
// redirection, no second command. The program is then run directly, so the
// text can never do more than start that one program.
#pragma once

#include <string>
#include <vector>

// Splits `text` at spaces and tabs; '...' keeps everything literally,
// "..." keeps everything but \" and \\, and a backslash outside quotes
// keeps the next character. Returns false, with `error` saying why, for an
// unterminated quote, a trailing backslash or a command with no words.
bool splitCommandWords(const std::string& text, std::vector<std::string>& words, std::string& error);
