// The host's (Unix) name of a Windows path, for tests that let the host make
// or read something under Wine.
#pragma once

#include <string>

// Through Wine's own export; empty where there is no Wine or no such name.
std::string HostPath(const std::wstring& path);
