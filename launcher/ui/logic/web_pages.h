// The game's web pages: the page table, the link buttons that open them in
// the player's default browser, and the one seam through which every page is
// opened (tests put a recorder there, so no test starts a browser).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum WebPage : std::int32_t {
  WebPage_Test = 0,  // a web server of the local network; also any other index
  WebPage_CustomerService = 1,
  WebPage_Recharge = 2,
  WebPage_Registration = 3,
  WebPage_OfficialSite = 4,
  WebPage_Forum = 5,
  WebPage_News = 6,  // shown inside the main window
  WebPage_Download = 7,
};

// Writes the page's address into `url`; always true.
bool GetWebPageUrl(std::int32_t index, std::wstring& url);

// The page a link button of the main window opens; false for a control that
// is no link button.
bool GetLinkButtonPage(std::int32_t controlId, std::int32_t& page);
// The control ids of every link button, in the table's order.
std::vector<std::int32_t> LinkButtonControls();

// Opens an address in the player's default browser: the shell's "open" with
// no owner window, parameters or folder, SW_SHOWNORMAL. Its result is not
// looked at.
void ShellOpenUrl(const std::wstring& url);

// Where pages are opened; ShellOpenUrl unless a test replaced it. Returns the
// previous opener.
using UrlOpener = void (*)(const std::wstring& url);
UrlOpener SetUrlOpener(UrlOpener opener);

// Opens page `index` through the current opener.
void OpenWebPage(std::int32_t index);
// The link button handler: opens the button's page; false (nothing opened)
// for a control that is no link button.
bool OpenLinkButtonPage(std::int32_t controlId);
