#include "file_copy.h"

#include <windows.h>

bool CopyFileIfExists(const std::wstring& target, const std::wstring& source) {
  if (GetFileAttributesW(source.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_ARCHIVE);
  return CopyFileW(source.c_str(), target.c_str(), FALSE) != FALSE;
}
