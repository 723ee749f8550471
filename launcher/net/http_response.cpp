/*
 * Parses a reply header and its length fields, keeping no state between calls. A caller takes off
 * the status line with SplitFirstLine, reads its code, looks up single fields with FindHeaderValue
 * and gives the trimmed values to ParseContentLength or ParseContentRange. Both read their numbers
 * through ReadNumber, which advances the caller's position and refuses what a signed 32-bit count
 * cannot hold.
 */
#include "http_response.h"

#include <climits>
#include <cwctype>

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

bool EqualNoCase(const std::wstring& text, std::size_t at, const std::wstring& name) {
  // The position must not lie beyond the end of text, or the unsigned difference would wrap to a
  // huge size.
  if (text.size() - at < name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (std::towlower(text[at + i]) != std::towlower(name[i])) return false;
  }
  return true;
}

// Reads decimal digits at text[*at]; false without digits or above INT32_MAX.
bool ReadNumber(const std::wstring& text, std::size_t* at, std::int32_t* number) {
  std::int64_t value = 0;
  const std::size_t begin = *at;
  while (*at < text.size() && IsDigit(text[*at])) {
    value = value * 10 + (text[*at] - L'0');
    // Checked after each digit, so value is at most INT32_MAX before the next multiplication and
    // the 64-bit sum cannot overflow.
    if (value > INT32_MAX) return false;
    ++*at;
  }
  if (*at == begin) return false;
  *number = std::int32_t(value);
  return true;
}

}  // namespace

std::wstring SplitFirstLine(std::wstring& text) {
  const std::size_t end = text.find(L"\r\n");
  if (end == std::wstring::npos) return std::wstring();
  std::wstring line = text.substr(0, end);
  text.erase(0, end + 2);
  return line;
}

std::int32_t ParseStatusCode(const std::wstring& line) {
  const std::size_t blank = line.find(L' ');
  if (blank == std::wstring::npos) return 0;
  std::int32_t status = 0;
  // Takes nine digits at most; 999999999 still fits the signed 32-bit status.
  for (std::size_t i = blank + 1; i < line.size() && IsDigit(line[i]) && i < blank + 10; ++i) {
    status = status * 10 + (line[i] - L'0');
  }
  return status;
}

bool FindHeaderValue(const std::wstring& nameWithColon, const std::wstring& block, std::wstring* value) {
  std::size_t lineStart = 0;
  while (lineStart <= block.size()) {
    std::size_t lineEnd = block.find(L"\r\n", lineStart);
    if (lineEnd == std::wstring::npos) lineEnd = block.size();
    if (EqualNoCase(block, lineStart, nameWithColon) && lineStart + nameWithColon.size() <= lineEnd) {
      std::size_t begin = lineStart + nameWithColon.size();
      std::size_t end = lineEnd;
      while (begin < end && IsBlank(block[begin])) ++begin;
      while (end > begin && IsBlank(block[end - 1])) --end;
      *value = block.substr(begin, end - begin);
      return true;
    }
    // After a last line without a line end this is the block's size + 2, which ends the loop.
    lineStart = lineEnd + 2;
  }
  return false;
}

bool ParseContentLength(const std::wstring& value, std::int32_t* length) {
  std::size_t at = 0;
  // The whole value must be digits: "300, 300" is refused, although length then already holds 300.
  return ReadNumber(value, &at, length) && at == value.size();
}

bool ParseContentRange(const std::wstring& value, ContentRange* range) {
  static const std::wstring kUnit = L"bytes ";
  if (!EqualNoCase(value, 0, kUnit)) return false;
  std::size_t at = kUnit.size();
  while (at < value.size() && IsBlank(value[at])) ++at;
  ContentRange parsed;
  if (!ReadNumber(value, &at, &parsed.first)) return false;
  // The test also steps over the separator, so the next ReadNumber starts right behind it.
  if (at >= value.size() || value[at++] != L'-') return false;
  if (!ReadNumber(value, &at, &parsed.last)) return false;
  if (at >= value.size() || value[at++] != L'/') return false;
  if (at < value.size() && value[at] == L'*') {
    ++at;
  } else if (!ReadNumber(value, &at, &parsed.total)) {
    return false;
  }
  if (at != value.size() || parsed.first > parsed.last) return false;
  if (parsed.total >= 0 && parsed.last >= parsed.total) return false;
  // A range ending at the largest count has no representable size.
  if (parsed.last == INT32_MAX) return false;
  *range = parsed;
  return true;
}
