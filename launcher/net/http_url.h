// Download addresses: escaping, parsing and the targets of redirects.
#pragma once

#include <cstdint>
#include <string>

// Longest ANSI form of an address, and longest escaped address, accepted.
constexpr std::size_t kMaxUrlBytes = 1023;

// Escapes the path part of an address (from the first "/" or "\" after
// "://" on; the whole text when it has no "://"): a backslash character
// becomes "/"; letters, digits, ".", "/", ":" and "_" stay; every other byte
// of the ANSI form becomes "%" and two upper-case hexadecimal digits, so a
// 0x5C byte inside a double-byte character becomes %5C. Scheme, host and
// port are left as written, so host names with "-" still resolve. Empty
// when the address or its escaped form is longer than kMaxUrlBytes or
// cannot be converted.
std::wstring EscapeUrl(const std::wstring& url);
// The same with the narrow form taken in `codePage` instead of the system
// ANSI code page.
std::wstring EscapeUrl(const std::wstring& url, std::uint32_t codePage);

struct UrlParts {
  std::wstring text;  // the address without blanks at its ends
  std::wstring host;
  std::uint16_t port = 0;
  std::wstring path;  // begins with "/"; a query stays part of it
};

// Accepts "http://" and "ftp://" (any case; both are fetched with HTTP), a
// host of letters, digits, ".", "-" and "_", an optional port 1 to 65535 and
// a path. False for anything else; parts is then undefined.
bool ParseUrl(const std::wstring& url, UrlParts* parts);

// The address a redirect leads to from currentUrl: an absolute http address
// as it is (one without a path then fails ParseUrl), an absolute path or a relative reference resolved against the
// current address (dot segments removed, fragment dropped) on the same
// scheme, host and port. False for an empty target, control characters or
// blanks, another scheme, or a network-path reference ("//host/...").
bool ResolveRedirectTarget(const std::wstring& currentUrl, const std::wstring& location,
                           std::wstring* target);
