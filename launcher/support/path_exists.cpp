/*
 * Asks Windows for the path's attributes; any failure means false.
 */
#include "path_exists.h"

#include <windows.h>

bool PathExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
