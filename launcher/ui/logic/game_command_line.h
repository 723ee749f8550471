// The game's command line: the selected server, the proxy of local.ini, the
// resource addresses of the update servers and the launcher's pass-through
// arguments, in the form the game parses:
//
//   PATH -updated -zone=NAME -host=ADDRESS:PORT -proxy=IP:PORT RESURLS PASS
//
// where RESURLS is "-resurlN=BASEVERSION\ " once per update server with a
// resource base. Server values come from zone_info.xml and local.ini, the
// version from the update server: none of them may add or change an argument.
// A value without blank, quote or control character goes on the line as it
// is. A value with a blank is quoted after its "=" ("-zone="A B""), which the
// Windows argument rules read as one argument; backslashes before a closing
// quote are doubled so they do not swallow it. A value with a quote or a
// control character cannot be written so that every reader agrees on it: the
// start is refused.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct ZoneRecord;

// Longest command line CreateProcess takes, without its terminator.
constexpr std::size_t kMaxGameCommandLineLength = 32766;

// The game, below the installation root.
extern const wchar_t kGameRelativePath[];

struct GameCommandLineInputs {
  std::wstring gamePath;             // installation root + kGameRelativePath
  std::wstring serverName;           // "-zone="
  std::wstring serverAddress;        // "-host=" address
  std::wstring serverPort;           // "-host=" port, a text
  std::wstring proxyAddress;         // "-proxy=" address, empty without proxy
  std::int32_t proxyPort = -1;       // "-proxy=" port, -1 without proxy
  std::vector<std::uint16_t> updateServerIds;
  std::wstring lastResVersionNum;    // resource version of the update server
  std::wstring passThroughArgs;      // after RemoveBackDownloadSwitch
};

struct GameCommandLine {
  // 0 when the line was built; otherwise the system error shown in the start
  // failure box: ERROR_INVALID_PARAMETER for a value that cannot go on the
  // line, ERROR_FILENAME_EXCED_RANGE for a line longer than CreateProcess
  // takes.
  DWORD error = 0;
  std::wstring line;
  // With ERROR_INVALID_PARAMETER: which argument held the value ("-zone=").
  std::wstring refusedArgument;
};

GameCommandLine BuildGameCommandLine(const GameCommandLineInputs& inputs);

// The inputs for `record` with the launcher's settings.
GameCommandLineInputs GameCommandLineInputsFor(const ZoneRecord& record, const std::wstring& installRoot,
                                               const std::wstring& proxyAddress, std::int32_t proxyPort,
                                               const std::wstring& lastResVersionNum,
                                               const std::wstring& passThroughArgs);

// "-resurlN=BASEVERSION\ " for each update-server id that has a resource
// base, numbered from 0 without gaps; ids of 4 or more have none and are
// skipped. False (with `refusedArgument`) when a value cannot go on the line.
bool BuildResourceAddressList(const std::vector<std::uint16_t>& updateServerIds,
                              const std::wstring& lastResVersionNum, std::wstring& list,
                              std::wstring& refusedArgument);

// Removes every "-backdownload" from the text, also those that the removal
// of another one closes up: the game is not told to download in the
// background.
void RemoveBackDownloadSwitch(std::wstring& passThroughArgs);

// How a value is written after its "name=".
enum class ArgumentValueForm { Plain, Quoted, Refused };
ArgumentValueForm ClassifyArgumentValue(const std::wstring& value);

// `prefix` (like "-zone=") followed by `value` in its form; false when the
// value is refused. A quoted value's trailing backslashes are doubled.
bool AppendArgument(std::wstring& line, const std::wstring& prefix, const std::wstring& value);
