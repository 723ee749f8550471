// Relative paths that come from the update servers (digest-list keys,
// resource-list lines, resource digests) name files below the installation
// root. Every such path passes these checks before the launcher reads,
// writes or deletes the file it names.
#pragma once

#include <string>

// True for a plain relative path: not empty; no leading "\" or "/" (absolute,
// UNC and device paths); no ":" anywhere (drive-relative paths, streams); no
// ".." component; no control character; no reserved device name (CON, NUL,
// COM1, ...) as a component.
bool IsSafeRelativePath(const std::wstring& relative);

// `root` (ends in "\") followed by `relative` with every "/" turned into "\".
// False, leaving `joined` unchanged, when the relative path is not safe or the
// joined path, as the system normalises it, does not lie below the root.
bool JoinUnderRoot(const std::wstring& root, const std::wstring& relative, std::wstring& joined);
