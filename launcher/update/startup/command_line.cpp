/*
 * Turns the argument list into the launcher's start values and, for the opposite direction, quotes
 * an argument for a new command line.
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
        // The early return leaves startMode at 0 and backDownload false.
        if (i + 1 == arguments.size()) {
          result.switchWithoutData = argument;
          return result;
        }
        // On a mismatch only the switch is passed through, and its follower is examined next: "-c
        // -u update" keeps "-c" and still sets StartMode_Update.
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

std::wstring QuoteCommandLineArgument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      // Backslashes before a quote are doubled and one more escapes the quote: two become five.
      quoted.append(backslashes * 2 + 1, L'\\');
    } else {
      quoted.append(backslashes, L'\\');
    }
    backslashes = 0;
    quoted += c;
  }
  // Trailing backslashes are doubled, or the last would escape the closing quote: "C:\my dir\"
  // ends in two.
  quoted.append(backslashes * 2, L'\\');
  quoted += L'"';
  return quoted;
}
