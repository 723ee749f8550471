// A fresh folder under the system's temporary folder, removed with everything
// in it when the object ends.
#pragma once

#include <string>

class TempDir {
 public:
  explicit TempDir(const std::wstring& prefix = L"t");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder with a trailing "\".
  const std::wstring& path() const { return path_; }
  std::wstring operator/(const std::wstring& relative) const { return path_ + relative; }

 private:
  std::wstring path_;
};

// Deletes a folder and everything below it (read-only and hidden files too).
void RemoveTree(const std::wstring& folder);
