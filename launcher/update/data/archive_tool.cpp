#include "archive_tool.h"

extern "C" {
#include "7z.h"
#include "7zCrc.h"
#include "7zFile.h"
}

#include <mutex>
#include <string>
#include <vector>

#include "capped_allocator.h"
#include "md5.h"
#include "package_stream_decoder.h"
#include "relative_path.h"
#include "text_compare.h"
#include "whole_file_replace.h"

namespace {

constexpr std::size_t kInputBufferSize = std::size_t(1) << 18;
constexpr std::size_t kWriteChunk = std::size_t(1) << 22;
// The most memory one extraction may hold at once, whatever its package's
// header asks for: the shipped launcher is a 32-bit process in which ten
// workers and the background downloader unpack at once. Streamed files need
// about their dictionary; other coder chains decode their whole folder into
// memory, with whatever side buffers and models their coders declare.
constexpr std::uint64_t kMemoryCap = std::uint64_t(256) << 20;

struct ExtractionRequest {
  std::wstring archive;
  std::wstring outputFolder;
  std::wstring name;
};

bool StartsWith(const std::wstring& text, const wchar_t* prefix, std::wstring& rest) {
  const std::wstring p(prefix);
  if (text.compare(0, p.size(), p) != 0) return false;
  rest = text.substr(p.size());
  return true;
}

// The six arguments, in any order of the switches; anything else is refused
// so that a mistake never extracts something unintended.
bool ParseArguments(int argc, const wchar_t* const* argv, ExtractionRequest& request) {
  if (argc < 1 || !argv) return false;
  bool haveCommand = false, haveArchive = false, haveOutput = false, haveName = false;
  for (int i = 1; i < argc; ++i) {
    if (!argv[i]) return false;
    const std::wstring argument(argv[i]);
    std::wstring value;
    if (StartsWith(argument, L"-ir!", value)) {
      // A plain file name: no folder part, nothing the file system reads as
      // a device or stream.
      if (haveName || value.find_first_of(L"\\/") != std::wstring::npos || !IsSafeRelativePath(value)) {
        return false;
      }
      request.name = value;
      haveName = true;
    } else if (StartsWith(argument, L"-o", value)) {
      if (haveOutput || value.empty()) return false;
      request.outputFolder = value;
      haveOutput = true;
    } else if (StartsWith(argument, L"-w", value)) {
      // Extraction needs no working folder: the temporary file lies in the
      // output folder, so the final rename never crosses volumes.
    } else if (!argument.empty() && argument[0] == L'-') {
      return false;
    } else if (!haveCommand) {
      if (argument != L"e") return false;
      haveCommand = true;
    } else if (!haveArchive) {
      request.archive = argument;
      haveArchive = true;
    } else {
      return false;
    }
  }
  return haveCommand && haveArchive && haveOutput && haveName;
}

DWORD SystemErrorOf(SRes result, WRes readError) {
  switch (result) {
    case SZ_ERROR_MEM: return ERROR_NOT_ENOUGH_MEMORY;
    case SZ_ERROR_CRC: return ERROR_CRC;
    case SZ_ERROR_UNSUPPORTED: return ERROR_NOT_SUPPORTED;
    case SZ_ERROR_INPUT_EOF: return ERROR_HANDLE_EOF;
    case SZ_ERROR_READ: return readError != 0 ? static_cast<DWORD>(readError) : ERROR_READ_FAULT;
    case SZ_ERROR_NO_ARCHIVE: return ERROR_BAD_FORMAT;
    default: return ERROR_INVALID_DATA;
  }
}

int Fail(DWORD error, int code = kArchiveToolFatalError) {
  // A caller must never read a full disk from an error that had another cause.
  if (error == ERROR_HANDLE_DISK_FULL) error = ERROR_DISK_FULL;
  SetLastError(error);
  return code;
}

int FailDecoding(DWORD error) {
  return Fail(error, error == ERROR_NOT_ENOUGH_MEMORY ? kArchiveToolOutOfMemory : kArchiveToolFatalError);
}

// The file name part of a stored path; 7z stores "/" but older tools wrote "\".
std::wstring StoredFileName(const CSzArEx& db, UInt32 index) {
  const size_t length = SzArEx_GetFileNameUtf16(&db, index, nullptr);
  std::vector<UInt16> name(length + 1, 0);
  SzArEx_GetFileNameUtf16(&db, index, name.data());
  std::wstring stored(name.begin(), name.begin() + (length > 0 ? length - 1 : 0));
  const std::size_t separator = stored.find_last_of(L"\\/");
  return separator == std::wstring::npos ? stored : stored.substr(separator + 1);
}

bool CreateFolderChain(const std::wstring& folder) {
  // Asked with a closing separator, so a name ending in blanks or a dot is
  // not trimmed into another folder's name.
  const std::wstring asFolder = folder + L"\\";
  const DWORD attributes = GetFileAttributesW(asFolder.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const std::size_t separator = folder.find_last_of(L"\\/");
  if (separator != std::wstring::npos && separator > 0 && folder[separator - 1] != L':') {
    if (!CreateFolderChain(folder.substr(0, separator))) return false;
  }
  return CreateDirectoryW(asFolder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// The file being unpacked: a fresh temporary file in the output folder that
// moves over the target once it is complete, and is deleted otherwise. It
// keeps the MD5 of the bytes written to it.
class TemporaryTarget : public DecodedBytesSink {
 public:
  explicit TemporaryTarget(ArchiveWriteFn write) : write_(write) {}
  ~TemporaryTarget() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    if (!path_.empty()) DeleteFileW(path_.c_str());
  }
  TemporaryTarget(const TemporaryTarget&) = delete;
  TemporaryTarget& operator=(const TemporaryTarget&) = delete;

  // 0 or a system error code.
  DWORD Create(const std::wstring& folder) {
    file_ = CreateTemporaryFileIn(folder, path_);
    if (file_ != INVALID_HANDLE_VALUE) return 0;
    path_.clear();
    return GetLastError();
  }

  bool Take(const Byte* data, std::size_t size) override {
    if (!write_(file_, data, size)) {
      error_ = GetLastError();
      return false;
    }
    for (std::size_t done = 0; done < size;) {
      const std::size_t piece = size - done < kWriteChunk ? size - done : kWriteChunk;
      md5_.Update(data + done, static_cast<std::uint32_t>(piece));
      done += piece;
    }
    return true;
  }
  // The MD5 of everything written, as hexadecimal text.
  std::wstring Md5() { return md5_.HexDigest(); }
  // Why the last Take failed.
  DWORD WriteError() const { return error_; }

  // Closes the file and moves it over the target. 0 or a system error code.
  DWORD Install(const std::wstring& target, const CNtfsFileTime* modified) {
    if (modified) {
      FILETIME time = {modified->Low, modified->High};
      SetFileTime(file_, nullptr, nullptr, &time);
    }
    const BOOL closed = CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    if (!closed) return GetLastError();
    if (const DWORD error = MoveOverTarget(path_, target)) return error;
    path_.clear();
    return 0;
  }

 private:
  ArchiveWriteFn write_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  std::wstring path_;
  DWORD error_ = ERROR_WRITE_FAULT;
  CMD5 md5_;
};

// Everything one extraction needs; lives on the caller's stack.
class PackageReader {
 public:
  PackageReader() {
    File_Construct(&stream_.file);
    FileInStream_CreateVTable(&stream_);
    stream_.wres = 0;
    LookToRead2_CreateVTable(&look_, False);
    look_.buf = nullptr;
    SzArEx_Init(&db_);
  }
  ~PackageReader() {
    ISzAlloc_Free(memory_.get(), output_);
    SzArEx_Free(&db_, memory_.get());
    ISzAlloc_Free(memory_.get(), look_.buf);
    if (opened_) File_Close(&stream_.file);
  }
  PackageReader(const PackageReader&) = delete;
  PackageReader& operator=(const PackageReader&) = delete;

  // 0 or a system error code.
  DWORD Open(const std::wstring& path) {
    const WRes opened = InFile_OpenW(&stream_.file, path.c_str());
    if (opened != 0) return static_cast<DWORD>(opened);
    opened_ = true;
    look_.buf = static_cast<Byte*>(ISzAlloc_Alloc(memory_.get(), kInputBufferSize));
    if (!look_.buf) return ERROR_NOT_ENOUGH_MEMORY;
    look_.bufSize = kInputBufferSize;
    look_.realStream = &stream_.vt;
    LookToRead2_INIT(&look_);
    const SRes result = SzArEx_Open(&db_, &look_.vt, memory_.get(), memory_.get());
    return result == SZ_OK ? 0 : SystemErrorOf(result, stream_.wres);
  }

  // Index of the first file (not folder) whose name part is `name`.
  bool Find(const std::wstring& name, UInt32& index) const {
    for (UInt32 i = 0; i < db_.NumFiles; ++i) {
      if (!SzArEx_IsDir(&db_, i) && EqualIgnoringCase(StoredFileName(db_, i), name)) {
        index = i;
        return true;
      }
    }
    return false;
  }

  // Whether the file's coder chain is one the streaming decoder handles.
  bool CanStream(UInt32 index) const { return CanStreamPackageFile(db_, index); }

  // Decodes the file into `sink` a chunk at a time, checking the CRC as it
  // goes. 0 or a system error code; SZ_ERROR_WRITE's reason is the sink's.
  DWORD Stream(UInt32 index, TemporaryTarget& sink) {
    const SRes result = StreamPackageFile(db_, &look_.vt, index, memory_.get(), sink);
    if (result == SZ_ERROR_WRITE) return sink.WriteError();
    return result == SZ_OK ? 0 : SystemErrorOf(result, stream_.wres);
  }

  // Decodes the file's whole folder into memory, for coder chains that are
  // not streamed; the decoder checks the CRC before it returns. 0 or a
  // system error code.
  DWORD Decode(UInt32 index, const Byte*& data, std::size_t& size) {
    UInt32 blockIndex = 0xFFFFFFFF;
    size_t bufferSize = 0, offset = 0, processed = 0;
    const SRes result = SzArEx_Extract(&db_, &look_.vt, index, &blockIndex, &output_, &bufferSize, &offset,
                                       &processed, memory_.get(), memory_.get());
    if (result != SZ_OK) return SystemErrorOf(result, stream_.wres);
    static const Byte kEmpty = 0;
    data = output_ ? output_ + offset : &kEmpty;
    size = processed;
    return 0;
  }

  const CNtfsFileTime* ModifiedTime(UInt32 index) const {
    return SzBitWithVals_Check(&db_.MTime, index) ? &db_.MTime.Vals[index] : nullptr;
  }

  // Whether a failure came from a request over the memory cap.
  bool OutOfMemory() const { return memory_.refused(); }

 private:
  // Declared first: everything below is freed through it.
  CappedAllocator memory_{kMemoryCap};
  CFileInStream stream_;
  CLookToRead2 look_;
  CSzArEx db_;
  Byte* output_ = nullptr;
  bool opened_ = false;
};

// Writes the file through a temporary file in the folder: the bytes decoded
// already, or when `data` is null, those the package streams. The file takes
// the target's place only with the expected MD5, when one is given. 0 or a
// system error code; the temporary file is gone by the time this returns, so
// nothing after it can change the thread's last error.
DWORD Unpack(PackageReader& package, UInt32 index, const Byte* data, std::size_t size, const std::wstring& folder,
             const std::wstring& target, ArchiveWriteFn write, const std::wstring& expectedMd5) {
  TemporaryTarget temporary(write);
  if (const DWORD error = temporary.Create(folder)) return error;
  if (!data) {
    if (const DWORD error = package.Stream(index, temporary)) return error;
  } else if (!temporary.Take(data, size)) {
    return temporary.WriteError();
  }
  if (!expectedMd5.empty() && !EqualIgnoringCase(temporary.Md5(), expectedMd5)) return kArchiveToolDigestMismatch;
  return temporary.Install(target, package.ModifiedTime(index));
}

int Extract(const ExtractionRequest& request, ArchiveWriteFn write, const std::wstring& expectedMd5) {
  std::wstring folder = request.outputFolder;
  if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  const std::wstring target = folder + request.name;
  if (request.archive.size() >= MAX_PATH || target.size() >= MAX_PATH) return Fail(ERROR_FILENAME_EXCED_RANGE);

  InitArchiveLibrary();
  PackageReader package;
  // A request refused for the memory cap ends the call as out of memory,
  // whatever error the decoder made of it.
  const auto failDecoding = [&package](DWORD error) {
    return FailDecoding(package.OutOfMemory() ? ERROR_NOT_ENOUGH_MEMORY : error);
  };
  if (const DWORD error = package.Open(request.archive)) return failDecoding(error);
  UInt32 index = 0;
  if (!package.Find(request.name, index)) return Fail(ERROR_FILE_NOT_FOUND);
  const Byte* data = nullptr;
  std::size_t size = 0;
  const bool streamed = package.CanStream(index);
  if (!streamed) {
    if (const DWORD error = package.Decode(index, data, size)) return failDecoding(error);
  }
  if (!CreateFolderChain(folder.substr(0, folder.size() - 1))) return Fail(GetLastError());
  if (const DWORD error =
          Unpack(package, index, streamed ? nullptr : data, size, folder, target, write, expectedMd5)) {
    return failDecoding(error);
  }
  SetLastError(0);
  return kArchiveToolOk;
}

}  // namespace

void InitArchiveLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { CrcGenerateTable(); });
}

