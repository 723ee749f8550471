// The game's settings files in their two forms.
//
// Marker form (how the launcher writes "PersonalSetting.ini"): the 10 bytes
// "ZULArchive", 40 zero bytes, then the ini text with every byte combined by
// exclusive or with kSettingsScrambleKey. The body passes through text-mode
// streams both ways: the text is read as such a stream delivers it (CR LF as
// LF, ending at 0x1A), and the scrambled bytes are stored with every LF as
// CR LF. Plain form: any other file, ordinary ini text, used unchanged.
//
// The key must be the game's own; it is a build setting
// (BREVANIX_SETTINGS_SCRAMBLE_KEY). Its default 0x1F keeps the three bytes
// that text streams treat specially away from ini text: the plain bytes that
// scramble to LF, CR and 0x1A are 0x15, 0x12 and 0x05, control characters
// that ini text never holds (it holds printable ASCII, tab, CR, LF and the
// bytes 0x81-0xFE of the double-byte code pages). So no byte of a real
// settings file is stored as a line break or cut off by an end-of-text byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

extern const std::uint8_t kSettingsScrambleKey;

// Size of the marker form's head: the marker and its zero bytes.
constexpr std::size_t kSettingsHeadSize = 50;

enum class DecodeResult {
  Decoded,        // the target is a plain copy of the source
  SourceMissing,  // the source does not exist; the target is absent
  Failed,         // the source exists but no plain copy could be made
};

// Makes `target` a plain copy of the settings file `source`, in either form.
// The target is deleted first in every case, so a copy left from an earlier
// run never stands in for a source that is missing or could not be read.
// A copy made from a read-only source is left writable.
DecodeResult DecodeSettingsFile(const wchar_t* source, const wchar_t* target);

// Writes the working copy into "PersonalSetting.ini" in the marker form (a
// working copy already in that form is copied unchanged). The new file is
// written beside it and replaces it only when complete, so any failure keeps
// the old file. True when the file was replaced.
bool EncodeSettingsFile();

// The stored bytes of the plain copy of a marker-form file whose text-mode
// stream delivered `delivered`.
std::string DecodeMarkerBody(const std::string& delivered);

// The stored bytes of the marker-form file for a plain working copy whose
// text-mode stream delivered `delivered`; nothing when a byte's scrambled
// form is 0x1A, which would end the game's reading of the file there.
std::optional<std::string> EncodeMarkerFile(const std::string& delivered);
