/*
 * Reads pixels for the tests: a window's rectangle is mapped into its root window's client area
 * and copied from there, and the skin is loaded from a resource library.
 */
#include "window_pictures.h"

#include "resource_ids.h"

Picture CaptureWindowSurface(HWND window) {
  HWND root = GetAncestor(window, GA_ROOT);
  RECT rect = {};
  GetWindowRect(window, &rect);
  MapWindowPoints(nullptr, root, reinterpret_cast<POINT*>(&rect), 2);
  HDC surface = GetDC(root);
  Picture picture = CopyFromDc(surface, rect);
  ReleaseDC(root, surface);
  return picture;
}

HBITMAP LoadScrollSkin() {
  HMODULE library = LoadLibraryExW(L"Brevanix.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (library == nullptr) return nullptr;
  auto* skin = static_cast<HBITMAP>(LoadImageW(library, MAKEINTRESOURCEW(IDB_TREE_SCROLL_SKIN), IMAGE_BITMAP, 0, 0, 0));
  // The bitmap was loaded without LR_SHARED and outlives the library.
  FreeLibrary(library);
  return skin;
}
