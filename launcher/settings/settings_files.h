// Whole-file access to the game's settings files.
#pragma once

#include <optional>
#include <string>

bool SettingsFileExists(const wchar_t* path);

// Clears read-only (and every other attribute) and deletes; true when the file
// is gone afterwards.
bool DeleteSettingsFile(const wchar_t* path);

// The file's bytes; false when it cannot be opened or read.
bool ReadSettingsFileBytes(const wchar_t* path, std::string& bytes);

// Creates (or truncates) the file, writes every byte and flushes it to disk.
bool WriteSettingsFileBytes(const wchar_t* path, const std::string& bytes);

// What a file holds now: its bytes, or nothing when it does not exist. A file
// that exists but cannot be read gives `unreadable`.
struct SettingsFileState {
  bool unreadable = false;
  std::optional<std::string> bytes;
  bool operator==(const SettingsFileState& other) const {
    return !unreadable && !other.unreadable && bytes == other.bytes;
  }
  bool operator!=(const SettingsFileState& other) const { return !(*this == other); }
};
SettingsFileState TakeSettingsFileState(const wchar_t* path);

// The system's text for the calling thread's last error.
std::wstring SettingsLastErrorText();
