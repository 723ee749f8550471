// The launcher's application object: the order of everything between the
// program's entry and the end of its window.
#pragma once

#include <string>

class CAutoUpdateApp {
 public:
  CAutoUpdateApp() = default;
  virtual ~CAutoUpdateApp() = default;
  CAutoUpdateApp(const CAutoUpdateApp&) = delete;
  CAutoUpdateApp& operator=(const CAutoUpdateApp&) = delete;

  // The whole start-up; every path ends with the start, after which the
  // program's entry runs ExitInstance and the process ends.
  virtual bool InitInstance();
  // Releases the archive library; the result is the process's exit code.
  virtual int ExitInstance();

  // Folder of the running program, without a trailing "\".
  std::wstring m_moduleDir;
  // Installation folder with a trailing "\".
  std::wstring m_installDir;
};

// The one application object of the process.
extern CAutoUpdateApp theApp;

// Runs the launcher's frame modally and returns when it has ended (start-up
// of a launcher copy, after the resource library and the instance checks).
// The window side sets it before InitInstance runs.
using LauncherFrameRunner = void (*)();
void SetLauncherFrameRunner(LauncherFrameRunner runner);
