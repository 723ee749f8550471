// The digest list hashfile.ini: section "HASH", one line per installed file,
// key = path relative to the installation root, value = MD5 of the file.
#pragma once

#include <string>
#include <vector>

extern const wchar_t kHashListSection[];  // "HASH"
// Its name, in the installation root and in each version folder of the
// update servers.
extern const wchar_t kHashListFileName[];  // "hashfile.ini"

// The keys of a section as ReadProfileSection gives it, in order. A key ends
// at the first "=" of its line and begins at the line's start or right after
// the last "@" before that "="; after an "=" the next key starts right behind
// it.
std::vector<std::wstring> ParseHashListKeys(const std::wstring& section);

// True for a key inside a resource folder: its lower-case form contains
// "resource/" or "resource\". The update run never fetches those; they come
// through the resource list.
bool IsInResourceFolder(const std::wstring& key);

// The digest that the digest list `hashListPath` gives for the file at
// `relative`: the value of its key as the update run reads it, the key found
// whichever separators ("\" or "/") and letter case either is written in.
// Empty when the list does not name the file or names it without a digest.
std::wstring ListedFileDigest(const std::wstring& hashListPath, const std::wstring& relative);
