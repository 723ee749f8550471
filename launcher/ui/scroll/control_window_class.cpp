/*
 * Looks the class up in this module before filling in a new one, so a repeated call succeeds and
 * leaves the registered procedure as it is.
 */
#include "control_window_class.h"

#include "classlib/resource_module.h"

bool RegisterControlClass(const wchar_t* name, WNDPROC procedure, UINT classStyle, int extraBytes) {
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof(windowClass);
  if (GetClassInfoExW(classlib::CodeModule(), name, &windowClass)) return true;
  windowClass.style = classStyle;
  windowClass.lpfnWndProc = procedure;
  windowClass.cbWndExtra = extraBytes;
  windowClass.hInstance = classlib::CodeModule();
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = name;
  // The already-exists error covers a thread that registered the class after the lookup.
  return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}
