#include "paths.h"

#include <windows.h>

#include <vector>

namespace {

constexpr std::size_t kLookedAtLength = 259;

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

std::wstring InstallRootFor(const std::wstring& programFolder) {
  static const std::wstring kCopyFolder = L"\\temp\\";
  if (programFolder.size() >= kCopyFolder.size() &&
      programFolder.compare(programFolder.size() - kCopyFolder.size(), kCopyFolder.size(), kCopyFolder) == 0) {
    return programFolder.substr(0, programFolder.size() - kCopyFolder.size() + 1);
  }
  return programFolder;
}

bool GetInstallPath(const std::wstring& subPath, std::wstring& result) {
  std::wstring folder;
  GetExeDirectory(folder);
  result = InstallRootFor(folder) + subPath;
  return true;
}

std::wstring GetExePath(std::size_t limit) {
  std::vector<wchar_t> buffer(limit + 1, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(limit));
  return std::wstring(buffer.data(), length < limit ? length : limit);
}

bool GetExeFileName(std::wstring& name) { return SplitAtLastBackslash(GetExePath(260), nullptr, &name); }

bool GetExeDirectory(std::wstring& folder) { return SplitAtLastBackslash(GetExePath(8192), &folder, nullptr); }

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
