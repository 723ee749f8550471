/*
 * Gives each test a folder of its own and clears it away afterwards. The constructor tries names
 * until it creates one; the destructor hands the path to RemoveTree, which empties folders from
 * the bottom up.
 */
#include "temp_dir.h"

#include <windows.h>

#include <atomic>

TempDir::TempDir(const std::wstring& prefix) {
  static std::atomic<unsigned> counter{0};
  wchar_t base[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, base);
  for (;;) {
    std::wstring candidate = std::wstring(base) + prefix + L"-" + std::to_wstring(GetCurrentProcessId()) +
                             L"-" + std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(counter++);
    // Creation fails for a name that exists, so success proves the folder is new; the counter
    // changes the name for each try.
    if (CreateDirectoryW(candidate.c_str(), nullptr)) {
      path_ = candidate + L"\\";
      return;
    }
  }
}

TempDir::~TempDir() { RemoveTree(path_); }

void RemoveTree(const std::wstring& folder) {
  std::wstring root = folder;
  if (!root.empty() && root.back() != L'\\') root += L'\\';
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW((root + L"*").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring path = root + name;
      // Windows refuses to delete a read-only file, so the attribute goes first.
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(find, &entry));
    FindClose(find);
  }
  SetFileAttributesW(root.c_str(), FILE_ATTRIBUTE_NORMAL);
  RemoveDirectoryW(root.c_str());
}
