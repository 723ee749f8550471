// File helpers of the launcher's hand-over into "temp" and of the zone-list
// refresh.
#pragma once

#include <string>

// Copies `source` over `target`. False when the source does not exist or the
// copy failed. A read-only target is made writable first; a missing target is
// no error.
bool CopyFileIfExists(const std::wstring& target, const std::wstring& source);

// Empties a folder tree: every file is deleted and every sub-folder emptied
// and removed. What cannot be deleted (read-only or open files) stays; the
// folder itself is not removed. A link or junction, the folder itself
// included, is removed as a link and never followed, so nothing outside the
// tree is deleted.
void DeleteFolderRecursive(const std::wstring& folder);
