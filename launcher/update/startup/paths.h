// Where the launcher finds its installation and its own files.
#pragma once

#include <string>

// The installation root (with a trailing "\") followed by `subPath`. The root
// is the running program's folder, or its parent when that folder is named
// "temp" (the copy that the launcher runs from). Always true.
bool GetInstallPath(const std::wstring& subPath, std::wstring& result);
// The root for a program in `programFolder` (with a trailing "\").
std::wstring InstallRootFor(const std::wstring& programFolder);

// The running program's file name (its path read with a limit of 260
// characters). False only when the path's sole "\" is its first character.
bool GetExeFileName(std::wstring& name);
// The running program's folder with a trailing "\" (its path read with a
// limit of 8192 characters). False as for GetExeFileName.
bool GetExeDirectory(std::wstring& folder);
// The running program's full path, read with the given limit in characters.
std::wstring GetExePath(std::size_t limit);

// The text after the last "\" or "/", or the whole text. Only the first 259
// characters are looked at. Always true.
bool GetFileNamePart(const std::wstring& path, std::wstring& name);
// The text before the last "\". Only the first 259 characters are looked at.
// False, leaving `folder` unchanged, when there is no "\" or the only one is
// the first character.
bool GetDirectoryPart(const std::wstring& path, std::wstring& folder);
