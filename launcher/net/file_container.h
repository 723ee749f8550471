// Writes downloaded bytes straight into a file, creating the file's missing
// parent folders first. An existing file is opened without truncation.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "container.h"

class FileContainer : public Container {
 public:
  // Every "/" of the path is turned into "\". When the file does not open,
  // the sink stays without a file and every write fails.
  explicit FileContainer(const std::wstring& path);
  ~FileContainer() override;
  FileContainer(const FileContainer&) = delete;
  FileContainer& operator=(const FileContainer&) = delete;

  // Both write the bytes unchanged; false unless all of them were written.
  bool WriteText(const char* text, std::int32_t length) override;
  bool Write(const char* data, std::int32_t length) override;
  const wchar_t* GetText() override { return nullptr; }
  const char* GetData() override { return nullptr; }
  std::int64_t SeekToEnd() override;
  std::int64_t SeekToBegin() override;
  // Cuts the file to nothing and writes from its start again, so no byte of
  // the earlier data stays behind a shorter new one.
  bool StartOver() override;
  // The file's size; -1 without a file.
  std::int64_t GetSize() override;
  std::int64_t GetDataSize() override { return 0; }
  void Close() override;
  // A new sink on the same path.
  Container* CreateNew() override;

  // Moves the write position to a position from the start of the file; gives
  // the new position, -1 on failure.
  virtual std::int64_t Seek(std::int64_t position);

  const std::wstring& path() const { return m_path; }
  bool isOpen() const { return m_file != INVALID_HANDLE_VALUE; }

 private:
  std::int64_t MoveTo(std::int64_t distance, DWORD method);

  HANDLE m_file;
  std::wstring m_path;
};
