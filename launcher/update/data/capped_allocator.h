// The allocator that one extraction hands to the 7z reader and the decoders.
// A package's header decides how much they ask for (header buffers, coder
// dictionaries, PPMd models, BCJ2 side streams), so every request is counted
// against a cap for the whole call, and one that would pass it is refused
// before any memory is taken.
#pragma once

extern "C" {
#include "7zTypes.h"
}

#include <cstddef>
#include <cstdint>

class CappedAllocator {
 public:
  explicit CappedAllocator(std::uint64_t cap);
  CappedAllocator(const CappedAllocator&) = delete;
  CappedAllocator& operator=(const CappedAllocator&) = delete;

  // What the 7z code takes: the address of the allocator's table.
  ISzAllocPtr get() const { return &table_; }

  // Bytes handed out and not yet freed.
  std::uint64_t liveBytes() const { return live_; }
  // True once a request has been refused for the cap.
  bool refused() const { return refused_; }

 private:
  static void* Allocate(ISzAllocPtr table, size_t size);
  static void Release(ISzAllocPtr table, void* address);
  static CappedAllocator& Of(ISzAllocPtr table);

  // Must stay the first member: the 7z code passes back its address.
  ISzAlloc table_;
  std::uint64_t cap_;
  std::uint64_t live_ = 0;
  bool refused_ = false;
};
