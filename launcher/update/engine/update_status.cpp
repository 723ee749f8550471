#include "update_status.h"

#include <windows.h>

const wchar_t* const kUpdateStatusText[kUpdateStatusCount] = {
    L"更新成功",
    L"检测升级中",
    L"没有获取到版本信息和更新地址",
    L"当前版本未开启",
    L"异常错误",
    L"已经升级到最新版本",
    L"正在升级客户端",
    L"网络错误",
    L"文件更新失败，请稍后重试",
    L"文件更新失败，请稍后重试",
    L"此版本非最新版本，需要升级",
    L"创建version临时目录失败",
    L"正在安装升级文件",
    L"正在下载版本信息文件",
    L"正在解析版本信息文件",
    L"文件校验失败,请重新升级",
    L"文件更新失败,可能是网络问题，请稍后重试",
    L"文件更新失败,磁盘剩余空间不足",
    L"下载文件超时,请尝试官网下载",
    L"请先关闭其他正在运行的客户端",
    L"游戏更新失败，无法保证当前游戏为最新版本，\r\n游戏过程中可能会出现显示或其它系统异常，\r\n是否继续启动游戏？",
    L"更新失败，\r\n无法删除旧版本的文件，该文件可能被其它进程锁定，\r\n请尝试关闭该进程或重新启动电脑后再进行更新。",
    L"请选择正确的服务器。",
    L"没有选中服务器",
    L"更新失败，请重新尝试更新或者下载安装对应版本号的升级补丁包。",
};

const wchar_t* const kZoneInfoResultText[kZoneInfoResultCount] = {
    L"",
    L"已经最新版本!",
    L"开始更新...",
    L"文件出错,请尝试修复",
    L"网络繁忙,请尝试重新启动游戏",
    L"配置文件下载出错",
    L"网络异常,请尝试重新启动游戏",
    L"文件操作权限不正确",
    L"网络繁忙,请尝试重新启动游戏",
    L"更新成功",
};

const wchar_t* UpdateStatusText(std::int32_t status) {
  if (status < 0 || status >= kUpdateStatusCount) return L"";
  return kUpdateStatusText[status];
}

namespace {

// Workers write the name, the UI thread reads it: a text is not a single
// value, so both go through one lock. Created on first use and never freed:
// a worker that outlives the process's exit handlers may still write it.
struct LockedName {
  LockedName() { InitializeCriticalSection(&lock); }
  CRITICAL_SECTION lock;
  std::wstring name;
};

LockedName& Shared() {
  static LockedName* shared = new LockedName;
  return *shared;
}

}  // namespace

void SetLockedFileName(const std::wstring& name) {
  LockedName& shared = Shared();
  EnterCriticalSection(&shared.lock);
  shared.name = name;
  LeaveCriticalSection(&shared.lock);
}

std::wstring GetLockedFileName() {
  LockedName& shared = Shared();
  EnterCriticalSection(&shared.lock);
  std::wstring copy = shared.name;
  LeaveCriticalSection(&shared.lock);
  return copy;
}
