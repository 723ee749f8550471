// The background downloader against the update-engine nginx hosts: the choice
// of update servers, the check and fetch passes over system\Resource.ini, its
// own fetch when missing, cancels, and an update started while it runs.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "archive_tool.h"
#include "auto_updater.h"
#include "back_downloader.h"
#include "file_bytes.h"
#include "log_lines.h"
#include "logger.h"
#include "md5.h"
#include "server_files.h"
#include "temp_dir.h"
#include "update_control.h"
#include "update_servers.h"

namespace {

// The function-local static is built on the first call and then shared by the tests of this
// process. Its request log keeps growing, so a test takes a LogMark first and looks at what came
// after it.
UpdateServers& Servers() {
  static UpdateServers servers;
  return servers;
}

// The window side as the test sets it up.
class FakeServers : public IBackDownloadServers {
 public:
  std::vector<std::uint16_t> LastUpdateServerIds() override { return last; }
  std::int32_t PingResult(std::uint16_t slot) override {
    const auto found = pings.find(slot);
    return found == pings.end() ? 0 : found->second;  // a slot of no server holds 0
  }
  // An unknown list number returns false and leaves ids as it was. A record with an empty list
  // returns true, which is a different case: ChooseServerIds must then still fall back to the
  // default id.
  bool FindUpdateServerIds(std::uint16_t listNumber, std::vector<std::uint16_t>& ids) override {
    const auto found = records.find(listNumber);
    if (found == records.end()) return false;
    ids = found->second;
    return true;
  }
  std::vector<std::uint16_t> last;
  std::map<std::uint16_t, std::int32_t> pings;
  std::map<std::uint16_t, std::vector<std::uint16_t>> records;
};

std::wstring* g_logFolder = nullptr;
// The run factories below receive just the controller and the ids, so the installation folder
// reaches them through this global. A test has to set it before it calls StartUpdate.
std::wstring g_runRoot;

AutoUpdater* MakeRun(UpdateControl& control, const std::vector<std::uint16_t>& ids) {
  return new AutoUpdater(control, ids, g_runRoot);
}

// An update run that waits only briefly for the background downloader.
AutoUpdater* MakeImpatientRun(UpdateControl& control, const std::vector<std::uint16_t>& ids) {
  auto* run = new AutoUpdater(control, ids, g_runRoot);
  run->backDownloadEndWaitMs = 200;
  return run;
}

// The digest comes back as wide characters. Hex digits are plain ASCII, so copying them one by one
// into a narrow string loses nothing.
std::string Md5Of(const std::string& bytes) {
  CMD5 md5;
  md5.Update(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  const std::wstring digest = md5.HexDigest();
  return std::string(digest.begin(), digest.end());
}

void WriteFile(const std::wstring& path, const std::string& bytes) {
  // Index 3 skips the drive root, "C:\". At each later backslash the part before it is created:
  // C:\t\res\a.pak makes C:\t, then C:\t\res. The result is ignored because the folder often
  // exists already. Forward slashes are not seen here, so paths should come through Local.
  for (std::size_t i = 3; i < path.size(); ++i) {
    if (path[i] == L'\\') CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
  }
  // A failing ASSERT returns from the function it stands in without a value, so this helper must
  // stay void.
  ASSERT_TRUE(WriteFileBytes(path, bytes));
}

class BackDownloaderTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Being static, the folder lasts until the process exits, so one log file collects the lines
    // of all tests in the suite. That is why each test needs logMark_.
    static TempDir logs(L"bdlog");
    g_logFolder = new std::wstring(logs.path());
    ConfigureLauncherLog(*g_logFolder);
  }
  void SetUp() override {
    ASSERT_TRUE(Servers().ready()) << "run through run_with_update_servers.sh";
    Servers().UseScenario("background");
    root_ = dir_.path() + L"inst\\";
    CreateDirectoryW(root_.c_str(), nullptr);
    // The number of lines already logged; NewLog drops that many from the front and leaves this
    // test's own.
    logMark_ = Log().size();
  }
  // The base addresses are a global that outlives the fixture, so they are put back here whatever
  // scenario a test chose.
  void TearDown() override { g_serverBaseUrls = kServerBaseUrls; }

