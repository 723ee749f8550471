// Reading the update lists through the system's profile (ini) functions.
#pragma once

#include <string>

// The whole section as the profile functions give it: each line "key=value"
// followed by a zero character. A section larger than the first buffer is read
// again into a larger one, never cut. Empty when the file or section is
// missing.
std::wstring ReadProfileSection(const std::wstring& file, const wchar_t* section);

// The value of one key, at most 1023 characters; empty when missing.
std::wstring ReadProfileValue(const std::wstring& file, const wchar_t* section, const std::wstring& key);
