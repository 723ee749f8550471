// The two lists of files that an update run fetches: installed files that
// are missing or differ from the digest list (pass 1), and files named by
// the resource list that are missing or differ from the local resource
// digests (pass 2). The update run owns the lists; these routines fill them.
#pragma once

#include <string>
#include <vector>

#include "unique_path_list.h"

// The MD5 of a file as 32 lower-case hexadecimal characters; a file that does
// not open gives the digest of empty input.
void GetFileMd5(const std::wstring& path, std::wstring& digest);

// Appends to `updateFiles` every key of the digest list's "HASH" section whose
// file below `installRoot` (ends in "\") is missing, or exists and has a
// digest other than the listed one (an empty listed digest: fetched only when
// missing). Keys inside a resource folder are never taken. A key that fails
// the path check is logged and appended to `rejected`; the run counts it as a
// failed file. Each file is listed once.
void CompareHashList(const std::wstring& installRoot, const std::wstring& hashListPath,
                     UniquePathList& updateFiles, std::vector<std::wstring>& rejected);

// When UpgradeResList.ini in the root opens: empties `resourceFiles` and fills
// it with every listed path whose file is missing or differs from the digest
// that system\Resource.ini or system\FullPathHash.ini expects for it (none
// expected: fetched only when missing). Otherwise leaves the list unchanged.
// Empty lines are skipped; rejected paths as above.
void CompareResourceList(const std::wstring& installRoot, UniquePathList& resourceFiles,
                         std::vector<std::wstring>& rejected);
