/*
 * Reads a section of an ini file as one block and turns it into a lookup table. The block from
 * ReadProfileSection is split at its zero characters by ProfileSectionLines, and the index
 * constructor cuts each line at its first "=" and stores the value under a normalised key. Find
 * puts its argument through the same KeyIdentity, so storing and looking up have to change
 * together.
 */
#include "profile_section.h"

#include <windows.h>

#include <cstdint>

std::wstring ReadProfileSection(const std::wstring& file, const wchar_t* section) {
  // The digest list of a whole installation fits the first buffer; the loop
  // is for lists that outgrow it.
  constexpr std::uint32_t kFirstCapacity = 1048576;
  constexpr std::uint32_t kMaxCapacity = 1u << 28;
  std::wstring buffer;
  // Doubles from 2^20 up to 2^28 characters; a section too large even for the last buffer gives
  // the same empty text as a missing one.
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

namespace {

std::wstring Trimmed(const std::wstring& text) {
  const std::size_t first = text.find_first_not_of(L" \t");
  if (first == std::wstring::npos) return std::wstring();
  return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

std::wstring KeyIdentity(const std::wstring& key) {
  std::wstring identity = Trimmed(key);
  if (!identity.empty()) CharUpperBuffW(&identity[0], static_cast<DWORD>(identity.size()));
  return identity;
}

}  // namespace

std::vector<std::wstring> ProfileSectionLines(const std::wstring& section) {
  std::vector<std::wstring> lines;
  std::size_t start = 0;
  while (start < section.size()) {
    std::size_t end = section.find(L'\0', start);
    // Text without a closing zero still yields its last line.
    if (end == std::wstring::npos) end = section.size();
    if (end > start) lines.push_back(section.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

ProfileSectionIndex::ProfileSectionIndex(const std::wstring& section) {
  for (const std::wstring& line : ProfileSectionLines(section)) {
    const std::size_t equals = line.find(L'=');
    if (equals == std::wstring::npos) continue;
    std::wstring value = Trimmed(line.substr(equals + 1));
    // Blanks were trimmed first, so those inside the quotes stay. A lone quote is kept, since it
    // would otherwise count as both ends of a pair.
    if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') && value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    // emplace leaves an existing entry alone, which is what lets the first of equal keys win.
    values_.emplace(KeyIdentity(line.substr(0, equals)), value.substr(0, 1023));
  }
}

std::wstring ProfileSectionIndex::Find(const std::wstring& key) const {
  const auto found = values_.find(KeyIdentity(key));
  return found == values_.end() ? std::wstring() : found->second;
}
