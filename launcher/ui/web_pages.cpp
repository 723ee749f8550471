/*
 * Turns link-button ids into page numbers and page numbers into addresses, and opens them through
 * a replaceable function. OpenLinkButtonPage looks up the page and passes it to OpenWebPage, which
 * builds the address and calls the current opener, at first ShellOpenUrl.
 */
#include "web_pages.h"

#include <windows.h>
#include <shellapi.h>

#include <atomic>

#include "web_hosts.h"

namespace {

// Joins adjacent literals at compile time, so host and path must both be wide string literals, not
// variables.
#define HTTP_PAGE(host, path) L"http://" host path

struct LinkButton {
  std::int32_t controlId;
  std::int32_t page;
};

constexpr LinkButton kLinkButtons[] = {
    {1061, WebPage_CustomerService}, {1060, WebPage_Recharge}, {1005, WebPage_Registration},
    {1056, WebPage_OfficialSite},    {1046, WebPage_Forum},    {1023, WebPage_Download},
    {1057, WebPage_Test},
};

// Atomic, so one thread can swap the opener while another is opening a page.
std::atomic<UrlOpener> g_urlOpener{ShellOpenUrl};

}  // namespace

bool GetWebPageUrl(std::int32_t index, std::wstring& url) {
  switch (index) {
    case WebPage_CustomerService:
      url = HTTP_PAGE(BREVANIX_PAGE_HOST_SERVICE, L"/");
      break;
    case WebPage_Recharge:
      url = HTTP_PAGE(BREVANIX_PAGE_HOST_ACCOUNT, L"/users/recharge/morvanta");
      break;
    case WebPage_Registration:
      url = HTTP_PAGE(BREVANIX_PAGE_HOST_ACCOUNT, L"/register/normal/");
      break;
    case WebPage_OfficialSite:
      url = HTTP_PAGE(BREVANIX_PAGE_HOST_OFFICIAL, L"/");
      break;
    case WebPage_Forum:
      url = HTTP_PAGE(BREVANIX_PAGE_HOST_FORUM, L"/");
      break;
    case WebPage_News:
      url = HTTP_PAGE(BREVANIX_PAGE_HOST_NEWS, L"/");
      break;
    case WebPage_Download:
      url = HTTP_PAGE(BREVANIX_PAGE_HOST_OFFICIAL, L"/download");
      break;
    default:
      // WebPage_Test and any number without a case end here, which is why the result is true for
      // every index.
      url = HTTP_PAGE(BREVANIX_PAGE_HOST_TEST, L":8833/orbelin/topic-1-1.html");
      break;
  }
  return true;
}

bool GetLinkButtonPage(std::int32_t controlId, std::int32_t& page) {
  for (const LinkButton& button : kLinkButtons) {
    if (button.controlId == controlId) {
      page = button.page;
      return true;
    }
  }
  return false;
}

void ShellOpenUrl(const std::wstring& url) {
  ShellExecuteW(nullptr, L"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// Returns the opener it replaces, so a caller can put it back later. OpenWebPage calls the stored
// one unchecked, so it must not be null.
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
