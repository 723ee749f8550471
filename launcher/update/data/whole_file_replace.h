// Replacing an installed file so that, at any instant, it is either the whole
// old file or the whole new one: the new bytes go to a temporary file beside
// it, which then takes its place in one move. The archive tool unpacks this
// way, and the launcher's self-replacement copies this way. A process killed
// meanwhile leaves at most its temporary file behind, which a later update run
// removes (RemoveTemporaryLeftovers).
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

// The length of a temporary file's name: "~", 24 hexadecimal digits, ".tmp".
constexpr std::size_t kTemporaryNameLength = 29;

// Creates a fresh temporary file in `folder` (ending in "\"), open for writing
// and shared with nobody. Its name holds the process, the thread and a serial
// number, so concurrent callers never meet. Where the name would make a path
// of MAX_PATH characters or more although the folder fits, the file is made
// through the folder's long-path form. INVALID_HANDLE_VALUE with the thread's
// last error set when it cannot be made; `path` names the file.
HANDLE CreateTemporaryFileIn(const std::wstring& folder, std::wstring& path);

// Moves the closed temporary file over `target` in one step; an installed
// target marked read-only does not block it. 0 or the system error code
// (the temporary file then stays where it was).
DWORD MoveOverTarget(const std::wstring& temporary, const std::wstring& target);

// Copies `source` over `target` through a temporary file beside the target,
// written to disk before the move. True, or false with the thread's last
// error set, the target as before and no temporary file left.
bool CopyFileInOneMove(const std::wstring& source, const std::wstring& target);

// True for a file name of the temporary files' form (no folder part).
bool IsTemporaryFileName(const std::wstring& name);

// Deletes the files of the temporary form in `folder` (ending in "\"), the
// leftovers of writers that were killed. A file that a writer still holds
// open cannot be deleted and stays. Nothing else in the folder, and nothing
// below it, is touched. The number of files deleted.
std::size_t RemoveTemporaryLeftovers(const std::wstring& folder);
