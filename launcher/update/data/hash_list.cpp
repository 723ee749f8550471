/*
 * Scans the digest list's section text for its keys and looks up single files in it. The lookup
 * reads the section afresh on each call, so it holds no state.
 */
#include "hash_list.h"

#include <windows.h>

#include <algorithm>

#include "profile_section.h"
#include "text_compare.h"

const wchar_t kHashListSection[] = L"HASH";
const wchar_t kHashListFileName[] = L"hashfile.ini";

// For "a.dll=12", a NUL and "b.dll=34", the "=" at 5 yields "a.dll", the NUL at 8 moves the start
// to 9, and the next "=" yields "b.dll".
std::vector<std::wstring> ParseHashListKeys(const std::wstring& section) {
  std::vector<std::wstring> keys;
  std::size_t keyStart = 0;
  for (std::size_t i = 0; i < section.size(); ++i) {
    const wchar_t c = section[i];
    if (c == L'=') {
      keys.push_back(section.substr(keyStart, i - keyStart));
      keyStart = i + 1;
    } else if (c == L'@' || c == L'\0') {
      keyStart = i + 1;
    }
  }
  return keys;
}

bool IsInResourceFolder(const std::wstring& key) {
  std::wstring lower = key;
  if (!lower.empty()) CharLowerBuffW(&lower[0], static_cast<DWORD>(lower.size()));
  return lower.find(L"resource/") != std::wstring::npos || lower.find(L"resource\\") != std::wstring::npos;
}

namespace {

std::wstring WithBackslashes(std::wstring path) {
  std::replace(path.begin(), path.end(), L'/', L'\\');
  return path;
}

}  // namespace

std::wstring ListedFileDigest(const std::wstring& hashListPath, const std::wstring& relative) {
  const std::wstring section = ReadProfileSection(hashListPath, kHashListSection);
  const std::wstring wanted = WithBackslashes(relative);
  for (const std::wstring& key : ParseHashListKeys(section)) {
    // Find gets the key as listed, since `relative` may use other separators. The first match
    // decides, even when its digest is empty.
    if (EqualIgnoringCase(WithBackslashes(key), wanted)) return ProfileSectionIndex(section).Find(key);
  }
  return std::wstring();
}
