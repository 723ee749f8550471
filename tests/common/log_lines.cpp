/*
 * Turns a log file back into text that a test can compare. The raw bytes are widened through the
 * user's ANSI code page, split at newlines, and each line is matched against the log's form.
 * ThroughCodePage narrows and widens with the same code page, so an expected text loses the same
 * characters as a logged one.
 */
#include "log_lines.h"

#include <windows.h>

#include <regex>
#include <sstream>

#include "file_bytes.h"

namespace {

UINT LogCodePage() {
  UINT codePage = CP_ACP;
  GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                 reinterpret_cast<LPWSTR>(&codePage), sizeof(codePage) / sizeof(wchar_t));
  return codePage;
}

std::wstring Widen(UINT codePage, const std::string& bytes) {
  std::wstring text(bytes.size(), L'\0');
  text.resize(static_cast<std::size_t>(MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()),
                                                           &text[0], static_cast<int>(text.size()))));
  return text;
}

}  // namespace

std::vector<std::wstring> LogLines(const std::wstring& path) {
  const std::wstring text = Widen(LogCodePage(), ReadFileBytes(path));
  std::vector<std::wstring> lines;
  // The line must match as a whole: "[12] INFO:2024-1-2 3:04:05 ready" is kept as "INFO:ready".
  const std::wregex format(LR"(\[\d+\] ([A-Z]+):\d+-\d+-\d+ \d+:\d+:\d+ (.*))");
  std::wistringstream in(text);
  for (std::wstring line; std::getline(in, line);) {
    std::wsmatch match;
    if (std::regex_match(line, match, format)) {
      lines.push_back(match[1].str() + L":" + match[2].str());
    } else {
      lines.push_back(L"unexpected form: " + line);
    }
  }
  return lines;
}

std::wstring ThroughCodePage(const std::wstring& text) {
  const UINT codePage = LogCodePage();
  // Four bytes for each UTF-16 unit leave room for multi-byte code pages; the resize then cuts to
  // the length really written.
  std::string narrow(text.size() * 4, '\0');
  narrow.resize(static_cast<std::size_t>(WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()),
                                                             &narrow[0], static_cast<int>(narrow.size()), nullptr,
                                                             nullptr)));
  return Widen(codePage, narrow);
}
