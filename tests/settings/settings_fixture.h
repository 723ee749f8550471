// An installation folder with an empty "System" folder, its settings paths
// built, for the settings tests.
#pragma once

#include <windows.h>

#include <string>

#include "file_bytes.h"
#include "settings_paths.h"
#include "temp_dir.h"

class SettingsFolder {
 public:
  SettingsFolder() : dir_(L"gs") {
    CreateDirectoryW((dir_ / L"System").c_str(), nullptr);
    BuildSettingsPaths(dir_.path());
  }
  const std::wstring& root() const { return dir_.path(); }
  std::wstring System(const std::wstring& name) const { return dir_ / (L"System\\" + name); }

  // The whole files, as bytes.
  std::string Personal() const { return ReadFileBytes(g_personalSettingPath); }
  std::string WorkingCopy() const { return ReadFileBytes(g_workingCopyPath); }
  void SetPersonal(const std::string& bytes) const { WriteFileBytes(g_personalSettingPath, bytes); }
  void SetDefault(const std::string& bytes) const { WriteFileBytes(g_defaultSettingPath, bytes); }
  void SetWorkingCopy(const std::string& bytes) const { WriteFileBytes(g_workingCopyPath, bytes); }

 private:
  TempDir dir_;
};

// The marker form of a body given as the bytes after the 50-byte head.
inline std::string MarkerFile(const std::string& storedBody) {
  return std::string("ZULArchive") + std::string(40, '\0') + storedBody;
}

// Every byte combined with the key.
std::string ScrambleBytes(const std::string& bytes);
