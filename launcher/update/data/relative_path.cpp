/*
 * Decides whether a relative path may be used below a root folder, in two stages.
 * IsSafeRelativePath judges the text alone, component by component, without asking the file
 * system. JoinUnderRoot runs that check first, then lets the system normalise both the root and
 * the joined path and compares the results, which covers spellings that change their meaning only
 * during normalisation.
 */
#include "relative_path.h"

#include <windows.h>

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool EqualsIgnoreCase(const std::wstring& a, const wchar_t* b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b, -1, TRUE) == CSTR_EQUAL;
}

// The system opens a device for these names whatever the folder or extension
// ("data\nul.txt" is the null device).
bool IsReservedDeviceName(const std::wstring& component) {
  // Cut at the first dot, not the last: "nul.tar.gz" gives the stem "nul". Blanks before the dot
  // go too, so "NUL .txt" is also caught.
  std::wstring stem = component.substr(0, component.find(L'.'));
  while (!stem.empty() && stem.back() == L' ') stem.pop_back();
  static const wchar_t* const kPlain[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
  for (const wchar_t* name : kPlain) {
    if (EqualsIgnoreCase(stem, name)) return true;
  }
  if (stem.size() == 4) {
    const wchar_t digit = stem[3];
    const bool numbered = (digit >= L'0' && digit <= L'9') || digit == 0x00B9 || digit == 0x00B2 ||
                          digit == 0x00B3;
    if (numbered && (EqualsIgnoreCase(stem.substr(0, 3), L"COM") || EqualsIgnoreCase(stem.substr(0, 3), L"LPT"))) {
      return true;
    }
  }
  return false;
}

std::wstring FullPathOf(const std::wstring& path) {
  DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return std::wstring();
  std::wstring full(needed, L'\0');
  DWORD written = GetFullPathNameW(path.c_str(), needed, &full[0], nullptr);
  // The first call counts the closing zero and the second does not: "C:\a" needs 5 and writes 4. A
  // result of 5 or more means the path grew between the calls, so the buffer holds no usable text.
  if (written == 0 || written >= needed) return std::wstring();
  full.resize(written);
  return full;
}

}  // namespace

bool IsSafeRelativePath(const std::wstring& relative) {
  if (relative.empty() || IsSeparator(relative[0])) return false;
  for (wchar_t c : relative) {
    if (c < 0x20 || c == 0x7F || c == L':') return false;
  }
  std::size_t start = 0;
  // With "<=" the empty component after a trailing separator is visited as well; empty components
  // pass.
  while (start <= relative.size()) {
    std::size_t end = start;
    while (end < relative.size() && !IsSeparator(relative[end])) ++end;
    const std::wstring component = relative.substr(start, end - start);
    if (component == L".." || IsReservedDeviceName(component)) return false;
    start = end + 1;
  }
  return true;
}

bool JoinUnderRoot(const std::wstring& root, const std::wstring& relative, std::wstring& joined) {
  if (root.empty() || !IsSafeRelativePath(relative)) return false;
  std::wstring candidate = root;
  if (!IsSeparator(candidate.back())) candidate += L'\\';
  const std::size_t rootLength = candidate.size();
  candidate += relative;
  for (std::size_t i = rootLength; i < candidate.size(); ++i) {
    if (candidate[i] == L'/') candidate[i] = L'\\';
  }

  // The system drops the last component's trailing dots and blanks and a
  // single trailing dot of the others, and folds repeated separators; what it
  // finally opens must still lie below the root.
  std::wstring fullRoot = FullPathOf(root);
  const std::wstring fullCandidate = FullPathOf(candidate);
  if (fullRoot.empty() || fullCandidate.empty()) return false;
  // The closing separator keeps a sibling folder from matching: "C:\Game" is a prefix of
  // "C:\Game2\x", but "C:\Game\" is not.
  if (!IsSeparator(fullRoot.back())) fullRoot += L'\\';
  // Refuses a path that comes out as the root itself, such as ".", and guarantees that the
  // comparison below has enough characters to read.
  if (fullCandidate.size() <= fullRoot.size()) return false;
  if (CompareStringOrdinal(fullCandidate.c_str(), static_cast<int>(fullRoot.size()), fullRoot.c_str(),
                           static_cast<int>(fullRoot.size()), TRUE) != CSTR_EQUAL) {
    return false;
  }
  // The caller gets the joined text as built, not its normalised form, and only once every check
  // has passed.
  joined = candidate;
  return true;
}
