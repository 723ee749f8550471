// File helper of the launcher's hand-over into "temp" and of the zone-list
// refresh.
#pragma once

#include <string>

// Copies `source` over `target`, replacing the file at the target's name as a
// whole (a read-only target of the launcher's own included; a link there is
// replaced, not followed). False when the source does not exist or the copy
// failed, with the thread's last error; a missing target is no error.
bool CopyFileIfExists(const std::wstring& target, const std::wstring& source);
