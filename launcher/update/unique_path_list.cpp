#include "unique_path_list.h"

#include <windows.h>

std::wstring PathIdentity(const std::wstring& path) {
  std::wstring identity;
  identity.reserve(path.size());
  for (wchar_t c : path) {
    if (c == L'/') c = L'\\';
    if (c == L'\\' && !identity.empty() && identity.back() == L'\\') continue;
    identity += c;
  }
  if (!identity.empty()) CharUpperBuffW(&identity[0], static_cast<DWORD>(identity.size()));
  return identity;
}

bool UniquePathList::Append(const std::wstring& path) {
  if (!identities_.insert(PathIdentity(path)).second) return false;
  paths_.push_back(path);
  return true;
}

void UniquePathList::Clear() {
  paths_.clear();
  identities_.clear();
}
