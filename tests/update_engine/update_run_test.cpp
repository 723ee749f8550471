// The update run end to end, in this process, against nginx on loopback:
// generated server trees (make_update_server.py), a fresh installation per
// test with current, outdated, missing and read-only files, and the final
// status, the installed files and the requests the servers saw.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "archive_tool.h"
#include "auto_updater.h"
#include "download.h"
#include "download_result.h"
#include "fault_http_server.h"
#include "file_bytes.h"
#include "file_replace_guard.h"
#include "file_lists.h"
#include "log_lines.h"
#include "logger.h"
#include "memory_container.h"
#include "single_file_fetch.h"
#include "temp_dir.h"
#include "update_control.h"
#include "update_run_host.h"
#include "update_servers.h"

namespace {

UpdateServers& Servers() {
  static UpdateServers servers;
  return servers;
}

// Stands in for the window and start-up: answers the question as told and
// records what the run asked for instead of ending the process.
class RecordingHost : public IUpdateRunHost {
 public:
  bool AskContinueAnyway(const wchar_t* text) override {
    ++questions;
    lastQuestion = text;
    return answer;
  }
  void KillStatusTimer() override { ++timerKills; }
  void EndProcess() override { ++processEnds; }
  void RestartOuterLauncher() override { ++restarts; }

  bool answer = true;
  int questions = 0;
  std::wstring lastQuestion;
  int timerKills = 0;
  int processEnds = 0;
  int restarts = 0;
};

std::wstring g_installRoot;

AutoUpdater* MakeRun(UpdateControl& control, const std::vector<std::uint16_t>& ids) {
  return new AutoUpdater(control, ids, g_installRoot);
}

struct Sample {
  std::int32_t status;
  float total;
  float file;
};

struct RunResult {
  std::int32_t status = -1;
  std::vector<Sample> samples;
};

void WriteFile(const std::wstring& path, const std::string& bytes) {
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == L'\\' && i > 2) CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
  }
  ASSERT_TRUE(WriteFileBytes(path, bytes)) << std::string(path.begin(), path.end());
}

std::wstring Local(const std::wstring& relative) {
  std::wstring path = g_installRoot + relative;
  std::replace(path.begin(), path.end(), L'/', L'\\');
  return path;
}

std::wstring Md5Of(const std::wstring& path) {
  std::wstring digest;
  GetFileMd5(path, digest);
  return digest;
}

bool EndsWith(const std::wstring& text, const wchar_t* end) {
  const std::size_t length = wcslen(end);
  return text.size() >= length && text.compare(text.size() - length, length, end) == 0;
}

// The launcher's log of this program, in a folder of its own, as the launcher
// writes it: a test reads the lines its run wrote, and a failing test shows
// them, so the step that gave a status can be told afterwards.
const std::wstring& RunLogFile() {
  static TempDir logs(L"ulog");
  static const std::wstring file = [] {
    ConfigureLauncherLog(logs.path());
    Logger::GetInstance()->sinks = kLogToFile;
    return logs.path() + L"AutoUpdate.log.1";
  }();
  return file;
}

void PrintLines(const std::vector<std::wstring>& lines, std::size_t from) {
  std::printf("The launcher's log during this test:\n");
  for (std::size_t i = from; i < lines.size(); ++i) {
    const std::wstring& line = lines[i];
    const int size = WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) {
      WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), &text[0], size, nullptr,
                          nullptr);
    }
    std::printf("  %s\n", text.c_str());
  }
  std::fflush(stdout);
}

// Packages and the archive tool's temporary files ("~*.tmp") below a folder.
void FindPackagesLeft(const std::wstring& folder, std::vector<std::wstring>& found) {
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW((folder + L"*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      FindPackagesLeft(folder + name + L"\\", found);
    } else if (EndsWith(name, L".7z") || (name[0] == L'~' && EndsWith(name, L".tmp"))) {
      found.push_back(folder + name);
    }
  } while (FindNextFileW(find, &entry));
  FindClose(find);
}

class UpdateRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Servers().ready()) << "run through run_with_update_servers.sh";
    g_installRoot = dir_.path() + L"inst\\";
    CreateDirectoryW(g_installRoot.c_str(), nullptr);
    control_.SetRunFactory(&MakeRun);
    control_.SetRunHost(&host_);
    SetLockedFileName(L"");
    logMark_ = LogLines(RunLogFile()).size();
  }
  void TearDown() override {
    if (HasFailure()) PrintLines(LogLines(RunLogFile()), logMark_);
  }

  // The log's lines since the test began.
  std::vector<std::wstring> RunLog() const {
    const std::vector<std::wstring> lines = LogLines(RunLogFile());
    return std::vector<std::wstring>(lines.begin() + static_cast<std::ptrdiff_t>(std::min(logMark_, lines.size())),
                                     lines.end());
  }

  std::string Release(const std::string& scenario, const std::wstring& relative) {
    return ReadFileBytes(Servers().ReleaseFile(scenario, relative));
  }

  // The installation that most scenarios start from: one file current, some
  // outdated (one of them read-only), some missing; resources likewise, with
  // local digests for them in system\Resource.ini.
  void MakeInstallation(const std::string& scenario) {
    WriteFile(Local(L"data/a.dat"), Release(scenario, L"data/a.dat"));
    WriteFile(Local(L"data/sub/b.dat"), "old b");
    WriteFile(Local(L"system/ro.ini"), "old ro");
    SetFileAttributesW(Local(L"system/ro.ini").c_str(), FILE_ATTRIBUTE_READONLY);
    WriteFile(Local(L"docs/empty_have.txt"), "installed, listed without digest");
    WriteFile(Local(L"res/r1.pak"), "old r1");
    WriteFile(Local(L"res/r3.pak"), Release(scenario, L"res/r3.pak"));
    const std::wstring r1 = Md5Of(Servers().ReleaseFile(scenario, L"res/r1.pak"));
    const std::wstring r3 = Md5Of(Servers().ReleaseFile(scenario, L"res/r3.pak"));
    const std::wstring digests = L"[Resources]\r\nr1=res/r1.pak|" + r1 + L"\r\nr3=res/r3.pak|" + r3 + L"\r\n";
    WriteFile(Local(L"system/Resource.ini"), std::string(digests.begin(), digests.end()));
  }

  // Starts the run and polls the controller every 100 ms from this thread,
  // as the window does, until the run's thread has ended. `during` runs once
  // when the status first reads 6.
  template <class During>
  RunResult Run(const std::vector<std::uint16_t>& ids, During during) {
    RunResult result;
    EXPECT_TRUE(control_.StartUpdate(ids));
    bool duringDone = false;
    for (int i = 0; i < 1200 && control_.IsUpdateRunning(); ++i) {
      const std::int32_t status = control_.GetStatus();
      result.samples.push_back({status, control_.GetTotalProgress(), control_.GetFileProgress()});
      if (status == kStatusUpdating && !duringDone) {
        duringDone = true;
        during();
      }
      Sleep(100);
    }
    EXPECT_FALSE(control_.IsUpdateRunning()) << "the run did not end";
    result.status = control_.GetStatus();
    return result;
  }
  RunResult Run(const std::vector<std::uint16_t>& ids) {
    return Run(ids, [] {});
  }

  void ExpectNoPackagesLeft() {
    std::vector<std::wstring> left;
    FindPackagesLeft(g_installRoot, left);
    EXPECT_TRUE(left.empty()) << std::string(left[0].begin(), left[0].end());
  }

  void ExpectInstalled(const std::string& scenario, const std::vector<std::wstring>& files) {
    for (const std::wstring& file : files) {
      SCOPED_TRACE(testing::PrintToString(file));
      const std::string published = Release(scenario, file);
      EXPECT_FALSE(published.empty()) << "the release lacks the file";
      EXPECT_EQ(published, ReadFileBytes(Local(file)));
    }
  }

  TempDir dir_{L"upd"};
  UpdateControl control_;
  RecordingHost host_;
  std::size_t logMark_ = 0;
};