  std::vector<std::wstring> Log() const { return LogLines(*g_logFolder + L"AutoUpdate.log.1"); }
  std::vector<std::wstring> NewLog() const {
    std::vector<std::wstring> lines = Log();
    // The min keeps the erase inside the vector when the log now holds fewer lines than at the
    // mark: with a mark of 10 and 4 lines it erases 4 and returns an empty list, where begin + 10
    // would be undefined.
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(logMark_, lines.size())));
    return lines;
  }
  // Takes either separator, so a test can use the same relative path here and for Release.
  std::wstring Local(const std::wstring& relative) const {
    std::wstring path = root_ + relative;
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
  }
  std::string Release(const std::wstring& relative) const {
    return ReadFileBytes(Servers().ReleaseFile("background", relative));
  }
  // The published digest list, optionally with extra lines.
  void InstallDigestList(const std::string& extra = std::string()) {
    WriteFile(Local(L"system/resource.ini"), Release(L"system/resource.ini") + extra);
  }
  // The caller takes over the raw pointer: a test either puts it in a unique_ptr or hands it to
  // control_.StartBackDownloader. Fields such as startDelayMs and unpackWrite have to be changed
  // before the thread is started.
  BackDownloader* Make() {
    auto* downloader = new BackDownloader(control_, &servers_, root_);
    downloader->startDelayMs = 0;
    downloader->probeWaitMs = 2000;
    return downloader;
  }
  // The controller's background downloader, fetching the one outdated
  // resource, whose package the servers send slowly (32 KiB/s for 1 MiB);
  // returns once part of the package is on the disk.
  void StartSlowDownload(BackDownloader*& downloader) {
    InstallDigestList();
    // These three match their listed digests, which leaves res/big.slow as the one file the check
    // pass can queue.
    for (const wchar_t* file : {L"res/r1.pak", L"res/r2.pak", L"res/r3.pak"}) WriteFile(Local(file), Release(file));
    WriteFile(Local(L"res/big.slow"), "outdated, stays until a replacement is unpacked");
    control_.SetLastResVersionNum(L"r7");
    servers_.last = {1};
    downloader = Make();
    control_.StartBackDownloader(downloader);
    const std::wstring package = Local(kSlowPackage);
    // Polls for up to 30 s (3000 times 10 ms). The whole package takes about 32 s at 32 KiB/s, so
    // at 1000 bytes the download still has nearly all of its time ahead and the caller acts in the
    // middle of it.
    for (int i = 0; i < 3000 && ReadFileBytes(package).size() < 1000; ++i) Sleep(10);
    ASSERT_GE(ReadFileBytes(package).size(), 1000u);
  }
  static constexpr const wchar_t* kSlowPackage = L"res/big.slow.7z";

  // Keeps requests that ask for a file from its first byte to its end and leaves out those with
  // another range or none. Sorting makes the result independent of request order, so expected
  // lists must be sorted too. Duplicates stay in, so a file fetched twice fails the comparison.
  std::vector<std::string> Fetched(std::size_t mark) const {
    std::vector<std::string> uris;
    for (const LoggedRequest& r : Servers().RequestsSince(mark, "background")) {
      if (r.range == "bytes=0-") uris.push_back(r.uri);
    }
    std::sort(uris.begin(), uris.end());
    return uris;
  }

  TempDir dir_{L"bd"};
  std::wstring root_;
  UpdateControl control_;
  FakeServers servers_;
  std::size_t logMark_ = 0;
};

