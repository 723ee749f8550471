#pragma once

#include <cstdint>

// Copies the system's text for the calling thread's last error, in the user's
// default language, into buffer: at most capacity - 1 characters and a
// terminating zero. A code without system text gives an empty text.
wchar_t* FormatLastError(wchar_t* buffer, std::uint32_t capacity);
