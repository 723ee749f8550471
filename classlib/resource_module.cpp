#include "classlib/resource_module.h"

#include <atomic>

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

}  // namespace classlib
