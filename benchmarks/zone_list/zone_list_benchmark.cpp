// Times reading a zone list file: zone_list_benchmark <file> [rounds].
// Prints the best of the rounds for the whole read (load, parse, records) and
// for the load and parse alone.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "markup.h"
#include "zone_list.h"

namespace {

double NowMs() {
  LARGE_INTEGER frequency;
  LARGE_INTEGER counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: zone_list_benchmark <zone_info.xml> [rounds]\n");
    return 2;
  }
  const std::wstring path = argv[1];
  const int rounds = argc > 2 ? std::max(1, _wtoi(argv[2])) : 20;
  double bestRead = 1e30;
  double bestParse = 1e30;
  std::size_t servers = 0;
  for (int i = 0; i < rounds; ++i) {
    double start = NowMs();
    const std::vector<ZoneRecord> records = LoadZoneListFile(path);
    bestRead = std::min(bestRead, NowMs() - start);
    servers = records.size();

    start = NowMs();
    MarkupReader document;
    if (!document.Load(path)) {
      std::fprintf(stderr, "cannot parse the file\n");
      return 1;
    }
    bestParse = std::min(bestParse, NowMs() - start);
  }
  std::printf("servers read: %u\n", static_cast<unsigned>(servers));
  std::printf("brevanix load+parse+records ms: %.3f\n", bestRead);
  std::printf("brevanix load+parse ms: %.3f\n", bestParse);
  return 0;
}
