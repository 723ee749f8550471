#include "hash_list.h"

#include <windows.h>

const wchar_t kHashListSection[] = L"HASH";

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