TEST_F(BackDownloaderTest, ServerIdsByPrecedence) {
  // In the round-trip case, slots 1 and 2 hold negative results, which do not count as measured.
  // Of 40, 15 and 12000 the smallest is 15 in slot 4, whose record gives {3, 1}. In the case after
  // it, slots without an entry answer 0; taking 0 as the shortest time would miss slot 7 and its
  // id 2.
  const struct Case {
    const char* what;
    std::vector<std::uint16_t> last;
    std::map<std::uint16_t, std::int32_t> pings;
    std::map<std::uint16_t, std::vector<std::uint16_t>> records;
    std::vector<std::uint16_t> expected;
  } cases[] = {
      {"last used server first", {2, 1}, {{1, 30}}, {{1, {3}}}, {2, 1}},
      {"shortest measured round trip",
       {},
       {{1, -2}, {2, -1}, {3, 40}, {4, 15}, {5, 12000}},
       {{1, {1}}, {2, {1}}, {3, {2}}, {4, {3, 1}}, {5, {2}}},
       {3, 1}},
      {"slots of no server are passed over", {}, {{7, 90}}, {{7, {2}}}, {2}},
      {"nothing measured: the default", {}, {{1, -2}, {2, -1}}, {{1, {2}}, {2, {2}}}, {1}},
      {"a record without ids: the default", {}, {{1, 5}}, {{1, {}}}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    servers_.last = c.last;
    servers_.pings = c.pings;
    servers_.records = c.records;
    std::unique_ptr<BackDownloader> downloader(Make());
    EXPECT_EQ(c.expected, downloader->ChooseServerIds());
  }
  // Without a window there is no last used server, no ping and no record to ask, so the default id
  // 1 is what remains.
  BackDownloader withoutWindow(control_, nullptr, root_);
  EXPECT_EQ(std::vector<std::uint16_t>{1}, withoutWindow.ChooseServerIds());
}

TEST_F(BackDownloaderTest, AnIdWithoutBaseEndsTheFetchAtOnce) {
  std::unique_ptr<BackDownloader> downloader(Make());
  const std::size_t mark = Servers().LogMark();
  // Id 1 could deliver the file, but id 5 comes first and has no base address. The fetch must end
  // there and not move on, which shows as no request at all and no file.
  downloader->SetServerIds({5, 1});
  EXPECT_FALSE(downloader->DownloadResource(L"res/r1.pak", BackDownloader::kResourceBase));
  EXPECT_TRUE(Servers().RequestsSince(mark, "background").empty());
  EXPECT_FALSE(FileExists(Local(L"res/r1.pak")));

  // The first server that delivers ends the search: host D (id 2) is not asked.
  downloader->SetServerIds({1, 2});
  EXPECT_TRUE(downloader->DownloadResource(L"res/r1.pak", BackDownloader::kResourceBase));
  EXPECT_EQ(Release(L"res/r1.pak"), ReadFileBytes(Local(L"res/r1.pak")));
  EXPECT_FALSE(FileExists(Local(L"res/r1.pak.7z")));
  // The mark dates from before the first attempt, but that one sent nothing, so these requests all
  // belong to the second.
  for (const LoggedRequest& r : Servers().RequestsSince(mark, "background")) {
    EXPECT_NE(Servers().port(UpdateServers::D), r.port) << r.uri;
  }
}

TEST_F(BackDownloaderTest, FetchesMissingAndChangedFilesAndSkipsBadLines) {
  // The first extra line has neither '=' nor '|', the second has a key and a path but no '|'. Both
  // must be logged and passed over without ending the check pass.
  InstallDigestList("broken line without separators\r\nnopipe=res/x.pak\r\n");
  WriteFile(Local(L"res/r1.pak"), Release(L"res/r1.pak"));  // current
  WriteFile(Local(L"res/r3.pak"), "outdated");
  // A read-only file must be replaced like any other; a plain overwrite or delete of it would be
  // refused by Windows.
  SetFileAttributesW(Local(L"res/r3.pak").c_str(), FILE_ATTRIBUTE_READONLY);
  WriteFile(Local(L"res/big.slow"), Release(L"res/big.slow"));  // current, never fetched
  control_.SetLastResVersionNum(L"r7");
  servers_.last = {1};
  const std::size_t mark = Servers().LogMark();

  std::unique_ptr<BackDownloader> downloader(Make());
  downloader->Start();
  downloader->Join();

  // The queue keeps each path as the list spells it, hence one backslash and one slash. The
  // requests checked below use '/' for both.
  EXPECT_EQ((std::vector<std::wstring>{L"res\\r2.pak", L"res/r3.pak"}), downloader->queue());
  EXPECT_EQ(Release(L"res/r2.pak"), ReadFileBytes(Local(L"res/r2.pak")));
  EXPECT_EQ(Release(L"res/r3.pak"), ReadFileBytes(Local(L"res/r3.pak")));
  // nginx logs the path with the base's "//" merged.
  EXPECT_EQ((std::vector<std::string>{"/background/vokl_mini/r7/res/r2.pak", "/background/vokl_mini/r7/res/r3.pak"}),
            Fetched(mark));
  const std::vector<std::wstring> log = NewLog();
  const auto has = [&](const std::wstring& line) { return std::find(log.begin(), log.end(), line) != log.end(); };
  EXPECT_TRUE(has(L"INFO:>>>>>>>download background start<<<<<<<<<"));
  EXPECT_TRUE(has(L"ERROR:>>>>>>>download background<<<<<<<<< bad line in resource.ini : broken line without separators"));
  EXPECT_TRUE(has(L"ERROR:>>>>>>>download background<<<<<<<<< bad line in resource.ini : nopipe=res/x.pak"));
  EXPECT_EQ(L"INFO:>>>>>>>download background quit<<<<<<<<<", log.back());
}

TEST_F(BackDownloaderTest, MissingDigestListComesFromTheUpdateBaseFirst) {
  for (const wchar_t* file : {L"res/r1.pak", L"res/r2.pak", L"res/r3.pak", L"res/big.slow"}) {
    WriteFile(Local(file), Release(file));
  }
  // Overwrites the current copy that the loop has just written, so r2 is the single resource with
  // a wrong digest.
  WriteFile(Local(L"res/r2.pak"), "outdated");
  servers_.last = {1};
  const std::size_t mark = Servers().LogMark();

  // Neither a digest list nor a stored version exists at this point, so the downloader must fetch
  // the version file before it can build the other two addresses. Fetched sorts its result, so the
  // comparison proves which files were asked for, not their order.
  std::unique_ptr<BackDownloader> downloader(Make());
  downloader->Start();
  downloader->Join();

  EXPECT_EQ(Release(L"system/resource.ini"), ReadFileBytes(Local(L"system/resource.ini")));
  EXPECT_EQ(Release(L"res/r2.pak"), ReadFileBytes(Local(L"res/r2.pak")));
  // Version file, the list from lastversionnum's folder, the resource from
  // lastresversionnum's.
  EXPECT_EQ((std::vector<std::string>{"/background/vokl_mini/exefile/current_version.xml",
                                      "/background/vokl_mini/exefile/v2/system/resource.ini",
                                      "/background/vokl_mini/r7/res/r2.pak"}),
            Fetched(mark));
}

// The fetched digest list gives every pack its digest: like the update run,
// the downloader installs it only as the installation's hashfile.ini names
// it (key in either separator and letter case), where that names it at all.
TEST_F(BackDownloaderTest, AFetchedDigestListIsInstalledOnlyAsTheInstalledHashListNamesIt) {
  // A well-formed digest that belongs to other bytes, so a refusal comes from the comparison and
  // not from an unreadable value.
  const std::string other = Md5Of("another digest list");
  const struct Case {
    const char* what;
    std::string hashList;  // empty: none installed
    bool installed;
  } cases[] = {
      {"the published hashfile.ini", Release(L"hashfile.ini"), true},
      {"another digest, key with \\ in other case", "[HASH]\r\nSystem\\Resource.INI=" + other + "\r\n", false},
      {"another digest, key with /", "[HASH]\r\ndata/a.dat=\r\nsystem/resource.ini=" + other + "\r\n", false},
      {"not listed", "[HASH]\r\ndata/a.dat=" + other + "\r\n", true},
      {"listed without a digest", "[HASH]\r\nsystem/resource.ini=\r\n", true},
      {"no hashfile.ini", "", true},
  };
  servers_.last = {1};
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a folder of its own (inst1, inst2 and so on), or a list installed by one case
    // would be found by the next and not fetched. Local and Make both read root_, so it must
    // change before either is used.
    root_ = dir_.path() + L"inst" + std::to_wstring(++serial) + L"\\";
    for (const wchar_t* file : {L"res/r1.pak", L"res/r3.pak", L"res/big.slow"}) WriteFile(Local(file), Release(file));
    WriteFile(Local(L"res/r2.pak"), "outdated");
    if (!c.hashList.empty()) WriteFile(Local(L"hashfile.ini"), c.hashList);
    // Both marks are taken anew for each case; otherwise requests and log lines of earlier cases
    // would satisfy the checks.
    const std::size_t mark = Servers().LogMark();
    logMark_ = Log().size();

    std::unique_ptr<BackDownloader> downloader(Make());
    downloader->Start();
    downloader->Join();

    const std::vector<std::string> fetched = Fetched(mark);
    const auto wasFetched = [&](const char* uri) {
      return std::find(fetched.begin(), fetched.end(), uri) != fetched.end();
    };
    // Expected in the refused cases too, because the digest is compared on the unpacked file,
    // after the fetch.
    EXPECT_TRUE(wasFetched("/background/vokl_mini/exefile/v2/system/resource.ini"));
    if (c.installed) {
      EXPECT_EQ(Release(L"system/resource.ini"), ReadFileBytes(Local(L"system/resource.ini")));
      EXPECT_EQ(Release(L"res/r2.pak"), ReadFileBytes(Local(L"res/r2.pak")));
    } else {
      // A refused list must leave neither itself nor its package behind. With no list there is
      // nothing to compare the resources with, so the outdated r2 stays and is not asked for.
      EXPECT_FALSE(FileExists(Local(L"system/resource.ini")));
      EXPECT_FALSE(FileExists(Local(L"system/resource.ini.7z")));
      EXPECT_EQ("outdated", ReadFileBytes(Local(L"res/r2.pak")));
      EXPECT_FALSE(wasFetched("/background/vokl_mini/r7/res/r2.pak"));
      const std::vector<std::wstring> log = NewLog();
      const std::wstring refused = L"ERROR:>>>>>>>download background<<<<<<<<< unpacked file does not match its "
                                   L"listed digest " + std::wstring(other.begin(), other.end()) +
                                   L", not installed : system\\resource.ini";
      EXPECT_NE(log.end(), std::find(log.begin(), log.end(), refused));
    }
  }
}

