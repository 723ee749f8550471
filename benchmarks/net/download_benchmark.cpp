// Download rate and CPU cost of the download client against nginx on
// loopback: one 32 MiB download alone, then ten at once. The per-read pause
// of 10 ms after each 4096-byte read bounds a download at 409600 bytes/s.
// run_download_benchmark.sh starts nginx and compares with curl.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "download_proxy.h"
#include "file_container.h"
#include "http_download.h"

namespace {

constexpr double kLimitPerDownload = 4096.0 / 0.010;  // bytes per second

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

void Report(const char* name, int downloads, std::int64_t bytes, double seconds, double cpu) {
  const double rate = double(bytes) / seconds;
  const double limit = kLimitPerDownload * downloads;
  std::printf("%-12s %2d x 32 MiB: %10.0f bytes/s  (limit %8.0f, ratio %.3f, goal 0.9)  cpu %.2f ms/MiB\n", name,
              downloads, rate, limit, rate / limit, cpu * 1000.0 / (double(bytes) / 1048576.0));
}

}  // namespace

int main() {
  const char* port = std::getenv("NET_PEER_NGINX_PORT");
  if (!port) {
    std::printf("run through run_download_benchmark.sh\n");
    return 2;
  }
  const std::wstring url = L"http://127.0.0.1:" + std::to_wstring(std::atoi(port)) + L"/files/big.bin";
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"download_benchmark\\";

  for (int downloads : {1, 10}) {
    std::vector<std::int64_t> sizes(std::size_t(downloads), 0);
    const double cpuBefore = ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int i = 0; i < downloads; ++i) {
      threads.emplace_back([&, i] { sizes[std::size_t(i)] = DownloadOnce(url, folder + L"f" + std::to_wstring(i)); });
    }
    for (std::thread& thread : threads) thread.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::int64_t total = 0;
    for (std::int64_t size : sizes) total += size;
    Report(downloads == 1 ? "alone" : "ten at once", downloads, total, seconds, ProcessCpuSeconds() - cpuBefore);
  }
  RemoveDirectoryW(folder.c_str());
  return 0;
}
