// One launcher at a time: the named instance mutex, held by every launcher
// process until it ends and so passed from one launcher process to the next,
// and the two named mappings through which a starting copy finds and raises a
// launcher window that is already open.
#pragma once

#include <windows.h>
#include <tlhelp32.h>

#include <cstdint>
#include <string>

extern const wchar_t kInstanceMutexName[];  // "Global\HV-PX-CLIENT-MUTEX-QVR"
// Held, never released or closed, until the process ends.
extern HANDLE g_instanceMutex;

// Claims the instance mutex. Mode 0: false when another launcher holds it.
// Modes 1 to 3 (started by another launcher): waits until the starting
// launcher has ended, then true.
bool AcquireSingleInstance();

// The process-list entry of this process, whose parent is the launcher that
// started it. False when the process list is not available.
bool FindParentProcessId(PROCESSENTRY32W& entry);
// Waits until the entry's parent process has ended. False (no wait) when the
// parent id is 0 or the process cannot be opened.
bool WaitForParentProcess(const PROCESSENTRY32W& entry);

// Collects top-level windows during a walk over all of them.
class CWindowIterator {
 public:
  CWindowIterator();
  virtual ~CWindowIterator();
  CWindowIterator(const CWindowIterator&) = delete;
  CWindowIterator& operator=(const CWindowIterator&) = delete;

  // Walks all top-level windows; the first accepted one, or none.
  HWND FindFirst();
  std::uint32_t count() const { return m_count; }
  bool found() const { return m_found; }

 protected:
  static BOOL CALLBACK EnumProc(HWND window, LPARAM iterator);
  // Keeps the window when it is accepted and there is room; always goes on.
  virtual BOOL AddWindow(HWND window);
  virtual bool AcceptWindow(HWND window);

 private:
  static constexpr std::uint32_t kCapacity = 1024;
  HWND* m_windows;
  std::uint32_t m_capacity = kCapacity;
  std::uint32_t m_count = 0;
  bool m_found = false;
};

// Accepts the visible windows of one process.
class CMainWindowIterator : public CWindowIterator {
 public:
  explicit CMainWindowIterator(DWORD processId) : m_processId(processId) {}

 protected:
  bool AcceptWindow(HWND window) override;

 private:
  DWORD m_processId;
};

// Restores a minimised window and brings it to the top and the foreground.
void RaiseWindow(HWND window);

// For a launcher copy (modes 1 and 3) after the resource library is loaded:
// raises the visible window of the process that the foreign-instance mapping
// (string IDS_FOREIGN_INSTANCE_MAPPING) or the launcher id mapping (string
// IDS_LAUNCHER_ID_MAPPING) names. True when a window was raised: this start
// ends. Otherwise this process's id is published in the launcher id mapping,
// which stays until ReleaseLauncherIdMapping. A mapping held by a process
// without a visible window is looked at again every `pauseMs` for at most
// `timeoutMs`.
bool RaiseRunningLauncher(std::uint32_t timeoutMs = 30000, std::uint32_t pauseMs = 100);
// Unmaps and closes this process's launcher id mapping.
void ReleaseLauncherIdMapping();
