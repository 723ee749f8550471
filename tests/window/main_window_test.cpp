// The launcher's main window inside its frame, on a UI thread of its own:
// the zone list in the server tree, the probes, the remembered server, and
// what the status poll shows for every status code. Driven from the test
// thread with messages, as from outside; the update controller's status is
// set by the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "auto_update_dlg.h"
#include "server_tree.h"
#include "sk_scroll_wnd.h"
#include "round_trip_display.h"
#include "launcher_message_box.h"
#include "ping_results.h"
#include "temp_dir.h"
#include "update_control.h"
#include "update_status.h"
#include "window_test_support.h"
#include "file_bytes.h"
#include "screen_capture.h"
#include "x_screenshot.h"
#include <sstream>

#include "bmp_button.h"
#include "fake_browser.h"
#include "game_settings_dialog.h"
#include "message_pump.h"
#include "player_input.h"
#include "resource_ids.h"
#include "web_pages.h"

namespace {

MainWindowOptions g_options;

classlib::Dialog* MakeMainWindow(CTransparentDlg& frame) { return new CAutoUpdateDlg(frame.Handle(), g_options); }

// Every probe answers with its host's number: host "10.0.0.7" answers 7 ms.
std::int32_t FakePing(const char* host) {
  const std::string text = host;
  return std::atoi(text.substr(text.rfind('.') + 1).c_str());
}

std::mutex g_boxLock;
std::vector<std::wstring> g_boxes;
std::int32_t RecordBox(const std::wstring& text, std::int32_t) {
  std::lock_guard<std::mutex> guard(g_boxLock);
  g_boxes.push_back(text);
  return 1;
}
std::vector<std::wstring> Boxes() {
  std::lock_guard<std::mutex> guard(g_boxLock);
  return g_boxes;
}

struct ServerRow {
  int zone;
  int id;
  std::string name;
  std::string address;
  std::vector<int> updateIds;
};

void WriteZoneList(const std::wstring& path, const std::vector<ServerRow>& servers) {
  std::ostringstream file;
  file << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ServerSection><ZoneList>\n";
  int zone = -1;
  for (const ServerRow& s : servers) {
    if (s.zone != zone) {
      if (zone != -1) file << "</Zone>\n";
      zone = s.zone;
      file << "<Zone id=\"" << zone << "\" name=\"zone" << zone << "\">\n";
    }
    file << "<Server id=\"" << s.id << "\" name=\"" << s.name << "\">";
    for (int id : s.updateIds) file << "<UpdateServerId>" << id << "</UpdateServerId>";
    file << "<Ip>" << s.address << "</Ip><Port>7000</Port><DumpServerIP>dump" << s.id
         << "</DumpServerIP><DumpServerPort>21</DumpServerPort><DumpCurrentDir>/d" << s.id
         << "</DumpCurrentDir></Server>\n";
  }
  if (zone != -1) file << "</Zone>\n";
  file << "</ZoneList></ServerSection>\n";
  WriteFileBytes(path, file.str());
}

std::vector<ServerRow> TwoZonesOfTwo() {
  return {{1, 11, "Aster", "10.0.0.21", {1}},
          {1, 12, "Birch", "10.0.0.150", {1, 2}},
          {2, 21, "Cedar", "10.0.0.40", {2, 3}},
          {2, 22, "\xE6\x9D\xBE\xE6\x9E\x97", "10.0.0.0", {}}};
}

// The server used last, as local.ini remembers it.
void WriteLastServer(const std::wstring& ini, const wchar_t* zone, const wchar_t* server) {
  WritePrivateProfileStringW(L"ServerSection", L"LastZoneId", zone, ini.c_str());
  WritePrivateProfileStringW(L"ServerSection", L"LastServerId", server, ini.c_str());
}

std::wstring ReadKey(const std::wstring& ini, const wchar_t* key) {
  wchar_t value[256] = {};
  GetPrivateProfileStringW(L"ServerSection", key, L"<none>", value, 256, ini.c_str());
  return value;
}

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseResourceLibrary();
    SetLauncherMessageBoxHook(&RecordBox);
    {
      std::lock_guard<std::mutex> guard(g_boxLock);
      g_boxes.clear();
    }
    UpdateControl::GetInstance()->SetStatus(kStatusChecking);
    g_options = MainWindowOptions();
    g_options.installRoot = dir_.path();
    g_options.refreshZoneList = false;
    g_options.ping = &FakePing;
    g_options.probeIntervalMs = 50;
  }
  void TearDown() override {
    if (started_) {
    EXPECT_EQ(run_.Close(), 2);
  }
    SetLauncherMessageBoxHook(nullptr);
  }

  CAutoUpdateDlg& Start() {
    started_ = run_.Start(&MakeMainWindow);
    EXPECT_TRUE(started_);
    return *g_mainWindow;
  }

  // The tree's rows as (list number, ping slot, name) in order.
  std::vector<ServerItem*> Rows() {
    std::vector<ServerItem*> rows;
    OnWindowThread(run_.mainWindow(), [&] {
      RvServerTree& tree = g_mainWindow->serverTree();
      for (HTREEITEM row = tree.GetRootItem(); row != nullptr; row = tree.GetNextSiblingItem(row)) {
        rows.push_back(reinterpret_cast<ServerItem*>(tree.GetItemData(row)));
      }
    });
    return rows;
  }
  ServerItem* Selected() {
    ServerItem* selected = nullptr;
    OnWindowThread(run_.mainWindow(), [&] { selected = g_mainWindow->serverTree().SelectedRecord(); });
    return selected;
  }

  TempDir dir_{L"mainwnd"};
  FrameRun run_;
  bool started_ = false;
};