TEST_F(BackDownloaderTest, CancelDuringTheCheckPassStopsBeforeTheNextFile) {
  std::string many = "[Resources]\r\n";
  // None of the 3000 files exists, so each one checked is also queued, and the number is large
  // enough to give the cancel time to arrive during the pass.
  for (int i = 0; i < 3000; ++i) many += "f" + std::to_string(i) + "=res/f" + std::to_string(i) + ".pak|00\r\n";
  WriteFile(Local(L"system/resource.ini"), many);
  servers_.last = {1};
  const std::size_t mark = Servers().LogMark();

  std::unique_ptr<BackDownloader> downloader(Make());
  downloader->Start();
  for (int i = 0; i < 6000 && downloader->checkedCount() == 0; ++i) Sleep(5);
  ASSERT_GT(downloader->checkedCount(), 0);
  const std::int32_t atCancel = downloader->checkedCount();
  downloader->Cancel();
  downloader->Join();

  // The file being checked when the cancel arrives may still be finished. With atCancel at 12, a
  // final count of 12 or 13 passes.
  EXPECT_LE(downloader->checkedCount(), atCancel + 1);
  // Queue and count agree because every listed file is missing. The empty request list after it
  // shows that the fetch pass did not start on the files already queued.
  EXPECT_EQ(static_cast<std::size_t>(downloader->checkedCount()), downloader->queue().size());
  EXPECT_TRUE(Fetched(mark).empty());
  EXPECT_EQ(L"INFO:>>>>>>>download background quit<<<<<<<<<", NewLog().back());
}

