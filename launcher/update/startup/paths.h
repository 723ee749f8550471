// Where the launcher finds its installation and its own files.
#pragma once

#include <windows.h>

#include <string>

// True when `folder` (with a trailing "\") holds an installation of the game:
// its digest list "hashfile.ini", its "System\" folder or its "local.ini".
bool HoldsInstallation(const std::wstring& folder);

// The installation root (with a trailing "\") followed by `subPath`: the
// root that InstallRootFor gives for the running program. Always true.
bool GetInstallPath(const std::wstring& subPath, std::wstring& result);
// True when the last component of `folder` (with a trailing "\") is "temp" in
// any spelling, as the file system finds it.
bool IsNamedAsCopyFolder(const std::wstring& folder);
// The installation root for the program `programName` in `programFolder`
// (with a trailing "\"). A program in an installation's "temp" folder, the
// launcher's copy, belongs to the installation above it: the folder is named
// "temp" (in any spelling), holds no installation of its own, and the folder
// above holds the launcher `programName` or an installation. Any other
// folder, one named "temp" that is an installation included, is itself the
// root.
std::wstring InstallRootFor(const std::wstring& programFolder, const std::wstring& programName);

// The full path of a loaded module (none: the running program), however long
// it is; an empty text only when the system cannot give it.
std::wstring GetModulePath(HMODULE module);
// Its file name: the text after the last "\". False when there is none (the
// path's sole "\" is its first character, or the path ends in "\").
bool GetModuleFileNamePart(HMODULE module, std::wstring& name);
// Its folder with a trailing "\". False only when the path's sole "\" is
// its first character.
bool GetModuleDirectory(HMODULE module, std::wstring& folder);

// The running program's full path, file name and folder, as above. All three
// read the whole path, so the name and the folder always describe the same
// program, whatever the path's length.
std::wstring GetExePath();
bool GetExeFileName(std::wstring& name);
bool GetExeDirectory(std::wstring& folder);

// The text after the last "\" or "/", or the whole text. Only the first 259
// characters are looked at. Always true.
bool GetFileNamePart(const std::wstring& path, std::wstring& name);
// The text before the last "\". Only the first 259 characters are looked at.
// False, leaving `folder` unchanged, when there is no "\" or the only one is
// the first character.
bool GetDirectoryPart(const std::wstring& path, std::wstring& folder);
