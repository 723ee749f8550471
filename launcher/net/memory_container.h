// Keeps downloaded bytes in a growing memory buffer and turns them into wide
// text on request; used for small server files.
#pragma once

#include <cstdint>

#include "container.h"

// The byte buffer never grows past this size (data plus its terminating zero),
// so a server that sends without end cannot exhaust the process's memory.
constexpr std::uint32_t kMemoryContainerMaxBytes = 64u * 1024 * 1024;
constexpr std::uint32_t kMemoryContainerInitialBytes = 1024 * 1024;
constexpr std::uint32_t kMemoryContainerInitialChars = 1024;

class MemoryContainer : public Container {
 public:
  MemoryContainer();
  ~MemoryContainer() override;
  MemoryContainer(const MemoryContainer&) = delete;
  MemoryContainer& operator=(const MemoryContainer&) = delete;

  // Converts the zero-terminated text from the ANSI code page and appends it
  // to the text; the length is not used.
  bool WriteText(const char* text, std::int32_t length) override;
  // Appends to the byte buffer, doubling it as needed. Refuses (last error
  // ERROR_NOT_ENOUGH_MEMORY) beyond kMemoryContainerMaxBytes or when memory
  // runs out, keeping what it holds.
  bool Write(const char* data, std::int32_t length) override;
  // Appends the whole byte buffer, converted, to the text and gives the text.
  const wchar_t* GetText() override;
  const char* GetData() override { return m_bytes; }
  std::int64_t SeekToEnd() override { return 0; }
  // Forgets the bytes received so far, as StartOver does: the buffer only
  // ever appends, so the next write starts the data again.
  std::int64_t SeekToBegin() override;
  bool StartOver() override;
  // Number of characters in the text.
  std::int64_t GetSize() override;
  std::int64_t GetDataSize() override { return m_byteCount; }
  void Close() override;
  Container* CreateNew() override;

 private:
  bool AppendText(const wchar_t* text, std::uint32_t count);

  wchar_t* m_text;
  std::uint32_t m_textCapacity;
  std::uint32_t m_byteCount;
  char* m_bytes;
  std::uint32_t m_byteCapacity;
};