TEST_F(MainWindowTest, TwoZonesOfTwoServersGiveRowsAndProbeSlotsOneToFour) {
  WriteZoneList(dir_ / L"zone_info.xml", TwoZonesOfTwo());
  for (auto& slot : g_pingResults) slot.store(0);
  CAutoUpdateDlg& window = Start();
  const std::vector<ServerItem*> rows = Rows();
  ASSERT_EQ(rows.size(), 4u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i]->listNumber, i + 1);
    EXPECT_EQ(rows[i]->pingSlot, i + 1);
  }
  EXPECT_EQ(rows[0]->name, L"Aster");
  EXPECT_EQ(rows[3]->name, L"\u677E\u6797");
  EXPECT_EQ(rows[2]->zoneId, 2);
  EXPECT_EQ(rows[1]->updateServerIds, (std::vector<std::uint16_t>{1, 2}));
  EXPECT_TRUE(rows[3]->updateServerIds.empty());

  // Each probe stores its answer in its slot and asks for a repaint.
  EXPECT_TRUE(WaitUntil([] {
    return g_pingResults[1].load() == 21 && g_pingResults[2].load() == 150 && g_pingResults[3].load() == 40 &&
           g_pingResults[4].load() == 0;
  }));
  EXPECT_EQ(g_pingResults[5].load(), 0);
  EXPECT_TRUE(WaitUntil([&] { return window.treeRepaintRequests() >= 8; }));
  EXPECT_TRUE(WaitUntil([&] { return window.serverTree().paintCount() >= 2; }));
  // Nothing selected: nothing remembered.
  EXPECT_EQ(Selected(), nullptr);
  EXPECT_TRUE(window.m_lastUpdateServerIds.empty());
}

TEST_F(MainWindowTest, TheLastUsedServerIsSelectedAgain) {
  WriteZoneList(dir_ / L"zone_info.xml", TwoZonesOfTwo());
  const std::wstring ini = dir_ / L"local.ini";
  WriteLastServer(ini, L"2", L"21");
  CAutoUpdateDlg& window = Start();
  ServerItem* selected = Selected();
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(selected->listNumber, 3);
  EXPECT_EQ(window.m_lastUpdateServerIds, (std::vector<std::uint16_t>{2, 3}));
  EXPECT_EQ(window.serverTree().selectedListNumber(), 3);
}

// Timer 2 reloads the zone list when, at its tick, the window is idle with
// the game start shown (the status poll shows it at status 18): the rows come from the file as it is now,
// the server selected before (by its list number) is selected again, and
// that selection writes the new record's values to local.ini.
TEST_F(MainWindowTest, TimerTwoReloadsTheListAndSelectsTheServerAgain) {
  std::vector<ServerRow> servers = TwoZonesOfTwo();
  WriteZoneList(dir_ / L"zone_info.xml", servers);
  const std::wstring ini = dir_ / L"local.ini";
  WriteLastServer(ini, L"2", L"21");
  Start();
  ASSERT_NE(Selected(), nullptr);
  ASSERT_EQ(Selected()->listNumber, 3);
  EXPECT_EQ(ReadKey(ini, L"FtpServerIP"), L"dump21");

  servers[0].name = "Alder";
  servers[2].id = 23;  // the third row now holds another server
  WriteZoneList(dir_ / L"zone_info.xml", servers);
  const HWND main = run_.mainWindow();
  OnWindowThread(main, [main] {
    g_mainWindow->SetBusy(false);                       // the idle display arms timer 2 ...
    ShowWindow(GetDlgItem(main, IDC_MAIN_START_GAME), SW_SHOW);  // ... and the poll shows the game start (status 18)
  });
  auto firstName = [&] {
    std::wstring name;
    OnWindowThread(main, [&] {
      RvServerTree& tree = g_mainWindow->serverTree();
      HTREEITEM row = tree.GetRootItem();
      if (row != nullptr) name = reinterpret_cast<ServerItem*>(tree.GetItemData(row))->name;
    });
    return name;
  };
  ASSERT_TRUE(WaitUntil([&] { return firstName() == L"Alder"; })) << "the list was not reloaded";
  std::uint16_t listNumber = 0;
  std::uint16_t serverId = 0;
  OnWindowThread(main, [&] {
    ServerItem* selected = g_mainWindow->serverTree().SelectedRecord();
    if (selected == nullptr) return;
    listNumber = selected->listNumber;
    serverId = selected->serverId;
  });
  EXPECT_EQ(listNumber, 3);
  EXPECT_EQ(serverId, 23);
  EXPECT_EQ(ReadKey(ini, L"LastServerId"), L"23");
  EXPECT_EQ(ReadKey(ini, L"FtpServerIP"), L"dump23");
  EXPECT_EQ(Rows().size(), 4u);
}

TEST_F(MainWindowTest, AnUnknownLastServerSelectsNothing) {
  WriteZoneList(dir_ / L"zone_info.xml", TwoZonesOfTwo());
  const std::wstring ini = dir_ / L"local.ini";
  WriteLastServer(ini, L"2", L"99");
  CAutoUpdateDlg& window = Start();
  EXPECT_EQ(Rows().size(), 4u);
  EXPECT_EQ(Selected(), nullptr);
  EXPECT_TRUE(window.m_lastUpdateServerIds.empty());
  EXPECT_EQ(GetScrollPos(window.serverTree().Handle(), SB_VERT), 0);
}

TEST_F(MainWindowTest, AMissingZoneListGivesAnEmptyTree) {
  Start();
  EXPECT_TRUE(Rows().empty());
  // Starting without a server asks for one and starts nothing.
  OnWindowThread(run_.mainWindow(), [] { g_mainWindow->OnStartUpdate(); });
  EXPECT_EQ(Boxes(), std::vector<std::wstring>{L"没有选中服务器"});
  EXPECT_EQ(UpdateControl::GetInstance()->GetStatus(), kStatusChecking);
}

TEST_F(MainWindowTest, MoreThanAHundredServersAllListedOnlyTheFirstNinetyNineProbed) {
  std::vector<ServerRow> servers;
  for (int i = 1; i <= 105; ++i) servers.push_back({1 + i / 10, i, "s" + std::to_string(i), "10.1.0." + std::to_string(i % 200), {1}});
  WriteZoneList(dir_ / L"zone_info.xml", servers);
  for (auto& slot : g_pingResults) slot.store(0);
  Start();
  const std::vector<ServerItem*> rows = Rows();
  ASSERT_EQ(rows.size(), 105u);
  EXPECT_EQ(rows[104]->listNumber, 105);
  EXPECT_TRUE(WaitUntil([] { return g_pingResults[99].load() == 99; }));
  EXPECT_EQ(g_pingResults[0].load(), 0);
}

