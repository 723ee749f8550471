/*
 * Handles whole settings files with plain Win32 calls; a handle is opened and closed within one
 * function, so none stays open between calls. TakeSettingsFileState combines the existence test
 * with the reader to tell an absent file from one that is there but unreadable.
 */
#include "settings_files.h"

#include <windows.h>

#include "last_error.h"

bool SettingsFileExists(const wchar_t* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

bool DeleteSettingsFile(const wchar_t* path) {
  if (!SettingsFileExists(path)) return true;
  // DeleteFileW refuses a read-only file, so the attributes are replaced first.
  SetFileAttributesW(path, FILE_ATTRIBUTE_ARCHIVE);
  // A failed delete still counts as success when the file has vanished meanwhile.
  return DeleteFileW(path) != FALSE || !SettingsFileExists(path);
}

bool ReadSettingsFileBytes(const wchar_t* path, std::string& bytes) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // Cleared only after the open succeeded, so a failed open leaves the caller's buffer as it was.
  bytes.clear();
  char chunk[8192];
  DWORD got = 0;
  bool ok = true;
  // A successful read of zero bytes is the end of the file; a failed read leaves `ok` false.
  while ((ok = ReadFile(file, chunk, sizeof chunk, &got, nullptr) != FALSE) && got > 0) {
    bytes.append(chunk, got);
  }
  CloseHandle(file);
  return ok;
}

bool WriteSettingsFileBytes(const wchar_t* path, const std::string& bytes) {
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_ARCHIVE,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    DWORD put = 0;
    const std::size_t left = bytes.size() - done;
    // 150000 bytes go out as 65536, 65536 and 18928.
    const DWORD ask = left > 65536 ? 65536 : static_cast<DWORD>(left);
    ok = WriteFile(file, bytes.data() + done, ask, &put, nullptr) != FALSE && put == ask;
    done += put;
  }
  ok = ok && FlushFileBuffers(file) != FALSE;
  // CloseHandle stands first in the condition so that it runs even after a failed write.
  ok = (CloseHandle(file) != FALSE) && ok;
  return ok;
}

SettingsFileState TakeSettingsFileState(const wchar_t* path) {
  SettingsFileState state;
  if (!SettingsFileExists(path)) return state;
  std::string bytes;
  if (ReadSettingsFileBytes(path, bytes)) {
    state.bytes = std::move(bytes);
  } else {
    state.unreadable = true;
  }
  return state;
}

std::wstring SettingsLastErrorText() {
  wchar_t text[256];
  FormatLastError(text, 256);
  return text;
}
