// Whether something is at a path, as the update steps ask before they create,
// replace or delete a file or folder.
#pragma once

#include <string>

// True when a file or folder of that path exists (a path the system cannot
// look at counts as missing).
bool PathExists(const std::wstring& path);
