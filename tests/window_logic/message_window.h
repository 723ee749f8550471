// Message-only windows on the test's thread, standing in for the main window
// that worker threads send to, and a loop that answers their sends.
#pragma once

#include <windows.h>

#include <functional>

constexpr DWORD kMessageWaitMs = 60000;

// A message-only window of its own class (registered on first use) with
// `procedure`; null on failure.
HWND MakeMessageWindow(const wchar_t* className, WNDPROC procedure);

// Dispatches this thread's messages, sent ones included, until `done` holds;
// false when it still does not after `timeoutMs`.
bool PumpMessagesUntil(const std::function<bool()>& done, DWORD timeoutMs = kMessageWaitMs);
