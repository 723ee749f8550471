/*
 * Works out which files an update run must fetch by comparing files on disk with expected MD5
 * digests. Both comparisons take each listed path through the same steps: skip it if empty, join
 * it to the installation root or reject it, then test the file and append the relative path if it
 * is needed. Nothing is kept between calls; results go only into the caller's lists.
 */
#include "file_lists.h"

#include <windows.h>

#include <fstream>

#include "hash_list.h"
#include "logger.h"
#include "md5.h"
#include "path_exists.h"
#include "profile_section.h"
#include "relative_path.h"
#include "resource_list.h"
#include "text_compare.h"

namespace {

// A missing file is always taken; an existing one when a digest is expected
// and differs from the file's.
bool NeedsFetch(const std::wstring& file, const std::wstring& expectedDigest) {
  // This test must come first: a file that does not open hashes like empty input, so a missing
  // file could otherwise match a listed digest.
  if (!PathExists(file)) return true;
  if (expectedDigest.empty()) return false;
  std::wstring actual;
  GetFileMd5(file, actual);
  return !EqualIgnoringCase(actual, expectedDigest);
}

// On false, `file` must not be used; both callers go on to the next path.
bool JoinOrReject(const std::wstring& root, const std::wstring& relative, const wchar_t* listName,
                  std::wstring& file, std::vector<std::wstring>& rejected) {
  if (JoinUnderRoot(root, relative, file)) return true;
  LogError() << L"unsafe path in " << listName << L" refused: \"" << relative << L"\"";
  rejected.push_back(relative);
  return false;
}

}  // namespace

void GetFileMd5(const std::wstring& path, std::wstring& digest) {
  std::ifstream stream(path.c_str(), std::ios::in | std::ios::binary);
  CMD5 md5;
  md5.UpdateFromStream(stream);
  digest = md5.HexDigest();
}

void CompareHashList(const std::wstring& installRoot, const std::wstring& hashListPath,
                     UniquePathList& updateFiles, std::vector<std::wstring>& rejected) {
  // Keys and digests come from this one read, so they always describe the same list.
  const std::wstring section = ReadProfileSection(hashListPath, kHashListSection);
  const std::vector<std::wstring> keys = ParseHashListKeys(section);
  const ProfileSectionIndex digests(section);
  for (const std::wstring& key : keys) {
    // Resource-folder files come through the resource list; an empty key
    // names no file.
    if (key.empty() || IsInResourceFolder(key)) continue;
    std::wstring file;
    if (!JoinOrReject(installRoot, key, L"hashfile.ini", file, rejected)) continue;
    // The key goes in as the list spells it, relative to the root, not as the joined path.
    if (NeedsFetch(file, digests.Find(key))) updateFiles.Append(key);
  }
}

void CompareResourceList(const std::wstring& installRoot, UniquePathList& resourceFiles,
                         std::vector<std::wstring>& rejected) {
  const std::wstring listFile = installRoot + kResourceListName;
  std::vector<std::wstring> paths;
  // Returning before Clear is what keeps the earlier list when this one is missing or unreadable.
  if (!PathExists(listFile) || !ReadResourceListFile(listFile, paths)) return;

  const ProfileSectionIndex resourceDigests(installRoot + kResourceDigestsName, kResourceDigestSection);
  const ProfileSectionIndex fullPathDigests(installRoot + kFullPathDigestsName, kResourceDigestSection);
  resourceFiles.Clear();
  for (const std::wstring& path : paths) {
    if (path.empty()) continue;
    std::wstring file;
    if (!JoinOrReject(installRoot, path, kResourceListName, file, rejected)) continue;
    if (NeedsFetch(file, ExpectedResourceDigest(resourceDigests, fullPathDigests, path))) resourceFiles.Append(path);
  }
}
