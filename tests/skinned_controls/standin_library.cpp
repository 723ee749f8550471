/*
 * Keeps a resource library loaded for the object's lifetime; a failed load leaves the resource
 * module unchanged.
 */
#include "standin_library.h"

#include "classlib/resource_module.h"

StandInLibrary::StandInLibrary() : module_(LoadLibraryW(L"Brevanix.dll")) {
  if (module_ != nullptr) classlib::SetResourceModule(module_);
}

StandInLibrary::~StandInLibrary() {
  classlib::SetResourceModule(nullptr);
  if (module_ != nullptr) FreeLibrary(module_);
}
