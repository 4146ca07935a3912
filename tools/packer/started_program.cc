// The program the stub's defaults start (see started_program.h).
#include "tools/packer/started_program.h"

#include "driver/config_block.h"

namespace {

char16_t Lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

bool SameName(const std::u16string &a, const std::string &b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); i++)
    if (Lower(a[i]) != Lower(char16_t(static_cast<unsigned char>(b[i]))))
      return false;
  return true;
}

// The file name the stub's defaults start, or empty when the configuration
// names the program.
std::string DefaultStartedProgram(const std::string &configText) {
  if (configText.empty())
    return "SetupQuellfield.exe";
  BString bytes;
  for (char c : configText)
    bytes += c;
  CSfxConfig config;
  if (!ParseConfigText(bytes, config))
    return std::string();  // refused elsewhere
  // The stub goes by the values, not the keys: an empty value counts as
  // none.
  if (!FindConfigValue(config, "ExecuteFile").IsEmpty() || !FindConfigValue(config, "RunProgram").IsEmpty())
    return std::string();
  return "setup.exe";
}

}  // namespace

std::string MissingProgramWarning(const std::string &configText, const std::vector<std::u16string> &topLevelFiles) {
  const std::string program = DefaultStartedProgram(configText);
  if (program.empty())
    return std::string();
  for (const std::u16string &name : topLevelFiles)
    if (SameName(name, program))
      return std::string();
  const std::string why = configText.empty() ? "no configuration is given"
                                             : "the configuration sets neither ExecuteFile nor RunProgram";
  return "the installer will start " + program + " (" + why + "), but the payload has no " + program +
         " at its top level; it would unpack everything and then fail";
}