TEST_F(BackDownloaderTest, CancelBeforeTheRunBeginsIsNotLost) {
  InstallDigestList();
  std::unique_ptr<BackDownloader> downloader(Make());
  // The thread would sleep 60 s before its work. Ending in under 30 s proves that a cancel given
  // before Start is remembered and cuts this delay short.
  downloader->startDelayMs = 60000;
  downloader->Cancel();
  const DWORD start = GetTickCount();
  downloader->Start();
  downloader->Join();
  // The unsigned difference stays right even if the tick count wraps between the two readings.
  EXPECT_LT(GetTickCount() - start, 30000u);
  EXPECT_EQ(0, downloader->checkedCount());
  EXPECT_FALSE(FileExists(Local(L"res/r1.pak")));
}

TEST_F(BackDownloaderTest, StartUpdateCancelsTheDownloadInProgressAndTheRunWaitsForTheEnd) {
  BackDownloader* downloader = nullptr;
  // A failed ASSERT inside the helper returns from the helper alone; this wrapper ends the test as
  // well, before it goes on with a downloader that may be null.
  ASSERT_NO_FATAL_FAILURE(StartSlowDownload(downloader));
  const std::wstring package = Local(kSlowPackage);

  // The update run works on another installation from the happy scenario's
  // servers; it waits for the background downloader before anything else.
  TempDir other(L"bdrun");
  g_runRoot = other.path();
  control_.SetRunFactory(&MakeRun);
  Servers().UseScenario("happy");
  const DWORD start = GetTickCount();
  ASSERT_TRUE(control_.StartUpdate({1}));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(downloader->handle(), 20000));
  // Left alone, the package would need about 30 s more, so an end within 10 s means the transfer
  // was cut off and not completed.
  EXPECT_LT(GetTickCount() - start, 10000u) << "the download in progress was not stopped";
  for (int i = 0; i < 1200 && control_.IsUpdateRunning(); ++i) Sleep(100);
  EXPECT_EQ(kStatusSucceeded, control_.GetStatus());

  EXPECT_EQ("outdated, stays until a replacement is unpacked", ReadFileBytes(Local(L"res/big.slow")));
  EXPECT_FALSE(FileExists(package));
  const std::vector<std::wstring> log = NewLog();
  // Gives the index of the first line that begins with the text, or log.size() when there is none.
  // For that reason quit is checked against the size before the two positions are compared.
  const auto at = [&](const std::wstring& start) {
    return std::find_if(log.begin(), log.end(),
                        [&](const std::wstring& l) { return l.compare(0, start.size(), start) == 0; }) -
           log.begin();
  };
  const auto quit = at(L"INFO:>>>>>>>download background quit<<<<<<<<<");
  const auto firstRunFetch = at(ThroughCodePage(L"INFO:下载current version地址为:"));
  ASSERT_LT(quit, static_cast<std::ptrdiff_t>(log.size()));
  EXPECT_LT(quit, firstRunFetch);
}