const std::vector<std::wstring> kHappyFiles = {L"data/a.dat",          L"data/sub/b.dat", L"data/sub/deep/c.bin",
                                               L"system/ro.ini",       L"UpgradeResList.ini",
                                               L"docs/empty_missing.txt", L"res/r1.pak", L"res/r2.pak",
                                               L"res/r3.pak",          L"hashfile.ini"};

TEST_F(UpdateRunTest, BringsTheInstallationUpToDateFetchingEachPackageOnce) {
  Servers().UseScenario("happy");
  MakeInstallation("happy");
  const std::size_t mark = Servers().LogMark();

  const RunResult run = Run({1, 2});

  EXPECT_EQ(kStatusSucceeded, run.status);
  ExpectInstalled("happy", kHappyFiles);
  EXPECT_EQ("installed, listed without digest", ReadFileBytes(Local(L"docs/empty_have.txt")));
  EXPECT_FALSE(FileExists(Local(L"data/Resource/x")));
  EXPECT_EQ(0u, GetFileAttributesW(Local(L"system/ro.ini").c_str()) & FILE_ATTRIBUTE_READONLY);
  ExpectNoPackagesLeft();

  // Every file's package is asked for once (the client's first request of a
  // download asks for "bytes=0-"); the current files and the never-fetched
  // resource-folder key not at all.
  std::map<std::string, int> firstRequests;
  for (const LoggedRequest& request : Servers().RequestsSince(mark, "happy")) {
    if (request.range == "bytes=0-") ++firstRequests[request.uri];
    EXPECT_EQ(Servers().port(request.uri.find("/r7/") != std::string::npos ? UpdateServers::C : UpdateServers::A),
              request.port)
        << request.uri;
  }
  const std::map<std::string, int> expected = {
      {"/happy/vokl_mini/exefile/current_version.xml", 1}, {"/happy/vokl_mini/exefile/v2/hashfile.ini", 1},
      {"/happy/vokl_mini/exefile/v2/UpgradeResList.ini", 1}, {"/happy/vokl_mini/exefile/v2/data/sub/b.dat", 1},
      {"/happy/vokl_mini/exefile/v2/data/sub/deep/c.bin", 1}, {"/happy/vokl_mini/exefile/v2/system/ro.ini", 1},
      {"/happy/vokl_mini/exefile/v2/docs/empty_missing.txt", 1}, {"/happy/vokl_mini/r7/res/r1.pak", 1},
      {"/happy/vokl_mini/r7/res/r2.pak", 1}};
  EXPECT_EQ(expected, firstRequests);

  // Polled every 100 ms, the total never goes back while the update runs,
  // and it does move.
  float last = 0;
  int updatingSamples = 0;
  for (const Sample& sample : run.samples) {
    EXPECT_GE(sample.file, 0.0f);
    EXPECT_LE(sample.file, 100.0f);
    if (sample.status != kStatusUpdating) continue;
    ++updatingSamples;
    EXPECT_GE(sample.total, last);
    last = sample.total;
  }
  EXPECT_GE(updatingSamples, 3);
  EXPECT_GT(last, 0.0f);
  EXPECT_EQ(100.0f, control_.GetTotalProgress());

  // A second run finds nothing to do and fetches no package.
  const std::size_t second = Servers().LogMark();
  EXPECT_EQ(kStatusSucceeded, Run({1, 2}).status);
  for (const LoggedRequest& request : Servers().RequestsSince(second, "happy")) {
    EXPECT_EQ("/happy/vokl_mini/exefile/current_version.xml", request.uri);
  }
}

// Names as Chinese publishers write them, in lists in code page 936: 誠 (D5 5C)
// and 淺 (9C 5C) hold the byte of "\" in their GBK form, which must reach the
// server escaped as part of the name; the server's files carry the GBK bytes.
TEST_F(UpdateRunTest, FetchesFilesWithChineseNamesInBothPasses) {
  ASSERT_EQ(936u, GetACP()) << "run through run_with_update_servers.sh, which gives the players' code page";
  Servers().UseScenario("chinese");
  MakeInstallation("chinese");
  WriteFile(Local(L"数据/新 文件.dat"), "an older build");
  const std::size_t mark = Servers().LogMark();

  EXPECT_EQ(kStatusSucceeded, Run({1, 2}).status);
  ExpectInstalled("chinese", kHappyFiles);
  ExpectInstalled("chinese", {L"ui/誠意.png", L"data/淺色/背景 图.map", L"数据/新 文件.dat", L"res/謀略 包.pak",
                              L"res/资源.pak"});
  ExpectNoPackagesLeft();

  // nginx logs the decoded path with every byte outside ASCII and "\" as \xHH.
  std::map<std::string, int> statuses;
  for (const LoggedRequest& request : Servers().RequestsSince(mark, "chinese")) statuses[request.uri] = request.status;
  const char* const packages[] = {
      "/chinese/vokl_mini/exefile/v2/ui/\\xD5\\x5C\\xD2\\xE2.png",
      "/chinese/vokl_mini/exefile/v2/data/\\x9C\\x5C\\xC9\\xAB/\\xB1\\xB3\\xBE\\xB0 \\xCD\\xBC.map",
      "/chinese/vokl_mini/exefile/v2/\\xCA\\xFD\\xBE\\xDD/\\xD0\\xC2 \\xCE\\xC4\\xBC\\xFE.dat",
      "/chinese/vokl_mini/r7/res/\\xD6\\x5C\\xC2\\xD4 \\xB0\\xFC.pak",
      "/chinese/vokl_mini/r7/res/\\xD7\\xCA\\xD4\\xB4.pak"};
  for (const char* uri : packages) EXPECT_EQ(2, statuses[uri] / 100) << uri;  // 200, or 206 for a range
  for (const auto& request : statuses) EXPECT_NE(404, request.second) << request.first;

  // The installed files match the GBK list: a second run fetches nothing.
  const std::size_t second = Servers().LogMark();
  EXPECT_EQ(kStatusSucceeded, Run({1, 2}).status);
  for (const LoggedRequest& request : Servers().RequestsSince(second, "chinese")) {
    EXPECT_EQ("/chinese/vokl_mini/exefile/current_version.xml", request.uri);
  }
}

