/*
 * Walks the arguments once, looking for a switch followed by its exact value. The first such pair
 * sets the mode and ends the search; other arguments are appended to the pass-through text.
 */
#include "command_line.h"

#include "start_values.h"

namespace {

struct ModeSwitch {
  const wchar_t* name;
  const wchar_t* value;
  std::int32_t mode;
};

const ModeSwitch kModeSwitches[] = {
    {L"-c", L"update", StartMode_Copy},
    {L"-r", L"Restart", StartMode_Restart},
    {L"-u", L"update", StartMode_Update},
};

}  // namespace

LauncherCommandLine ReadLauncherCommandLine(const std::vector<std::wstring>& arguments) {
  LauncherCommandLine result;
  bool examining = true;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::wstring& argument = arguments[i];
    if (examining) {
      const ModeSwitch* match = nullptr;
      for (const auto& modeSwitch : kModeSwitches) {
        if (argument == modeSwitch.name) match = &modeSwitch;
      }
      if (match) {
        // Returns at once, so backDownload stays false whatever came before.
        if (i + 1 == arguments.size()) {
          result.switchWithoutData = argument;
          return result;
        }
        // With "-u" and "Update" the case differs: "-u" is passed through and the search goes on
        // at "Update".
        if (arguments[i + 1] == match->value) {
          result.startMode = match->mode;
          examining = false;
          ++i;
          continue;
        }
      }
    }
    result.passThroughArgs += argument;
  }
  result.backDownload = result.passThroughArgs.find(L"-backdownload") != std::wstring::npos;
  return result;
}
