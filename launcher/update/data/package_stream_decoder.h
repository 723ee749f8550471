// Streaming decoder for one file of an opened 7z package: reads the folder's
// packed stream through the package's look-in stream and hands the file's
// bytes on in chunks of at most a megabyte, so memory stays bounded by the
// coder's dictionary however large the file is. Handles the coder chains the
// update servers publish: copy, LZMA, LZMA2, and the x86 branch filter over
// LZMA or LZMA2. Each call keeps its state on its own stack and heap.
#pragma once

extern "C" {
#include "7z.h"
}

#include <cstddef>

// Receives the decoded file's bytes in order.
class DecodedBytesSink {
 public:
  // False stops the decoding; the sink keeps the reason itself.
  virtual bool Take(const Byte* data, std::size_t size) = 0;

 protected:
  ~DecodedBytesSink() = default;
};

// Whether StreamPackageFile can decode file `index` of the package: its
// folder's coder chain is one of those above, or the file is empty.
bool CanStreamPackageFile(const CSzArEx& db, UInt32 index);

// Decodes file `index` into `sink`, checking the stored CRCs as it goes; the
// bytes of the folder in front of the file are decoded and dropped. The
// coder's dictionary is trimmed to the stream's size and taken from `alloc`
// before anything is decoded; an allocator that refuses it gives
// SZ_ERROR_MEM. Returns SZ_OK, SZ_ERROR_WRITE when the sink refused a chunk,
// or another SZ_ERROR_ code; on any failure the sink may have seen part of
// the file.
SRes StreamPackageFile(const CSzArEx& db, ILookInStreamPtr stream, UInt32 index, ISzAllocPtr alloc,
                       DecodedBytesSink& sink);
