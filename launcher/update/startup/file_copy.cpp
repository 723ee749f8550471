#include "file_copy.h"

#include <windows.h>

bool CopyFileIfExists(const std::wstring& target, const std::wstring& source) {
  if (GetFileAttributesW(source.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_ARCHIVE);
  return CopyFileW(source.c_str(), target.c_str(), FALSE) != FALSE;
}

namespace {

// A link or junction: what it points at lies elsewhere and is not ours.
bool IsLink(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

// Removes the link itself, never what it points at.
void RemoveLink(const std::wstring& path, DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    RemoveDirectoryW(path.c_str());
  } else {
    DeleteFileW(path.c_str());
  }
}

}  // namespace

void DeleteFolderRecursive(const std::wstring& folder) {
  // The folder itself may be a link to a folder elsewhere ("temp" made a
  // junction to the installation or to the player's documents): emptying it
  // would delete what lies there.
  std::wstring named = folder;
  // Without its trailing "\": "link\" would name what the link points at.
  while (named.size() > 1 && named.back() == L'\\' && named[named.size() - 2] != L':') named.pop_back();
  const DWORD attributes = GetFileAttributesW(named.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if (IsLink(attributes)) {
    RemoveLink(named, attributes);
    return;
  }
  std::wstring prefix = folder;
  if (prefix.empty() || prefix.back() != L'\\') prefix += L'\\';
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW((prefix + L"*.*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring path = prefix + name;
    if (IsLink(entry.dwFileAttributes)) {
      RemoveLink(path, entry.dwFileAttributes);
    } else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      DeleteFolderRecursive(path);
      RemoveDirectoryW(path.c_str());
    } else {
      DeleteFileW(path.c_str());
    }
  } while (FindNextFileW(find, &entry));
  FindClose(find);
}
