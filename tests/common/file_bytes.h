// Whole-file reads and writes for test fixtures.
#pragma once

#include <string>

// The file's bytes; empty when it does not exist.
std::string ReadFileBytes(const std::wstring& path);
bool WriteFileBytes(const std::wstring& path, const std::string& bytes);
bool FileExists(const std::wstring& path);
