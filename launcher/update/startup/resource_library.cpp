#include "resource_library.h"

#include "paths.h"

namespace {

HMODULE g_resourceLibrary = nullptr;

}  // namespace

bool LoadResourceLibrary(const wchar_t* fileName) {
  // Only the copy beside the program is taken: a library found elsewhere on
  // the search path (the working folder among them) is never loaded.
  std::wstring folder;
  GetExeDirectory(folder);
  HMODULE library = LoadLibraryW((folder + fileName).c_str());
  if (!library) return false;
  FreeResourceLibrary();
  g_resourceLibrary = library;
  return true;
}

void FreeResourceLibrary() {
  if (g_resourceLibrary) FreeLibrary(g_resourceLibrary);
  g_resourceLibrary = nullptr;
}

HINSTANCE ResourceModule() { return g_resourceLibrary ? g_resourceLibrary : GetModuleHandleW(nullptr); }

std::wstring LoadResourceText(UINT id) {
  // With no buffer size the system hands out the resource's own characters,
  // which are not zero-terminated.
  const wchar_t* text = nullptr;
  const int length = LoadStringW(ResourceModule(), id, reinterpret_cast<LPWSTR>(&text), 0);
  if (length <= 0 || !text) return std::wstring();
  return std::wstring(text, static_cast<std::size_t>(length));
}