TEST_F(UpdateRunTest, TakesTheSecondServerWhenTheFirstRefuses) {
  Servers().UseScenario("happy", UpdateServers::Closed, UpdateServers::B);
  MakeInstallation("happy");
  const std::size_t mark = Servers().LogMark();

  EXPECT_EQ(kStatusSucceeded, Run({1, 2}).status);
  ExpectInstalled("happy", kHappyFiles);
  EXPECT_EQ((std::vector<std::uint16_t>{2, 1}), control_.updater()->serverIds());
  for (const LoggedRequest& request : Servers().RequestsSince(mark, "happy")) {
    if (request.uri.find("/exefile/") != std::string::npos) {
      EXPECT_EQ(Servers().port(UpdateServers::B), request.port) << request.uri;
    }
  }
}

TEST_F(UpdateRunTest, ADigestListThatDoesNotMatchTheVersionFileIsTakenFromTheNextServer) {
  Servers().UseScenario("badlist");
  MakeInstallation("badlist");
  const std::size_t mark = Servers().LogMark();

  EXPECT_EQ(kStatusSucceeded, Run({1, 2}).status);
  ExpectInstalled("badlist", kHappyFiles);
  // One download per server: a body that does not come whole with the first
  // reply is asked for again in a range, which is the same download.
  std::vector<std::uint16_t> listPorts;
  for (const LoggedRequest& request : Servers().RequestsSince(mark, "badlist")) {
    if (request.uri == "/badlist/vokl_mini/exefile/v2/hashfile.ini" && request.range == "bytes=0-") {
      listPorts.push_back(request.port);
    }
  }
  EXPECT_EQ((std::vector<std::uint16_t>{Servers().port(UpdateServers::A), Servers().port(UpdateServers::B)}),
            listPorts);
}

TEST_F(UpdateRunTest, FetchesAPackageThatOneServerLacksFromTheNext) {
  Servers().UseScenario("notfound");
  MakeInstallation("notfound");
  const std::size_t mark = Servers().LogMark();

  EXPECT_EQ(kStatusSucceeded, Run({1, 2}).status);
  ExpectInstalled("notfound", kHappyFiles);
  std::vector<std::pair<std::uint16_t, int>> tries;
  for (const LoggedRequest& request : Servers().RequestsSince(mark, "notfound")) {
    if (request.uri == "/notfound/vokl_mini/exefile/v2/data/sub/b.dat") tries.push_back({request.port, request.status});
  }
  const std::vector<std::pair<std::uint16_t, int>> expected = {{Servers().port(UpdateServers::A), 404},
                                                               {Servers().port(UpdateServers::B), 206}};
  ASSERT_FALSE(tries.empty());
  EXPECT_EQ(expected.front(), tries.front());
  EXPECT_EQ(Servers().port(UpdateServers::B), tries.back().first);
}

TEST_F(UpdateRunTest, ABadPackageFailsTheUpdateAndKeepsTheOldFile) {
  for (const char* scenario : {"corrupt", "truncated"}) {
    SCOPED_TRACE(scenario);
    Servers().UseScenario(scenario);
    MakeInstallation(scenario);
    WriteFile(Local(L"data/a.dat"), "old a");  // the file whose package is bad

    EXPECT_EQ(kStatusFailed, Run({1}).status);
    EXPECT_EQ("old a", ReadFileBytes(Local(L"data/a.dat")));
    ExpectNoPackagesLeft();
  }
}

TEST_F(UpdateRunTest, AnUpdatePackageOfOtherBytesThanListedEndsWithFileCheckFailed) {
  // Host A (id 1) serves a sound package whose b.dat is not the listed one;
  // host B (id 2) the right one.
  Servers().UseScenario("tampered");
  MakeInstallation("tampered");

  const RunResult run = Run({1});
  EXPECT_EQ(kStatusVerifyFailed, run.status);
  EXPECT_STREQ(L"文件校验失败,请重新升级", control_.GetStatusText().c_str());
  EXPECT_EQ("old b", ReadFileBytes(Local(L"data/sub/b.dat")));
  EXPECT_EQ("old r1", ReadFileBytes(Local(L"res/r1.pak")));  // pass 2 never ran
  ExpectNoPackagesLeft();

  // The next run, from the servers with the right package, installs it.
  EXPECT_EQ(kStatusSucceeded, Run({2}).status);
  ExpectInstalled("tampered", kHappyFiles);
  ExpectNoPackagesLeft();
}

TEST_F(UpdateRunTest, AResourcePackageOfOtherBytesThanListedFailsOnlyThatFile) {
  // Host C (resources of id 1) serves a sound package whose r1.pak is not the
  // one system\Resource.ini names; host D (id 2) the right one.
  Servers().UseScenario("tamperedres");
  MakeInstallation("tamperedres");

  EXPECT_EQ(kStatusSucceeded, Run({1}).status);
  EXPECT_EQ("old r1", ReadFileBytes(Local(L"res/r1.pak")));
  ExpectInstalled("tamperedres", {L"data/sub/b.dat", L"system/ro.ini", L"res/r2.pak", L"res/r3.pak"});
  ExpectNoPackagesLeft();

  EXPECT_EQ(kStatusSucceeded, Run({2}).status);
  ExpectInstalled("tamperedres", kHappyFiles);
}

TEST_F(UpdateRunTest, AnInstallationFolderWhereEveryTargetJustFitsIsUpdated) {
  // A root of 230 characters: the deepest package (data\sub\deep\c.bin.7z)
  // fits in MAX_PATH, and so do the targets, but "~", 24 digits and ".tmp"
  // in data\sub\deep\ would not.
  std::wstring root = g_installRoot;
  root += std::wstring(229 - root.size(), L'p') + L"\\";
  ASSERT_EQ(230u, root.size());
  ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
  ASSERT_LT(root.size() + wcslen(L"data\\sub\\deep\\c.bin.7z"), static_cast<std::size_t>(MAX_PATH));
  ASSERT_GE(root.size() + wcslen(L"data\\sub\\deep\\") + 29, static_cast<std::size_t>(MAX_PATH));
  g_installRoot = root;
  Servers().UseScenario("happy");
  MakeInstallation("happy");

  EXPECT_EQ(kStatusSucceeded, Run({1}).status);
  ExpectInstalled("happy", kHappyFiles);
  ExpectNoPackagesLeft();
}

std::atomic<int> g_freeSpaceAsks{0};
bool NoFreeSpace(const std::wstring&, std::uint64_t* bytes) {
  ++g_freeSpaceAsks;
  *bytes = 0;
  return true;
}

TEST_F(UpdateRunTest, AFullDiskEndsWithDiskFull) {
  Servers().UseScenario("happy");
  MakeInstallation("happy");
  g_packageFreeSpaceQuery = &NoFreeSpace;
  const RunResult run = Run({1});
  g_packageFreeSpaceQuery = nullptr;

  EXPECT_EQ(kStatusDiskFull, run.status);
  EXPECT_GT(g_freeSpaceAsks.load(), 0);
  EXPECT_EQ(Release("happy", L"data/a.dat"), ReadFileBytes(Local(L"data/a.dat")));
  ExpectNoPackagesLeft();
}

