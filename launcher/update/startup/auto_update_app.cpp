#include "auto_update_app.h"

#include <winsock2.h>
#include <windows.h>
#include <objidl.h>

#include <gdiplus.h>
#include <commctrl.h>
#include <shellapi.h>

#include <cstdint>
#include <vector>

#include "archive_tool.h"
#include "classlib/message_box.h"
#include "command_line.h"
#include "launcher_handover.h"
#include "logger.h"
#include "paths.h"
#include "resource_library.h"
#include "setup_timing.h"
#include "single_instance.h"
#include "start_values.h"
#include "winsock_startup.h"

CAutoUpdateApp theApp;

namespace {

LauncherFrameRunner g_frameRunner = nullptr;

// A start that cannot go on tells the player why: this process has no
// window of its own yet, and without the box the start would just vanish.
void ShowStartFailure(const std::wstring& text) {
  classlib::ShowMessageBox(text.c_str(), L"Brevanix", MB_OK | MB_ICONERROR);
}

std::wstring TempNotUsableText(const std::wstring& temp) {
  return L"启动器旁边的 temp 文件夹中装有其他文件（例如另一份游戏），启动器不会改动它，因此无法启动。\r\n"
         L"请将该文件夹移走或改名后重试：\r\n" + temp;
}

std::wstring HandOverFailedText(const std::wstring& launcher) {
  return L"无法启动游戏目录中的启动器，也无法将其修复，请重新安装游戏：\r\n" + launcher;
}

// The program's arguments, its own name first.
std::vector<std::wstring> ProgramArguments() {
  std::vector<std::wstring> arguments;
  int count = 0;
  wchar_t** list = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!list) return arguments;
  for (int i = 0; i < count; ++i) arguments.emplace_back(list[i]);
  LocalFree(list);
  return arguments;
}

}  // namespace

void SetLauncherFrameRunner(LauncherFrameRunner runner) { g_frameRunner = runner; }

bool CAutoUpdateApp::InitInstance() {
  MarkSetupStep("start-up entered");
  InitArchiveLibrary();
  InitCommonControls();
  // Start-up step to come with the window: the class library's own set-up
  // (control container for the web page, registry key name).

  std::wstring logDirectory;
  GetInstallPath(L"log\\", logDirectory);
  ConfigureLauncherLog(logDirectory);
  MarkSetupStep("log opened");

  const std::vector<std::wstring> programArguments = ProgramArguments();
  std::vector<std::wstring> arguments;
  if (programArguments.size() > 1) arguments.assign(programArguments.begin() + 1, programArguments.end());
  if (!arguments.empty()) LogInfo() << L"PARAM OUT:" << arguments.front();
  const LauncherCommandLine commandLine = ReadLauncherCommandLine(arguments);
  if (!commandLine.switchWithoutData.empty()) {
    LogInfo() << L"you have " << commandLine.switchWithoutData << L",but have no data";
    return true;
  }
  g_startMode = commandLine.startMode;
  g_passThroughArgs = commandLine.passThroughArgs;
  g_backDownload = commandLine.backDownload;

  LogInfo() << L"nupdate: " << g_startMode;
  LogInfo() << L"filename: " << GetExePath();

  if (!AcquireSingleInstance()) return false;

  LogInfo() << L"argc:" << static_cast<std::uint32_t>(programArguments.size());
  LogInfo() << L"检测Brevanix启动参数开始 " << g_passThroughArgs;

  if (g_startMode == StartMode_None || g_startMode == StartMode_Restart) {
    const std::wstring installationLauncher = InstallationLauncherAbove();
    if (!installationLauncher.empty()) {
      LogInfo() << L"started in the installation's temp folder, handing over to " << installationLauncher;
      if (!HandOverToInstallationLauncher(installationLauncher)) {
        // Read before the log line, whose own calls may set another.
        const DWORD error = GetLastError();
        LogError() << L"hand-over to the installation's launcher failed, sys error : "
                   << static_cast<std::uint32_t>(error);
        ShowStartFailure(HandOverFailedText(installationLauncher));
      }
      return false;
    }
    const std::wstring temp = LauncherTempFolder();
    if (!IsLauncherTempUsable(temp)) {
      LogError() << L"temp folder is not the launcher's own (an installation or a link), left as it is : " << temp;
      ShowStartFailure(TempNotUsableText(temp));
      return false;
    }
    LogInfo() << L"启动Brevanix,准备复制本身到temp目录";
    if (!CopySelfToTempAndRun()) {
      LogError() << L"复制本身到temp目录出错，本身退出，update进程未启动，启动游戏失败";
    }
    return false;
  }

  if (!LoadResourceLibrary(L"Brevanix.dll")) {
    LogError() << L"Brevanix.dll" << L" error code : " << static_cast<std::uint32_t>(GetLastError());
    return false;
  }

  MarkSetupStep("resource library loaded");
  if (RaiseRunningLauncher()) {
    FreeResourceLibrary();
    return false;
  }
  Gdiplus::GdiplusStartupInput gdiplusInput;
  ULONG_PTR gdiplusToken = 0;
  if (Gdiplus::GdiplusStartup(&gdiplusToken, &gdiplusInput, nullptr) != Gdiplus::Ok) {
    FreeResourceLibrary();
    ReleaseLauncherIdMapping();
    return false;
  }

  const std::wstring programPath = GetExePath();
  m_moduleDir = programPath.substr(0, programPath.rfind(L'\\'));
  // The copy runs in the installation's "temp" folder; a copy started
  // anywhere else takes its own folder as the installation.
  std::wstring programName;
  GetExeFileName(programName);
  m_installDir = InstallRootFor(m_moduleDir + L"\\", programName);

  StartupWinsock();
  MarkSetupStep("GDI+ and Windows Sockets started");
  // The frame and its GDI+ picture end inside the runner, before GDI+ does.
  if (g_frameRunner) g_frameRunner();

  Gdiplus::GdiplusShutdown(gdiplusToken);
  FreeResourceLibrary();
  ReleaseLauncherIdMapping();
  WSACleanup();
  return false;
}

int CAutoUpdateApp::ExitInstance() {
  FreeArchiveLibrary();
  return 0;
}
