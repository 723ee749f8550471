// The digest list hashfile.ini: section "HASH", one line per installed file,
// key = path relative to the installation root, value = MD5 of the file.
#pragma once

#include <string>
#include <vector>

extern const wchar_t kHashListSection[];  // "HASH"

// The keys of a section as ReadProfileSection gives it, in order. A key ends
// at the first "=" of its line and begins at the line's start or right after
// the last "@" before that "="; after an "=" the next key starts right behind
// it.
std::vector<std::wstring> ParseHashListKeys(const std::wstring& section);

// True for a key inside a resource folder: its lower-case form contains
// "resource/" or "resource\". The update run never fetches those; they come
// through the resource list.
bool IsInResourceFolder(const std::wstring& key);