TEST_F(UpdateRunTest, AFullDiskForTheResourceListEndsTheRunWithDiskFullOnce) {
  Servers().UseScenario("biglist");
  MakeInstallation("biglist");
  const std::size_t mark = Servers().LogMark();
  g_packageFreeSpaceQuery = &NoFreeSpace;
  const RunResult run = Run({1});
  g_packageFreeSpaceQuery = nullptr;

  EXPECT_EQ(kStatusDiskFull, run.status);
  // The window never sees 17 while the run goes on. The run's thread lives a
  // moment after it stored its final status, so the last poll may read it.
  for (std::size_t i = 0; i < run.samples.size(); ++i) {
    const bool last = i + 1 == run.samples.size();
    if (!(last && run.samples[i].status == kStatusDiskFull)) {
      EXPECT_EQ(kStatusChecking, run.samples[i].status) << i;
    }
  }
  for (const LoggedRequest& request : Servers().RequestsSince(mark, "biglist")) {
    EXPECT_EQ(std::string::npos, request.uri.find("/data/")) << request.uri;
  }
  EXPECT_EQ("old b", ReadFileBytes(Local(L"data/sub/b.dat")));
}

TEST_F(UpdateRunTest, AFileHeldOpenEndsWithFileLockedAndItsName) {
  Servers().UseScenario("happy");
  MakeInstallation("happy");
  HANDLE held = CreateFileW(Local(L"data/sub/b.dat").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);

  EXPECT_EQ(kStatusFileLocked, Run({1}).status);
  EXPECT_EQ(L"data\\sub\\b.dat", GetLockedFileName());
  CloseHandle(held);
  EXPECT_EQ("old b", ReadFileBytes(Local(L"data/sub/b.dat")));
  EXPECT_FALSE(FileExists(Local(L"res/r2.pak")));  // pass 2 never ran
}

// What a launcher killed during an unpack leaves beside the file: the
// archive tool's temporary file. A later run removes it from the folders it
// unpacks into (both passes' and the resource list's), and only files of
// that form, never one that a writer still holds open.
TEST_F(UpdateRunTest, LeftoversOfKilledUnpacksGoFromTheFoldersTheRunUnpacksInto) {
  Servers().UseScenario("happy");
  MakeInstallation("happy");
  struct Case {
    const wchar_t* path;
    bool removed;
  };
  const Case cases[] = {
      {L"data/sub/~00001a2c00003f0400000007.tmp", true},   // beside an update file (pass 1)
      {L"data/sub/deep/~0000ffff0000000100000000.tmp", true},
      {L"res/~00001a2c00003f0400000007.tmp", true},        // beside a resource (pass 2)
      {L"~00001a2c00003f0400000007.tmp", true},            // beside the resource list
      {L"data/~00001a2c00003f0400000007.tmp", false},      // data.dat is current: nothing unpacked there
      {L"data/sub/~00001a2c00003f040000007.tmp", false},   // 23 digits
      {L"data/sub/~00001a2c00003f04000000zz.tmp", false},  // not hexadecimal
      {L"data/sub/deep/~00001A2C00003F0400000007.tmp", false},  // not the unpacker's lower case
      {L"data/sub/x~00001a2c00003f0400000007.tmp", false},
      {L"data/sub/~00001a2c00003f0400000007.tmp.bak", false},
      {L"data/sub/~mine.tmp", false},
  };
  for (const Case& c : cases) WriteFile(Local(c.path), "leftover");
  // A folder of that form, and a file that a live writer holds, stay.
  ASSERT_TRUE(CreateDirectoryW(Local(L"system/~0000000100000002000000ab.tmp").c_str(), nullptr));
  const std::wstring live = Local(L"system/~0000000100000002000000aa.tmp");
  HANDLE writer = CreateFileW(live.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, writer);

  EXPECT_EQ(kStatusSucceeded, Run({1}).status);
  CloseHandle(writer);
  ExpectInstalled("happy", kHappyFiles);
  for (const Case& c : cases) {
    EXPECT_EQ(!c.removed, FileExists(Local(c.path))) << testing::PrintToString(std::wstring(c.path));
  }
  EXPECT_TRUE(FileExists(Local(L"system/~0000000100000002000000ab.tmp")));
  EXPECT_TRUE(FileExists(live));
}

TEST_F(UpdateRunTest, AFileNoServerDeliversFailsPassOneAndKeepsTheOldFile) {
  // Only host A, which lacks the package of data\sub\b.dat.
  Servers().UseScenario("notfound");
  MakeInstallation("notfound");

  EXPECT_EQ(kStatusFailed, Run({1}).status);
  EXPECT_EQ("old b", ReadFileBytes(Local(L"data/sub/b.dat")));
  EXPECT_EQ(L"", GetLockedFileName());
  EXPECT_EQ("old r1", ReadFileBytes(Local(L"res/r1.pak")));  // pass 2 never ran
  ExpectNoPackagesLeft();
}

// Serves what host A serves (fetched from it for each request), except that
// every request for a path ending in `faulty` gets `reply` instead, with the
// number of such requests before it.
using FaultyReply = std::function<void(ServerConnection&, int)>;
RequestHandler ServerWithOneFaultyFile(const std::string& faulty, FaultyReply reply) {
  const std::uint16_t hostA = Servers().port(UpdateServers::A);
  auto served = std::make_shared<std::atomic<int>>(0);
  return [=](ServerConnection& connection, const RecordedRequest& request) {
    const bool isFaulty = request.path.size() >= faulty.size() &&
                          request.path.compare(request.path.size() - faulty.size(), faulty.size(), faulty) == 0;
    if (isFaulty) return reply(connection, (*served)++);
    MemoryContainer fetched;
    const std::wstring address =
        L"http://127.0.0.1:" + std::to_wstring(hostA) + std::wstring(request.path.begin(), request.path.end());
    if (HttpFetchFile(&fetched, address) != Success_Download) return ServeFiles({})(connection, request);
    ServeFiles({{request.path, std::string(fetched.GetData(), std::size_t(fetched.GetDataSize()))}})(connection,
                                                                                                    request);
  };
}

int RequestsFor(const FaultHttpServer& server, const std::string& path) {
  int count = 0;
  for (const RecordedRequest& request : server.requests()) count += request.path == path ? 1 : 0;
  return count;
}

// Status 200 and a package's length `declared`, then the first `sent` bytes
// of a body of `size` bytes, and the connection ends. (Such a package never
// arrives whole, so its bytes need not unpack.)
FaultyReply CutPackageReply(std::size_t size, std::size_t declared, std::function<std::size_t(int)> sent) {
  return [=](ServerConnection& connection, int served) {
    const std::string body = PatternBytes(size);
    connection.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(declared) + "\r\n\r\n" +
                    body.substr(0, std::min(sent(served), size)));
  };
}

