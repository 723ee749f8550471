// Prints the MD5 and SHA-1 throughput on one file, read the way the launcher
// reads its files (MD5 through a file stream in 1024-byte blocks, SHA-1 in
// 8000-byte blocks), and of the block functions alone in memory:
// digest_benchmark FILE. The best of three runs counts, so a cold cache does
// not decide the figure.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "md5.h"
#include "sha1.h"

namespace {

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

template <class Work>
double BestSeconds(Work work) {
  double best = 1e30;
  for (int run = 0; run < 3; ++run) {
    LARGE_INTEGER from, to;
    QueryPerformanceCounter(&from);
    work();
    QueryPerformanceCounter(&to);
    const double seconds = Seconds(from, to);
    if (seconds < best) best = seconds;
  }
  return best;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: digest_benchmark FILE\n");
    return 2;
  }
  const wchar_t* path = argv[1];
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data)) {
    std::fprintf(stderr, "cannot open the file\n");
    return 1;
  }
  const double mebibytes =
      static_cast<double>((static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow) /
      1048576.0;

  std::wstring md5;
  const double md5Seconds = BestSeconds([&] {
    CMD5 digest;
    std::ifstream stream(path, std::ios::in | std::ios::binary);
    digest.UpdateFromStream(stream);
    md5 = digest.HexDigest();
  });
  wchar_t sha1[41] = {};
  const double sha1Seconds = BestSeconds([&] {
    CSHA1 digest;
    digest.HashFile(path);
    digest.Final();
    digest.GetHexDigest(sha1);
  });
  std::printf("md5 file: %.1f MiB/s %ls\n", mebibytes / md5Seconds, md5.c_str());
  std::printf("sha1 file: %.1f MiB/s %ls\n", mebibytes / sha1Seconds, sha1);

  // The block functions alone, on 64 MiB in memory: what the file figures
  // would be without the reads.
  std::vector<std::uint8_t> memory(64u << 20, 0x5a);
  const auto size = static_cast<std::uint32_t>(memory.size());
  const double md5Memory = BestSeconds([&] {
    CMD5 digest;
    digest.Update(memory.data(), size);
    digest.HexDigest();
  });
  const double sha1Memory = BestSeconds([&] {
    CSHA1 digest;
    digest.Update(memory.data(), size);
    digest.Final();
  });
  std::printf("md5 memory: %.1f MiB/s\n", 64.0 / md5Memory);
  std::printf("sha1 memory: %.1f MiB/s\n", 64.0 / sha1Memory);
  return 0;
}
