#include "profile_section.h"

#include <windows.h>

#include <cstdint>

std::wstring ReadProfileSection(const std::wstring& file, const wchar_t* section) {
  // The digest list of a whole installation fits the first buffer; the loop
  // is for lists that outgrow it.
  constexpr std::uint32_t kFirstCapacity = 1048576;
  constexpr std::uint32_t kMaxCapacity = 1u << 28;
  std::wstring buffer;
  for (std::uint32_t capacity = kFirstCapacity; capacity <= kMaxCapacity; capacity *= 2) {
    buffer.assign(capacity, L'\0');
    const DWORD length = GetPrivateProfileSectionW(section, &buffer[0], capacity, file.c_str());
    // A section that did not fit comes back as capacity - 2 characters.
    if (length + 2 < capacity) {
      buffer.resize(length);
      return buffer;
    }
  }
  return std::wstring();
}

std::wstring ReadProfileValue(const std::wstring& file, const wchar_t* section, const std::wstring& key) {
  wchar_t value[1024] = {};
  const DWORD length = GetPrivateProfileStringW(section, key.c_str(), L"", value, 1024, file.c_str());
  return std::wstring(value, length);
}
