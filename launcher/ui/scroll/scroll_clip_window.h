// The clip window "LIMIT" of the skinned scroll frame: a plain child window
// that holds the wrapped control and cuts off the control's own scroll bars.
// It passes the control's notifications on to its parent (see
// parent_notifications.h). The window is destroyed with its parent.
// UI thread only.
#pragma once

#include <windows.h>

#include <cstdint>

// Creates "LIMIT" (WS_CHILD | WS_VISIBLE, empty rectangle) in `parent`.
HWND CreateScrollClipWindow(HWND parent, std::int32_t id);
