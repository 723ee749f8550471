#include "package_stream_decoder.h"

extern "C" {
#include "7zCrc.h"
#include "Bra.h"
#include "Lzma2Dec.h"
#include "LzmaDec.h"
}

#include <algorithm>
#include <cstring>

namespace {

constexpr UInt32 kMethodCopy = 0;
constexpr UInt32 kMethodLzma2 = 0x21;
constexpr UInt32 kMethodLzma = 0x30101;
constexpr UInt32 kMethodX86 = 0x3030103;

constexpr std::size_t kLookSize = std::size_t(1) << 18;
constexpr std::size_t kChunkSize = std::size_t(1) << 20;
// The x86 filter converts nothing in the last four bytes it is given; those
// wait in front of the next chunk.
constexpr std::size_t kFilterCarry = 16;

// Where a folder's one packed stream lies and how it is decoded.
struct FolderPlan {
  UInt32 method = 0;
  const Byte* props = nullptr;
  unsigned propsSize = 0;
  bool x86 = false;
  UInt64 packPosition = 0;  // from the start of the package file
  UInt64 packSize = 0;
  UInt64 unpackSize = 0;
};

bool PlanFolder(const CSzArEx& db, UInt32 folderIndex, FolderPlan& plan) {
  const CSzAr& ar = db.db;
  const Byte* coders = ar.CodersData + ar.FoCodersOffsets[folderIndex];
  CSzData data = {coders, ar.FoCodersOffsets[folderIndex + 1] - ar.FoCodersOffsets[folderIndex]};
  CSzFolder folder;
  if (SzGetNextFolderItem(&folder, &data) != SZ_OK || data.Size != 0) return false;
  if (folder.UnpackStream != ar.FoToMainUnpackSizeIndex[folderIndex]) return false;
  if (folder.NumPackStreams != 1 || folder.PackStreams[0] != 0) return false;
  const CSzCoderInfo& main = folder.Coders[0];
  if (main.NumStreams != 1 ||
      (main.MethodID != kMethodCopy && main.MethodID != kMethodLzma && main.MethodID != kMethodLzma2)) {
    return false;
  }
  const UInt64* sizes = ar.CoderUnpackSizes + ar.FoToCoderUnpackSizes[folderIndex];
  if (folder.NumCoders == 2) {
    // The branch filter comes second and reads the first coder's output.
    const CSzCoderInfo& filter = folder.Coders[1];
    if (filter.MethodID != kMethodX86 || filter.NumStreams != 1 || filter.PropsSize != 0 || folder.NumBonds != 1 ||
        folder.Bonds[0].InIndex != 1 || folder.Bonds[0].OutIndex != 0 || sizes[1] != sizes[0]) {
      return false;
    }
    plan.x86 = true;
  } else if (folder.NumCoders != 1 || folder.NumBonds != 0) {
    return false;
  }
  const UInt32 packIndex = ar.FoStartPackStreamIndex[folderIndex];
  plan.method = main.MethodID;
  plan.props = coders + main.PropsOffset;
  plan.propsSize = main.PropsSize;
  plan.packPosition = db.dataPos + ar.PackPositions[packIndex];
  plan.packSize = ar.PackPositions[packIndex + 1] - ar.PackPositions[packIndex];
  plan.unpackSize = sizes[0];
  return main.MethodID != kMethodCopy || plan.packSize == plan.unpackSize;
}

// The folder's main coder, decoding into a caller's buffer a chunk at a time.
class ChunkDecoder {
 public:
  explicit ChunkDecoder(ISzAllocPtr alloc) : alloc_(alloc) {
    LzmaDec_CONSTRUCT(&lzma_);
    Lzma2Dec_CONSTRUCT(&lzma2_);
  }
  ~ChunkDecoder() {
    LzmaDec_Free(&lzma_, alloc_);
    Lzma2Dec_Free(&lzma2_, alloc_);
  }
  ChunkDecoder(const ChunkDecoder&) = delete;
  ChunkDecoder& operator=(const ChunkDecoder&) = delete;

