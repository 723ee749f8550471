// Host (Unix) programs run from a test under Wine ("Z:\bin\ln ..."), for
// what only the host can do, such as making or turning a symbolic link.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

// Starts `commandLine` and waits until `done` holds, polling, for at most
// `limitMs`. A host program's exit code is not reliable under Wine, so `done`
// looks at what it leaves. False when it did not start or `done` never held.
bool RunOnHost(const std::wstring& commandLine, const std::function<bool()>& done, DWORD limitMs = 20000);
