#include "settings_codec.h"

#include <windows.h>


#include "last_error.h"
#include "logger.h"
#include "settings_paths.h"
#include "settings_text_stream.h"

#ifndef BREVANIX_SETTINGS_SCRAMBLE_KEY
#error "BREVANIX_SETTINGS_SCRAMBLE_KEY must be set by the build"
#endif

const std::uint8_t kSettingsScrambleKey = static_cast<std::uint8_t>(BREVANIX_SETTINGS_SCRAMBLE_KEY);

namespace {

constexpr char kMarker[] = "ZULArchive";
constexpr std::size_t kMarkerLength = sizeof(kMarker) - 1;
constexpr char kTextEnd = 0x1A;

std::string Scrambled(const std::string& bytes, std::size_t from) {
  std::string out = bytes.substr(from);
  for (char& c : out) c = static_cast<char>(static_cast<std::uint8_t>(c) ^ kSettingsScrambleKey);
  return out;
}

std::wstring LastErrorText() {
  wchar_t text[256];
  FormatLastError(text, 256);
  return text;
}

bool FileExists(const wchar_t* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// Clears read-only (and every other attribute) and deletes; true when the file
// is gone afterwards.
bool DeleteSettingsFile(const wchar_t* path) {
  if (!FileExists(path)) return true;
  SetFileAttributesW(path, FILE_ATTRIBUTE_ARCHIVE);
  return DeleteFileW(path) != FALSE || !FileExists(path);
}

bool ReadWholeFile(const wchar_t* path, std::string& bytes) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bytes.clear();
  char chunk[8192];
  DWORD got = 0;
  bool ok = true;
  while ((ok = ReadFile(file, chunk, sizeof chunk, &got, nullptr) != FALSE) && got > 0) {
    bytes.append(chunk, got);
  }
  CloseHandle(file);
  return ok;
}

// Creates (or truncates) the file, writes every byte and flushes it to disk.
bool WriteWholeFile(const wchar_t* path, const std::string& bytes) {
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_ARCHIVE,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    DWORD put = 0;
    const std::size_t left = bytes.size() - done;
    const DWORD ask = left > 65536 ? 65536 : static_cast<DWORD>(left);
    ok = WriteFile(file, bytes.data() + done, ask, &put, nullptr) != FALSE && put == ask;
    done += put;
  }
  ok = ok && FlushFileBuffers(file) != FALSE;
  ok = (CloseHandle(file) != FALSE) && ok;
  return ok;
}

}  // namespace

std::string DecodeMarkerBody(const std::string& delivered) {
  return TextModeWrite(Scrambled(delivered, FirstLineLength(delivered)));
}

std::optional<std::string> EncodeMarkerFile(const std::string& delivered) {
  std::string file(kMarker, kMarkerLength);
  if (delivered.empty()) return file;  // moving the write position alone adds nothing
  const std::string body = Scrambled(delivered, 0);
  if (body.find(kTextEnd) != std::string::npos) return std::nullopt;
  file.resize(kSettingsHeadSize, '\0');
  file += TextModeWrite(body);
  return file;
}

DecodeResult DecodeSettingsFile(const wchar_t* source, const wchar_t* target) {
  if (!DeleteSettingsFile(target)) {
    LogError() << L"game settings: cannot delete " << target << L": " << LastErrorText();
    return DecodeResult::Failed;
  }
  if (!FileExists(source)) return DecodeResult::SourceMissing;
  std::string stored;
  if (!ReadWholeFile(source, stored)) {
    LogError() << L"game settings: cannot read " << source << L": " << LastErrorText();
    return DecodeResult::Failed;
  }
  const std::string delivered = TextModeRead(stored);
  if (IsMarkerLine(delivered)) {
    if (!WriteWholeFile(target, DecodeMarkerBody(delivered))) {
      LogError() << L"game settings: cannot write " << target << L": " << LastErrorText();
      DeleteSettingsFile(target);
      return DecodeResult::Failed;
    }
    return DecodeResult::Decoded;
  }
  if (!CopyFileW(source, target, FALSE)) {
    LogError() << L"game settings: cannot copy " << source << L" to " << target << L": "
               << LastErrorText();
    DeleteSettingsFile(target);
    return DecodeResult::Failed;
  }
  // The copy takes the source's attributes; the pages must be able to write it.
  SetFileAttributesW(target, FILE_ATTRIBUTE_ARCHIVE);
  return DecodeResult::Decoded;
}

bool EncodeSettingsFile() {
  if (!SettingsPathsReady() || !FileExists(g_workingCopyPath)) return false;
  std::string workingCopy;
  if (!ReadWholeFile(g_workingCopyPath, workingCopy)) {
    LogError() << L"game settings: cannot read " << g_workingCopyPath << L": " << LastErrorText();
    return false;
  }
  const std::string delivered = TextModeRead(workingCopy);
  std::string file;
  if (IsMarkerLine(delivered)) {
    file = workingCopy;
  } else {
    std::optional<std::string> encoded = EncodeMarkerFile(delivered);
    if (!encoded) {
      LogError() << L"game settings: " << g_workingCopyPath
                 << L" holds a byte that the settings file cannot store; not saved";
      return false;
    }
    file = std::move(*encoded);
  }
  if (!WriteWholeFile(g_personalSettingTempPath, file)) {
    LogError() << L"game settings: cannot write " << g_personalSettingTempPath << L": "
               << LastErrorText();
    DeleteSettingsFile(g_personalSettingTempPath);
    return false;
  }
  if (FileExists(g_personalSettingPath)) SetFileAttributesW(g_personalSettingPath, FILE_ATTRIBUTE_ARCHIVE);
  if (!MoveFileExW(g_personalSettingTempPath, g_personalSettingPath,
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    LogError() << L"game settings: cannot replace " << g_personalSettingPath << L": "
               << LastErrorText();
    DeleteSettingsFile(g_personalSettingTempPath);
    return false;
  }
  return true;
}