// The tree's first row as the X screen shows it: a long name ends before the
// round-trip text, and the round-trip text shows whole inside the part of the
// tree that is not covered by its scroll bar.
//
// The window that clips the tree starts empty and takes its size from a
// message the scroll frame posts to itself, while the test's calls reach the
// window's thread as sent messages, ahead of anything posted: on a busy
// machine the first look can come before that layout. So every look reads
// the layout again and judges only one that is complete.
void ExpectFirstRowWhole(HWND main, COLORREF roundTripColour, const std::wstring& roundTripText, bool withBar) {
  struct Look {
    RECT row = {};    // the first row, screen coordinates
    RECT shown = {};  // the window that clips the tree, screen coordinates
    SIZE text = {};
    bool laidOut = false;
  };
  auto lookAtLayout = [&] {
    Look look;
    OnWindowThread(main, [&] {
      RvServerTree& serverTree = g_mainWindow->serverTree();
      const HWND tree = serverTree.Handle();
      const HWND clip = GetParent(tree);
      const HWND bar = GetDlgItem(GetParent(clip), SkScrollWnd::kVerticalBarId);
      RECT barRect = {};
      GetWindowRect(clip, &look.shown);
      GetWindowRect(bar, &barRect);
      const bool barShown = bar != nullptr && IsWindowVisible(bar);
      // With the bar, the frame shows it when it next looks at the tree's
      // scroll state and then narrows the clipping window left of it.
      look.laidOut = !IsRectEmpty(&look.shown) && barShown == withBar &&
                     (!withBar || look.shown.right <= barRect.left) &&
                     serverTree.GetItemRect(serverTree.GetFirstVisibleItem(), &look.row, false);
      MapWindowPoints(tree, nullptr, reinterpret_cast<POINT*>(&look.row), 2);
      HDC dc = GetDC(tree);
      HGDIOBJ previous = SelectObject(dc, serverTree.NameFont());
      GetTextExtentPoint32W(dc, roundTripText.c_str(), static_cast<int>(roundTripText.size()), &look.text);
      SelectObject(dc, previous);
      ReleaseDC(tree, dc);
      RedrawWindow(tree, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    });
    return look;
  };
  auto similar = [](COLORREF a, COLORREF b) {
    return std::abs(GetRValue(a) - GetRValue(b)) < 24 && std::abs(GetGValue(a) - GetGValue(b)) < 24 &&
           std::abs(GetBValue(a) - GetBValue(b)) < 24;
  };
  Look look;
  RECT band = {};
  Picture picture;
  int firstRoundTrip = -1;
  int lastRoundTrip = -1;
  int lastName = -1;
  // The X screen shows the repaint a moment later: look until the row's
  // texts are there.
  WaitUntil(
      [&] {
        look = lookAtLayout();
        if (!look.laidOut) return false;
        band = {look.row.left, look.row.top, look.shown.right + 20, look.row.bottom};  // with what lies right of it
        picture = CaptureXScreen(band);
        firstRoundTrip = lastRoundTrip = lastName = -1;
        for (int y = 0; y < picture.height; ++y) {
          for (int x = 0; x < picture.width; ++x) {
            const COLORREF pixel = picture.At(x, y);
            if (similar(pixel, roundTripColour)) {
              if (firstRoundTrip < 0 || x < firstRoundTrip) firstRoundTrip = x;
              lastRoundTrip = std::max(lastRoundTrip, x);
            } else if (similar(pixel, kServerNameColour) && band.left + x < look.shown.right) {  // not the bar's glyphs
              lastName = std::max(lastName, x);
            }
          }
        }
        return firstRoundTrip >= 0 && lastName >= 0;
      });
  ASSERT_TRUE(look.laidOut) << (withBar ? "the scroll bar never showed" : "the tree was never laid out");
  ASSERT_GT(picture.width, 0);
  SaveScreenshotPng(picture, L"server_tree_first_row.png");
  ASSERT_GE(firstRoundTrip, 0) << "no round-trip text in the row (screen " << band.left << "," << band.top << " to "
                               << band.right << "," << band.bottom << ")";
  EXPECT_GE(lastName, 0) << "no name in the row";
  EXPECT_LT(lastName, firstRoundTrip) << "the name runs into the round-trip text";
  EXPECT_LT(band.left + lastRoundTrip, look.shown.right) << "the round-trip text runs under the scroll bar";
  EXPECT_GE(lastRoundTrip - firstRoundTrip + 1, look.text.cx - 4) << "the round-trip text is cut";
}

// A first server whose name has 5000 characters: the name is cut before the
// round trip, which shows whole. With few servers the tree has no scroll bar;
// with 500 its skinned bar shows over the tree's right side and the round trip
// moves left of it.
struct FirstRowCase {
  const char* name;
  int servers;
  bool withBar;
};

class ServerTreeFirstRowTest : public MainWindowTest, public ::testing::WithParamInterface<FirstRowCase> {};

TEST_P(ServerTreeFirstRowTest, ALongNameIsCutBeforeTheRoundTripWhichShowsWhole) {
  std::vector<ServerRow> servers;
  servers.push_back({1, 1, std::string(5000, 'W'), "10.0.0.150", {1}});
  for (int i = 2; i <= GetParam().servers; ++i) servers.push_back({1, i, "s" + std::to_string(i), "10.0.0.150", {1}});
  WriteZoneList(dir_ / L"zone_info.xml", servers);
  for (auto& slot : g_pingResults) slot.store(0);
  Start();
  ASSERT_TRUE(WaitUntil([] { return g_pingResults[1].load() == 150; }));
  ExpectFirstRowWhole(run_.mainWindow(), kRoundTripFair, L"150 ms", GetParam().withBar);
}

INSTANTIATE_TEST_SUITE_P(ServerCounts, ServerTreeFirstRowTest,
                         ::testing::Values(FirstRowCase{"TwoServers", 2, false},
                                           FirstRowCase{"FiveHundredServersWithTheScrollBar", 500, true}),
                         [](const ::testing::TestParamInfo<FirstRowCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(MainWindowTest, AnAddressWithABlankKeepsItsSlot) {
  WriteZoneList(dir_ / L"zone_info.xml", {{1, 1, "Blank", "10.0.0.33 7", {1}}, {1, 2, "Next", "10.0.0.44", {1}}});
  for (auto& slot : g_pingResults) slot.store(0);
  Start();
  // The probe's host is the whole address; its slot stays the server's.
  EXPECT_TRUE(WaitUntil([] { return g_pingResults[1].load() == 33 && g_pingResults[2].load() == 44; }));
  EXPECT_EQ(g_pingResults[7].load(), 0);
}

TEST_F(MainWindowTest, ASelectionIsRememberedExceptWhileUpdating) {
  WriteZoneList(dir_ / L"zone_info.xml", TwoZonesOfTwo());
  Start();
  const std::wstring ini = dir_ / L"local.ini";
  std::vector<ServerItem*> rows = Rows();
  ASSERT_EQ(rows.size(), 4u);
  OnWindowThread(run_.mainWindow(), [&] { g_mainWindow->serverTree().SelectItem(rows[1]->item); });
  EXPECT_EQ(ReadKey(ini, L"LastZoneId"), L"1");
  EXPECT_EQ(ReadKey(ini, L"LastServerId"), L"12");
  EXPECT_EQ(ReadKey(ini, L"FtpServerIP"), L"dump12");
  EXPECT_EQ(ReadKey(ini, L"FtpServerPort"), L"21");
  EXPECT_EQ(ReadKey(ini, L"FtpCurrentDir"), L"/d12");

  UpdateControl::GetInstance()->SetStatus(kStatusUpdating);
  OnWindowThread(run_.mainWindow(), [&] { g_mainWindow->serverTree().SelectItem(rows[2]->item); });
  EXPECT_EQ(ReadKey(ini, L"LastServerId"), L"12");
  UpdateControl::GetInstance()->SetStatus(kStatusChecking);
}

// One row per status code: what the poll shows and does.
struct StatusRow {
  std::int32_t status;
  int startGameShown;    // -1: not looked at
  int startUpdateShown;
  int indicatorShown;
  int stopEnabled;
  bool pollStops;
  const wchar_t* box;    // the first box, or null for none
};

TEST_F(MainWindowTest, TheStatusPollActsByTheTableForEveryStatusCode) {
  WriteZoneList(dir_ / L"zone_info.xml", TwoZonesOfTwo());
  const std::wstring ini = dir_ / L"local.ini";
  WriteLastServer(ini, L"1", L"11");
  Start();
  const HWND main = run_.mainWindow();
  const HWND startGame = GetDlgItem(main, IDC_MAIN_START_GAME), startUpdate = GetDlgItem(main, IDC_MAIN_START_UPDATE);
  const HWND indicator = GetDlgItem(main, IDC_MAIN_UPDATING_INDICATOR), stop = GetDlgItem(main, IDC_MAIN_STOP);
  SetLockedFileName(L"D:\\game\\locked.dll");

  // The game program is missing: a game start shows the start failure box,
  // and the window is idle again once it is answered.
  const wchar_t* noGame = L"启动游戏失败！无法找到游戏启动所需文件！";
  const StatusRow rows[] = {
      {0, 0, 1, 0, 1, true, noGame},
      {1, -1, -1, -1, -1, false, nullptr},
      {2, 0, 1, 0, 1, true, L"没有获取到版本信息和更新地址"},
      {3, 0, 1, 0, 1, true, L"当前版本未开启"},
      {4, 0, 1, 0, 1, true, L"异常错误"},
      {5, 0, 1, 0, 1, true, noGame},
      {6, -1, -1, -1, -1, false, nullptr},
      {7, 0, 1, 0, 1, true, L"网络错误"},
      {8, 0, 1, 0, 1, true, L"文件更新失败，请稍后重试"},
      {9, 0, 1, 0, 1, true, L"文件更新失败，请稍后重试"},
      {10, -1, -1, -1, -1, false, nullptr},
      {11, -1, -1, -1, -1, false, nullptr},
      {12, -1, -1, -1, 0, false, nullptr},
      {13, -1, -1, -1, -1, false, nullptr},
      {14, -1, -1, -1, -1, false, nullptr},
      {15, 0, 1, 0, 1, true, L"文件校验失败,请重新升级"},
      {16, 0, 1, 0, 1, true, L"文件更新失败,可能是网络问题，请稍后重试"},
      {17, 0, 1, 0, 1, true, L"文件更新失败,磁盘剩余空间不足"},
      {18, 0, 1, 0, 1, true, L"下载文件超时,请尝试官网下载"},
      {19, 0, 1, 0, 1, true, L"请先关闭其他正在运行的客户端"},
      {20, -1, -1, -1, -1, false, nullptr},
      {21, 0, 1, 0, 1, true,
       L"D:\\game\\locked.dll更新失败，\r\n无法删除旧版本的文件，该文件可能被其它进程锁定，\r\n请尝试关闭该进程或重新启动电脑后再进行更新。"},
      {22, -1, -1, -1, -1, false, nullptr},
      {24, -1, -1, -1, -1, false, nullptr},
  };
  for (const StatusRow& row : rows) {
    SCOPED_TRACE(row.status);
    {
      std::lock_guard<std::mutex> guard(g_boxLock);
      g_boxes.clear();
    }
    // The busy display with the poll armed, as after a press of the start
    // button; then one tick of the poll.
    OnWindowThread(main, [] {
      g_mainWindow->SetBusy(true);
      ShowWindow(GetDlgItem(g_mainWindow->Handle(), IDC_MAIN_UPDATING_INDICATOR), SW_SHOW);
      EnableWindow(GetDlgItem(g_mainWindow->Handle(), IDC_MAIN_STOP), TRUE);
      g_mainWindow->ArmStatusPoll();
    });
    UpdateControl::GetInstance()->SetStatus(row.status);
    SendMessageW(main, WM_TIMER, CAutoUpdateDlg::kStatusTimer, 0);

    if (row.startGameShown >= 0) { EXPECT_EQ(IsWindowVisible(startGame) != FALSE, row.startGameShown == 1); }
    if (row.startUpdateShown >= 0) { EXPECT_EQ(IsWindowVisible(startUpdate) != FALSE, row.startUpdateShown == 1); }
    if (row.indicatorShown >= 0) { EXPECT_EQ(IsWindowVisible(indicator) != FALSE, row.indicatorShown == 1); }
    if (row.stopEnabled >= 0) { EXPECT_EQ(IsWindowEnabled(stop) != FALSE, row.stopEnabled == 1); }
    const std::vector<std::wstring> boxes = Boxes();
    if (row.box == nullptr) {
      EXPECT_TRUE(boxes.empty()) << boxes.front();
    } else {
      ASSERT_FALSE(boxes.empty());
      EXPECT_EQ(boxes.front(), row.box);
    }
    // A poll that stopped has no timer left to kill.
    BOOL timerLeft = FALSE;
    OnWindowThread(main, [&] { timerLeft = KillTimer(g_mainWindow->Handle(), CAutoUpdateDlg::kStatusTimer); });
    EXPECT_EQ(timerLeft == FALSE, row.pollStops);
  }
  UpdateControl::GetInstance()->SetStatus(kStatusChecking);
}

// Idle, the start-update button shows its face; busy, the updating sign
// takes its place and the button's face is gone from the screen. The
// pictures are kept as artefacts.
TEST_F(MainWindowTest, ScreenshotsIdleAndBusy) {
  WriteZoneList(dir_ / L"zone_info.xml", TwoZonesOfTwo());
  const std::wstring ini = dir_ / L"local.ini";
  WriteLastServer(ini, L"1", L"12");
  Start();
  const HWND main = run_.mainWindow();
  ASSERT_TRUE(WaitUntil([] { return g_pingResults[3].load() == 40; }));
  // Away from the button: its normal face. A late report of the pointer's
  // earlier place (over the button, from a test before) can bring it back
  // there under Xvfb; the wait below moves it away again, as a player would.
  const POINT away = OnScreen(main, 5, 5);
  MoveMouseTo(away);
  const HWND startButton = GetDlgItem(main, IDC_MAIN_START_UPDATE);
  const HWND sign = GetDlgItem(main, IDC_MAIN_UPDATING_INDICATOR);
  RECT place = {};
  GetWindowRect(startButton, &place);
  RECT frame = {};
  GetWindowRect(run_.frame(), &frame);
  ASSERT_TRUE(IsWindowVisible(startButton));
  EXPECT_FALSE(IsWindowVisible(sign));
  // The window's first paint may still be on its way on a busy machine.
  EXPECT_TRUE(WaitUntil(
      [&] {
        POINT now = {};
        GetCursorPos(&now);
        if (now.x != away.x || now.y != away.y) MoveMouseTo(away);
        return FaceShownAt(IDB_START_NORMAL, place) > 0.9;
      },
      std::chrono::milliseconds(10000)))
      << "the start button's face is not on the screen";
  SaveScreenshotPng(CaptureXScreen(frame), L"main_window_idle.png");

  UpdateControl::GetInstance()->SetStatus(kStatusUpdating);
  OnWindowThread(main, [] {
    g_mainWindow->SetBusy(true);
    g_mainWindow->SetTotalProgress(42);
    g_mainWindow->SetFileProgress(73);
    g_mainWindow->SetControlText(IDC_MAIN_STATUS_LINE, L"下载速度：1250KB/s", DisplayLayout::Busy);
  });
  RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  OnWindowThread(main, [] {});
  EXPECT_FALSE(IsWindowVisible(startButton));
  ASSERT_TRUE(IsWindowVisible(sign));
  RECT signPlace = {};
  GetWindowRect(sign, &signPlace);
  EXPECT_TRUE(EqualRect(&signPlace, &place)) << "the sign is not where the start button was";
  EXPECT_TRUE(WaitUntil([&] { return FaceShownAt(IDB_START_NORMAL, place) < 0.5; }, std::chrono::milliseconds(10000)))
      << "the start button's face is still on the screen";
  EXPECT_TRUE(
      WaitUntil([&] { return FaceShownAt(IDB_UPDATING_INDICATOR, place) > 0.5; }, std::chrono::milliseconds(10000)))
      << "the updating sign is not on the screen";
  SaveScreenshotPng(CaptureXScreen(frame), L"main_window_busy.png");
  UpdateControl::GetInstance()->SetStatus(kStatusChecking);
}

// The tree under the player's mouse: the row under the pointer shows its
// hover picture, and moving within it paints nothing again; the wheel does
// not scroll the list; a click selects the row, which shows its selected
// picture and is remembered in local.ini.
TEST_F(MainWindowTest, TheServerTreeAnswersTheMouse) {
  std::vector<ServerRow> servers;
  for (int i = 1; i <= 40; ++i) servers.push_back({1, i, "s" + std::to_string(i), "10.0.0.7", {1}});
  WriteZoneList(dir_ / L"zone_info.xml", servers);
  const std::wstring ini = dir_ / L"local.ini";
  for (auto& slot : g_pingResults) slot.store(0);
  g_options.probeIntervalMs = 600000;  // one probe round: no repaint from the probes afterwards
  Start();
  ASSERT_TRUE(WaitUntil([] {
    for (int slot = 1; slot <= 40; ++slot) {
      if (g_pingResults[slot].load() != 7) return false;
    }
    return true;
  }));
  const HWND main = run_.mainWindow();
  HWND tree = nullptr;
  HTREEITEM first = nullptr;
  HTREEITEM second = nullptr;
  RECT firstRect = {};
  RECT secondRect = {};
  OnWindowThread(main, [&] {
    RvServerTree& serverTree = g_mainWindow->serverTree();
    tree = serverTree.Handle();
    first = serverTree.GetFirstVisibleItem();
    second = serverTree.GetNextVisibleItem(first);
    serverTree.GetItemRect(first, &firstRect, false);
    serverTree.GetItemRect(second, &secondRect, false);
  });
  ASSERT_NE(second, nullptr);
  auto hover = [&] {
    HTREEITEM item = nullptr;
    OnWindowThread(main, [&] { item = g_mainWindow->serverTree().hoverItem(); });
    return item;
  };
  auto paints = [&] {
    std::uint32_t count = 0;
    OnWindowThread(main, [&] { count = g_mainWindow->serverTree().paintCount(); });
    return count;
  };
  auto firstVisible = [&] {
    HTREEITEM item = nullptr;
    OnWindowThread(main, [&] { item = g_mainWindow->serverTree().GetFirstVisibleItem(); });
    return item;
  };
  // Where a row's picture lies on the screen (the bitmap's size, centred).
  auto picturePlace = [&](const RECT& row, UINT bitmapId) {
    HBITMAP bitmap = static_cast<HBITMAP>(
        LoadImageW(GetModuleHandleW(L"Brevanix.dll"), MAKEINTRESOURCEW(bitmapId), IMAGE_BITMAP, 0, 0, 0));
    BITMAP size = {};
    GetObjectW(bitmap, sizeof(size), &size);
    DeleteObject(bitmap);
    RECT place = {row.left, row.top + (row.bottom - row.top - size.bmHeight) / 2, 0, 0};
    place.right = place.left + std::min<LONG>(size.bmWidth, 100);  // left of the texts
    place.bottom = place.top + size.bmHeight;
    MapWindowPoints(tree, nullptr, reinterpret_cast<POINT*>(&place), 2);
    return place;
  };

  // The player points at the first row until it lights up. Under Wine on a
  // busy machine the row once stayed unlit for 30 s with the pointer standing
  // on it (a leave report clears the hover, and a pointer that stands still
  // sends no move to set it again); a player moves the mouse a little, and so
  // does this.
  bool lit = false;
  for (int attempt = 0; attempt < 3 && !lit; ++attempt) {
    ASSERT_TRUE(MoveMouseTo(OnScreen(tree, 20 + 2 * attempt, (firstRect.top + firstRect.bottom) / 2)));
    lit = WaitUntil([&] { return hover() == first; }, std::chrono::milliseconds(5000));
  }
  ASSERT_TRUE(lit) << "the row under the pointer does not light up";
  EXPECT_TRUE(WaitUntil([&] {
    return FaceShownAt(IDB_TREE_ROW_HOVER, picturePlace(firstRect, IDB_TREE_ROW_HOVER)) > 0.8;
  })) << "the hovered row does not show its hover picture";
  OnWindowThread(main, [] {});
  Sleep(200);
  const std::uint32_t settled = paints();
  ASSERT_TRUE(MoveMouseTo(OnScreen(tree, 60, (firstRect.top + firstRect.bottom) / 2 + 1)));
  Sleep(300);
  OnWindowThread(main, [] {});
  EXPECT_EQ(paints(), settled) << "a move within the row painted again";

  TurnWheel(-3);
  Sleep(300);
  OnWindowThread(main, [] {});
  EXPECT_EQ(firstVisible(), first) << "the wheel scrolled the list";

  ASSERT_TRUE(MoveMouseTo(OnScreen(tree, 20, (secondRect.top + secondRect.bottom) / 2)));
  bool selected = false;
  for (int attempt = 0; attempt < 3 && !selected; ++attempt) {
    PressLeft();
    ReleaseLeft();
    selected = WaitUntil([&] { return Selected() != nullptr && Selected()->listNumber == 2; },
                         std::chrono::milliseconds(5000));
  }
  ASSERT_TRUE(selected) << "the click did not select the row";
  EXPECT_EQ(ReadKey(ini, L"LastServerId"), L"2");
  MoveMouseTo(OnScreen(main, 5, 5));
  EXPECT_TRUE(WaitUntil([&] {
    return FaceShownAt(IDB_TREE_ROW_SELECTED, picturePlace(secondRect, IDB_TREE_ROW_SELECTED)) > 0.8;
  })) << "the selected row does not show its selected picture";
}

std::mutex g_openedLock;
std::vector<std::wstring> g_opened;
// The main window's pages go here instead of to the shell: no test starts a
// browser.
void RecordUrl(const std::wstring& url) {
  std::lock_guard<std::mutex> guard(g_openedLock);
  g_opened.push_back(url);
}
std::vector<std::wstring> Opened() {
  std::lock_guard<std::mutex> guard(g_openedLock);
  return g_opened;
}

// The player points at the button until it lights up, then clicks it. Under
// Wine a window that has just come to the front may take the focus from the
// X server while the press is held, which cancels the press; a player clicks
// again, and so does this, until `done` holds.
bool ClickButton(HWND main, HWND button, const std::function<bool()>& done) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    const POINT centre = CentreOf(button);
    MoveMouseTo(POINT{centre.x + 2 * attempt, centre.y});
    const bool lit = WaitUntil(
        [&] {
          bool hover = false;
          OnWindowThread(main, [&] {
            auto* face = dynamic_cast<CBmpButton*>(classlib::Window::FromHandle(button));
            hover = face != nullptr && face->Hover();
          });
          return hover;
        },
        std::chrono::milliseconds(5000));
    if (!lit) continue;
    PressLeft();
    ReleaseLeft();
    if (WaitUntil(done, std::chrono::milliseconds(5000))) return true;
  }
  return false;
}

TEST_F(MainWindowTest, EachLinkButtonOpensExactlyItsAddress) {
  const UrlOpener previous = SetUrlOpener(&RecordUrl);
  Start();
  const HWND main = run_.mainWindow();
  // The buttons the idle display shows and their pages (whose addresses the
  // page table's own test checks); the download link is shown here for the
  // test, and the template's hidden plain button (IDC_MAIN_TEST_PAGE) leads
  // to the local network's test page, which no test opens.
  const struct {
    int control;
    std::int32_t page;
  } links[] = {
      {IDC_MAIN_CUSTOMER_SERVICE, WebPage_CustomerService}, {IDC_MAIN_RECHARGE, WebPage_Recharge},
      {IDC_MAIN_REGISTRATION, WebPage_Registration},         {IDC_MAIN_OFFICIAL_SITE, WebPage_OfficialSite},
      {IDC_MAIN_FORUM, WebPage_Forum},                       {IDC_MAIN_DOWNLOAD, WebPage_Download},
  };
  OnWindowThread(main, [main] { ShowWindow(GetDlgItem(main, IDC_MAIN_DOWNLOAD), SW_SHOW); });
  for (const auto& link : links) {
    SCOPED_TRACE(link.control);
    std::wstring address;
    GetWebPageUrl(link.page, address);
    {
      std::lock_guard<std::mutex> guard(g_openedLock);
      g_opened.clear();
    }
    const HWND button = GetDlgItem(main, link.control);
    ASSERT_TRUE(IsWindowVisible(button));
    EXPECT_TRUE(ClickButton(main, button, [] { return !Opened().empty(); }));
    // One click, one page: nothing more arrives once the click is handled.
    OnWindowThread(main, [] {});
    EXPECT_EQ(Opened(), std::vector<std::wstring>{address});
    // The click left the focus on the button: Enter presses it again.
    ASSERT_TRUE(WaitUntil([button] { return ThreadFocus(GetWindowThreadProcessId(button, nullptr)) == button; }));
    PressKey(VK_RETURN);
    EXPECT_TRUE(WaitUntil([] { return Opened().size() == 2; }));
    OnWindowThread(main, [] {});
    EXPECT_EQ(Opened(), (std::vector<std::wstring>{address, address})) << "Enter on the focused link";
  }
  MoveMouseTo(POINT{5, 5});
  SetUrlOpener(previous);
}

// The ways a minimised frame comes back: the system menu's restore (the
// taskbar's click), and a plain restore of the window by the system or
// another program.
struct RestoreWay {
  const char* name;
  void (*restore)(HWND frame);
};
const RestoreWay kRestoreWays[] = {
    {"system menu restore", [](HWND frame) { SendMessageW(frame, WM_SYSCOMMAND, SC_RESTORE, 0); }},
    {"ShowWindow restore", [](HWND frame) { ShowWindow(frame, SW_RESTORE); }},
    {"ShowWindow show normal", [](HWND frame) { ShowWindow(frame, SW_SHOWNORMAL); }},
};

// After the minimise button, however the frame comes back, the main window
// comes back above it with its controls on the screen.
TEST_F(MainWindowTest, AfterTheMinimiseButtonEveryRestoreShowsTheMainWindowAboveTheFrame) {
  Start();
  const HWND main = run_.mainWindow();
  const HWND frame = run_.frame();
  const HWND startButton = GetDlgItem(main, IDC_MAIN_START_UPDATE);
  for (const RestoreWay& way : kRestoreWays) {
    SCOPED_TRACE(way.name);
    ASSERT_TRUE(ClickButton(main, GetDlgItem(main, IDC_MAIN_MINIMISE), [frame] { return IsIconic(frame) != FALSE; }));
    // The main window goes with its owner.
    EXPECT_TRUE(WaitUntil([main] { return IsWindowVisible(main) == FALSE; }));
    MoveMouseTo(POINT{5, 5});
    way.restore(frame);
    EXPECT_TRUE(WaitUntil([frame] { return IsIconic(frame) == FALSE; }));
    EXPECT_TRUE(WaitUntil([main] { return IsWindowVisible(main) != FALSE; }));
    RECT place = {};
    GetWindowRect(startButton, &place);
    EXPECT_TRUE(WaitUntil([&] { return FaceShownAt(IDB_START_NORMAL, place) > 0.9; }))
        << "the start button is not on the screen";
    RECT all = {};
    GetWindowRect(frame, &all);
    SaveScreenshotPng(CaptureXScreen(all), L"main_window_restored.png");
  }
}

// The pixels of a rectangle that the X screen shows in the settings
// dialog's gold (its labels, tab texts and button rims).
int GoldShownIn(const RECT& place) {
  const Picture shown = CaptureXScreen(place);
  int gold = 0;
  const COLORREF wanted = settings_theme::kGold;
  for (COLORREF pixel : shown.pixels) {
    if (std::abs(GetRValue(pixel) - GetRValue(wanted)) < 8 && std::abs(GetGValue(pixel) - GetGValue(wanted)) < 8 &&
        std::abs(GetBValue(pixel) - GetBValue(wanted)) < 8) {
      ++gold;
    }
  }
  return gold;
}

// With the settings dialog open, the frame minimised from the taskbar and
// restored in any way: the main window comes back above the frame and the
// dialog above both, and it is the window the player works in.
TEST_F(MainWindowTest, AnOpenSettingsDialogComesBackAboveTheRestoredFrame) {
  Start();
  const HWND main = run_.mainWindow();
  const HWND frame = run_.frame();
  // A button of the main window that the dialog does not cover.
  const HWND minimiseButton = GetDlgItem(main, IDC_MAIN_MINIMISE);
  const HWND settings = OpenSettingsDialog(main);
  ASSERT_NE(settings, nullptr) << "the settings dialog did not open";
  RECT closePlace = {};
  GetWindowRect(GetDlgItem(settings, IDC_SETTINGS_CLOSE), &closePlace);
  RECT buttonPlace = {};
  GetWindowRect(minimiseButton, &buttonPlace);
  MoveMouseTo(POINT{5, 5});
  ASSERT_TRUE(WaitUntil([&] { return GoldShownIn(closePlace) > 20; })) << "the dialog is not on the screen";
  ASSERT_TRUE(WaitUntil([&] { return FaceShownAt(IDB_MINIMISE_NORMAL, buttonPlace) > 0.9; }));
  for (const RestoreWay& way : kRestoreWays) {
    SCOPED_TRACE(way.name);
    SendMessageW(frame, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(IsIconic(frame));
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(main) && !IsWindowVisible(settings); }))
        << "the owned windows stayed on the screen";
    way.restore(frame);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(main) && IsWindowVisible(settings); }));
    EXPECT_TRUE(WaitUntil([&] { return GoldShownIn(closePlace) > 20; })) << "the dialog is not above the frame";
    EXPECT_TRUE(WaitUntil([&] { return FaceShownAt(IDB_MINIMISE_NORMAL, buttonPlace) > 0.9; }))
        << "the main window is not above the frame";
    GUITHREADINFO thread = {};
    thread.cbSize = sizeof(thread);
    EXPECT_TRUE(WaitUntil([&] { return GetGUIThreadInfo(run_.threadId(), &thread) && thread.hwndActive == settings; }))
        << "active: " << thread.hwndActive;
    EXPECT_FALSE(IsWindowEnabled(main));
    RECT all = {};
    GetWindowRect(frame, &all);
    SaveScreenshotPng(CaptureXScreen(all), L"settings_dialog_restored.png");
  }
  PostMessageW(settings, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitUntil([] { return g_gameSettingsDialog == nullptr; }));
}

