/*
 * Turns settings files between plain ini text and the scrambled marker form, whole files at a time
 * in memory. DecodeSettingsFile brings either form to a plain target; EncodeSettingsFile goes back
 * from the working copy to the player's file through a temporary file. Both tell the form by the
 * bytes a text-mode read delivers, not by the stored ones. The path globals must be built before
 * encoding, and a failed step removes the output it had begun.
 */
#include "settings_codec.h"

#include <windows.h>

#include "logger.h"
#include "settings_files.h"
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

// Exclusive or undoes itself, so this one function scrambles and unscrambles: with key 0x1F, "["
// (0x5B) becomes 0x44 and 0x44 becomes 0x5B again. `from` may equal the size, giving an empty
// result, but substr throws beyond it.
std::string Scrambled(const std::string& bytes, std::size_t from) {
  std::string out = bytes.substr(from);
  for (char& c : out) c = static_cast<char>(static_cast<std::uint8_t>(c) ^ kSettingsScrambleKey);
  return out;
}

}  // namespace

std::string DecodeMarkerBody(const std::string& delivered) {
  return TextModeWrite(Scrambled(delivered, FirstLineLength(delivered)));
}

std::optional<std::string> EncodeMarkerFile(const std::string& delivered) {
  std::string file(kMarker, kMarkerLength);
  // So an empty text gives the 10-byte marker alone, without the zero padding.
  if (delivered.empty()) return file;  // moving the write position alone adds nothing
  const std::string body = Scrambled(delivered, 0);
  // Tested before anything is assembled, so the caller gets no file at all rather than one that
  // reads back short.
  if (body.find(kTextEnd) != std::string::npos) return std::nullopt;
  // The 10-byte marker grows to 50 with zeros that are neither scrambled nor passed through
  // TextModeWrite; only the body is.
  file.resize(kSettingsHeadSize, '\0');
  file += TextModeWrite(body);
  return file;
}

DecodeResult DecodeSettingsFile(const wchar_t* source, const wchar_t* target) {
  if (!DeleteSettingsFile(target)) {
    LogError() << L"game settings: cannot delete " << target << L": " << SettingsLastErrorText();
    return DecodeResult::Failed;
  }
  if (!SettingsFileExists(source)) return DecodeResult::SourceMissing;
  std::string stored;
  if (!ReadSettingsFileBytes(source, stored)) {
    LogError() << L"game settings: cannot read " << source << L": " << SettingsLastErrorText();
    return DecodeResult::Failed;
  }
  const std::string delivered = TextModeRead(stored);
  if (IsMarkerLine(delivered)) {
    if (!WriteSettingsFileBytes(target, DecodeMarkerBody(delivered))) {
      LogError() << L"game settings: cannot write " << target << L": " << SettingsLastErrorText();
      DeleteSettingsFile(target);
      return DecodeResult::Failed;
    }
    return DecodeResult::Decoded;
  }
  // Plain files are copied from disk, not written from `delivered`, which has already lost its CR
  // bytes and anything after 0x1A.
  if (!CopyFileW(source, target, FALSE)) {
    LogError() << L"game settings: cannot copy " << source << L" to " << target << L": "
               << SettingsLastErrorText();
    DeleteSettingsFile(target);
    return DecodeResult::Failed;
  }
  // The copy takes the source's attributes; the pages must be able to write it.
  SetFileAttributesW(target, FILE_ATTRIBUTE_ARCHIVE);
  return DecodeResult::Decoded;
}

bool EncodeSettingsFile() {
  if (!SettingsPathsReady() || !SettingsFileExists(g_workingCopyPath)) return false;
  std::string workingCopy;
  if (!ReadSettingsFileBytes(g_workingCopyPath, workingCopy)) {
    LogError() << L"game settings: cannot read " << g_workingCopyPath << L": " << SettingsLastErrorText();
    return false;
  }
  const std::string delivered = TextModeRead(workingCopy);
  std::string file;
  if (IsMarkerLine(delivered)) {
    // The stored bytes go out as they are; encoding them again would scramble the marker itself.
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
  if (!WriteSettingsFileBytes(g_personalSettingTempPath, file)) {
    LogError() << L"game settings: cannot write " << g_personalSettingTempPath << L": "
               << SettingsLastErrorText();
    DeleteSettingsFile(g_personalSettingTempPath);
    return false;
  }
  // MoveFileExW cannot replace a read-only file, so that attribute is cleared first.
  if (SettingsFileExists(g_personalSettingPath)) SetFileAttributesW(g_personalSettingPath, FILE_ATTRIBUTE_ARCHIVE);
  if (!MoveFileExW(g_personalSettingTempPath, g_personalSettingPath,
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    LogError() << L"game settings: cannot replace " << g_personalSettingPath << L": "
               << SettingsLastErrorText();
    DeleteSettingsFile(g_personalSettingTempPath);
    return false;
  }
  return true;
}
