// The update controller on its own: the status texts, the getters in every
// status (never dividing by zero), and the rules for starting and stopping a
// run, with runs whose work the test controls.
#include "update_control.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>

#include "auto_updater.h"
#include "download.h"

namespace {

// Every text the player can see, exactly as the window shows it: the 25
// status texts and the 10 zone-list result texts.
TEST(UpdateStatusTexts, EveryTextIsExactlyTheOneThePlayerSees) {
  struct Text {
    const wchar_t* const* table;
    int index;
    const wchar_t* text;
  };
  const Text texts[] = {
      {kUpdateStatusText, 0, L"更新成功"},
      {kUpdateStatusText, 1, L"检测升级中"},
      {kUpdateStatusText, 2, L"没有获取到版本信息和更新地址"},
      {kUpdateStatusText, 3, L"当前版本未开启"},
      {kUpdateStatusText, 4, L"异常错误"},
      {kUpdateStatusText, 5, L"已经升级到最新版本"},
      {kUpdateStatusText, 6, L"正在升级客户端"},
      {kUpdateStatusText, 7, L"网络错误"},
      {kUpdateStatusText, 8, L"文件更新失败，请稍后重试"},
      {kUpdateStatusText, 9, L"文件更新失败，请稍后重试"},
      {kUpdateStatusText, 10, L"此版本非最新版本，需要升级"},
      {kUpdateStatusText, 11, L"创建version临时目录失败"},
      {kUpdateStatusText, 12, L"正在安装升级文件"},
      {kUpdateStatusText, 13, L"正在下载版本信息文件"},
      {kUpdateStatusText, 14, L"正在解析版本信息文件"},
      {kUpdateStatusText, 15, L"文件校验失败,请重新升级"},
      {kUpdateStatusText, 16, L"文件更新失败,可能是网络问题，请稍后重试"},
      {kUpdateStatusText, 17, L"文件更新失败,磁盘剩余空间不足"},
      {kUpdateStatusText, 18, L"下载文件超时,请尝试官网下载"},
      {kUpdateStatusText, 19, L"请先关闭其他正在运行的客户端"},
      {kUpdateStatusText, 20, L"游戏更新失败，无法保证当前游戏为最新版本，\r\n游戏过程中可能会出现显示或其它系统异常，\r\n是否继续启动游戏？"},
      {kUpdateStatusText, 21, L"更新失败，\r\n无法删除旧版本的文件，该文件可能被其它进程锁定，\r\n请尝试关闭该进程或重新启动电脑后再进行更新。"},
      {kUpdateStatusText, 22, L"请选择正确的服务器。"},
      {kUpdateStatusText, 23, L"没有选中服务器"},
      {kUpdateStatusText, 24, L"更新失败，请重新尝试更新或者下载安装对应版本号的升级补丁包。"},
      {kZoneInfoResultText, 0, L""},
      {kZoneInfoResultText, 1, L"已经最新版本!"},
      {kZoneInfoResultText, 2, L"开始更新..."},
      {kZoneInfoResultText, 3, L"文件出错,请尝试修复"},
      {kZoneInfoResultText, 4, L"网络繁忙,请尝试重新启动游戏"},
      {kZoneInfoResultText, 5, L"配置文件下载出错"},
      {kZoneInfoResultText, 6, L"网络异常,请尝试重新启动游戏"},
      {kZoneInfoResultText, 7, L"文件操作权限不正确"},
      {kZoneInfoResultText, 8, L"网络繁忙,请尝试重新启动游戏"},
      {kZoneInfoResultText, 9, L"更新成功"},
  };
  int next[2] = {0, 0};
  for (const Text& t : texts) {
    const bool status = t.table == kUpdateStatusText;
    SCOPED_TRACE(std::string(status ? "status " : "zone-list result ") + std::to_string(t.index));
    EXPECT_EQ(next[status ? 0 : 1]++, t.index);  // each entry once, in order
    EXPECT_STREQ(t.text, t.table[t.index]);
    if (status) {
      EXPECT_STREQ(t.text, UpdateStatusText(t.index));
    }
  }
  EXPECT_EQ(kUpdateStatusCount, next[0]);
  EXPECT_EQ(kZoneInfoResultCount, next[1]);
  EXPECT_STREQ(L"", UpdateStatusText(kUpdateStatusCount));
  EXPECT_STREQ(L"", UpdateStatusText(-1));
}

TEST(LockedFileName, IsSharedBetweenThreads) {
  SetLockedFileName(L"data\\x.dll");
  std::wstring seen;
  struct Reader {
    static DWORD WINAPI Read(LPVOID out) {
      *static_cast<std::wstring*>(out) = GetLockedFileName();
      return 0;
    }
  };
  HANDLE reader = CreateThread(nullptr, 0, &Reader::Read, &seen, 0, nullptr);
  WaitForSingleObject(reader, INFINITE);
  CloseHandle(reader);
  EXPECT_EQ(L"data\\x.dll", seen);
  SetLockedFileName(L"");
}

std::uint32_t g_fakeNow = 0;
std::uint32_t FakeTick() { return g_fakeNow; }

TEST(UpdateControlGetters, FollowTheStatusWithoutARun) {
  UpdateControl control;
  control.tickCount = &FakeTick;
  EXPECT_EQ(L"检测升级中", control.GetStatusText());
  EXPECT_EQ(100.0f, control.GetTotalProgress());

  struct Case {
    std::int32_t status;
    float file;
    float total;
  };
  // Statuses 1, 6 and 12 ask the run, which does not exist yet: 0, not a crash.
  const Case cases[] = {{0, 100, 100},  {5, 100, 100}, {1, 0, 100}, {6, 0, 0},  {12, 0, 0}, {3, 0, 0},
                        {4, 0, 0},      {9, 0, 0},     {17, 0, 0},  {19, 0, 0}, {21, 0, 0}};
  g_totalDownloadBytes.store(1000);
  for (const Case& c : cases) {
    control.SetStatus(c.status);
    EXPECT_EQ(c.file, control.GetFileProgress()) << c.status;
    EXPECT_EQ(c.total, control.GetTotalProgress()) << c.status;
    if (c.status != kStatusUpdating) {
      EXPECT_EQ(0u, control.GetDownloadSpeed()) << c.status;
    }
    EXPECT_EQ(std::wstring(kUpdateStatusText[c.status]), control.GetStatusText());
  }
  g_totalDownloadBytes.store(0);
}

TEST(UpdateControlGetters, SpeedIsBytesPerMillisecondSinceTheStart) {
  UpdateControl control;
  control.tickCount = &FakeTick;
  control.SetStatus(kStatusUpdating);
  struct Case {
    std::uint32_t start, now;
    std::int32_t bytes;
    std::uint32_t speed;
  };
  const Case cases[] = {
      {10000, 12500, 5000000, 2000},          // the ordinary case
      {10000, 10000, 5000000, 0},             // the same millisecond: no division
      {0xFFFFFF00u, 0x100, 512 * 7, 7},       // the tick count wrapped
      {1, 2, -1, 0xFFFFFFFFu},                // a counter past 2 GiB reads as unsigned
  };
  for (const Case& c : cases) {
    control.SetStartTick(c.start);
    g_fakeNow = c.now;
    g_totalDownloadBytes.store(c.bytes);
    EXPECT_EQ(c.speed, control.GetDownloadSpeed()) << c.start << " " << c.now;
  }
  g_totalDownloadBytes.store(0);
}

struct Event {
  HANDLE h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ~Event() { CloseHandle(h); }
};

// A run whose work waits for the test, then stores a final status of its own.
class HeldRun : public AutoUpdater {
 public:
  HeldRun(UpdateControl& control, const std::vector<std::uint16_t>& ids) : AutoUpdater(control, ids, L"C:\\") {}
  ~HeldRun() override { WaitForEnd(); }
  void Run() override {
    statusAtStart.store(control_->GetStatus());
    SetEvent(started.h);
    WaitForSingleObject(release.h, INFINITE);
    control_->SetStatus(finalStatus);
  }
  UpdateControl* control_ = nullptr;
  std::atomic<std::int32_t> statusAtStart{-1};
  std::int32_t finalStatus = kStatusSucceeded;
  Event started;
  Event release;
};

HeldRun* g_lastRun = nullptr;

AutoUpdater* MakeHeldRun(UpdateControl& control, const std::vector<std::uint16_t>& ids) {
  auto* run = new HeldRun(control, ids);
  run->control_ = &control;
  g_lastRun = run;
  return run;
}

void WaitUntilEnded(UpdateControl& control) {
  for (int i = 0; i < 500 && control.IsUpdateRunning(); ++i) Sleep(10);
  ASSERT_FALSE(control.IsUpdateRunning());
}

TEST(UpdateControlStart, StoresCheckingBeforeTheRunAndRefusesASecondRun) {
  UpdateControl control;
  control.SetRunFactory(&MakeHeldRun);
  control.SetStatus(kStatusFailed);  // the final status of an earlier run

  ASSERT_TRUE(control.StartUpdate({1, 2}));
  HeldRun* first = g_lastRun;
  EXPECT_EQ(kStatusChecking, control.GetStatus());
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(first->started.h, 5000));
  EXPECT_EQ(kStatusChecking, first->statusAtStart.load());
  EXPECT_EQ((std::vector<std::uint16_t>{1, 2}), first->serverIds());

