/*
 * Takes a selected server from check to running process. StartGameForServer reads the record and
 * builds the command line under the controller's mutex, releases it, then starts the process
 * through the settings' function pointer. Errors from building the line and from the system share
 * one path, which logs them and picks the text for the box. A missing or out-of-range server ends
 * earlier, without a log entry.
 */
#include "game_start.h"

#include "game_command_line.h"
#include "logger.h"
#include "update_control.h"
#include "update_status.h"
#include "zone_record.h"

namespace {

constexpr std::uint16_t kFirstListNumber = 1;
constexpr std::uint16_t kLastListNumber = 9999;
constexpr std::int32_t kStatusChooseServer = 22;

// Holds the mutex for one scope, so early returns release it too. A null handle means no locking
// at all.
class ControllerMutex {
 public:
  explicit ControllerMutex(HANDLE mutex) : mutex_(mutex) {
    if (mutex_ != nullptr) WaitForSingleObject(mutex_, INFINITE);
  }
  ~ControllerMutex() {
    if (mutex_ != nullptr) ReleaseMutex(mutex_);
  }
  ControllerMutex(const ControllerMutex&) = delete;
  ControllerMutex& operator=(const ControllerMutex&) = delete;

 private:
  HANDLE mutex_;
};

GameStartOutcome NoServer(bool quiet) {
  GameStartOutcome outcome;
  outcome.result = GameStartResult::NoServer;
  if (!quiet) outcome.boxText = UpdateStatusText(kStatusChooseServer);
  return outcome;
}

}  // namespace

DWORD StartGameProcess(const std::wstring& gamePath, const std::wstring& commandLine, HANDLE* process) {
  if (process != nullptr) *process = nullptr;
  // CreateProcess may write into the command line.
  std::wstring writable = commandLine;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started = {};
  // The program is named separately from the command line, so quoting in the line cannot change
  // which file runs. `&writable[0]` supplies the modifiable buffer.
  if (!CreateProcessW(gamePath.c_str(), &writable[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &started)) {
    return GetLastError();
  }
  // Closing a handle does not end the thread or process; it only gives up this process's hold on
  // it.
  CloseHandle(started.hThread);
  if (process != nullptr) {
    *process = started.hProcess;
  } else {
    CloseHandle(started.hProcess);
  }
  return 0;
}

std::wstring GameStartFailureText(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_PATHNAME:
      return L"启动游戏失败！无法找到游戏启动所需文件！";
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_ACCESS_DENIED:
      return L"启动游戏失败！无法运行游戏启动文件！";
    default:
      // Other codes are shown as a number: ERROR_INVALID_PARAMETER, for example, ends the text
      // with "Error=87".
      return L"启动游戏失败！\r\nError=" + std::to_wstring(error);
  }
}

GameStartOutcome StartGameForServer(const ZoneRecord* selected, bool quiet, const GameStartSettings& settings) {
  if (selected == nullptr) return NoServer(quiet);
  GameCommandLine command;
  std::wstring gamePath;
  {
    // The scope covers the record, the pass-through text and the version, so they are read
    // together. It ends before the process start, which therefore does not hold up other users of
    // the mutex.
    ControllerMutex lock(settings.controller != nullptr ? settings.controller->mutex() : nullptr);
    if (selected->listNumber < kFirstListNumber || selected->listNumber > kLastListNumber) return NoServer(quiet);
    std::wstring passThrough;
    if (settings.passThroughArgs != nullptr) {
      // Edits the caller's string in place; the copy below lets the line be built from a local
      // value.
      RemoveBackDownloadSwitch(*settings.passThroughArgs);
      passThrough = *settings.passThroughArgs;
    }
    const std::wstring version =
        settings.controller != nullptr ? settings.controller->GetLastResVersionNum() : std::wstring();
    const GameCommandLineInputs inputs = GameCommandLineInputsFor(
        *selected, settings.installRoot, settings.proxyAddress, settings.proxyPort, version, passThrough);
    gamePath = inputs.gamePath;
    command = BuildGameCommandLine(inputs);
  }

  GameStartOutcome outcome;
  outcome.commandLine = command.line;
  outcome.error = command.error;
  // A line that could not be built is not started. Its error goes through the same failure path as
  // one from startProcess, with an empty command line in the outcome.
  if (command.error == ERROR_INVALID_PARAMETER) {
    LogError() << L"game command line: the value of \"" << command.refusedArgument
               << L"\" holds a quote or a control character";
  } else if (command.error != 0) {
    LogError() << L"game command line: longer than " << kMaxGameCommandLineLength << L" characters";
  } else {
    outcome.error = settings.startProcess(gamePath, command.line, nullptr);
  }
  if (outcome.error == 0) {
    outcome.result = GameStartResult::Started;
    return outcome;
  }
  LogError() << L"open game error : command-->" << command.line;
  LogError() << L"启动游戏失败！\r\nError" << static_cast<std::uint32_t>(outcome.error);
  outcome.result = GameStartResult::Failed;
  outcome.boxText = GameStartFailureText(outcome.error);
  return outcome;
}
