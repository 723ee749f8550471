#include "file_copy.h"

#include <windows.h>

#include "whole_file_replace.h"

bool CopyFileIfExists(const std::wstring& target, const std::wstring& source) {
  if (GetFileAttributesW(source.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  // A new file takes the target's name in one move: a link lying at that
  // name is replaced, never written through, and no attribute of what it
  // points at changes; a kill meanwhile leaves the old file whole.
  return CopyFileInOneMove(source, target);
}