TEST_F(BackDownloaderTest, TheWindowsClosingStopsTheDownloadInProgressAndUnpacksNothingAfterIt) {
  BackDownloader* downloader = nullptr;
  ASSERT_NO_FATAL_FAILURE(StartSlowDownload(downloader));
  const std::wstring package = Local(kSlowPackage);

  // The window's stop-and-close, then its closing's gate.
  const DWORD start = GetTickCount();
  // The stop comes first because the gate waits for steps that change installed files, and a
  // download is not one of them. CloseAndWait can therefore return while the thread is still
  // ending, so the thread's end is waited for separately.
  control_.StopBackDownloader();
  EXPECT_TRUE(control_.fileReplaces().CloseAndWait(20000));
  EXPECT_TRUE(control_.WaitForBackDownloaderEnd(20000));
  EXPECT_LT(GetTickCount() - start, 10000u) << "the download in progress was not stopped";
  EXPECT_EQ("outdated, stays until a replacement is unpacked", ReadFileBytes(Local(L"res/big.slow")));
  EXPECT_FALSE(FileExists(package));
}

TEST_F(BackDownloaderTest, APackWhoseFileDoesNotMatchItsListedDigestIsNotInstalledAndTheNextIs) {
  // The list names other bytes for res/r3.pak than the servers' pack holds;
  // res\r2.pak after it is listed with its own digest.
  const std::string named = Md5Of("the bytes the list names");
  // The mismatching r3 stands before r2 on purpose: r2 arriving afterwards shows that a refused
  // file does not end the fetch pass.
  WriteFile(Local(L"system/resource.ini"), "[Resources]\r\nr3=res/r3.pak|" + named + "\r\nr2=res\\r2.pak|" +
                                               Md5Of(Release(L"res/r2.pak")) + "\r\n");
  WriteFile(Local(L"res/r3.pak"), "installed r3");
  control_.SetLastResVersionNum(L"r7");
  servers_.last = {1};

  std::unique_ptr<BackDownloader> downloader(Make());
  downloader->Start();
  downloader->Join();

  EXPECT_EQ((std::vector<std::wstring>{L"res/r3.pak", L"res\\r2.pak"}), downloader->queue());
  EXPECT_EQ("installed r3", ReadFileBytes(Local(L"res/r3.pak")));
  EXPECT_EQ(Release(L"res/r2.pak"), ReadFileBytes(Local(L"res/r2.pak")));
  // Neither pack nor temporary file is left.
  std::vector<std::wstring> left = FolderEntries(Local(L"res\\"));
  std::sort(left.begin(), left.end());
  EXPECT_EQ((std::vector<std::wstring>{L"r2.pak", L"r3.pak"}), left);
  const std::vector<std::wstring> log = NewLog();
  const std::wstring mismatch = L"ERROR:>>>>>>>download background<<<<<<<<< unpacked file does not match its listed "
                                L"digest " + std::wstring(named.begin(), named.end()) + L", not installed : res/r3.pak";
  EXPECT_NE(log.end(), std::find(log.begin(), log.end(), mismatch));
}