  // While the run's thread lives, another start is refused and changes nothing.
  control.SetStatus(kStatusUpdating);
  EXPECT_TRUE(control.IsUpdateRunning());
  EXPECT_FALSE(control.StartUpdate({3}));
  EXPECT_EQ(first, control.updater());
  EXPECT_EQ(kStatusUpdating, control.GetStatus());

  first->finalStatus = kStatusDiskFull;
  SetEvent(first->release.h);
  WaitUntilEnded(control);
  EXPECT_EQ(kStatusDiskFull, control.GetStatus());

  // Once it has ended a new run replaces it.
  ASSERT_TRUE(control.StartUpdate({3}));
  EXPECT_NE(first, control.updater());
  EXPECT_EQ(kStatusChecking, control.GetStatus());
  SetEvent(g_lastRun->release.h);
  WaitUntilEnded(control);
}

TEST(UpdateControlStop, StoresTheStatusButDoesNotShortenTheRun) {
  UpdateControl control;
  control.StopUpdate(kStatusStopped);  // no run ever started
  EXPECT_EQ(kStatusStopped, control.GetStatus());
  EXPECT_EQ(nullptr, control.updater());

  control.SetRunFactory(&MakeHeldRun);
  ASSERT_TRUE(control.StartUpdate({1}));
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(g_lastRun->started.h, 5000));
  control.StopUpdate(kStatusStopped);
  EXPECT_EQ(kStatusStopped, control.GetStatus());
  EXPECT_FALSE(g_lastRun->IsRunning());
  Sleep(50);
  EXPECT_TRUE(control.IsUpdateRunning());  // the run goes on to its end
  g_lastRun->finalStatus = kStatusSucceeded;
  SetEvent(g_lastRun->release.h);
  WaitUntilEnded(control);
  EXPECT_EQ(kStatusSucceeded, control.GetStatus());
}

