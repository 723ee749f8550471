// Updates an empty installation from the generated "bench" tree (many files
// of mixed sizes) with the whole update run, and prints the wall time beside
// the bound that the download client's wait after each read sets for ten
// workers, and the process's peak memory. Run by run_update_engine_benchmark.sh.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "auto_updater.h"
#include "download.h"
#include "temp_dir.h"
#include "update_control.h"
#include "update_servers.h"

namespace {

std::wstring g_root;

AutoUpdater* MakeRun(UpdateControl& control, const std::vector<std::uint16_t>& ids) {
  return new AutoUpdater(control, ids, g_root);
}

// One read of at most 4096 bytes per download, then a wait of up to 10 ms.
constexpr double kBytesPerSecondPerWorker = 4096.0 / 0.010;

}  // namespace

int main() {
  UpdateServers servers;
  if (!servers.ready()) {
    std::fprintf(stderr, "run through run_update_engine_benchmark.sh\n");
    return 2;
  }
  servers.UseScenario("bench");
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  g_root = std::wstring(temp) + L"update-bench-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
  CreateDirectoryW(g_root.c_str(), nullptr);

  UpdateControl control;
  control.SetRunFactory(&MakeRun);
  const ULONGLONG start = GetTickCount64();
  control.StartUpdate({1});
  // Phases: until the downloads begin, until the last file is handed to a
  // worker, and the tail in which the last workers finish alone.
  double downloadsBegin = 0;
  double lastHandedOut = 0;
  while (control.IsUpdateRunning()) {
    const double now = (GetTickCount64() - start) / 1000.0;
    if (downloadsBegin == 0 && control.GetStatus() == kStatusUpdating) downloadsBegin = now;
    if (downloadsBegin > 0 && lastHandedOut == 0 && !QueuedPathsLeft()) lastHandedOut = now;
    Sleep(50);
  }
  const double seconds = (GetTickCount64() - start) / 1000.0;

  PROCESS_MEMORY_COUNTERS memory = {};
  memory.cb = sizeof(memory);
  GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof(memory));
  const double bytes = static_cast<double>(static_cast<std::uint32_t>(g_totalDownloadBytes.load()));
  const double bound = bytes / (kDownloadWorkerCount * kBytesPerSecondPerWorker);
  const AutoUpdater* run = control.updater();
  std::printf("files %u, body bytes %.1f MiB, final status %d\n",
              static_cast<unsigned>(run->updateFiles().size()), bytes / 1048576.0,
              static_cast<int>(control.GetStatus()));
  std::printf("wall %.1f s, bound for ten workers %.1f s, ratio %.2f (goal at most 1.25)\n", seconds, bound,
              bound > 0 ? seconds / bound : 0.0);
  std::printf("downloads began after %.1f s, last file handed out after %.1f s, tail %.1f s\n", downloadsBegin,
              lastHandedOut, seconds - lastHandedOut);
  std::printf("peak working set %.1f MiB, peak private bytes %.1f MiB (goal under 100 MiB)\n",
              memory.PeakWorkingSetSize / 1048576.0, memory.PeakPagefileUsage / 1048576.0);

  RemoveTree(g_root);
  return control.GetStatus() == kStatusSucceeded ? 0 : 1;
}
