// The archive tool: unpacks one file of a downloaded 7z package into a folder,
// on the calling thread. The update workers and the background downloader
// call it at the same time; every call keeps its state to itself.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

// Exit codes, as the 7-Zip command line gives them.
constexpr int kArchiveToolOk = 0;
constexpr int kArchiveToolFatalError = 2;
constexpr int kArchiveToolCommandLineError = 7;
constexpr int kArchiveToolOutOfMemory = 8;

// The last error after a call whose unpacked file did not have the MD5 its
// caller expected (the system's ERROR_DATA_CHECKSUM_ERROR).
constexpr DWORD kArchiveToolDigestMismatch = 323;

// Sets up the archive code (the CRC-32 table) once for the process. The
// launcher calls it at start; ArchiveToolMain calls it as well, so a caller
// that forgot it still works. Safe from any thread.
void InitArchiveLibrary();
// Counterpart at exit; the decoder holds nothing that needs releasing.
void FreeArchiveLibrary();

// argv: "DELETED" (program name), "e", the package's path, "-w" followed by a
// working folder, "-o" followed by the output folder, "-ir!" followed by the
// file name to unpack. The name is taken literally and matched, without
// regard to case, against the file name of every file in the package in any
// of its folders; the first match is written as <output folder>\<name>. The
// bytes go to a temporary file in the output folder first, which replaces the
// target in one move only when the whole file has been decoded and its CRC
// matched (and, through RunArchiveTool, its MD5 was the one expected). The
// temporary file is named "~", 24 hexadecimal digits and ".tmp"; where that
// name would make a path of MAX_PATH characters or more, it is opened in the
// long-path form, so a target that fits is never refused for it.
// Copy, LZMA, LZMA2 and the x86 branch filter over either are decoded a chunk
// at a time, so memory stays near the coder's dictionary whatever the file's
// size; other coder chains are decoded whole in memory. Whatever the package's
// header declares, the memory that the reader and the decoders hold during one
// call stays within 256 MiB: a request that would pass that ends the call with
// 8 (out of memory) and last error 8, the target untouched.
// Returns 0 on success. Any other value is a failure, after which the thread's
// last error tells why: 112 (ERROR_DISK_FULL) when the disk filled up, 2 when
// no file matched, 23 for a CRC mismatch, 13 for a damaged package, 206 for a
// package or target path of MAX_PATH characters or more (refused, never cut),
// kArchiveToolDigestMismatch for an unpacked file without the expected MD5.
// The narrow form takes its texts in the system ANSI code page; the wide form
// takes any path.
int ArchiveToolMain(int argc, const char* const* argv);
int ArchiveToolMain(int argc, const wchar_t* const* argv);

// Where the unpacked bytes are written: a stand-in lets tests fill the disk.
// Writes all `size` bytes to `file` or returns false with the thread's last
// error set.
using ArchiveWriteFn = bool (*)(HANDLE file, const void* data, std::size_t size);
bool WriteWholeBuffer(HANDLE file, const void* data, std::size_t size);

// ArchiveToolMain with the writer given (none: WriteWholeBuffer). When
// `expectedMd5` is not empty, the unpacked file replaces the target only when
// its MD5 equals it (hexadecimal, without regard to case); otherwise the call
// fails with kArchiveToolDigestMismatch, the target and its folder as before.
int RunArchiveTool(int argc, const wchar_t* const* argv, ArchiveWriteFn write,
                   const std::wstring& expectedMd5 = std::wstring());
