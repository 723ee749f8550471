#pragma once

#include <windows.h>

#include <functional>

// Runs this thread's messages until `done` holds or the time is up; returns
// `done`'s last value.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 10000);
// Runs this thread's messages for a while, to see that nothing more comes.
void PumpFor(DWORD milliseconds);
