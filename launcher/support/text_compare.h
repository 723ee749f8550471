// Comparing texts as the file system and the digest lists do: ordinal, without
// regard to case (digests are hexadecimal texts in either case, file names
// are case-blind).
#pragma once

#include <string>

bool EqualIgnoringCase(const std::wstring& a, const std::wstring& b);
