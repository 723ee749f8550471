/*
 * Keeps a list of paths in which two spellings of the same path count once. Append reduces each
 * path to an identity and lets the set of identities decide whether the path joins the list.
 */
#include "unique_path_list.h"

#include <windows.h>

// Splits at both kinds of slash, strips trailing dots and blanks from components, and puts the
// rest in upper case: "Data/./sub. \x" becomes "DATA\SUB\X".
std::wstring PathIdentity(const std::wstring& path) {
  std::wstring identity;
  identity.reserve(path.size());
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && path[end] != L'\\' && path[end] != L'/') ++end;
    std::wstring component = path.substr(start, end - start);
    start = end + 1;
    // ".." is kept as written; the path check refuses it before any use.
    if (component != L"..") {
      while (!component.empty() && (component.back() == L'.' || component.back() == L' ')) component.pop_back();
    }
    if (component.empty()) continue;  // "." and empty components name no folder
    if (!identity.empty()) identity += L'\\';
    identity += component;
  }
  if (!identity.empty()) CharUpperBuffW(&identity[0], static_cast<DWORD>(identity.size()));
  return identity;
}

// The list keeps the first spelling exactly as given; the identity serves only for comparison.
bool UniquePathList::Append(const std::wstring& path) {
  if (!identities_.insert(PathIdentity(path)).second) return false;
  paths_.push_back(path);
  return true;
}

// Both are emptied together, or a removed path would still be refused as a duplicate.
void UniquePathList::Clear() {
  paths_.clear();
  identities_.clear();
}
