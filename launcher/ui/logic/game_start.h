// Starting the game for the selected server: the check of the selection, the
// command line built under the controller mutex, the process start and what
// the window shows when it fails. The window's start button and its status
// poll call StartGameForServer and act on the outcome.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

struct ZoneRecord;
class UpdateControl;

// Starts the game: `gamePath` is the program to run, `commandLine` its
// command line; no handle inheritance, no creation flags, the launcher's
// environment and current folder. 0 or the system error. The launcher does not
// wait for the game; a caller that wants to gets the process handle in
// `process` (close it), otherwise it is closed here.
DWORD StartGameProcess(const std::wstring& gamePath, const std::wstring& commandLine, HANDLE* process = nullptr);

// The text of the start failure box for a system error.
std::wstring GameStartFailureText(DWORD error);

enum class GameStartResult {
  NoServer,  // no row selected, or its list number is outside 1 to 9999
  Started,   // the launcher closes
  Failed,    // the box; the launcher stays open
};

struct GameStartOutcome {
  GameStartResult result = GameStartResult::NoServer;
  // The box to show; empty when none (a quiet start without a server).
  std::wstring boxText;
  std::wstring commandLine;
  DWORD error = 0;
};

struct GameStartSettings {
  std::wstring installRoot;  // with a trailing "\"
  std::wstring proxyAddress;
  std::int32_t proxyPort = -1;
  // Gives the controller mutex and the resource version.
  UpdateControl* controller = nullptr;
  // The launcher's pass-through arguments; "-backdownload" is removed from
  // them for good, as the game start has always done.
  std::wstring* passThroughArgs = nullptr;
  // Where the process is started; tests put a recorder here.
  DWORD (*startProcess)(const std::wstring& gamePath, const std::wstring& commandLine, HANDLE* process) =
      StartGameProcess;
};

// `selected` is the record of the tree's selected row, or null. `quiet`
// suppresses the box for a missing or invalid server (the start of the
// "already the latest version" status).
GameStartOutcome StartGameForServer(const ZoneRecord* selected, bool quiet, const GameStartSettings& settings);