TEST_F(MainWindowTest, AFailedUpdateEndsInTheIdleDisplayWithTheNoticeAndItsPage) {
  const UrlOpener previous = SetUrlOpener(&RecordUrl);
  {
    std::lock_guard<std::mutex> guard(g_openedLock);
    g_opened.clear();
  }
  Start();
  const HWND main = run_.mainWindow();
  OnWindowThread(main, [] { g_mainWindow->SetBusy(true); });
  OnWindowThread(main, [] { g_mainWindow->OnUpdateFinished(false); });
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(main, IDC_MAIN_START_UPDATE)));
  EXPECT_EQ(Boxes(), std::vector<std::wstring>{L"更新失败，请重新尝试更新或者下载安装对应版本号的升级补丁包。"});
  // Recorded only: the page lies in a local network.
  std::wstring testPage;
  GetWebPageUrl(WebPage_Test, testPage);
  EXPECT_EQ(Opened(), std::vector<std::wstring>{testPage});

  OnWindowThread(main, [] { g_mainWindow->SetBusy(true); });
  OnWindowThread(main, [] { g_mainWindow->OnUpdateFinished(true); });
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(main, IDC_MAIN_START_GAME)));
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Opened().size(), 1u);
  SetUrlOpener(previous);
}

// The page area's state as the player would see it.
struct PageArea {
  bool shown;
  LONG_PTR style;
  LONG_PTR exStyle;
  RECT place;
};

