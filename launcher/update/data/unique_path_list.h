// An ordered list of relative paths in which each file appears once: the
// digest lists may name one file twice, also in another spelling
// ("Data/x", "data\x", ".\data\x.", "data.\x "), and fetching it twice
// would race two workers on the same target.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

class UniquePathList {
 public:
  // Appends the path as written unless the same file is listed already.
  // True when it was appended.
  bool Append(const std::wstring& path);
  void Clear();

  const std::vector<std::wstring>& paths() const { return paths_; }
  std::size_t size() const { return paths_.size(); }
  bool empty() const { return paths_.empty(); }
  const std::wstring& operator[](std::size_t index) const { return paths_[index]; }

 private:
  std::vector<std::wstring> paths_;
  std::unordered_set<std::wstring> identities_;
};

// The form under which two spellings of one relative path compare equal, as
// the system resolves them when it opens the file: "\" for every separator,
// empty and "." components dropped, the trailing dots and blanks of the last
// component dropped, a single trailing dot of any other dropped, upper case
// as the file system compares names. A path ending in a separator names a
// folder and keeps it. Spellings the system may open as two files never share
// an identity.
std::wstring PathIdentity(const std::wstring& path);
