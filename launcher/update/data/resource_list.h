// The resource list UpgradeResList.ini and the two local resource digest
// lists system\Resource.ini and system\FullPathHash.ini.
#pragma once

#include <string>
#include <vector>

#include "profile_section.h"

extern const wchar_t kResourceListName[];      // "UpgradeResList.ini"
extern const wchar_t kResourceDigestsName[];   // "system\Resource.ini"
extern const wchar_t kFullPathDigestsName[];   // "system\FullPathHash.ini"
extern const wchar_t kResourceDigestSection[]; // "Resources"

// Reads the resource list: text in the system ANSI code page, one relative
// path per line, in file order. A line ends at its first carriage return or
// line feed; lines are read 1023 bytes at a time, so a longer line gives
// several paths; an empty line gives an empty path. False when the file does
// not open (the paths are then left as they were).
bool ReadResourceListFile(const std::wstring& path, std::vector<std::wstring>& paths);

// The key of a path in system\Resource.ini: the file name (after the last "\"
// or "/"), cut before its first ".", in lower case.
std::wstring ResourceDigestKey(const std::wstring& path);

// The digest that the local lists expect for a listed path: the text after the
// first "|" of the path's key in Resource.ini (the whole value when it holds
// no "|"); when that is empty, the value of the path as written in
// FullPathHash.ini. Empty when neither gives one.
// The two arguments are the "Resources" sections of those files.
std::wstring ExpectedResourceDigest(const ProfileSectionIndex& resourceDigests,
                                    const ProfileSectionIndex& fullPathDigests, const std::wstring& path);

// The digest that the file unpacked for a listed path must have: as
// ExpectedResourceDigest, except that a Resource.ini entry whose path names
// another file gives none for this one (files whose names agree up to the
// first "." share a key), so FullPathHash.ini is asked instead. Paths are
// compared without regard to case, "/" and "\" alike.
std::wstring ListedResourceDigest(const ProfileSectionIndex& resourceDigests,
                                  const ProfileSectionIndex& fullPathDigests, const std::wstring& path);
