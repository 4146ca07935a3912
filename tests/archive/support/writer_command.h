// Archives written by other tools (bsdtar, py7zr) for the reader's tests: a
// named shell command with %a for the archive path and %d for the folder
// that holds the files to pack.
#pragma once

#include <string>
#include <utility>

struct CWriterCase {
  const char *Name;
  std::string Command;  // %a: archive path, %d: source folder
};

inline std::string FillWriterCommand(std::string command, const std::string &archive, const std::string &dir) {
  for (auto [key, value] : {std::pair<std::string, std::string>{"%a", archive}, {"%d", dir}})
    for (size_t at; (at = command.find(key)) != std::string::npos;)
      command.replace(at, 2, value);
  return command;
}
