/*
 * Looks up server base addresses in one flat table by group and server id, and fetches the version
 * file from an update base. A fetch goes from the id to an address, through a size-capped download
 * into memory and on to the parser; the texts found end up in the caller's string and the update
 * controller.
 */
#include "server_files.h"

#include "download_result.h"
#include "logger.h"
#include "markup.h"
#include "memory_container.h"
#include "server_file_caps.h"
#include "server_hosts.h"
#include "single_file_fetch.h"
#include "update_control.h"

#define HTTP_BASE(host, path) L"http://" host path

// The position is the key: id 1 has its update base at 2 + 1 = 3 and its resource base at 6 + 1 =
// 7. Moving an entry means changing the first-index constants below.
const wchar_t* const kServerBaseUrls[kServerBaseCount] = {
    HTTP_BASE(BREVANIX_UPDATE_HOST_A, L"/vokl_mini/serverlist/"),
    HTTP_BASE(BREVANIX_UPDATE_HOST_B, L"/vokl_mini/serverlist/"),
    L"",
    HTTP_BASE(BREVANIX_UPDATE_HOST_A, L"/vokl_mini/exefile"),
    HTTP_BASE(BREVANIX_UPDATE_HOST_B, L"/vokl_mini/exefile"),
    HTTP_BASE(BREVANIX_UPDATE_HOST_A, L"/vokl_test/test_exefile"),
    L"",
    HTTP_BASE(BREVANIX_UPDATE_HOST_C, L"/vokl_mini/"),
    HTTP_BASE(BREVANIX_UPDATE_HOST_D, L"/vokl_mini/"),
    HTTP_BASE(BREVANIX_UPDATE_HOST_A, L"/vokl_test/test_resourcefile/"),
};

const wchar_t* const* g_serverBaseUrls = kServerBaseUrls;

namespace {

constexpr std::size_t kZoneListBases = 2;
constexpr std::size_t kUpdateBaseFirst = 2;
constexpr std::size_t kResourceBaseFirst = 6;
constexpr std::uint16_t kServerIdCount = 4;

// Leaves `base` untouched on false. The id is checked first because the groups adjoin: id 4 with
// first 2 would read entry 6, a resource base, and with first 6 would run past the table.
bool BaseAt(std::size_t first, std::uint16_t serverId, std::wstring& base) {
  if (serverId >= kServerIdCount) return false;
  base = g_serverBaseUrls[first + serverId];
  return true;
}

}  // namespace

std::wstring GetZoneListBaseUrl(std::size_t index) {
  return index < kZoneListBases ? g_serverBaseUrls[index] : std::wstring();
}

bool GetUpdateBaseUrl(std::uint16_t serverId, std::wstring& base) { return BaseAt(kUpdateBaseFirst, serverId, base); }

bool GetResourceBaseUrl(std::uint16_t serverId, std::wstring& base) {
  return BaseAt(kResourceBaseFirst, serverId, base);
}

// Each flag is kept apart from its text, so an element present without text still counts as found.
CurrentVersion ParseCurrentVersion(const std::wstring& text) {
  CurrentVersion found;
  MarkupReader document;
  document.SetDoc(text);
  if ((found.hasLastVersionNum = document.FindElem(L"lastversionnum"))) found.lastVersionNum = document.GetData();
  if ((found.hasLastResVersionNum = document.FindElem(L"lastresversionnum"))) {
    found.lastResVersionNum = document.GetData();
  }
  if ((found.hasHashFileHash = document.FindElem(L"hashfilehash"))) found.hashFileHash = document.GetData();
  return found;
}

bool FetchCurrentVersion(std::uint16_t serverId, std::wstring& version) {
  return FetchCurrentVersion(serverId, version, *UpdateControl::GetInstance());
}

bool FetchCurrentVersion(std::uint16_t serverId, std::wstring& version, UpdateControl& control,
                         std::int32_t* fetchResult) {
  std::wstring base;
  GetUpdateBaseUrl(serverId, base);  // no base for an id of 4 or more: the fetch fails
  const std::wstring address = base + L"\\" + L"current_version.xml";
  LogInfo() << L"下载current version地址为:" << address;
  MemoryContainer memory;
  const std::int32_t result = HttpFetchCappedFile(&memory, address, kVersionFileCap);
  // Stored before the check, so the caller also gets the code of a failed download.
  if (fetchResult) *fetchResult = result;
  if (result != Success_Download) {
    LogError() << L"DownloadPackage current version error!";
    return false;
  }
  const CurrentVersion found = ParseCurrentVersion(DownloadedText(memory.GetData(), memory.GetDataSize()));
  // Stored one by one before completeness is judged: a file with only the first element changes
  // `version` and the controller, yet the result is false.
  if (found.hasLastVersionNum) {
    version = found.lastVersionNum;
    control.SetLastVersionNum(found.lastVersionNum);
  }
  if (found.hasLastResVersionNum) control.SetLastResVersionNum(found.lastResVersionNum);
  if (found.hasHashFileHash) control.SetHashFileHash(found.hashFileHash);
  return found.complete();
}
