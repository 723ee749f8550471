#include "capped_allocator.h"

#include <cstddef>
#include <cstdlib>
#include <type_traits>

namespace {

// Each block carries its size in front of it, so that freeing it gives the
// bytes back to the count; the room keeps the block's own alignment.
constexpr std::size_t kBlockHeader = alignof(std::max_align_t) > sizeof(std::size_t) ? alignof(std::max_align_t)
                                                                                        : sizeof(std::size_t);

static_assert(std::is_standard_layout<CappedAllocator>::value, "the table must lie at the start");

}  // namespace

CappedAllocator::CappedAllocator(std::uint64_t cap) : table_{&Allocate, &Release}, cap_(cap) {}

CappedAllocator& CappedAllocator::Of(ISzAllocPtr table) {
  // table_ is the first member of a standard-layout class.
  return *reinterpret_cast<CappedAllocator*>(const_cast<ISzAlloc*>(table));
}

void* CappedAllocator::Allocate(ISzAllocPtr table, size_t size) {
  if (size == 0) return nullptr;
  CappedAllocator& self = Of(table);
  if (size > self.cap_ || self.live_ > self.cap_ - size || size > SIZE_MAX - kBlockHeader) {
    self.refused_ = true;
    return nullptr;
  }
  char* block = static_cast<char*>(std::malloc(kBlockHeader + size));
  if (!block) return nullptr;
  *reinterpret_cast<std::size_t*>(block) = size;
  self.live_ += size;
  return block + kBlockHeader;
}

void CappedAllocator::Release(ISzAllocPtr table, void* address) {
  if (!address) return;
  CappedAllocator& self = Of(table);
  char* block = static_cast<char*>(address) - kBlockHeader;
  self.live_ -= *reinterpret_cast<std::size_t*>(block);
  std::free(block);
}
