// Reading the update lists through the system's profile (ini) functions.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

// The whole section as the profile functions give it: each line "key=value"
// followed by a zero character. A section larger than the first buffer is read
// again into a larger one, never cut. Empty when the file or section is
// missing.
std::wstring ReadProfileSection(const std::wstring& file, const wchar_t* section);

// The value of one key, at most 1023 characters; empty when missing.
std::wstring ReadProfileValue(const std::wstring& file, const wchar_t* section, const std::wstring& key);

// The lines of a section as ReadProfileSection gives it, without their zero
// characters; empty lines left out.
std::vector<std::wstring> ProfileSectionLines(const std::wstring& section);

// The values of one section, looked up the way the profile functions look
// them up: keys without regard to case, the first of equal keys wins, blanks
// around keys and values and a pair of quotes around a value dropped, values
// cut to 1023 characters. One read of the file serves every lookup, where a
// profile call per key would read the file once per key.
class ProfileSectionIndex {
 public:
  ProfileSectionIndex() = default;
  // `section` as ReadProfileSection gives it.
  explicit ProfileSectionIndex(const std::wstring& section);
  ProfileSectionIndex(const std::wstring& file, const wchar_t* section)
      : ProfileSectionIndex(ReadProfileSection(file, section)) {}

  // The key's value; empty when missing.
  std::wstring Find(const std::wstring& key) const;

 private:
  std::unordered_map<std::wstring, std::wstring> values_;
};