PageArea LookAtPageArea(HWND main) {
  const HWND area = GetDlgItem(main, IDC_MAIN_WEB_PAGE);
  PageArea seen = {IsWindowVisible(area) != FALSE, GetWindowLongPtrW(area, GWL_STYLE),
                   GetWindowLongPtrW(area, GWL_EXSTYLE), {}};
  GetWindowRect(area, &seen.place);
  MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&seen.place), 2);
  return seen;
}

// Plays the browser's DocumentComplete for `document` into the main
// window's event sink, on the window's thread, as the control fires it.
void PlayDocumentComplete(HWND main, IDispatch* document, const wchar_t* address) {
  OnWindowThread(main, [document, address] {
    BSTR text = SysAllocString(address);
    VARIANT url;
    VariantInit(&url);
    url.vt = VT_BSTR;
    url.bstrVal = text;
    FireDocumentComplete(*g_mainWindow->browserEvents(), document, &url);
    SysFreeString(text);
  });
}

TEST_F(MainWindowTest, TheFirstDocumentOpensTheNewsPageOnceAndShowsThePageArea) {
  FakeDocument blank(true);
  FakeBrowserControl browser;
  browser.document = &blank;
  g_options.browserControl = &browser;
  Start();
  const HWND main = run_.mainWindow();
  EXPECT_EQ(browser.Navigations(), std::vector<std::wstring>{L"about:blank"});

  // No document yet: neither display shows the page area.
  for (const bool busy : {false, true, false}) {
    OnWindowThread(main, [busy] { g_mainWindow->SetBusy(busy); });
    EXPECT_FALSE(LookAtPageArea(main).shown) << busy;
  }
  // The borders and scroll bars that the page logic takes off.
  OnWindowThread(main, [main] {
    const HWND area = GetDlgItem(main, IDC_MAIN_WEB_PAGE);
    SetWindowLongPtrW(area, GWL_STYLE, GetWindowLongPtrW(area, GWL_STYLE) | WS_VSCROLL | WS_HSCROLL);
    SetWindowLongPtrW(area, GWL_EXSTYLE, GetWindowLongPtrW(area, GWL_EXSTYLE) | WS_EX_STATICEDGE | WS_EX_WINDOWEDGE);
  });

  // "about:blank" completes: the handler goes onto that document, the news
  // page is opened, and the area shows without borders in its place.
  PlayDocumentComplete(main, &blank, L"about:blank");
  std::wstring news;
  GetWebPageUrl(WebPage_News, news);
  EXPECT_EQ(browser.Navigations(), (std::vector<std::wstring>{L"about:blank", news}));
  ASSERT_EQ(blank.handlers.size(), 1u);
  void* handler = nullptr;
  EXPECT_EQ(blank.handlers[0]->QueryInterface(kIidDocHostUIHandler, &handler), S_OK);
  blank.handlers[0]->Release();
  PageArea area = LookAtPageArea(main);
  EXPECT_TRUE(area.shown);
  EXPECT_EQ(area.style & (WS_VSCROLL | WS_HSCROLL), 0);
  EXPECT_EQ(area.exStyle & (WS_EX_STATICEDGE | WS_EX_WINDOWEDGE), 0);
  EXPECT_EQ(area.place.left, 24);
  EXPECT_EQ(area.place.top, 205);
  EXPECT_EQ(area.place.right, 547);
  EXPECT_EQ(area.place.bottom, 529);
  EXPECT_EQ(blank.references, 1u);

  // The news page and what the player opens in it complete too: nothing more.
  PlayDocumentComplete(main, &blank, news.c_str());
  PlayDocumentComplete(main, nullptr, L"http://elsewhere.example/");
  EXPECT_EQ(browser.Navigations().size(), 2u);
  EXPECT_EQ(blank.handlers.size(), 1u);
  // From now on both displays show it.
  for (const bool busy : {true, false}) {
    OnWindowThread(main, [busy] { g_mainWindow->SetBusy(busy); });
    EXPECT_TRUE(LookAtPageArea(main).shown) << busy;
  }
}

