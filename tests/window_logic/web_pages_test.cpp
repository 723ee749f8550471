/*
 * Checks which address belongs to each link button and page index, and that other controls open
 * nothing. The fixture swaps the process-wide opener for a recorder, so a button press ends in a
 * list and not in a browser. Tests that only look something up also check that this list stayed
 * empty.
 */
#include "web_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resource_ids.h"
#include "web_hosts.h"

namespace {

// The recorder is a plain function without an object, so what it collects has to live at file
// level.
std::vector<std::wstring> g_opened;
void RecordUrl(const std::wstring& url) { g_opened.push_back(url); }

// Every page opened in these tests goes to the recorder, never to the shell.
class WebPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_opened.clear();
    // The opener that was installed before is kept, and TearDown puts it back.
    previous_ = SetUrlOpener(RecordUrl);
  }
  void TearDown() override { SetUrlOpener(previous_); }

  UrlOpener previous_ = nullptr;
};

const std::wstring kHttp = L"http://";

TEST_F(WebPagesTest, EachLinkButtonOpensExactlyItsAddress) {
  const struct {
    std::int32_t control;
    std::wstring address;
  } buttons[] = {
      {IDC_MAIN_CUSTOMER_SERVICE, kHttp + BREVANIX_PAGE_HOST_SERVICE + L"/"},
      {IDC_MAIN_RECHARGE, kHttp + BREVANIX_PAGE_HOST_ACCOUNT + L"/users/recharge/morvanta"},
      {IDC_MAIN_REGISTRATION, kHttp + BREVANIX_PAGE_HOST_ACCOUNT + L"/register/normal/"},
      {IDC_MAIN_OFFICIAL_SITE, kHttp + BREVANIX_PAGE_HOST_OFFICIAL + L"/"},
      {IDC_MAIN_FORUM, kHttp + BREVANIX_PAGE_HOST_FORUM + L"/"},
      {IDC_MAIN_DOWNLOAD, kHttp + BREVANIX_PAGE_HOST_OFFICIAL + L"/download"},
  };
  for (const auto& button : buttons) {
    SCOPED_TRACE(button.control);
    // Emptied for each button, so the comparison also catches a press that opens two pages.
    g_opened.clear();
    EXPECT_TRUE(OpenLinkButtonPage(button.control));
    EXPECT_EQ(std::vector<std::wstring>{button.address}, g_opened);
  }
}

TEST_F(WebPagesTest, PageTable) {
  const struct {
    std::int32_t index;
    std::wstring address;
  } pages[] = {
      {6, kHttp + BREVANIX_PAGE_HOST_NEWS + L"/"},
      {0, kHttp + BREVANIX_PAGE_HOST_TEST + L":8833/orbelin/topic-1-1.html"},
      {8, kHttp + BREVANIX_PAGE_HOST_TEST + L":8833/orbelin/topic-1-1.html"},
      {-1, kHttp + BREVANIX_PAGE_HOST_TEST + L":8833/orbelin/topic-1-1.html"},
  };
  for (const auto& page : pages) {
    // Starts non-empty, to show that the address replaces the old text and isn't added to it.
    // Indexes 0, 8 and -1 all succeed with the test page's address, so callers get no error for
    // them.
    std::wstring url = L"left over";
    EXPECT_TRUE(GetWebPageUrl(page.index, url));
    EXPECT_EQ(page.address, url);
  }
  EXPECT_TRUE(g_opened.empty());
}

TEST_F(WebPagesTest, TheTemplatesPlainButtonLeadsToTheTestPage) {
  // Looked up only: the test page lies in a local network and is never opened.
  std::int32_t page = -1;
  EXPECT_TRUE(GetLinkButtonPage(IDC_MAIN_TEST_PAGE, page));
  EXPECT_EQ(WebPage_Test, page);
}

TEST_F(WebPagesTest, OtherControlsOpenNothing) {
  for (const std::int32_t control :
       {IDC_MAIN_START_GAME, IDC_MAIN_START_UPDATE, IDC_MAIN_SETTINGS, IDC_MAIN_MINIMISE, 0}) {
    std::int32_t page = -1;
    EXPECT_FALSE(GetLinkButtonPage(control, page));
    EXPECT_FALSE(OpenLinkButtonPage(control));
  }
  EXPECT_TRUE(g_opened.empty());
}

// SetUp has just stored the opener it replaced. This holds in any test order, because each test
// restores it at its end.
TEST_F(WebPagesTest, TheShellIsTheOpenerOutsideTests) { EXPECT_EQ(&ShellOpenUrl, previous_); }

}  // namespace
