// Reading the launcher's log files back in tests.
#pragma once

#include <string>
#include <vector>

// The log's lines as "LEVEL:text", the thread id and time left out; a line of
// another form comes as "unexpected form: " and the line. The file is in the
// user's ANSI code page; the texts are read back through it.
std::vector<std::wstring> LogLines(const std::wstring& path);

// What a text looks like after a round trip through the log's code page.
std::wstring ThroughCodePage(const std::wstring& text);
