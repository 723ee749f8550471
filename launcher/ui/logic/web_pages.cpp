/*
 * Builds page addresses from a fixed table and opens them through a replaceable function. A button
 * click goes from OpenLinkButtonPage through GetLinkButtonPage to OpenWebPage, which builds the
 * address and hands it to the current opener. That opener, g_urlOpener, is the only state that
 * changes.
 */
#include "web_pages.h"

#include <windows.h>
#include <shellapi.h>

#include <atomic>

#include "resource_ids.h"
#include "web_hosts.h"

namespace {

// The two parts are joined with nothing between them, so a path has to begin with "/" or with ":"
// and a port.
struct PageAddress {
  const wchar_t* host;
  const wchar_t* path;  // with the port where the site has its own
};

// Indexed by page; index 0 also stands for every index outside the table.
constexpr PageAddress kPages[] = {
    {BREVANIX_PAGE_HOST_TEST, L":8833/orbelin/topic-1-1.html"},
    {BREVANIX_PAGE_HOST_SERVICE, L"/"},
    {BREVANIX_PAGE_HOST_ACCOUNT, L"/users/recharge/morvanta"},
    {BREVANIX_PAGE_HOST_ACCOUNT, L"/register/normal/"},
    {BREVANIX_PAGE_HOST_OFFICIAL, L"/"},
    {BREVANIX_PAGE_HOST_FORUM, L"/"},
    {BREVANIX_PAGE_HOST_NEWS, L"/"},
    {BREVANIX_PAGE_HOST_OFFICIAL, L"/download"},
};
// Taken from the table, so the range check follows when a row is added; the rows must stay in the
// order of the WebPage values.
constexpr std::int32_t kPageCount = static_cast<std::int32_t>(sizeof(kPages) / sizeof(kPages[0]));

struct LinkButton {
  std::int32_t controlId;
  std::int32_t page;
};

constexpr LinkButton kLinkButtons[] = {
    {IDC_MAIN_CUSTOMER_SERVICE, WebPage_CustomerService}, {IDC_MAIN_RECHARGE, WebPage_Recharge},
    {IDC_MAIN_REGISTRATION, WebPage_Registration},         {IDC_MAIN_OFFICIAL_SITE, WebPage_OfficialSite},
    {IDC_MAIN_FORUM, WebPage_Forum},                       {IDC_MAIN_DOWNLOAD, WebPage_Download},
    {IDC_MAIN_TEST_PAGE, WebPage_Test},
};

std::atomic<UrlOpener> g_urlOpener{ShellOpenUrl};

}  // namespace

bool GetWebPageUrl(std::int32_t index, std::wstring& url) {
  // With eight rows, 7 is the last index with a page of its own; -1 and 8 both give the test page.
  const PageAddress& page = kPages[index > 0 && index < kPageCount ? index : WebPage_Test];
  url = std::wstring(L"http://") + page.host + page.path;
  return true;
}

bool GetLinkButtonPage(std::int32_t controlId, std::int32_t& page) {
  for (const LinkButton& button : kLinkButtons) {
    if (button.controlId == controlId) {
      page = button.page;
      return true;
    }
  }
  // `page` is left as the caller set it.
  return false;
}

std::vector<std::int32_t> LinkButtonControls() {
  std::vector<std::int32_t> controls;
  for (const LinkButton& button : kLinkButtons) controls.push_back(button.controlId);
  return controls;
}

void ShellOpenUrl(const std::wstring& url) {
  ShellExecuteW(nullptr, L"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// Swaps in one atomic step, so a caller can put the returned opener back later. OpenWebPage calls
// the opener without a check, so it must not be null.
UrlOpener SetUrlOpener(UrlOpener opener) { return g_urlOpener.exchange(opener); }

void OpenWebPage(std::int32_t index) {
  std::wstring url;
  GetWebPageUrl(index, url);
  g_urlOpener.load()(url);
}

bool OpenLinkButtonPage(std::int32_t controlId) {
  std::int32_t page = 0;
  if (!GetLinkButtonPage(controlId, page)) return false;
  OpenWebPage(page);
  return true;
}
