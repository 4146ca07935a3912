#include "tools/packer/config_text.h"

#include "driver/config_block.h"

const char *const kConfigKeys[7] = {"Title",      "BeginPrompt", "Progress",         "Directory",
                                    "RunProgram", "ExecuteFile", "ExecuteParameters"};

std::string BuildConfigText(const std::vector<std::pair<std::string, std::string>> &pairs) {
  std::string text = "\n";
  for (const auto &pair : pairs) {
    text += pair.first + "=\"";
    for (char c : pair.second) {
      switch (c) {
        case '\\': text += "\\\\"; break;
        case '"': text += "\\\""; break;
        case '\n': text += "\\n"; break;
        case '\t': text += "\\t"; break;
        default: text += c;
      }
    }
    text += "\"\n";
  }
  return text;
}

std::string BuildConfigBlock(const std::string &text) {
  // Written out here rather than taken from the stub's stored markers:
  // those hold a comma until the stub's start-up fixes them.
  return ";!@Install@!UTF-8!" + text + ";!@InstallEnd@!";
}

namespace {

bool Parses(const std::string &text) {
  BString bytes;
  for (char c : text)
    bytes += c;
  CSfxConfig config;
  return ParseConfigText(bytes, config);
}

}  // namespace

bool CheckConfigText(const std::string &text, std::string *reason) {
  if (text.find('\0') != std::string::npos) {
    *reason = "the configuration holds a zero byte";
    return false;
  }
  if (text.find(";!@InstallEnd@!") != std::string::npos) {
    *reason = "the configuration holds the end marker";
    return false;
  }
  if (Parses(text))
    return true;
  // The parser says only whether the whole text is good. The first line
  // after which no complete prefix parses any more is where it went wrong:
  // every prefix that ends at an entry's end parses.
  size_t lastGoodEnd = 0;
  for (size_t pos = text.find('\n'); pos != std::string::npos; pos = text.find('\n', pos + 1))
    if (Parses(text.substr(0, pos + 1)))
      lastGoodEnd = pos + 1;
  size_t line = 1;
  for (size_t i = 0; i < lastGoodEnd; i++)
    if (text[i] == '\n')
      line++;
  // Skip blank lines and comments after the last good prefix.
  size_t i = lastGoodEnd;
  while (i < text.size()) {
    size_t end = text.find('\n', i);
    if (end == std::string::npos)
      end = text.size();
    const std::string lineText = text.substr(i, end - i);
    const size_t first = lineText.find_first_not_of(" \t\r");
    if (first != std::string::npos && lineText[first] != ';')
      break;
    i = end + 1;
    line++;
  }
  *reason = "configuration error at line " + std::to_string(line) +
            " (expected Key=\"value\"; quotes closed, valid UTF-8, no entry starting with \"=\")";
  return false;
}
