#include "process_windows.h"

#include <tlhelp32.h>

#include <functional>
#include <string>

namespace {

// The file name of the process's program, or an empty text.
std::wstring ProcessProgram(DWORD processId) {
  std::wstring name;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return name;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == processId) name = entry.szExeFile;
  }
  CloseHandle(snapshot);
  return name;
}

}  // namespace

HWND FindProcessWindowWhere(DWORD processId, const std::function<bool(HWND)>& wanted) {
  struct Search {
    DWORD process;
    const std::function<bool(HWND)>* wanted;
    HWND found;
  } search = {processId, &wanted, nullptr};
  EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == s->process && IsWindowVisible(window) && (*s->wanted)(window)) {
          s->found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND FindProcessWindow(DWORD processId, const wchar_t* title) {
  return FindProcessWindowWhere(processId, [title](HWND window) {
    wchar_t text[64] = {};
    GetWindowTextW(window, text, 64);
    return lstrcmpW(text, title) == 0;
  });
}

HWND FindProgramWindow(const wchar_t* program, const wchar_t* title) {
  struct Search {
    const wchar_t* program;
    const wchar_t* title;
    HWND found;
  } search = {program, title, nullptr};
  EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        wchar_t text[64] = {};
        GetWindowTextW(window, text, 64);
        if (!IsWindowVisible(window) || lstrcmpW(text, s->title) != 0) return TRUE;
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (lstrcmpiW(ProcessProgram(owner).c_str(), s->program) != 0) return TRUE;
        s->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND FindOwnedWindow(HWND owner) {
  struct Search {
    HWND owner;
    HWND found;
  } search = {owner, nullptr};
  EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        if (GetWindow(window, GW_OWNER) == s->owner && IsWindowVisible(window)) {
          s->found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}