void FreeArchiveLibrary() {}

bool WriteWholeBuffer(HANDLE file, const void* data, std::size_t size) {
  const Byte* bytes = static_cast<const Byte*>(data);
  while (size > 0) {
    const DWORD chunk = static_cast<DWORD>(size < kWriteChunk ? size : kWriteChunk);
    DWORD written = 0;
    if (!WriteFile(file, bytes, chunk, &written, nullptr)) return false;
    if (written == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    bytes += written;
    size -= written;
  }
  return true;
}

int RunArchiveTool(int argc, const wchar_t* const* argv, ArchiveWriteFn write, const std::wstring& expectedMd5) {
  ExtractionRequest request;
  if (!ParseArguments(argc, argv, request)) return Fail(ERROR_INVALID_PARAMETER, kArchiveToolCommandLineError);
  return Extract(request, write ? write : WriteWholeBuffer, expectedMd5);
}

int ArchiveToolMain(int argc, const wchar_t* const* argv) { return RunArchiveTool(argc, argv, WriteWholeBuffer); }

int ArchiveToolMain(int argc, const char* const* argv) {
  if (argc < 1 || !argv) return Fail(ERROR_INVALID_PARAMETER, kArchiveToolCommandLineError);
  std::vector<std::wstring> wide(static_cast<std::size_t>(argc));
  std::vector<const wchar_t*> pointers(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) {
    if (!argv[i]) return Fail(ERROR_INVALID_PARAMETER, kArchiveToolCommandLineError);
    const int length = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, argv[i], -1, nullptr, 0);
    if (length <= 0) return Fail(ERROR_NO_UNICODE_TRANSLATION, kArchiveToolCommandLineError);
    wide[i].resize(static_cast<std::size_t>(length));
    MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, argv[i], -1, &wide[i][0], length);
    wide[i].resize(static_cast<std::size_t>(length - 1));
    pointers[i] = wide[i].c_str();
  }
  return ArchiveToolMain(argc, pointers.data());
}
