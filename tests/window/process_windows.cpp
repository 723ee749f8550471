/*
 * Finds and questions windows that belong to another process. The finders walk the window list
 * with a lambda that captures nothing, so each passes a pointer to a local record or result as the
 * LPARAM; returning FALSE ends the walk at the first match. Text and tree queries go out as
 * messages with a time limit, so a hung window costs a bounded wait for each message.
 * ServerRowPoint chains such queries, treating the tree's item handles as opaque values that mean
 * something only to the tree. Nothing is kept between calls, so a handle found here can go stale
 * as soon as its window closes.
 */
#include "process_windows.h"

#include <commctrl.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>

#include <functional>
#include <string>

namespace {

// The file name of the process's program, or an empty text.
std::wstring ProcessProgram(DWORD processId) {
  std::wstring name;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return name;
  PROCESSENTRY32W entry = {};
  // Process32FirstW fails unless the size is filled in first.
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
        // The order matters: `wanted` is asked only about visible windows of the right process, so
        // it need not check either itself.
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
    // Up to 63 characters are compared, so a longer title never matches. For another process
    // GetWindowTextW reads the stored caption without sending a message, so a hung window does not
    // block the search.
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
        // The title is checked before the program because ProcessProgram takes a snapshot of all
        // processes on each call.
        if (!IsWindowVisible(window) || lstrcmpW(text, s->title) != 0) return TRUE;
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        // File names are compared without regard to case. A process that has ended meanwhile gives
        // an empty name, which matches no real program.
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

std::string ScreenOrder() {
  std::string order;
  for (HWND window = GetTopWindow(nullptr); window != nullptr; window = GetWindow(window, GW_HWNDNEXT)) {
    if (!IsWindowVisible(window)) continue;
    char line[160] = {};
    wchar_t title[40] = {};
    GetWindowTextW(window, title, 40);
    std::snprintf(line, sizeof(line), " %p(%ls)", static_cast<void*>(window), title);
    order += line;
  }
  return order;
}

LRESULT SendTimeout(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR result = 0;
  // A time-out and a real answer of 0 look the same to the caller.
  if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, 10000, &result)) return 0;
  return static_cast<LRESULT>(result);
}

std::wstring WindowText(HWND window) {
  wchar_t text[1024] = {};
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 10000, &copied)) {
    return std::wstring();
  }
  // The count leaves out the closing null, so 1023 is the most that the buffer can hold.
  return std::wstring(text, std::min<std::size_t>(copied, 1023));
}

HWND FindServerTree(HWND mainWindow) {
  HWND found = nullptr;
  EnumChildWindows(
      mainWindow,
      [](HWND window, LPARAM param) -> BOOL {
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        // EnumChildWindows also visits children of children, so a tree nested in another control
        // is found too.
        if (lstrcmpiW(name, WC_TREEVIEWW) != 0) return TRUE;
        *reinterpret_cast<HWND*>(param) = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

bool ServerRowPoint(HWND tree, int row, HTREEITEM* item, POINT* screen) {
  auto next = [&](HTREEITEM from, WPARAM how) {
    return reinterpret_cast<HTREEITEM>(SendTimeout(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(from)));
  };
  // Only top-level items count as rows: row 3 is the root item followed by two TVGN_NEXT steps. A
  // row below 1 gives the first item.
  HTREEITEM wanted = next(nullptr, TVGN_ROOT);
  for (int i = 1; i < row && wanted != nullptr; ++i) wanted = next(wanted, TVGN_NEXT);
  *item = wanted;
  if (wanted == nullptr) return false;
  int visibleIndex = 0;
  HTREEITEM at = next(nullptr, TVGN_FIRSTVISIBLE);
  // This walk counts lines on display, including the children of expanded items, so the index can
  // differ from `row`. An item scrolled off above the first visible one is never met, and `at`
  // ends as null.
  for (; at != nullptr && at != wanted; ++visibleIndex) at = next(at, TVGN_NEXTVISIBLE);
  const int height = static_cast<int>(SendTimeout(tree, TVM_GETITEMHEIGHT));
  RECT client = {};
  GetClientRect(tree, &client);
  // The middle of the line, in client coordinates: index 2 with a height of 20 gives y = 50. The x
  // stays within a narrow tree by taking at most half its width.
  POINT point = {std::min<LONG>(40, client.right / 2), visibleIndex * height + height / 2};
  // The item has been stored by now, so a caller can still use it when the row is out of sight. A
  // height of 0 also covers a tree that did not answer.
  if (at == nullptr || height <= 0 || point.y >= client.bottom) return false;
  ClientToScreen(tree, &point);
  *screen = point;
  return true;
}
