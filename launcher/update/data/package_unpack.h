// Unpacking a downloaded package over the installed file that it carries:
// the archive tool's six arguments for that file, and the MD5 that the list
// which named the file gives for it. The update workers, the single-package
// fetch and the background downloader all unpack through here, so a file
// whose content differs from its listed digest never replaces an installed
// one, whoever fetched it.
#pragma once

#include <windows.h>

#include <string>

#include "archive_tool.h"

// Unpacks the file named like `target`'s file name from `archive` (in any
// folder of it) over `target`, whose folder serves as working and output
// folder. `expectedMd5` is the listed digest, empty when the list gives none;
// `write` is where the bytes go (none: the file itself). Returns the archive
// tool's result; `lastError` receives the thread's last error after it: 0
// after success, kArchiveToolDigestMismatch when the unpacked file had
// another MD5, ERROR_DISK_FULL for a full disk. The target is untouched
// after any failure, and no temporary file is left.
int UnpackPackageOver(const std::wstring& archive, const std::wstring& target, const std::wstring& expectedMd5,
                      ArchiveWriteFn write, DWORD& lastError);