TEST_F(UpdateRunTest, APackageWhoseServersRepeatThemselvesFailsTheRunAndTheNextRunSucceeds) {
  const std::size_t half = 64 * 1024;
  // As the package of 578000 bytes that was seen: every reply starts the body
  // again and breaks off a little later than the one before.
  const std::size_t creeping = 578000;
  // From each of the two update servers: the probe, the body request and
  // requests for the rest until the receive retry limit (ten) or the bytes
  // that the package's size allows (four times the size and 64 KiB) run out.
  const struct {
    const char* name;
    FaultyReply reply;
    int requests;
  } cases[] = {
      // 4096 bytes of the probe and ten replies of 32 KiB.
      {"half the body", CutPackageReply(half, half, [=](int) { return half / 2; }), 2 * 11},
      // 4096 bytes of the probe and five replies of 64 KiB.
      {"a length beyond the body", CutPackageReply(half, half + 1000, [=](int) { return half; }), 2 * 6},
      {"creeping forward 100 bytes at a time",
       CutPackageReply(creeping, creeping, [](int served) { return 1000 + 100 * std::size_t(served); }), 2 * 12},
      {"creeping forward 1000 bytes at a time",
       CutPackageReply(creeping, creeping, [](int served) { return 1000 + 1000 * std::size_t(served); }), 2 * 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RemoveTree(g_installRoot);
    CreateDirectoryW(g_installRoot.c_str(), nullptr);
    MakeInstallation("happy");
    FaultHttpServer repeating(ServerWithOneFaultyFile("/v2/data/sub/deep/c.bin", c.reply));
    Servers().UseScenarioThrough("happy", repeating.port());

    EXPECT_EQ(kStatusFailed, Run({1, 2}).status);
    EXPECT_EQ(c.requests, RequestsFor(repeating, "/happy/vokl_mini/exefile/v2/data/sub/deep/c.bin"));
    EXPECT_FALSE(FileExists(Local(L"data/sub/deep/c.bin")));
    ExpectNoPackagesLeft();

    // The next press, with servers that deliver, brings the update.
    Servers().UseScenario("happy");
    EXPECT_EQ(kStatusSucceeded, Run({1, 2}).status);
    ExpectInstalled("happy", kHappyFiles);
    ExpectNoPackagesLeft();
  }
}

TEST_F(UpdateRunTest, AServerFileBeyondItsCapFailsAtOnceAndTheNextRunSucceeds) {
  // The file is declared 300 MiB long, and its bytes come for as long as
  // the launcher reads.
  std::atomic<std::int64_t> sent{0};
  const FaultyReply huge = [&](ServerConnection& connection, int) {
    const std::int64_t declared = 300ll * 1024 * 1024;
    const std::string header = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(declared) + "\r\n\r\n";
    sent += SendBodyUntilPeerLeaves(connection, header, declared);
  };
  const struct {
    const char* name;
    const char* path;
    std::int32_t status;
    int requests;
  } cases[] = {
      // No server's version file or digest list: the update cannot begin.
      {"the version file", "/happy/vokl_mini/exefile/current_version.xml", kStatusVersionNotOpen, 2},
      {"the digest list", "/happy/vokl_mini/exefile/v2/hashfile.ini", kStatusVersionNotOpen, 2},
      // Tried before the others and once more in pass 1, which then fails.
      {"the resource list's package", "/happy/vokl_mini/exefile/v2/UpgradeResList.ini", kStatusFailed, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RemoveTree(g_installRoot);
    CreateDirectoryW(g_installRoot.c_str(), nullptr);
    MakeInstallation("happy");
    sent = 0;
    const std::string path = c.path;
    FaultHttpServer oversized(ServerWithOneFaultyFile(path.substr(path.rfind("/exefile/") + 8), huge));
    Servers().UseScenarioThrough("happy", oversized.port());

    EXPECT_EQ(c.status, Run({1, 2}).status);
    EXPECT_EQ(c.requests, RequestsFor(oversized, c.path));
    // What each refused reply got rid of before the launcher let go: its
    // socket's buffers, not the file.
    EXPECT_LT(sent.load(), std::int64_t(c.requests) * 16 * 1024 * 1024);
    ExpectNoPackagesLeft();

    Servers().UseScenario("happy");
    EXPECT_EQ(kStatusSucceeded, Run({1, 2}).status);
    ExpectInstalled("happy", kHappyFiles);
    ExpectNoPackagesLeft();
  }
}

TEST_F(UpdateRunTest, AFileHeldOpenInPassTwoFailsOnlyThatFile) {
  Servers().UseScenario("happy");
  MakeInstallation("happy");
  HANDLE held = CreateFileW(Local(L"res/r1.pak").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);

  EXPECT_EQ(kStatusSucceeded, Run({1}).status);
  CloseHandle(held);
  // Nothing is recorded and the pass goes on to its other files.
  EXPECT_EQ(L"", GetLockedFileName());
  EXPECT_EQ("old r1", ReadFileBytes(Local(L"res/r1.pak")));
  ExpectInstalled("happy", {L"data/sub/b.dat", L"system/ro.ini", L"res/r2.pak", L"res/r3.pak"});
  ExpectNoPackagesLeft();
}

TEST_F(UpdateRunTest, ARunningGameClientStopsTheRunBeforeAnyRequest) {
  Servers().UseScenario("happy");
  MakeInstallation("happy");
  // An identifier of this process's own, so parallel tests never see it.
  g_gameClientId = L"00000000-0000-0000-0000-" + std::to_wstring(100000000000ull + GetCurrentProcessId());
  HANDLE client = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4,
                                     GameClientMappingName().c_str());
  ASSERT_NE(nullptr, client);
  const std::size_t mark = Servers().LogMark();

  EXPECT_EQ(kStatusGameClientRunning, Run({1}).status);
  CloseHandle(client);
  EXPECT_TRUE(Servers().RequestsSince(mark, "happy").empty());
  EXPECT_FALSE(FileExists(Local(L"update")));
  EXPECT_EQ("old b", ReadFileBytes(Local(L"data/sub/b.dat")));
}

TEST_F(UpdateRunTest, HostilePathsInTheListsTouchNothingOutsideTheInstallation) {
  // "hostile": hashfile.ini names a file outside, so nothing after the list
  // itself is fetched, not even UpgradeResList.ini. "hostileres": only the
  // resource list does; its outside paths count as failed files of pass 2.
  const struct {
    const char* scenario;
    std::int32_t status;
    bool packagesFetched;
  } cases[] = {{"hostile", kStatusFailed, false}, {"hostileres", kStatusSucceeded, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scenario);
    RemoveTree(g_installRoot);
    CreateDirectoryW(g_installRoot.c_str(), nullptr);
    Servers().UseScenario(c.scenario);
    MakeInstallation(c.scenario);
    const std::size_t mark = Servers().LogMark();

    EXPECT_EQ(c.status, Run({1}).status);
    for (const wchar_t* outside : {L"outside_a.txt", L"outside_b.txt", L"outside_c.txt"}) {
      EXPECT_FALSE(FileExists(dir_.path() + outside));
    }
    const std::string versionFolder = std::string("/") + c.scenario + "/vokl_mini/exefile/";
    int packages = 0;
    for (const LoggedRequest& request : Servers().RequestsSince(mark, c.scenario)) {
      EXPECT_EQ(std::string::npos, request.uri.find("outside")) << request.uri;
      if (request.uri != versionFolder + "current_version.xml" && request.uri != versionFolder + "v2/hashfile.ini") {
        ++packages;
      }
    }
    if (c.packagesFetched) {
      EXPECT_GT(packages, 0);
      ExpectInstalled(c.scenario, {L"data/sub/b.dat", L"UpgradeResList.ini", L"res/r1.pak", L"res/r2.pak"});
    } else {
      EXPECT_EQ(0, packages);
      EXPECT_EQ("old b", ReadFileBytes(Local(L"data/sub/b.dat")));
      EXPECT_FALSE(FileExists(Local(L"UpgradeResList.ini")));
    }
  }
}

TEST_F(UpdateRunTest, AStopDuringAPassIsStoredButTheRunGoesToItsEnd) {
  Servers().UseScenario("happy");
  MakeInstallation("happy");
  std::int32_t statusAfterStop = -1;
  const RunResult run = Run({1}, [&] {
    control_.StopUpdate(kStatusStopped);
    statusAfterStop = control_.GetStatus();
  });
  EXPECT_EQ(kStatusStopped, statusAfterStop);
  EXPECT_EQ(kStatusSucceeded, run.status);
  ExpectInstalled("happy", kHappyFiles);
}

TEST_F(UpdateRunTest, WithoutAnyServerThePlayerIsAskedWhenOnlyTheLauncherDiffers) {
  Servers().UseScenario("selfupdate", UpdateServers::Closed, UpdateServers::Closed);
  struct Case {
    bool localList;
    bool gameFileDiffers;
    bool answer;
    std::int32_t status;
    int questions;
    int processEnds;
  };
  const Case cases[] = {
      {true, false, true, kStatusSucceeded, 1, 0},   // confirmed: the game may start
      {true, false, false, kStatusChecking, 1, 1},   // declined: the launcher ends
      {true, true, true, kStatusVersionNotOpen, 0, 0},
      {false, false, true, kStatusVersionNotOpen, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer + 2 * c.gameFileDiffers + 4 * c.localList);
    RemoveTree(g_installRoot);
    CreateDirectoryW(g_installRoot.c_str(), nullptr);
    host_ = RecordingHost();
    host_.answer = c.answer;
    WriteFile(Local(L"Brevanix.exe"), "the launcher before the update");
    WriteFile(Local(L"data/a.dat"), c.gameFileDiffers ? "old a" : Release("selfupdate", L"data/a.dat"));
    WriteFile(Local(L"UpgradeResList.ini"), Release("selfupdate", L"UpgradeResList.ini"));
    if (c.localList) WriteFile(Local(L"hashfile.ini"), Release("selfupdate", L"hashfile.ini"));

    EXPECT_EQ(c.status, Run({1, 2}).status);
    EXPECT_EQ(c.questions, host_.questions);
    if (c.questions) {
      EXPECT_EQ(kUpdateStatusText[kStatusContinueAnyway], host_.lastQuestion);
    }
    EXPECT_EQ(c.processEnds, host_.processEnds);
    EXPECT_EQ(c.processEnds, host_.timerKills);
  }
}

TEST_F(UpdateRunTest, ANewLauncherIsCopiedFromBackupAndTheOuterLauncherRestarted) {
  Servers().UseScenario("selfupdate");
  WriteFile(Local(L"Brevanix.exe"), "the launcher before the update");

  const RunResult run = Run({1});
  EXPECT_EQ(kStatusUpdating, run.status);  // the process would end here
  EXPECT_EQ(1, host_.restarts);
  ExpectInstalled("selfupdate", {L"Brevanix.exe", L"data/a.dat"});
  EXPECT_EQ(Release("selfupdate", L"Brevanix.exe"), ReadFileBytes(Local(L"backup/Brevanix.exe")));
  EXPECT_FALSE(FileExists(Local(L"res/r1.pak")));  // pass 2 waits for the restarted launcher
}

TEST_F(UpdateRunTest, ALauncherFileThatDoesNotMatchItsDigestIsNotInstalled) {
  Servers().UseScenario("selfupdatebad");
  WriteFile(Local(L"Brevanix.exe"), "the launcher before the update");

  // Refused already at its unpacking: not even backup\ receives it.
  EXPECT_EQ(kStatusVerifyFailed, Run({1}).status);
  EXPECT_EQ(0, host_.restarts);
  EXPECT_EQ("the launcher before the update", ReadFileBytes(Local(L"Brevanix.exe")));
  EXPECT_FALSE(FileExists(Local(L"backup/Brevanix.exe")));
  ExpectNoPackagesLeft();
}

TEST_F(UpdateRunTest, WhenOnlyTheThirdServerAnswersItComesFirstForEveryFetch) {
  Servers().UseScenario("happy", UpdateServers::Closed, UpdateServers::Closed, UpdateServers::A);
  MakeInstallation("happy");
  const std::size_t mark = Servers().LogMark();

  EXPECT_EQ(kStatusSucceeded, Run({1, 2, 3}).status);
  EXPECT_EQ((std::vector<std::uint16_t>{3, 2, 1}), control_.updater()->serverIds());
  ExpectInstalled("happy", kHappyFiles);
  // The digest list and every package come from id 3's bases at the first
  // try: update files from host A, resources from id 3's resource host C.
  std::map<std::string, int> firstRequests;
  for (const LoggedRequest& request : Servers().RequestsSince(mark, "happy")) {
    const bool resource = request.uri.find("/r7/") != std::string::npos;
    EXPECT_EQ(Servers().port(resource ? UpdateServers::C : UpdateServers::A), request.port) << request.uri;
    if (request.range == "bytes=0-") ++firstRequests[request.uri];
  }
  EXPECT_EQ(1, firstRequests["/happy/vokl_mini/exefile/v2/hashfile.ini"]);
  for (const auto& uri : firstRequests) EXPECT_EQ(1, uri.second) << uri.first;
}

// A disk with room for every package of the "fullres" scenario but its
// large one (about 40000 bytes that do not compress).
bool RoomForSmallPackagesOnly(const std::wstring&, std::uint64_t* bytes) {
  ++g_freeSpaceAsks;
  *bytes = 16 * 1024;
  return true;
}

TEST_F(UpdateRunTest, AFullDiskInPassTwoEndsWithDiskFullOnceTheOtherResourcesAreIn) {
  // Whether a small package is checked at all depends on whether its body
  // came with the first reply, which the machine's timing decides; the
  // large package of pass 2 is always checked, and finds no room.
  Servers().UseScenario("fullres");
  g_freeSpaceAsks.store(0);
  g_packageFreeSpaceQuery = &RoomForSmallPackagesOnly;
  const RunResult run = Run({1});
  g_packageFreeSpaceQuery = nullptr;

  EXPECT_EQ(kStatusDiskFull, run.status);
  EXPECT_GE(g_freeSpaceAsks.load(), 1);
  ExpectInstalled("fullres", {L"data/a.dat", L"system/ro.ini", L"UpgradeResList.ini", L"res/small.pak"});
  EXPECT_FALSE(FileExists(Local(L"res/big.pak")));
  ExpectNoPackagesLeft();
}

bool DiskFullWhileUnpacking(HANDLE, const void*, std::size_t) {
  SetLastError(ERROR_DISK_FULL);
  return false;
}

TEST_F(UpdateRunTest, AnUnpackThatMeetsAFullDiskEndsWithDiskFull) {
  Servers().UseScenario("happy");
  MakeInstallation("happy");
  // The resource list is current, so only the workers unpack.
  WriteFile(Local(L"UpgradeResList.ini"), Release("happy", L"UpgradeResList.ini"));
  g_packageUnpackWrite = &DiskFullWhileUnpacking;
  const RunResult run = Run({1});
  g_packageUnpackWrite = nullptr;

  EXPECT_EQ(kStatusDiskFull, run.status);
  EXPECT_EQ("old b", ReadFileBytes(Local(L"data/sub/b.dat")));
  EXPECT_EQ("old r1", ReadFileBytes(Local(L"res/r1.pak")));  // pass 2 never ran
  ExpectNoPackagesLeft();
}

// The downloads' low-speed limit shortened to 1 KiB in 3 s for one test; the
// host script serves the "trickle" tree at 32 bytes a second, or at 2 KiB a
// second.
class ShortLowSpeedLimit {
 public:
  ShortLowSpeedLimit() { g_launcherLowSpeedLimit = {1024, 3000}; }
  ~ShortLowSpeedLimit() { g_launcherLowSpeedLimit = shipped_; }

 private:
  const LowSpeedLimit shipped_ = g_launcherLowSpeedLimit;
};

TEST_F(UpdateRunTest, AServerBelowTheLowSpeedLimitEndsTheRunWithDownloadTimedOut) {
  ShortLowSpeedLimit limit;
  const struct {
    const char* scenario;  // what the servers send slowly
    bool localList;        // the fall-back's cases: with the list, a game file differs
  } cases[] = {{"trickle", false},       // the game packages of pass 1
               {"tricklelist", false},   // the resource list's package, fetched before pass 1
               {"trickleall", false},    // everything: the version file from every server
               {"trickleall", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.scenario) + (c.localList ? " with a local list" : ""));
    RemoveTree(g_installRoot);
    CreateDirectoryW(g_installRoot.c_str(), nullptr);
    host_ = RecordingHost();
    Servers().UseScenario(c.scenario);
    WriteFile(Local(L"data/a.dat"), "old a");
    if (c.localList) WriteFile(Local(L"hashfile.ini"), Release("trickle", L"hashfile.ini"));
    const std::size_t mark = Servers().LogMark();

    const RunResult run = Run({1, 2});
    EXPECT_EQ(kStatusDownloadTimedOut, run.status);
    EXPECT_EQ(std::wstring(L"下载文件超时,请尝试官网下载"), control_.GetStatusText());
    EXPECT_EQ(0, host_.questions);
    EXPECT_EQ("old a", ReadFileBytes(Local(L"data/a.dat")));
    EXPECT_FALSE(FileExists(Local(L"res/r1.pak")));  // pass 2 never ran
    ExpectNoPackagesLeft();
    // Both servers were asked; nothing was fetched after the failure.
    std::map<std::uint16_t, int> askedPorts;
    for (const LoggedRequest& request : Servers().RequestsSince(mark, "trickle")) {
      if (std::string(c.scenario) != "trickle") {
        EXPECT_EQ(std::string::npos, request.uri.find("/data/")) << request.uri;
      }
      ++askedPorts[request.port];
    }
    EXPECT_EQ(2u, askedPorts.size());
  }
}

