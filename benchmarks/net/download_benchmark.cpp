// Download rate and CPU cost against nginx on loopback: 32 MiB downloads,
// one alone or ten at once, either by the download client or by the bare
// loop of its read shape (read_shape_floor.h), which is the floor of the
// client's CPU cost under Wine. The pause of 10 ms after each 4096-byte read
// bounds a download at 409600 bytes/s. run_download_benchmark.sh starts
// nginx, runs the client and the floor at the same time, so both see the
// same load, and compares them:
//   net_download_benchmark.exe client|floor 1|10
#include <winsock2.h>

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "download_proxy.h"
#include "file_container.h"
#include "http_download.h"
#include "read_shape_floor.h"
#include "winsock_startup.h"

namespace {

constexpr double kLimitPerDownload = 4096.0 / 0.010;  // bytes per second
constexpr char kFilePath[] = "/files/big.bin";

double ProcessCpuSeconds() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  const auto seconds = [](const FILETIME& time) {
    return double((std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime) / 1e7;
  };
  return seconds(kernel) + seconds(user);
}

// Downloads url into a fresh file; gives the bytes received (0 on failure).
std::int64_t DownloadOnce(const std::wstring& url, const std::wstring& path) {
  DeleteFileW(path.c_str());
  std::int64_t size = 0;
  {
    FileContainer sink(path);
    CImplHttpDownload download;
    download.SetProxy(new CHttpProxyNone());
    download.SetTimeouts(10000, 10000, 10000);
    download.SetRetryLimits(10, 10, 10);
    download.Start(url, &sink);
    if (download.transferThread()) WaitForSingleObject(download.transferThread(), INFINITE);
    download.ReleaseContainer();
    if (download.lastResult() == Success_Download) size = sink.GetSize();
    else std::printf("download failed with %d\n", int(download.lastResult()));
  }
  DeleteFileW(path.c_str());
  return size;
}

std::int64_t FloorOnce(std::uint16_t port) {
  const std::int64_t size = ReadInClientShape(port, kFilePath);
  if (size == 0) std::printf("read-shape loop failed\n");
  return size;
}

// Runs downloads copies of one download (given its index) at once and prints
// their rate and the process's CPU time per MiB.
void Measure(const char* who, bool rateGoal, int downloads, const std::function<std::int64_t(int)>& download) {
  std::vector<std::int64_t> sizes(std::size_t(downloads), 0);
  const double cpuBefore = ProcessCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (int i = 0; i < downloads; ++i) {
    threads.emplace_back([&, i] { sizes[std::size_t(i)] = download(i); });
  }
  for (std::thread& thread : threads) thread.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpu = ProcessCpuSeconds() - cpuBefore;
  std::int64_t bytes = 0;
  for (std::int64_t size : sizes) bytes += size;

  const double rate = double(bytes) / seconds;
  const double limit = kLimitPerDownload * downloads;
  std::printf("%-6s %-12s %2d x 32 MiB: %10.0f bytes/s  (limit %8.0f, ratio %.3f%s)  cpu %.2f ms/MiB\n", who,
              downloads == 1 ? "alone" : "ten at once", downloads, rate, limit, rate / limit,
              rateGoal ? ", goal 0.9" : "", bytes > 0 ? cpu * 1000.0 / (double(bytes) / 1048576.0) : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  const char* port = std::getenv("NET_PEER_NGINX_PORT");
  const bool client = argc == 3 && std::strcmp(argv[1], "client") == 0;
  const bool floor = argc == 3 && std::strcmp(argv[1], "floor") == 0;
  const int downloads = argc == 3 ? std::atoi(argv[2]) : 0;
  if (!port || !(client || floor) || downloads < 1 || downloads > 10) {
    std::printf("run through run_download_benchmark.sh\n");
    return 2;
  }
  const std::uint16_t portNumber = std::uint16_t(std::atoi(port));

  if (floor) {
    if (!StartupWinsock()) {
      std::printf("Windows Sockets 2.2 did not start\n");
      return 1;
    }
    Measure("floor", false, downloads, [&](int) { return FloorOnce(portNumber); });
    WSACleanup();
    return 0;
  }

  const std::string path = kFilePath;
  const std::wstring url = L"http://127.0.0.1:" + std::to_wstring(portNumber) + std::wstring(path.begin(), path.end());
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"download_benchmark\\";
  Measure("client", true, downloads, [&](int i) { return DownloadOnce(url, folder + L"f" + std::to_wstring(i)); });
  RemoveDirectoryW(folder.c_str());
  return 0;
}
