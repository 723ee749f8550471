/*
 * Lets one launcher run at a time and brings an open one to the front instead of starting a
 * second. AcquireSingleInstance takes the named mutex, in modes other than 0 by waiting for its
 * present owner. RaiseRunningLauncher reads a process id from a named mapping, walks the top-level
 * windows for a visible one of that process and raises it, or else publishes its own id there. The
 * mutex handle and the mapping's handle and view are kept in globals, so both claims outlast the
 * calls that made them.
 */
#include "single_instance.h"

#include "last_error.h"
#include "logger.h"
#include "resource_ids.h"
#include "resource_library.h"
#include "start_values.h"

const wchar_t kInstanceMutexName[] = L"Global\\HV-PX-CLIENT-MUTEX-QVR";
HANDLE g_instanceMutex = nullptr;

namespace {

// Set only when this process created the mapping; handles to another launcher's mapping are closed
// at once, so ReleaseLauncherIdMapping gives up nothing but our own claim.
HANDLE g_launcherIdMapping = nullptr;
void* g_launcherIdView = nullptr;

// The process id held in the named mapping; false when there is none.
bool ReadMappedProcessId(const std::wstring& name, DWORD& processId) {
  // A string resource that does not exist arrives here as an empty text and counts as no mapping.
  if (name.empty()) return false;
  HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str());
  if (!mapping) return false;
  bool read = false;
  const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof(DWORD));
  if (view) {
    processId = *static_cast<const volatile DWORD*>(view);
    read = true;
    UnmapViewOfFile(view);
  }
  CloseHandle(mapping);
  return read;
}

// Raises the visible window of the process the mapping names; true when
// there was one.
bool RaiseWindowOfMappedProcess(const std::wstring& name) {
  DWORD processId = 0;
  if (!ReadMappedProcessId(name, processId)) return false;
  CMainWindowIterator windows(processId);
  const HWND window = windows.FindFirst();
  if (!window) return false;
  RaiseWindow(window);
  return true;
}

}  // namespace

bool AcquireSingleInstance() {
  SetLastError(0);
  g_instanceMutex = CreateMutexW(nullptr, TRUE, kInstanceMutexName);
  if (!g_instanceMutex) return false;
  // CreateMutexW also succeeds when the mutex already exists. Only the last error tells the two
  // cases apart, so it must be read before another call can change it.
  const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  if (g_startMode == StartMode_None) {
    if (existed) {
      // An open handle would keep the mutex in existence while this process lives, and a later
      // start would find it taken.
      CloseHandle(g_instanceMutex);
      g_instanceMutex = nullptr;
      return false;
    }
    return true;
  }
  if (existed) {
    // The launcher that started this one holds it until it ends.
    SetLastError(0);
    // The holder never releases the mutex, so the wait normally ends with WAIT_ABANDONED (128)
    // when the owning thread is gone. That result still makes this thread the owner, so the value
    // is logged and not tested.
    const DWORD waited = WaitForSingleObject(g_instanceMutex, INFINITE);
    wchar_t text[1024];
    LogError() << FormatLastError(text, 1024);
    LogError() << L"WaitForSingleObject: " << static_cast<std::uint32_t>(waited);
    // An abandoned mutex shows only that the owning thread has ended, so the parent process itself
    // is waited for as well.
    PROCESSENTRY32W entry{};
    if (FindParentProcessId(entry)) WaitForParentProcess(entry);
  }
  LogInfo() << L"create mutex sucess";
  return true;
}

bool FindParentProcessId(PROCESSENTRY32W& entry) {
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (!GetVersionExW(&version) || version.dwPlatformId != VER_PLATFORM_WIN32_NT) return false;
#pragma GCC diagnostic pop
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  const DWORD self = GetCurrentProcessId();
  bool found = false;
  // Process32FirstW fails unless the size is filled in beforehand.
  entry.dwSize = sizeof(entry);
  // The walk stops at this process's own entry, which is why `entry` still holds it, with the
  // parent's id, on return.
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == self) {
      found = entry.th32ParentProcessID != 0;
      break;
    }
  }
  CloseHandle(snapshot);
  return found;
}

