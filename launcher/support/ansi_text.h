// Conversions between the launcher's wide text and the system ANSI code page,
// the form of every text on the HTTP wire and of narrow log texts.
#pragma once

#include <string>

std::string ToAnsi(const std::wstring& text);
std::wstring FromAnsi(const std::string& text);
