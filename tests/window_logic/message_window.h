// Message-only windows on the test's thread, standing in for the main window
// that worker threads send to; PumpUntil answers their sends.
#pragma once

#include <windows.h>

#include "message_pump.h"

constexpr DWORD kMessageWaitMs = 60000;

// A message-only window of its own class (registered on first use) with
// `procedure`; null on failure.
HWND MakeMessageWindow(const wchar_t* className, WNDPROC procedure);