  SRes Start(const FolderPlan& plan) {
    method_ = plan.method;
    if (method_ == kMethodCopy) return SZ_OK;
    Byte props[LZMA_PROPS_SIZE];
    UInt32 dictionary = 0;
    if (method_ == kMethodLzma) {
      CLzmaProps decoded;
      RINOK(LzmaProps_Decode(&decoded, plan.props, plan.propsSize))
      std::memcpy(props, plan.props, LZMA_PROPS_SIZE);
      dictionary = decoded.dicSize;
    } else {
      if (plan.propsSize != 1 || plan.props[0] > 40) return SZ_ERROR_UNSUPPORTED;
      const unsigned code = plan.props[0];
      dictionary = code == 40 ? 0xFFFFFFFF : (UInt32(2 | (code & 1)) << (code / 2 + 11));
      props[0] = 4;  // LZMA2 allows lc + lp up to 4: room for the largest literal tables
    }
    // No match reaches back before the stream's first byte, so a dictionary
    // larger than the stream is never used: a small file declared with a
    // large dictionary costs only its own size.
    if (plan.unpackSize < dictionary) dictionary = static_cast<UInt32>(plan.unpackSize);
    for (int i = 0; i < 4; ++i) props[1 + i] = static_cast<Byte>(dictionary >> (8 * i));
    if (method_ == kMethodLzma) {
      RINOK(LzmaDec_Allocate(&lzma_, props, LZMA_PROPS_SIZE, alloc_))
      LzmaDec_Init(&lzma_);
    } else {
      RINOK(LzmaDec_Allocate(&lzma2_.decoder, props, LZMA_PROPS_SIZE, alloc_))
      Lzma2Dec_Init(&lzma2_);
    }
    return SZ_OK;
  }

  // On entry the room in `out` and the bytes at `in`; on return how many of
  // each were made and used. `last`: the chunk ends the stream's output.
  SRes Decode(Byte* out, SizeT& outSize, const Byte* in, SizeT& inSize, bool last, ELzmaStatus& status) {
    const ELzmaFinishMode finish = last ? LZMA_FINISH_END : LZMA_FINISH_ANY;
    if (method_ == kMethodLzma) return LzmaDec_DecodeToBuf(&lzma_, out, &outSize, in, &inSize, finish, &status);
    if (method_ == kMethodLzma2) return Lzma2Dec_DecodeToBuf(&lzma2_, out, &outSize, in, &inSize, finish, &status);
    outSize = inSize = std::min(outSize, inSize);
    std::memcpy(out, in, outSize);
    status = LZMA_STATUS_NOT_SPECIFIED;
    return SZ_OK;
  }

  // Whether the stream has ended properly once all its output is made and
  // all its input used.
  bool Finished(ELzmaStatus status) const {
    if (method_ == kMethodCopy) return true;
    return status == LZMA_STATUS_FINISHED_WITH_MARK ||
           (method_ == kMethodLzma && status == LZMA_STATUS_MAYBE_FINISHED_WITHOUT_MARK);
  }

 private:
  ISzAllocPtr alloc_;
  UInt32 method_ = kMethodCopy;
  CLzmaDec lzma_;
  CLzma2Dec lzma2_;
};

// The part of the folder's output that is the wanted file: drops what lies
// before and after it, and sums the CRC of what it passes on.
class FileWindow {
 public:
  FileWindow(UInt64 start, UInt64 end, DecodedBytesSink& sink) : start_(start), end_(end), sink_(sink) {}

  bool Take(const Byte* data, std::size_t size) {
    const UInt64 first = position_;
    position_ += size;
    const UInt64 from = std::max(first, start_), to = std::min(position_, end_);
    if (from >= to) return true;
    const Byte* part = data + static_cast<std::size_t>(from - first);
    const std::size_t length = static_cast<std::size_t>(to - from);
    crc_ = CrcUpdate(crc_, part, length);
    return sink_.Take(part, length);
  }
  bool Complete() const { return position_ >= end_; }
  UInt32 Crc() const { return CRC_GET_DIGEST(crc_); }

