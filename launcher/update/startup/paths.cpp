#include "paths.h"

#include <windows.h>

#include <vector>

#include "path_exists.h"

namespace {

constexpr std::size_t kLookedAtLength = 259;
// The launcher's copy folder as the last component of a folder path.
const wchar_t kCopyFolder[] = L"\\temp\\";
constexpr std::size_t kCopyFolderLength = 6;
// The longest path the system has, in characters.
constexpr DWORD kLongestPath = 32767;

// Splits at the last "\"; `before` keeps it. False when it is the first character.
bool SplitAtLastBackslash(const std::wstring& path, std::wstring* before, std::wstring* after) {
  const std::size_t at = path.rfind(L'\\');
  if (at == 0) return false;
  if (at == std::wstring::npos) {
    if (before) before->clear();
    if (after) *after = path;
    return true;
  }
  if (before) *before = path.substr(0, at + 1);
  if (after) *after = path.substr(at + 1);
  return true;
}

}  // namespace

bool HoldsInstallation(const std::wstring& folder) {
  const DWORD system = GetFileAttributesW((folder + L"System").c_str());
  return (system != INVALID_FILE_ATTRIBUTES && (system & FILE_ATTRIBUTE_DIRECTORY)) ||
         PathExists(folder + L"hashfile.ini") || PathExists(folder + L"local.ini");
}

bool IsNamedAsCopyFolder(const std::wstring& folder) {
  if (folder.size() < kCopyFolderLength) return false;
  // Compared as the file system compares names: "Temp" is the folder that
  // the launcher's "temp" finds when the installation already had it.
  const int length = static_cast<int>(kCopyFolderLength);
  return CompareStringOrdinal(folder.c_str() + folder.size() - kCopyFolderLength, length, kCopyFolder, length, TRUE) ==
         CSTR_EQUAL;
}

std::wstring InstallRootFor(const std::wstring& programFolder, const std::wstring& programName) {
  if (!IsNamedAsCopyFolder(programFolder)) return programFolder;
  // A game installed in a folder that happens to be named "temp" is its own
  // installation: taking the folder above for it would update, and hand the
  // start over to, whatever lies there. Nor is a lone launcher in a "temp"
  // folder a copy: the folder above must be an installation to be taken.
  const std::wstring above = programFolder.substr(0, programFolder.size() - kCopyFolderLength + 1);
  if (HoldsInstallation(programFolder)) return programFolder;
  if (!PathExists(above + programName) && !HoldsInstallation(above)) return programFolder;
  return above;
}

bool GetInstallPath(const std::wstring& subPath, std::wstring& result) {
  std::wstring folder;
  std::wstring name;
  GetExeDirectory(folder);
  GetExeFileName(name);
  result = InstallRootFor(folder, name) + subPath;
  return true;
}

std::wstring GetModulePath(HMODULE module) {
  // Read whole: a path cut at a limit gives the wrong name and folder (a cut
  // that ends at "\\temp\\" left no name at all).
  for (DWORD size = MAX_PATH; size <= kLongestPath * 2; size *= 2) {
    std::vector<wchar_t> buffer(size, L'\0');
    const DWORD length = GetModuleFileNameW(module, buffer.data(), size);
    if (length == 0) return std::wstring();
    if (length < size) return std::wstring(buffer.data(), length);
  }
  return std::wstring();
}

bool GetModuleFileNamePart(HMODULE module, std::wstring& name) {
  std::wstring found;
  if (!SplitAtLastBackslash(GetModulePath(module), nullptr, &found) || found.empty()) return false;
  name = found;
  return true;
}

bool GetModuleDirectory(HMODULE module, std::wstring& folder) {
  return SplitAtLastBackslash(GetModulePath(module), &folder, nullptr);
}

std::wstring GetExePath() { return GetModulePath(nullptr); }

bool GetExeFileName(std::wstring& name) { return GetModuleFileNamePart(nullptr, name); }

bool GetExeDirectory(std::wstring& folder) { return GetModuleDirectory(nullptr, folder); }

bool GetFileNamePart(const std::wstring& path, std::wstring& name) {
  const std::wstring lookedAt = path.substr(0, kLookedAtLength);
  const std::size_t at = lookedAt.find_last_of(L"\\/");
  name = at == std::wstring::npos ? lookedAt : lookedAt.substr(at + 1);
  return true;
}

bool GetDirectoryPart(const std::wstring& path, std::wstring& folder) {
  const std::wstring lookedAt = path.substr(0, kLookedAtLength);
  const std::size_t at = lookedAt.rfind(L'\\');
  if (at == std::wstring::npos || at == 0) return false;
  folder = lookedAt.substr(0, at);
  return true;
}
