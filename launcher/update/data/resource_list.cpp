/*
 * Loads the list of resource paths and finds the digest that belongs to a path. A lookup goes
 * first to the index keyed by ResourceDigestKey, where files in different folders can share a key,
 * and then to the index keyed by the path itself. Both public lookups run through ResourceDigest
 * and differ only in whether an entry recorded for another path is accepted.
 */
#include "resource_list.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "text_compare.h"


const wchar_t kResourceListName[] = L"UpgradeResList.ini";
const wchar_t kResourceDigestsName[] = L"system\\Resource.ini";
const wchar_t kFullPathDigestsName[] = L"system\\FullPathHash.ini";
const wchar_t kResourceDigestSection[] = L"Resources";

bool ReadResourceListFile(const std::wstring& path, std::vector<std::wstring>& paths) {
  FILE* file = _wfopen(path.c_str(), L"rt");
  if (!file) return false;
  std::vector<std::wstring> read;
  char line[1024];
  while (std::fgets(line, sizeof line, file)) {
    line[std::strcspn(line, "\r\n")] = '\0';
    wchar_t wide[1024] = {};
    // The length -1 converts the closing zero too, so even an empty line gives 1; 0 means the
    // conversion failed, and the line then becomes an empty path.
    const int length = MultiByteToWideChar(CP_ACP, 0, line, -1, wide, 1024);
    read.emplace_back(length > 0 ? wide : L"");
  }
  std::fclose(file);
  paths = std::move(read);
  return true;
}

// "ui\Icon.big.dds" gives "icon"; a name that starts with a dot gives an empty key.
std::wstring ResourceDigestKey(const std::wstring& path) {
  const std::size_t separator = path.find_last_of(L"\\/");
  std::wstring key = separator == std::wstring::npos ? path : path.substr(separator + 1);
  key = key.substr(0, key.find(L'.'));
  if (!key.empty()) CharLowerBuffW(&key[0], static_cast<DWORD>(key.size()));
  return key;
}

namespace {

bool SameListedPath(std::wstring a, std::wstring b) {
  for (std::wstring* text : {&a, &b}) {
    for (wchar_t& c : *text) {
      if (c == L'/') c = L'\\';
    }
  }
  return EqualIgnoringCase(a, b);
}

std::wstring ResourceDigest(const ProfileSectionIndex& resourceDigests, const ProfileSectionIndex& fullPathDigests,
                            const std::wstring& path, bool ownEntryOnly) {
  std::wstring digest = resourceDigests.Find(ResourceDigestKey(path));
  const std::size_t bar = digest.find(L'|');
  if (bar != std::wstring::npos) {
    // For "ui\a.dds|d1" and the path "fx\a.png", both under the key "a", ownEntryOnly drops d1;
    // without it d1 is returned. A value with no "|" names no path and skips this test.
    const bool own = !ownEntryOnly || SameListedPath(digest.substr(0, bar), path);
    digest = own ? digest.substr(bar + 1) : std::wstring();
  }
  // Separators count here, unlike in SameListedPath: the index ignores case but does not equate
  // "/" with "\".
  if (digest.empty()) digest = fullPathDigests.Find(path);
  return digest;
}

}  // namespace

std::wstring ExpectedResourceDigest(const ProfileSectionIndex& resourceDigests,
                                    const ProfileSectionIndex& fullPathDigests, const std::wstring& path) {
  return ResourceDigest(resourceDigests, fullPathDigests, path, false);
}

std::wstring ListedResourceDigest(const ProfileSectionIndex& resourceDigests,
                                  const ProfileSectionIndex& fullPathDigests, const std::wstring& path) {
  return ResourceDigest(resourceDigests, fullPathDigests, path, true);
}