// The background downloader's unpack held by the test in its first write.
HANDLE g_backgroundHeld = nullptr;
// The two events form a handshake: the hook sets g_backgroundHeld once the unpack has reached its
// first write, then blocks until the test sets g_backgroundRelease.
HANDLE g_backgroundRelease = nullptr;
// True from the first held write until just before the test lets it go. RecordingRunWrite reads it
// on the run's thread, hence the atomic.
std::atomic<bool> g_backgroundHolding{false};
std::atomic<bool> g_backgroundHeldOnce{false};
// Writes of the update run's unpacks, and those made while the background
// downloader's unpack was held.
std::atomic<int> g_runWrites{0};
std::atomic<int> g_runWritesBesideBackground{0};

// The exchange lets the first call alone block; later writes go straight through. The flag is
// stored before the event is set, so a test woken by the event can rely on the flag being true.
bool HeldBackgroundWrite(HANDLE file, const void* data, std::size_t size) {
  if (!g_backgroundHeldOnce.exchange(true)) {
    g_backgroundHolding.store(true);
    SetEvent(g_backgroundHeld);
    WaitForSingleObject(g_backgroundRelease, INFINITE);
  }
  return WriteWholeBuffer(file, data, size);
}

bool RecordingRunWrite(HANDLE file, const void* data, std::size_t size) {
  g_runWrites.fetch_add(1);
  if (g_backgroundHolding.load()) g_runWritesBesideBackground.fetch_add(1);
  return WriteWholeBuffer(file, data, size);
}

