// Layered-window calls and window-style changes of the launcher's frame and
// main window. UpdateLayeredWindow and SetLayeredWindowAttributes are looked
// up by name in User32 each time they are used, so the launcher still starts
// on a system without them: a call that cannot be resolved counts as failed.
#pragma once

#include <windows.h>

// UpdateLayeredWindow with these arguments; false when it fails or cannot be
// resolved (the thread's last error then says why, when the system set one).
bool CallUpdateLayeredWindow(HWND window, HDC screen, POINT* destination, SIZE* size, HDC source,
                             POINT* sourcePoint, COLORREF key, BLENDFUNCTION* blend, DWORD flags);
// SetLayeredWindowAttributes with these arguments; false as above.
bool CallSetLayeredWindowAttributes(HWND window, COLORREF key, BYTE alpha, DWORD flags);

// Removes and adds bits of the window's style (GWL_STYLE) or extended style
// (GWL_EXSTYLE). False only when the system reports a failure: the previous
// style is returned as the result, and a previous style of 0 is not a failure,
// so the last error is cleared before the call and looked at after it.
bool ChangeWindowLong(HWND window, int index, LONG_PTR remove, LONG_PTR add);