TEST_F(MainWindowTest, TheRealBrowserControlNeverHoldsTheWindowUp) {
  WriteZoneList(dir_ / L"zone_info.xml", TwoZonesOfTwo());
  Start();
  const HWND main = run_.mainWindow();
  // The system's control is hosted in the page area.
  const HWND host = FindWindowExW(GetDlgItem(main, IDC_MAIN_WEB_PAGE), nullptr, L"AtlAxWin", nullptr);
  ASSERT_NE(host, nullptr);
  // Its events reach the window's sink.
  bool sinkConnected = false;
  OnWindowThread(main, [host, &sinkConnected] {
    using AxGetControl = HRESULT(WINAPI*)(HWND, IUnknown**);
    const auto getControl = reinterpret_cast<AxGetControl>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"atl.dll"), "AtlAxGetControl")));
    IUnknown* control = nullptr;
    if (getControl == nullptr || FAILED(getControl(host, &control))) return;
    IConnectionPointContainer* container = nullptr;
    IConnectionPoint* point = nullptr;
    IEnumConnections* connections = nullptr;
    if (SUCCEEDED(control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))) &&
        SUCCEEDED(container->FindConnectionPoint(kIidWebBrowserEvents2, &point)) &&
        SUCCEEDED(point->EnumConnections(&connections))) {
      CONNECTDATA connection = {};
      while (connections->Next(1, &connection, nullptr) == S_OK) {
        IUnknown* events = nullptr;
        g_mainWindow->browserEvents()->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&events));
        if (connection.pUnk == events) sinkConnected = true;
        if (events != nullptr) events->Release();
        connection.pUnk->Release();
      }
      connections->Release();
    }
    if (point != nullptr) point->Release();
    if (container != nullptr) container->Release();
    control->Release();
  });
  EXPECT_TRUE(sinkConnected);
  // Start-up reached the idle display with its servers.
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(main, IDC_MAIN_START_UPDATE)));
  EXPECT_EQ(Rows().size(), 4u);
  // While the control works on its first page (under Wine without its engine
  // it ends in a navigation error and no document ever completes), the window
  // answers at once every time, and the page area stays hidden.
  const ULONGLONG end = GetTickCount64() + 3000;
  while (GetTickCount64() < end) {
    DWORD_PTR answer = 0;
    ASSERT_NE(SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer), 0);
    PumpFor(100);
  }
  EXPECT_FALSE(LookAtPageArea(main).shown) << "the test prefix has no browser engine (mshtml is disabled)";
}

}  // namespace
