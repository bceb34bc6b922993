#include "hosts/idle_watch/saver_arguments.h"

std::vector<std::string> saverArguments(const std::vector<std::string>& watcherArguments) {
  std::vector<std::string> arguments{"/s"};
  for (std::size_t index = 0; index < watcherArguments.size(); ++index) {
    const std::string& word = watcherArguments[index];
    // Long options are spelt with one dash or two.
    const std::string name = word.starts_with("--") ? word.substr(2) : word.starts_with("-") ? word.substr(1) : word;
    if (name == "idle" || name == "lock-command") {
      ++index;  // and its value
    } else if (name != "lock") {
      arguments.push_back(word);
    }
  }
  return arguments;
}