TEST_F(UpdateRunTest, ASlowServerAboveTheLowSpeedLimitBringsTheUpdate) {
  ShortLowSpeedLimit limit;
  Servers().UseScenario("trickleok");
  WriteFile(Local(L"data/a.dat"), "old a");

  EXPECT_EQ(kStatusSucceeded, Run({1, 2}).status);
  ExpectInstalled("trickle", {L"data/a.dat", L"data/b.dat", L"system/ro.ini", L"UpgradeResList.ini"});
  ExpectNoPackagesLeft();
}

std::uint32_t g_fakeTick = 0;
std::uint32_t FakeTick() { return g_fakeTick; }

std::int64_t DownloadedSize(const std::wstring& address) {
  MemoryContainer body;
  EXPECT_EQ(Success_Download, HttpFetchFile(&body, address)) << std::string(address.begin(), address.end());
  return body.GetDataSize();
}

TEST_F(UpdateRunTest, TheSpeedIsTheBytesOfTheRunsPackagesOverTheTime) {
  Servers().UseScenario("happy");
  MakeInstallation("happy");
  ASSERT_EQ(kStatusSucceeded, Run({1}).status);
  const std::int32_t counted = g_totalDownloadBytes.load();

  // What the two passes fetched, counted once each: the packages' own sizes
  // (a large package's probe bytes are dropped and fetched again).
  const std::wstring update = L"http://127.0.0.1:" + std::to_wstring(Servers().port(UpdateServers::A)) +
                              L"/happy/vokl_mini/exefile/v2/";
  const std::wstring resource = L"http://127.0.0.1:" + std::to_wstring(Servers().port(UpdateServers::C)) +
                                L"/happy/vokl_mini/r7/";
  std::int64_t expected = 0;
  for (const wchar_t* path : {L"data/sub/b.dat", L"data/sub/deep/c.bin", L"system/ro.ini", L"docs/empty_missing.txt"}) {
    expected += DownloadedSize(update + path);
  }
  for (const wchar_t* path : {L"res/r1.pak", L"res/r2.pak"}) expected += DownloadedSize(resource + path);
  EXPECT_GT(expected, 600 * 1024);
  EXPECT_EQ(expected, counted);

  // The getter divides by the milliseconds since status 6 began.
  control_.tickCount = &FakeTick;
  control_.SetStatus(kStatusUpdating);
  control_.SetStartTick(0xFFFFFF00u);
  g_totalDownloadBytes.store(counted);
  g_fakeTick = 0xFFFFFF00u + 250;
  EXPECT_EQ(static_cast<std::uint32_t>(counted) / 250u, control_.GetDownloadSpeed());
  g_fakeTick = 0x100;  // 512 ms later, across the tick count's wrap
  EXPECT_EQ(static_cast<std::uint32_t>(counted) / 512u, control_.GetDownloadSpeed());
}