TEST_F(BackDownloaderTest, AnUpdateRunThatOutwaitsTheDownloaderNeverUnpacksBesideItsUnpack) {
  // Manual-reset events that start unset: once set they stay set, so it does not matter which side
  // reaches its wait first.
  g_backgroundHeld = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  g_backgroundRelease = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  InstallDigestList();
  for (const wchar_t* file : {L"res/r1.pak", L"res/r3.pak", L"res/big.slow"}) WriteFile(Local(file), Release(file));
  control_.SetLastResVersionNum(L"r7");
  servers_.last = {1};
  BackDownloader* downloader = Make();
  // Set before StartBackDownloader, since the thread may reach its first write soon after it
  // starts.
  downloader->unpackWrite = &HeldBackgroundWrite;
  control_.StartBackDownloader(downloader);
  ASSERT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(g_backgroundHeld, 30000));

  // The run gives up waiting for the downloader after 200 ms; its unpacks
  // must still wait for the one under way.
  TempDir other(L"bdrun");
  g_runRoot = other.path();
  control_.SetRunFactory(&MakeImpatientRun);
  Servers().UseScenario("happy");
  // This hook is a global, unlike the downloader's own unpackWrite. It is set before the run
  // starts and cleared once the wait for the run's end is over.
  g_packageUnpackWrite = &RecordingRunWrite;
  ASSERT_TRUE(control_.StartUpdate({1}));
  // Gives the run 5 s, far more than its 200 ms wait, to make a forbidden write. The loop stops
  // early if one comes; when the run behaves, the full 5 s pass.
  for (int i = 0; i < 50 && g_runWrites.load() == 0; ++i) Sleep(100);
  // The flag must be cleared before the release. In the other order the background unpack could
  // finish and the run begin writing while the flag was still true, and a permitted write would be
  // counted as a clash.
  g_backgroundHolding.store(false);
  SetEvent(g_backgroundRelease);
  EXPECT_TRUE(control_.WaitForBackDownloaderEnd(30000));
  for (int i = 0; i < 1200 && control_.IsUpdateRunning(); ++i) Sleep(100);
  g_packageUnpackWrite = nullptr;

  EXPECT_EQ(0, g_runWritesBesideBackground.load()) << "the update run unpacked beside the background downloader";
  // Without this check the zero above would also hold for a run that unpacked nothing at all.
  EXPECT_GT(g_runWrites.load(), 0);
  EXPECT_EQ(kStatusSucceeded, control_.GetStatus());
  // The background unpack under way was finished, not cut.
  EXPECT_EQ(Release(L"res/r2.pak"), ReadFileBytes(Local(L"res/r2.pak")));
  EXPECT_FALSE(FileExists(Local(L"res/r2.pak.7z")));
  CloseHandle(g_backgroundHeld);
  CloseHandle(g_backgroundRelease);
}

TEST(ResourceDigestLines, PairsEachPathWithItsDigest) {
  // Entries end in a NUL, as in the text GetPrivateProfileSectionW returns. A key placed after \0
  // must not begin with a digit from 0 to 7, or the compiler reads it as part of the octal escape.
  static const wchar_t kSection[] = L"a=res/a.pak|AA\0broken\0b=res\\b.pak|bb\0c=|cc\0d=res/d.pak\0e=res/e.pak|\0";
  // The length is passed because a constructor without it would stop at the first NUL, after
  // "a=res/a.pak|AA". Taking off 1 drops the terminator the compiler adds and keeps the NUL that
  // ends the last entry.
  const std::wstring section(kSection, sizeof(kSection) / sizeof(kSection[0]) - 1);
  std::vector<std::wstring> skipped;
  const std::vector<ResourceDigestLine> lines = ParseResourceDigestLines(section, &skipped);
  // Accepted are a, b and e. An empty digest is allowed as long as the '|' is there, so e stays,
  // while c has no path and d has no '|'. Path spelling and digest case are kept as written, and
  // skipped entries come back in their original order.
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ(L"res/a.pak", lines[0].path);
  EXPECT_EQ(L"AA", lines[0].digest);
  EXPECT_EQ(L"res\\b.pak", lines[1].path);
  EXPECT_EQ(L"bb", lines[1].digest);
  EXPECT_EQ(L"res/e.pak", lines[2].path);
  EXPECT_EQ(L"", lines[2].digest);
  EXPECT_EQ((std::vector<std::wstring>{L"broken", L"c=|cc", L"d=res/d.pak"}), skipped);
}

}  // namespace
