// Figures for the update data: extraction throughput of the archive tool and
// the time of the digest-list comparison. Printed, not checked.
//   update_data_benchmark extract PACKAGE NAME OUTPUT_FOLDER RUNS
//   update_data_benchmark compare FILES FILE_BYTES
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "archive_tool.h"
#include "file_lists.h"
#include "unique_path_list.h"

namespace {

// Measures archive extraction and hash-list comparison inside this process, so starting a program
// is not part of either time. The first argument and the exact argument count select the mode.
// Extraction repeats the same command and reports its fastest run. Comparison first builds its own
// folder of files with a matching list, times a single pass over it and then removes the folder.
double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

// Joins the two 32-bit halves, so sizes of 4 GiB and more stay exact. A path that can't be queried
// gives 0, which Extract would print as 0.0 MiB.
std::uint64_t FileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (std::uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

int Extract(const std::wstring& package, const std::wstring& name, const std::wstring& folder, int runs) {
  // The first element fills the program-name slot, so the command proper begins at "e". The same
  // folder is passed to both -w and -o.
  const std::wstring args[] = {L"DELETED", L"e", package, L"-w" + folder, L"-o" + folder, L"-ir!" + name};
  const wchar_t* argv[6];
  // These pointers borrow the strings in args, which must outlive every call below.
  for (int i = 0; i < 6; ++i) argv[i] = args[i].c_str();
  double best = 0;
  for (int run = 0; run < runs; ++run) {
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    const int result = ArchiveToolMain(6, argv);
    QueryPerformanceCounter(&end);
    if (result != 0) {
      std::printf("ArchiveToolMain failed: %d, last error %lu\n", result, GetLastError());
      return 1;
    }
    const double seconds = Seconds(start, end);
    // The first run has to set best, because no time could be lower than its initial 0.
    if (run == 0 || seconds < best) best = seconds;
  }
  // The size is looked up at the output folder plus name, so name must also be the file's path
  // below that folder.
  const double mib = double(FileSize(folder + L"\\" + name)) / 1048576.0;
  std::printf("ArchiveToolMain extract: %.1f MiB in %.3f s (best of %d): %.1f MiB/s\n", mib, best, runs, mib / best);
  return 0;
}

int Compare(int files, std::uint32_t bytes) {
  wchar_t temp[MAX_PATH + 1];
  GetTempPathW(MAX_PATH, temp);
  // The process ID keeps benchmarks running at the same time out of each other's folders.
  const std::wstring root = std::wstring(temp) + L"update-bench-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
  CreateDirectoryW(root.c_str(), nullptr);
  CreateDirectoryW((root + L"data").c_str(), nullptr);
  std::string hashList = "[HASH]\r\n";
  std::vector<char> content(bytes);
  for (int i = 0; i < files; ++i) {
    // The pattern repeats every 256 bytes and is shifted by 17 per file: file 0 starts 0, 31, 62
    // and file 1 starts 17, 48, 79.
    for (std::uint32_t j = 0; j < bytes; ++j) content[j] = static_cast<char>((j * 31 + i * 17) & 0xFF);
    const std::wstring relative = L"data\\file" + std::to_wstring(i) + L".dat";
    HANDLE file = CreateFileW((root + relative).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, content.data(), bytes, &written, nullptr);
    // The handle was opened without sharing, so it must be closed before the digest step can open
    // the file.
    CloseHandle(file);
    std::wstring digest;
    GetFileMd5(root + relative, digest);
    // The digest is taken from the file just written, so list and disk agree when the timed call
    // starts.
    hashList += "data\\file" + std::to_string(i) + ".dat=" + std::string(digest.begin(), digest.end()) + "\r\n";
  }
  HANDLE list = CreateFileW((root + L"hashfile.ini").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(list, hashList.data(), static_cast<DWORD>(hashList.size()), &written, nullptr);
  CloseHandle(list);

  UniquePathList updateFiles;
  std::vector<std::wstring> rejected;
  LARGE_INTEGER start, end;
  QueryPerformanceCounter(&start);
  CompareHashList(root, root + L"hashfile.ini", updateFiles, rejected);
  QueryPerformanceCounter(&end);
  // Converting files to double first avoids 32-bit overflow: 5000 files of 1048576 bytes make
  // 5242880000 bytes, or 5000 MiB.
  std::printf("CompareHashList: %d files of %u bytes, %zu to fetch, in %.3f s (%.1f MiB/s)\n", files, bytes,
              updateFiles.size(), Seconds(start, end), double(files) * bytes / 1048576.0 / Seconds(start, end));

  // RemoveDirectoryW removes only empty folders, so the files go first, then data, then the root.
  for (int i = 0; i < files; ++i) DeleteFileW((root + L"data\\file" + std::to_wstring(i) + L".dat").c_str());
  DeleteFileW((root + L"hashfile.ini").c_str());
  RemoveDirectoryW((root + L"data").c_str());
  RemoveDirectoryW(root.c_str());
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // The count includes the program name and the mode, so 6 leaves four values for Extract.
  if (argc == 6 && std::wcscmp(argv[1], L"extract") == 0) return Extract(argv[2], argv[3], argv[4], _wtoi(argv[5]));
  if (argc == 4 && std::wcscmp(argv[1], L"compare") == 0) {
    return Compare(_wtoi(argv[2]), static_cast<std::uint32_t>(_wtoi(argv[3])));
  }
  std::printf("usage: update_data_benchmark extract PACKAGE NAME OUTPUT_FOLDER RUNS | compare FILES FILE_BYTES\n");
  return 2;
}