TEST_F(UpdateRunTest, ALauncherFileThatCannotBeCopiedLogsTheSystemsErrorCode) {
  Servers().UseScenario("selfupdate");
  WriteFile(Local(L"Brevanix.exe"), "the launcher before the update");
  // The running launcher held by another process: the copy meets a sharing
  // violation, not a missing file.
  HANDLE held = CreateFileW(Local(L"Brevanix.exe").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);

  EXPECT_EQ(kStatusFailed, Run({1}).status);
  CloseHandle(held);
  EXPECT_EQ(0, host_.restarts);
  EXPECT_EQ("the launcher before the update", ReadFileBytes(Local(L"Brevanix.exe")));
  std::vector<std::wstring> copyErrors;
  for (const std::wstring& line : RunLog()) {
    if (line.find(L"backup file copy error") != std::wstring::npos) copyErrors.push_back(line);
  }
  EXPECT_EQ(std::vector<std::wstring>{L"ERROR:backup file copy error !!!     32"}, copyErrors);
}

// A step of the run held by the test: the first call that `Matches` holds
// until Release, after it has done its work (so a held unpack has already
// written part of its file).
class HeldStep {
 public:
  HeldStep() = default;
  ~HeldStep() {
    Release();
    CloseHandle(held_);
    CloseHandle(release_);
  }
  // Called by the step on the run's thread.
  void HoldOnce() {
    if (taken_.exchange(true)) return;
    SetEvent(held_);
    WaitForSingleObject(release_, INFINITE);
  }
  bool WaitHeld(DWORD ms) { return WaitForSingleObject(held_, ms) == WAIT_OBJECT_0; }
  void Release() { SetEvent(release_); }

