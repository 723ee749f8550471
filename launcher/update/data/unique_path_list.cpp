#include "unique_path_list.h"

#include <windows.h>

#include <utility>
#include <vector>

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// What the system's path normalisation leaves of a component: the last one
// loses all its trailing dots and blanks; any other loses only a single dot
// at its end ("a." is "a"), and keeps its blanks ("a " is a folder of its
// own). A name ending in two or more dots is kept as written: Wine drops one
// of them and Windows none, and two entries for one file cost only a second
// download where one entry for two files would lose a file.
std::wstring NormalisedComponent(std::wstring component, bool last) {
  if (component == L"..") return component;  // refused by the path check before any use
  if (last) {
    while (!component.empty() && (component.back() == L'.' || component.back() == L' ')) component.pop_back();
  } else if (component.size() >= 2 && component.back() == L'.' && component[component.size() - 2] != L'.') {
    component.pop_back();
  }
  return component;
}

}  // namespace

std::wstring PathIdentity(const std::wstring& path) {
  // "." and empty components name no folder; they go first, so "a\b \." ends
  // in the component "b ".
  std::vector<std::wstring> components;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    std::wstring component = path.substr(start, end - start);
    if (!component.empty() && component != L".") components.push_back(std::move(component));
    start = end + 1;
  }
  // A path that ends in a separator names a folder: its last component is
  // trimmed as an inner one, and the separator stays in the identity.
  bool namesFolder = !path.empty() && IsSeparator(path.back());
  for (std::size_t i = 0; i < components.size(); ++i) {
    components[i] = NormalisedComponent(components[i], !namesFolder && i + 1 == components.size());
  }
  if (!components.empty() && components.back().empty()) {
    components.pop_back();  // "a\ ." is the folder "a\"
    namesFolder = true;
  }
  std::wstring identity;
  for (const std::wstring& component : components) {
    if (!identity.empty()) identity += L'\\';
    identity += component;
  }
  if (namesFolder && !identity.empty()) identity += L'\\';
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