 private:
  UInt64 start_, end_, position_ = 0;
  UInt32 crc_ = CRC_INIT_VAL;
  DecodedBytesSink& sink_;
};

class Block {
 public:
  Block(ISzAllocPtr alloc, std::size_t size) : alloc_(alloc), data_(static_cast<Byte*>(ISzAlloc_Alloc(alloc, size))) {}
  ~Block() { ISzAlloc_Free(alloc_, data_); }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  Byte* data() const { return data_; }

 private:
  ISzAllocPtr alloc_;
  Byte* data_;
};

}  // namespace

bool CanStreamPackageFile(const CSzArEx& db, UInt32 index) {
  const UInt32 folderIndex = db.FileToFolder[index];
  FolderPlan plan;
  return folderIndex == static_cast<UInt32>(-1) || PlanFolder(db, folderIndex, plan);
}

SRes StreamPackageFile(const CSzArEx& db, ILookInStreamPtr stream, UInt32 index, ISzAllocPtr alloc,
                       DecodedBytesSink& sink) {
  const UInt32 folderIndex = db.FileToFolder[index];
  if (folderIndex == static_cast<UInt32>(-1)) return SZ_OK;  // an empty file has no data
  FolderPlan plan;
  if (!PlanFolder(db, folderIndex, plan)) return SZ_ERROR_UNSUPPORTED;
  const UInt64 folderStart = db.UnpackPositions[db.FolderToFile[folderIndex]];
  const UInt64 start = db.UnpackPositions[index] - folderStart;
  const UInt64 end = db.UnpackPositions[index + 1] - folderStart;
  if (start > end || end > plan.unpackSize) return SZ_ERROR_ARCHIVE;

  ChunkDecoder decoder(alloc);
  RINOK(decoder.Start(plan))
  const Block buffer(alloc, kChunkSize + kFilterCarry);
  if (!buffer.data()) return SZ_ERROR_MEM;
  RINOK(LookInStream_SeekTo(stream, plan.packPosition))

  FileWindow window(start, end, sink);
  UInt64 inLeft = plan.packSize, outLeft = plan.unpackSize;
  UInt32 pc = 0, x86State = Z7_BRANCH_CONV_ST_X86_STATE_INIT_VAL;
  std::size_t carried = 0;
  for (;;) {
    const void* in = nullptr;
    std::size_t looked = static_cast<std::size_t>(std::min<UInt64>(kLookSize, inLeft));
    RINOK(ILookInStream_Look(stream, &in, &looked))
    SizeT used = looked;
    SizeT made = static_cast<SizeT>(std::min<UInt64>(kChunkSize, outLeft));
    ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
    RINOK(decoder.Decode(buffer.data() + carried, made, static_cast<const Byte*>(in), used, made == outLeft,
                         status))
    RINOK(ILookInStream_Skip(stream, used))
    inLeft -= used;
    outLeft -= made;

    std::size_t ready = carried + made, passed = ready;
    if (plan.x86) {
      const Byte* converted = z7_BranchConvSt_X86_Dec(buffer.data(), ready, pc, &x86State);
      // The stream's last bytes stay as they are, as when the filter runs
      // over the whole file at once.
      if (outLeft != 0) passed = static_cast<std::size_t>(converted - buffer.data());
      pc += static_cast<UInt32>(passed);
    }
    if (!window.Take(buffer.data(), passed)) return SZ_ERROR_WRITE;
    carried = ready - passed;
    std::memmove(buffer.data(), buffer.data() + passed, carried);

    // The rest of a solid folder belongs to other files.
    if (window.Complete() && end < plan.unpackSize) break;
    if (outLeft == 0 && inLeft == 0 && decoder.Finished(status)) break;
    if (status == LZMA_STATUS_FINISHED_WITH_MARK || (used == 0 && made == 0)) return SZ_ERROR_DATA;
  }

  if (!window.Complete()) return SZ_ERROR_DATA;
  if (SzBitWithVals_Check(&db.CRCs, index) && window.Crc() != db.CRCs.Vals[index]) return SZ_ERROR_CRC;
  if (start == 0 && end == plan.unpackSize && SzBitWithVals_Check(&db.db.FolderCRCs, folderIndex) &&
      window.Crc() != db.db.FolderCRCs.Vals[folderIndex]) {
    return SZ_ERROR_CRC;
  }
  return SZ_OK;
}
