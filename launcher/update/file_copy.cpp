/*
 * Copies one file over another and empties a folder tree; the folder passed in is itself left in
 * place.
 */
#include "file_copy.h"

#include <windows.h>

bool CopyFileIfExists(const std::wstring& target, const std::wstring& source) {
  if (GetFileAttributesW(source.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  // CopyFileW refuses to overwrite a read-only or hidden target, so such attributes are replaced
  // first; when there is no target yet, this call fails without affecting the copy.
  SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_ARCHIVE);
  return CopyFileW(source.c_str(), target.c_str(), FALSE) != FALSE;
}

void DeleteFolderRecursive(const std::wstring& folder) {
  std::wstring prefix = folder;
  if (prefix.empty() || prefix.back() != L'\\') prefix += L'\\';
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW((prefix + L"*.*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring path = prefix + name;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // A link to a folder elsewhere is removed, never followed.
      if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) DeleteFolderRecursive(path);
      // RemoveDirectoryW takes only an empty folder, so the recursion has to come first.
      RemoveDirectoryW(path.c_str());
    } else {
      DeleteFileW(path.c_str());
    }
  } while (FindNextFileW(find, &entry));
  FindClose(find);
}
