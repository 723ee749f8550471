#pragma once

#include <windows.h>

// The stand-in resource library loaded and made the resource module for the
// life of the object.
class StandInLibrary {
 public:
  StandInLibrary();
  ~StandInLibrary();
  StandInLibrary(const StandInLibrary&) = delete;
  StandInLibrary& operator=(const StandInLibrary&) = delete;

  bool Loaded() const { return module_ != nullptr; }
  HMODULE Module() const { return module_; }

 private:
  HMODULE module_;
};
