// Conversions between the launcher's wide text and the system ANSI code page,
// the form of every text on the HTTP wire and of narrow log texts.
#pragma once

#include <cstdint>
#include <string>

// The system ANSI code page (CP_ACP) as a code-page argument.
constexpr std::uint32_t kAnsiCodePage = 0;

std::string ToAnsi(const std::wstring& text);
std::wstring FromAnsi(const std::string& text);

// The same with a code page given, for code that must behave as it does on a
// machine with another ANSI code page (936 on the players' machines).
std::string ToCodePage(const std::wstring& text, std::uint32_t codePage);
std::wstring FromCodePage(const std::string& text, std::uint32_t codePage);
