#include "whole_file_replace.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace {

constexpr wchar_t kTemporaryPrefix = L'~';
const wchar_t kTemporarySuffix[] = L".tmp";
constexpr std::size_t kHexDigits = 24;
constexpr DWORD kCopyChunk = DWORD(1) << 20;

std::wstring Hex(std::uint32_t value) {
  wchar_t text[9];
  for (int i = 7; i >= 0; --i, value >>= 4) text[i] = L"0123456789abcdef"[value & 15];
  text[8] = 0;
  return text;
}

// The folder (ending in "\") in the long-path form: "\\?\" and its full
// path, in which the file functions take paths longer than MAX_PATH. Empty
// with the thread's last error set when the full path cannot be had.
std::wstring LongPathForm(const std::wstring& folder) {
  const DWORD size = GetFullPathNameW(folder.c_str(), 0, nullptr, nullptr);
  if (size == 0) return std::wstring();
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(folder.c_str(), size, &full[0], nullptr);
  if (length == 0 || length >= size) {
    if (length != 0) SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return std::wstring();
  }
  full.resize(length);
  if (full.compare(0, 4, L"\\\\?\\") == 0 || full.compare(0, 4, L"\\\\.\\") == 0) return full;
  if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// Where temporary files of the folder are named: the folder itself, or its
// long-path form where a temporary name would not fit in MAX_PATH.
std::wstring TemporaryFolderForm(const std::wstring& folder) {
  return folder.size() + kTemporaryNameLength >= MAX_PATH ? LongPathForm(folder) : folder;
}

// The folder part of a path, with its "\"; empty for a bare name.
std::wstring FolderOf(const std::wstring& path) {
  const std::size_t cut = path.find_last_of(L"\\/");
  return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
}

// Copies the whole of `source` into `target` and writes it to disk. 0 or the
// system error code.
DWORD CopyBytes(HANDLE source, HANDLE target) {
  std::vector<char> buffer(kCopyChunk);
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(source, buffer.data(), kCopyChunk, &read, nullptr)) return GetLastError();
    if (read == 0) break;
    DWORD written = 0;
    if (!WriteFile(target, buffer.data(), read, &written, nullptr)) return GetLastError();
    if (written != read) return ERROR_WRITE_FAULT;
  }
  // A power loss after the move must not find the new name on bytes that
  // never reached the disk.
  return FlushFileBuffers(target) ? 0 : GetLastError();
}

// A target that another process holds open cannot be replaced: found before
// a byte is copied, with the system's own reason (the move would report
// access denied). 0 when that is not so.
DWORD HeldByAnotherProcess(const std::wstring& target) {
  HANDLE file = CreateFileW(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return 0;
  }
  const DWORD error = GetLastError();
  return error == ERROR_SHARING_VIOLATION ? error : 0;
}

}  // namespace

HANDLE CreateTemporaryFileIn(const std::wstring& folder, std::wstring& path) {
  static std::atomic<std::uint32_t> serial{0};
  const std::wstring where = TemporaryFolderForm(folder);
  if (where.empty()) return INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = where + kTemporaryPrefix + Hex(GetCurrentProcessId()) + Hex(GetCurrentThreadId()) + Hex(serial++) +
           kTemporarySuffix;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

DWORD MoveOverTarget(const std::wstring& temporary, const std::wstring& target) {
  if (MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return 0;
  const DWORD error = GetLastError();
  // An installed copy marked read-only must not block its replacement. A
  // link is no installed copy: its attribute would be cleared on what it
  // points at.
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY) ||
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
      !SetFileAttributesW(target.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY) ||
      !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return error;
  }
  return 0;
}

bool CopyFileInOneMove(const std::wstring& source, const std::wstring& target) {
  if (const DWORD held = HeldByAnotherProcess(target)) {
    SetLastError(held);
    return false;
  }
  HANDLE in = CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (in == INVALID_HANDLE_VALUE) return false;
  std::wstring temporary;
  HANDLE out = CreateTemporaryFileIn(FolderOf(target), temporary);
  DWORD error = out == INVALID_HANDLE_VALUE ? GetLastError() : CopyBytes(in, out);
  CloseHandle(in);
  if (out != INVALID_HANDLE_VALUE) {
    if (!CloseHandle(out) && error == 0) error = GetLastError();
    if (error == 0) error = MoveOverTarget(temporary, target);
    if (error != 0) DeleteFileW(temporary.c_str());
  }
  SetLastError(error);
  return error == 0;
}

bool IsTemporaryFileName(const std::wstring& name) {
  const std::size_t suffix = kTemporaryNameLength - (sizeof(kTemporarySuffix) / sizeof(wchar_t) - 1);
  if (name.size() != kTemporaryNameLength || name[0] != kTemporaryPrefix) return false;
  for (std::size_t i = 1; i <= kHexDigits; ++i) {
    const wchar_t c = name[i];
    if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'))) return false;
  }
  return name.compare(suffix, std::wstring::npos, kTemporarySuffix) == 0;
}

std::size_t RemoveTemporaryLeftovers(const std::wstring& folder) {
  const std::wstring where = TemporaryFolderForm(folder);
  if (where.empty()) return 0;
  std::size_t removed = 0;
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW((where + L"~*.tmp").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return 0;
  do {
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    if (!IsTemporaryFileName(entry.cFileName)) continue;
    // Never marked read-only by their writers, so a file of that form that
    // is read-only was not theirs.
    if (DeleteFileW((where + entry.cFileName).c_str())) ++removed;
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  return removed;
}