 private:
  HANDLE held_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE release_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> taken_{false};
};

HeldStep* g_heldStep = nullptr;
std::string g_heldFileStart;

// Writes through, and holds the unpack of the file whose bytes begin so.
bool HoldingUnpackWrite(HANDLE file, const void* data, std::size_t size) {
  const bool written = WriteWholeBuffer(file, data, size);
  if (size >= g_heldFileStart.size() && std::memcmp(data, g_heldFileStart.data(), g_heldFileStart.size()) == 0) {
    g_heldStep->HoldOnce();
  }
  return written;
}

bool HoldingLauncherCopy(const wchar_t* source, const wchar_t* target) {
  const bool copied = CopyFileW(source, target, FALSE) != 0;
  const DWORD error = GetLastError();
  g_heldStep->HoldOnce();
  SetLastError(error);
  return copied;
}

// The window's closing, on a thread of its own.
class ClosingThread {
 public:
  ClosingThread(FileReplaceGuard& guard, std::uint32_t unpackWaitMs)
      : thread_([this, &guard, unpackWaitMs] {
          finished_.store(guard.CloseAndWait(unpackWaitMs));
          SetEvent(ended_);
        }) {}
  ~ClosingThread() {
    thread_.join();
    CloseHandle(ended_);
  }
  bool EndsWithin(DWORD ms) { return WaitForSingleObject(ended_, ms) == WAIT_OBJECT_0; }
  bool finished() const { return finished_.load(); }

 private:
  HANDLE ended_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

constexpr DWORD kStepWaitMs = 60000;
// How long a closing that must still be waiting is watched.
constexpr DWORD kStillWaitingMs = 1000;

TEST_F(UpdateRunTest, AClosingDuringAnUnpackWaitsForItAndNoFileIsLeftHalfReplaced) {
  Servers().UseScenario("happy");
  MakeInstallation("happy");
  WriteFile(Local(L"data/sub/deep/c.bin"), "old c");
  const std::string newC = Release("happy", L"data/sub/deep/c.bin");
  HeldStep held;
  g_heldStep = &held;
  g_heldFileStart = newC.substr(0, 64);
  g_packageUnpackWrite = &HoldingUnpackWrite;

  ASSERT_TRUE(control_.StartUpdate({1}));
  const bool wasHeld = held.WaitHeld(kStepWaitMs);
  if (!wasHeld) held.Release();
  ASSERT_TRUE(wasHeld);
  {
    ClosingThread closing(control_.fileReplaces(), kStepWaitMs);
    EXPECT_FALSE(closing.EndsWithin(kStillWaitingMs)) << "the closing did not wait for the unpack";
    // Half unpacked: the installed file is untouched meanwhile.
    EXPECT_EQ("old c", ReadFileBytes(Local(L"data/sub/deep/c.bin")));
    held.Release();
    ASSERT_TRUE(closing.EndsWithin(kStepWaitMs));
    EXPECT_TRUE(closing.finished());
    // Where the process would end: the file is whole and nothing of its
    // unpacking is left.
    EXPECT_EQ(newC, ReadFileBytes(Local(L"data/sub/deep/c.bin")));
    EXPECT_EQ(std::vector<std::wstring>{L"c.bin"}, FolderEntries(Local(L"data/sub/deep/")));
  }
  for (int i = 0; i < 1200 && control_.IsUpdateRunning(); ++i) Sleep(100);
  g_packageUnpackWrite = nullptr;
  ASSERT_FALSE(control_.IsUpdateRunning());
  // Nothing began after the closing: the run did not finish the update.
  EXPECT_EQ(kStatusFailed, control_.GetStatus());
  EXPECT_EQ("old r1", ReadFileBytes(Local(L"res/r1.pak")));
  ExpectNoPackagesLeft();
}

TEST_F(UpdateRunTest, AClosingNeverCutsTheCopyOfTheNewLauncherAndRestartsNothing) {
  Servers().UseScenario("selfupdate");
  WriteFile(Local(L"Brevanix.exe"), "the launcher before the update");
  HeldStep held;
  g_heldStep = &held;
  const LauncherFileCopy plainCopy = g_launcherFileCopy;
  g_launcherFileCopy = &HoldingLauncherCopy;

  ASSERT_TRUE(control_.StartUpdate({1}));
  const bool wasHeld = held.WaitHeld(kStepWaitMs);
  if (!wasHeld) held.Release();
  ASSERT_TRUE(wasHeld);
  {
    // No limit for unpacks: the copy is waited for all the same.
    ClosingThread closing(control_.fileReplaces(), 0);
    EXPECT_FALSE(closing.EndsWithin(kStillWaitingMs)) << "the closing cut the launcher's replacement";
    held.Release();
    ASSERT_TRUE(closing.EndsWithin(kStepWaitMs));
    EXPECT_TRUE(closing.finished());
    EXPECT_EQ(Release("selfupdate", L"Brevanix.exe"), ReadFileBytes(Local(L"Brevanix.exe")));
  }
  for (int i = 0; i < 1200 && control_.IsUpdateRunning(); ++i) Sleep(100);
  g_launcherFileCopy = plainCopy;
  ASSERT_FALSE(control_.IsUpdateRunning());
  // The player closed the launcher: the new one waits for the next start.
  EXPECT_EQ(0, host_.restarts);
}

TEST_F(UpdateRunTest, AfterTheClosingHasBegunNoFileIsTouched) {
  Servers().UseScenario("happy");
  MakeInstallation("happy");
  ASSERT_TRUE(control_.fileReplaces().CloseAndWait(0));
  const RunResult run = Run({1});
  EXPECT_EQ(kStatusFailed, run.status);
  EXPECT_EQ("old b", ReadFileBytes(Local(L"data/sub/b.dat")));
  EXPECT_EQ("old r1", ReadFileBytes(Local(L"res/r1.pak")));
  EXPECT_FALSE(FileExists(Local(L"UpgradeResList.ini")));
  ExpectNoPackagesLeft();
}

}  // namespace
