/*
 * Collects bytes in one zero-filled buffer and wide text in another; GetText converts the first
 * and appends the result to the second. Both grow by doubling, and the new block is allocated
 * before the old one is freed, so a failed allocation loses nothing. Text ends are found by
 * searching for a zero, which is why spare zeroed room is kept behind the contents. Close frees
 * both buffers, and a later write allocates them anew.
 */
#include "memory_container.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

// Zero-filled; null when memory runs out.
template <class T>
T* AllocateZeroed(std::uint32_t count) {
  return static_cast<T*>(std::calloc(count, sizeof(T)));
}

}  // namespace

// A failed allocation is not reported here; it leaves a null pointer with capacity 0, and the next
// write tries again.
MemoryContainer::MemoryContainer()
    : m_text(AllocateZeroed<wchar_t>(kMemoryContainerInitialChars)),
      m_textCapacity(m_text ? kMemoryContainerInitialChars : 0),
      m_byteCount(0),
      m_bytes(AllocateZeroed<char>(kMemoryContainerInitialBytes)),
      m_byteCapacity(m_bytes ? kMemoryContainerInitialBytes : 0) {}

MemoryContainer::~MemoryContainer() { Close(); }

bool MemoryContainer::Write(const char* data, std::int32_t length) {
  if (length < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // Also keeps the capacity from being 0 below, where doubling would never end.
  if (!m_bytes) {
    m_bytes = AllocateZeroed<char>(kMemoryContainerInitialBytes);
    m_byteCount = 0;
    m_byteCapacity = m_bytes ? kMemoryContainerInitialBytes : 0;
    if (!m_bytes) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return false;
    }
  }
  // Summed in 64 bits so that it cannot wrap. Since needed stays below 64 MiB, doubling from 1 MiB
  // stops at 64 MiB at the latest.
  const std::uint64_t needed = std::uint64_t(m_byteCount) + std::uint32_t(length);
  if (needed >= kMemoryContainerMaxBytes) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  // At least one zero byte always follows the data.
  std::uint32_t capacity = m_byteCapacity;
  while (needed >= capacity) capacity *= 2;
  // 1048575 bytes still fit the first 1 MiB with their zero; one more byte doubles it.
  if (capacity != m_byteCapacity) {
    char* grown = AllocateZeroed<char>(capacity);
    if (!grown) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return false;
    }
    std::memcpy(grown, m_bytes, m_byteCount);
    std::free(m_bytes);
    m_bytes = grown;
    m_byteCapacity = capacity;
  }
  if (length > 0) std::memcpy(m_bytes + m_byteCount, data, std::uint32_t(length));
  m_byteCount += std::uint32_t(length);
  return true;
}

bool MemoryContainer::AppendText(const wchar_t* text, std::uint32_t count) {
  if (!m_text) {
    m_text = AllocateZeroed<wchar_t>(kMemoryContainerInitialChars);
    if (!m_text) return false;
    m_textCapacity = kMemoryContainerInitialChars;
  }
  // The new text overwrites the old terminating zero and brings its own: "ab" plus "cd" has
  // current 2, count 3 and needed 5.
  const std::uint64_t current = std::wcslen(m_text);
  const std::uint64_t needed = current + count;  // count includes the zero
  if (needed > kMemoryContainerMaxBytes) return false;
  std::uint32_t capacity = m_textCapacity;
  while (needed >= capacity) capacity *= 2;
  if (capacity != m_textCapacity) {
    wchar_t* grown = AllocateZeroed<wchar_t>(capacity);
    if (!grown) return false;
    std::memcpy(grown, m_text, current * sizeof(wchar_t));
    std::free(m_text);
    m_text = grown;
    m_textCapacity = capacity;
  }
  std::memcpy(m_text + current, text, count * sizeof(wchar_t));
  return true;
}

bool MemoryContainer::WriteText(const char* text, std::int32_t) {
  if (!text) return false;
  // Length -1 makes the count include the terminating zero, so an empty string gives 1. This first
  // call only measures.
  const int count = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (count <= 0) return false;
  wchar_t* converted = AllocateZeroed<wchar_t>(std::uint32_t(count));
  if (!converted) return false;
  MultiByteToWideChar(CP_ACP, 0, text, -1, converted, count);
  const bool stored = AppendText(converted, std::uint32_t(count));
  std::free(converted);
  return stored;
}

const wchar_t* MemoryContainer::GetText() {
  // Conversion stops at the first zero byte. The bytes stay in place, so another call appends them
  // once more. The pointer returned holds until the text grows or Close runs.
  if (m_bytes) WriteText(m_bytes, 0);
  return m_text;
}

std::int64_t MemoryContainer::SeekToBegin() {
  StartOver();
  return 0;
}

bool MemoryContainer::StartOver() {
  // Bytes behind m_byteCount are zero already. Without the clearing, a shorter second download
  // would be followed by remains of the first. The text is left alone.
  if (m_bytes) std::memset(m_bytes, 0, m_byteCount);
  m_byteCount = 0;
  return true;
}

std::int64_t MemoryContainer::GetSize() { return m_text ? std::int64_t(std::wcslen(m_text)) : 0; }

// Resetting the pointers lets the destructor run after an explicit Close without freeing twice.
void MemoryContainer::Close() {
  std::free(m_text);
  std::free(m_bytes);
  m_text = nullptr;
  m_bytes = nullptr;
  m_textCapacity = 0;
  m_byteCapacity = 0;
  m_byteCount = 0;
}

Container* MemoryContainer::CreateNew() { return new MemoryContainer(); }
