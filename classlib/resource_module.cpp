/*
 * Picks the module that a resource is loaded from and loads bitmaps and icons out of it. One
 * process-wide atomic handle names the preferred module; while it is null, the module holding this
 * code takes its place. Both loaders first search for the id and then load from the module found,
 * so an id that neither module has ends in nullptr without a load.
 */
#include "classlib/resource_module.h"

#include <atomic>

#include "classlib/application.h"

namespace classlib {

namespace {

std::atomic<HINSTANCE> g_resourceModule{nullptr};

}  // namespace

HINSTANCE CodeModule() {
  HMODULE module = nullptr;
  // The address of this function lies in the module the library is linked into.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                         GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&CodeModule), &module);
  return module;
}

HINSTANCE ResourceModule() {
  HINSTANCE module = g_resourceModule.load();
  return module != nullptr ? module : CodeModule();
}

void SetResourceModule(HINSTANCE module) { g_resourceModule.store(module); }

HINSTANCE ProgramModule() {
  Application* application = Application::Current();
  return application != nullptr && application->Instance() != nullptr ? application->Instance() : CodeModule();
}

HINSTANCE FindResourceModule(LPCWSTR name, LPCWSTR type) {
  const HINSTANCE order[] = {ResourceModule(), ProgramModule()};
  for (HINSTANCE module : order) {
    if (module != nullptr && FindResourceW(module, name, type) != nullptr) return module;
  }
  return nullptr;
}

HBITMAP LoadBitmapResource(UINT id) {
  HINSTANCE module = FindResourceModule(MAKEINTRESOURCEW(id), RT_BITMAP);
  if (module == nullptr) return nullptr;
  // Zero width and height without LR_DEFAULTSIZE keep the bitmap's own size.
  return static_cast<HBITMAP>(LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, 0));
}

HICON LoadIconResource(UINT id, int size) {
  HINSTANCE module = FindResourceModule(MAKEINTRESOURCEW(id), RT_GROUP_ICON);
  if (module == nullptr) return nullptr;
  // Size 16 asks for a 16 by 16 icon; size 0 adds LR_DEFAULTSIZE, which takes the system's icon
  // size.
  return static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, size, size,
                                       LR_SHARED | (size == 0 ? LR_DEFAULTSIZE : 0)));
}

}  // namespace classlib