bool WaitForParentProcess(const PROCESSENTRY32W& entry) {
  if (entry.th32ParentProcessID == 0) return false;
  HANDLE parent = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE,
                              entry.th32ParentProcessID);
  if (!parent) return false;
  WaitForSingleObject(parent, INFINITE);
  CloseHandle(parent);
  return true;
}

CWindowIterator::CWindowIterator() : m_windows(new HWND[kCapacity]) {}

CWindowIterator::~CWindowIterator() { delete[] m_windows; }

HWND CWindowIterator::FindFirst() {
  m_count = 0;
  // The iterator travels through the walk as the LPARAM; EnumProc turns it back into an object so
  // that the virtual AddWindow decides.
  EnumWindows(&CWindowIterator::EnumProc, reinterpret_cast<LPARAM>(this));
  if (m_count == 0) return nullptr;
  m_found = true;
  return m_windows[0];
}

BOOL CALLBACK CWindowIterator::EnumProc(HWND window, LPARAM iterator) {
  return reinterpret_cast<CWindowIterator*>(iterator)->AddWindow(window);
}

BOOL CWindowIterator::AddWindow(HWND window) {
  // Accepted windows beyond the 1024th are dropped without ending the walk. FindFirst uses the
  // first one alone.
  if (AcceptWindow(window) && m_count < m_capacity) m_windows[m_count++] = window;
  return TRUE;
}

bool CWindowIterator::AcceptWindow(HWND) { return true; }

bool CMainWindowIterator::AcceptWindow(HWND window) {
  // A minimised window keeps WS_VISIBLE, so it is accepted here and RaiseWindow restores it.
  if (!(GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE)) return false;
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  return owner == m_processId;
}

void RaiseWindow(HWND window) {
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  BringWindowToTop(window);
  SetForegroundWindow(window);
}

// Every path without a raised window returns false, even when the id could not be published, so
// the caller's start goes on.
bool RaiseRunningLauncher(std::uint32_t timeoutMs, std::uint32_t pauseMs) {
  if (RaiseWindowOfMappedProcess(LoadResourceText(IDS_FOREIGN_INSTANCE_MAPPING))) return true;

  const std::wstring name = LoadResourceText(IDS_LAUNCHER_ID_MAPPING);
  if (name.empty()) return false;
  const DWORD start = GetTickCount();
  for (;;) {
    if (RaiseWindowOfMappedProcess(name)) return true;
    SetLastError(0);
    // Creating or opening is one atomic step: of two copies starting together, just one gets a new
    // mapping and becomes the publisher.
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(DWORD), name.c_str());
    if (!mapping) break;
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
      g_launcherIdMapping = mapping;
      break;
    }
    // Another launcher holds it but shows no window yet.
    CloseHandle(mapping);
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000100 it
    // gives 0x200, or 512 ms.
    if (GetTickCount() - start >= timeoutMs) {
      LogError() << L"launcher id mapping held by a launcher without a window for " << timeoutMs
                 << L" ms, start goes on";
      return false;
    }
    Sleep(pauseMs);
  }
  if (!g_launcherIdMapping) return false;
  g_launcherIdView = MapViewOfFile(g_launcherIdMapping, FILE_MAP_WRITE, 0, 0, sizeof(DWORD));
  // A new mapping holds zeros until this write, so a copy that looks earlier reads 0 instead of
  // our id.
  if (g_launcherIdView) *static_cast<volatile DWORD*>(g_launcherIdView) = GetCurrentProcessId();
  return false;
}

void ReleaseLauncherIdMapping() {
  if (g_launcherIdView) UnmapViewOfFile(g_launcherIdView);
  if (g_launcherIdMapping) CloseHandle(g_launcherIdMapping);
  g_launcherIdView = nullptr;
  g_launcherIdMapping = nullptr;
}
