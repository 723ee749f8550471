// Whole-file reads and writes for test fixtures.
#pragma once

#include <string>
#include <vector>

// The file's bytes; empty when it does not exist.
std::string ReadFileBytes(const std::wstring& path);
bool WriteFileBytes(const std::wstring& path, const std::string& bytes);
bool FileExists(const std::wstring& path);
// Names of the files and folders in a folder (path with a trailing "\"),
// to see what a step left there.
std::vector<std::wstring> FolderEntries(const std::wstring& folder);