// The launcher closes without waiting for the run; the exit handlers must not
// free the controller that the run still writes to.
TEST(UpdateControlInstance, OutlivesTheExitHandlersWhileARunIsWorking) {
  UpdateControl* control = UpdateControl::GetInstance();
  control->SetRunFactory(&MakeHeldRun);
  control->SetLastVersionNum(L"v-kept");
  ASSERT_TRUE(control->StartUpdate({1}));
  HeldRun* run = g_lastRun;
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(run->started.h, 5000));

  UpdateControl::DestroyInstance();  // as at process exit
  EXPECT_EQ(L"v-kept", UpdateControl::GetInstance()->GetLastVersionNum());
  run->finalStatus = kStatusDiskFull;
  SetEvent(run->release.h);
  WaitUntilEnded(*control);
  EXPECT_EQ(kStatusDiskFull, control->GetStatus());

  // Once the run has ended the controller goes.
  UpdateControl::DestroyInstance();
  EXPECT_EQ(L"", UpdateControl::GetInstance()->GetLastVersionNum());
  UpdateControl::DestroyInstance();
}

TEST(UpdateControlGetters, AskTheRunWithoutDividingByZero) {
  UpdateControl control;
  control.SetRunFactory(&MakeHeldRun);
  ASSERT_TRUE(control.StartUpdate({1}));
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(g_lastRun->started.h, 5000));
  // A run with empty lists and no running download.
  control.SetStatus(kStatusUpdating);
  EXPECT_EQ(0.0f, control.GetTotalProgress());
  EXPECT_EQ(100.0f, control.GetFileProgress());
  SetEvent(g_lastRun->release.h);
  WaitUntilEnded(control);
}

}  // namespace
