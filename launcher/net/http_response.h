// Reading an HTTP reply header: the status line, header fields and the
// length fields the download relies on.
#pragma once

#include <cstdint>
#include <string>

// Longest reply header read before the exchange counts as a failed receive.
constexpr std::size_t kMaxResponseHeaderBytes = 64 * 1024;

// When text holds "\r\n": gives the text before it and keeps only what
// follows. Otherwise gives an empty line and leaves text unchanged.
std::wstring SplitFirstLine(std::wstring& text);

// The number after the first blank of a status line ("HTTP/1.1 206 Partial"
// gives 206); 0 when there is none.
std::int32_t ParseStatusCode(const std::wstring& line);

// The value of the first header line of block (status line excluded or not)
// whose name is nameWithColon, compared without regard to case; blanks around
// the value are dropped. Names match only at the start of a line, so
// "Content-Location:" is not "Location:". False when no line has the name.
bool FindHeaderValue(const std::wstring& nameWithColon, const std::wstring& block, std::wstring* value);

// A Content-Length value: decimal digits only, 0 to INT32_MAX.
bool ParseContentLength(const std::wstring& value, std::int32_t* length);

struct ContentRange {
  std::int32_t first = 0;
  std::int32_t last = 0;
  std::int32_t total = -1;  // -1 for "*"
};

// "bytes first-last/total" (total may be "*"), with first <= last < total
// and last below INT32_MAX, so the size it implies is a signed 32-bit count.
bool ParseContentRange(const std::wstring& value, ContentRange* range);
