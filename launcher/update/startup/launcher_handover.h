// The hand-over between launcher processes: the launcher started in the
// installation copies itself and its support files into "temp" and starts the
// copy, so that an update can replace the launcher's own files; after such a
// replacement the copy starts the outer launcher again.
#pragma once

#include <string>
#include <vector>

class IUpdateRunHost;
class UpdateControl;

// A support file copied beside the program into "temp": the source below the
// program's folder, the target below "temp".
struct TempCopyFile {
  const wchar_t* source;
  const wchar_t* target;
};
// The resource library. The launcher links its runtime statically, so no
// runtime library travels with it.
extern const std::vector<TempCopyFile> kTempCopyFiles;

// The folder the launcher copies itself into: "temp" beside the program,
// with a trailing "\".
std::wstring LauncherTempFolder();
// Whether the launcher may put its copy into `temp`: true for a missing
// folder and for one of its own; false for a folder that holds an
// installation (a game installed in a folder named "temp") and for a link to
// a folder elsewhere. Neither is the launcher's to write into.
bool IsLauncherTempUsable(const std::wstring& temp);

// Copies the running program and kTempCopyFiles into "temp" beside it, each
// replacing what lies at its name there (never written through a link), and
// starts the copy with "-c update" (mode 2: "-u update") and the pass-through
// arguments. Nothing else in "temp" is touched but the temporary files of a
// copy that was killed. True when the copy started.
bool CopySelfToTempAndRun();

// A start of the copy in an installation's "temp" folder itself (a taskbar
// pin of the running launcher, a double-click there) must not copy itself a
// level deeper and take "temp" for the installation: the installation's own
// launcher does the hand-over instead.
// The installation's launcher (root and this program's name) when this
// program runs in what InstallRootFor takes for an installation's "temp";
// empty otherwise, so a game installed in a folder named "temp" starts as
// any other.
std::wstring InstallationLauncherAbove();
// Starts that launcher as this one was started (mode 0 or 2, the same
// pass-through arguments); this start then ends. Each of the installation's
// launcher files that is missing or empty is first put back from the copy
// (the support files, then the program), and a program that is there but
// does not run is replaced by this one. True when it was started; false with
// the thread's last error, the launcher then as whole as it could be made.
bool HandOverToInstallationLauncher(const std::wstring& launcher);

// The command line of a launcher started by another: the program in quotes,
// the mode switch pair (if any), then the pass-through arguments as one
// argument.
std::wstring LauncherCommandLineFor(const std::wstring& program, const wchar_t* modeSwitch,
                                    const std::wstring& passThroughArgs);

// The outer launcher of a copy: `programPath` without "temp\" and the program's
// name, then the name; a program that does not run from "temp" is its own.
std::wstring OuterLauncherPath(const std::wstring& programPath, const std::wstring& name);

// After the update replaced the launcher's own files, on the update run's
// thread: starts the outer launcher with "-r Restart" and the pass-through
// arguments, takes the controller mutex for good, stops the window's status
// poll and ends the process through the host. Does not return in the launcher.
void RestartOuterLauncher(UpdateControl& control, IUpdateRunHost& host);
