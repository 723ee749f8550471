/*
 * Converts text between UTF-16 and a Windows code page in two calls, one that measures the result
 * and one that fills a string of that size; empty input or a failed measurement gives an empty
 * string.
 */
#include "ansi_text.h"

#include <windows.h>

static_assert(kAnsiCodePage == CP_ACP, "kAnsiCodePage names the system ANSI code page");

std::string ToCodePage(const std::wstring& text, std::uint32_t codePage) {
  if (text.empty()) return std::string();
  // The explicit length means embedded zeros are converted too, and no terminator is counted in
  // size.
  const int size = WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string out(std::size_t(size), '\0');
  WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), &out[0], size, nullptr, nullptr);
  return out;
}

std::wstring FromCodePage(const std::string& text, std::uint32_t codePage) {
  if (text.empty()) return std::wstring();
  const int size = MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), nullptr, 0);
  if (size <= 0) return std::wstring();
  std::wstring out(std::size_t(size), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), &out[0], size);
  return out;
}

std::string ToAnsi(const std::wstring& text) { return ToCodePage(text, CP_ACP); }

std::wstring FromAnsi(const std::string& text) { return FromCodePage(text, CP_ACP); }
