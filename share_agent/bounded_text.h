// Copying zero-terminated texts into fixed fields without reading or writing
// past either side.
#pragma once

#include <cstddef>
#include <cstring>

// Copies at most `capacity` - 1 characters of `source` (which need not be
// terminated within that many bytes) and terminates. Returns the length copied.
inline std::size_t CopyBoundedText(char* destination, std::size_t capacity, const char* source) {
  if (capacity == 0) return 0;
  std::size_t length = source != nullptr ? strnlen(source, capacity - 1) : 0;
  if (length != 0) std::memcpy(destination, source, length);
  destination[length] = '\0';
  return length;
}
