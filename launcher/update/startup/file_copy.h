// File helper of the launcher's hand-over into "temp" and of the zone-list
// refresh.
#pragma once

#include <string>

// Copies `source` over `target`. False when the source does not exist or the
// copy failed. A read-only target is made writable first; a missing target is
// no error.
bool CopyFileIfExists(const std::wstring& target, const std::wstring& source);
