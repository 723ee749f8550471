// The download's fixed request header lines.
#pragma once

#include <cstdint>
#include <string>

// Longest request, in ANSI bytes, that is sent.
constexpr std::size_t kMaxRequestBytes = 1024;

// Appends the lines after the request line: Host (the name alone, never the
// port), the fixed Accept, Pragma, Accept-Language, User-Agent and
// Cache-Control lines, Referer when there is one, "Connection: close", the
// Range line (from received to expected - 1; "0-" while expected is
// negative) and the closing empty line.
void AppendRequestHeaders(std::wstring& request, const std::wstring& host, const std::wstring& referer,
                          std::int32_t received, std::int32_t expected);
