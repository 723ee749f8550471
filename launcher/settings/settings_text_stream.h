// The game reads and writes its settings files through the runtime library's
// text-mode streams, so the codec sees their bytes the way those streams
// deliver and store them. These functions are that translation, on whole
// buffers.
#pragma once

#include <cstddef>
#include <string>

// What a text-mode read delivers from the stored bytes: each CR LF pair as a
// single LF, and nothing from the first byte 0x1A on.
std::string TextModeRead(const std::string& stored);

// What a text-mode write stores for the given bytes: each LF as CR LF.
std::string TextModeWrite(const std::string& bytes);

// The first line of delivered text as a line read of at most 50 bytes takes
// it: up to and including the first LF, or 50 bytes, or all there is.
std::size_t FirstLineLength(const std::string& delivered);

// True when the first line, compared as a zero-terminated text, is the
// marker "ZULArchive": the marker followed by a zero byte or by the end.
bool IsMarkerLine(const std::string& delivered);
