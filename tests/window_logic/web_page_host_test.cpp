// The news page's host handler, and the first-document rule played through a
// fake browser: without the browser engine no document ever completes under
// Wine, so the events come from the test.
#include "web_page_host.h"

#include <windows.h>
#include <mshtmhst.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser_host_handler.h"
#include "fake_browser.h"
#include "web_pages.h"

namespace {

// The standard id of IDispatch, which stands here for an interface that the handler doesn't offer.
const IID kIidDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

TEST(CRvBrowserHandler, AnswersForItsTwoInterfacesOnly) {
  CRvBrowserHandler handler;
  // The pointer starts out non-null, so the null after the refused query proves that
  // QueryInterface cleared it.
  void* object = &handler;
  EXPECT_EQ(E_NOINTERFACE, handler.QueryInterface(kIidDispatch, &object));
  EXPECT_EQ(nullptr, object);
  EXPECT_EQ(E_INVALIDARG, handler.QueryInterface(kIidUnknown, nullptr));
  ASSERT_EQ(S_OK, handler.QueryInterface(kIidUnknown, &object));
  EXPECT_EQ(static_cast<IDocHostUIHandler*>(&handler), object);
  ASSERT_EQ(S_OK, handler.QueryInterface(kIidDocHostUIHandler, &object));
  EXPECT_EQ(static_cast<IDocHostUIHandler*>(&handler), object);
  // The count starts at 0 and each of the two successful queries added one, so this AddRef gives
  // 3. The refused queries added nothing.
  EXPECT_EQ(3u, handler.AddRef());
  EXPECT_EQ(2u, handler.Release());
}

TEST(CRvBrowserHandler, AddRefTwiceThenReleaseOnceGivesOne) {
  CRvBrowserHandler handler;
  handler.AddRef();
  handler.AddRef();
  EXPECT_EQ(1u, handler.Release());
  EXPECT_EQ(0u, handler.Release());  // never frees itself: it is a member of the window
}

TEST(CRvBrowserHandler, HostInfoAddsItsFlagsAndKeepsTheCallersSize) {
  CRvBrowserHandler handler;
  wchar_t css[] = L"x";
  DOCHOSTUIINFO info = {};
  info.cbSize = sizeof(info);  // 32 on 64-bit Windows, 20 on 32-bit
  // The caller's own flag must survive: the handler adds its flags to those already there and
  // doesn't replace them.
  info.dwFlags = DOCHOSTUIFLAG_DIALOG;
  info.dwDoubleClick = DOCHOSTUIDBLCLK_SHOWCODE;
  info.pchHostCss = css;
  info.pchHostNS = css;
  ASSERT_EQ(S_OK, handler.GetHostInfo(&info));
  // The size belongs to the caller, and the handler leaves it as it came in.
  EXPECT_EQ(sizeof(info), info.cbSize);
  EXPECT_EQ(static_cast<DWORD>(DOCHOSTUIFLAG_DIALOG | DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO |
                               DOCHOSTUIFLAG_NO3DOUTERBORDER),
            info.dwFlags);
  // Unlike the flags, the double-click setting and the two string pointers are overwritten,
  // whatever the caller put there.
  EXPECT_EQ(static_cast<DWORD>(DOCHOSTUIDBLCLK_DEFAULT), info.dwDoubleClick);
  EXPECT_EQ(nullptr, info.pchHostCss);
  EXPECT_EQ(nullptr, info.pchHostNS);
  EXPECT_EQ(E_POINTER, handler.GetHostInfo(nullptr));
}

TEST(CRvBrowserHandler, NoMenuNoKeysNothingOffered) {
  CRvBrowserHandler handler;
  MSG key = {};
  key.message = WM_KEYDOWN;
  key.wParam = VK_F5;
  // S_OK tells the browser that the host has dealt with the key, so F5 doesn't reload the page.
  // For the context menu it likewise means that the browser shows none of its own.
  EXPECT_EQ(S_OK, handler.TranslateAccelerator(&key, nullptr, 0));
  POINT point = {10, 10};
  EXPECT_EQ(S_OK, handler.ShowContextMenu(0, &point, nullptr, nullptr));
  int marker = 0;
  // The address of "marker" only serves as a non-null start value and is never followed. A null
  // afterwards proves that the handler wrote the output and didn't just return S_OK.
  LPOLESTR optionKey = reinterpret_cast<LPOLESTR>(&marker);
  EXPECT_EQ(S_OK, handler.GetOptionKeyPath(&optionKey, 0));
  EXPECT_EQ(nullptr, optionKey);
  IDropTarget* drop = reinterpret_cast<IDropTarget*>(&marker);
  EXPECT_EQ(S_OK, handler.GetDropTarget(nullptr, &drop));
  EXPECT_EQ(nullptr, drop);
  IDispatch* external = reinterpret_cast<IDispatch*>(&marker);
  EXPECT_EQ(S_OK, handler.GetExternal(&external));
  EXPECT_EQ(nullptr, external);
  LPWSTR translated = reinterpret_cast<LPWSTR>(&marker);
  EXPECT_EQ(S_OK, handler.TranslateUrl(0, nullptr, &translated));
  EXPECT_EQ(nullptr, translated);
  IDataObject* filtered = reinterpret_cast<IDataObject*>(&marker);
  EXPECT_EQ(S_OK, handler.FilterDataObject(nullptr, &filtered));
  EXPECT_EQ(nullptr, filtered);
}

// The browser control as the page logic sees it.
class FakeView : public IWebBrowserView {
 public:
  // As with COM getters in general, the caller receives a reference of its own and has to release
  // it. The tests check this through the document's count.
  HRESULT GetDocument(IDispatch** out) override {
    *out = nullptr;
    if (FAILED(documentResult)) return documentResult;
    if (document == nullptr) return S_FALSE;  // what Wine gives without its engine
    document->AddRef();
    *out = document;
    return S_OK;
  }
  HRESULT Navigate(const std::wstring& url) override {
    navigations.push_back(url);
    // The blank page always opens, so a failing navigateResult hits only the news page that comes
    // after it.
    return url == L"about:blank" ? S_OK : navigateResult;
  }
  void ShowWithoutBorders() override { ++shows; }

  // Not owned: it points at a document on the test's stack.
  FakeDocument* document = nullptr;
  HRESULT documentResult = S_OK;
  HRESULT navigateResult = S_OK;
  std::vector<std::wstring> navigations;
  int shows = 0;
};

// The address comes from the page table itself, so these tests hold when the news address changes.
std::wstring NewsPage() {
  std::wstring url;
  GetWebPageUrl(WebPage_News, url);
  return url;
}

TEST(WebPageHost, FirstDocumentInstallsTheHandlerAndOpensTheNewsPageOnce) {
  CRvBrowserHandler handler;
  FakeDocument blank(true);
  FakeView view;
  view.document = &blank;
  WebPageHost page(view, handler);
  page.Begin();
  EXPECT_EQ(std::vector<std::wstring>{L"about:blank"}, view.navigations);
  EXPECT_EQ(0, view.shows);

  // The first completed document triggers everything at once: the handler is installed, the news
  // page is opened and the control is shown.
  page.OnDocumentComplete(&blank, nullptr);
  EXPECT_TRUE(page.documentCompleted());
  EXPECT_EQ((std::vector<std::wstring>{L"about:blank", NewsPage()}), view.navigations);
  EXPECT_EQ(std::vector<IDocHostUIHandler*>{&handler}, blank.handlers);
  EXPECT_EQ(1, view.shows);
  // Only the document's own reference is left.
  EXPECT_EQ(1u, blank.references);  // every reference taken was given back

  // The news page and pages opened inside it complete as well: nothing more.
  page.OnDocumentComplete(&blank, nullptr);
  page.OnDocumentComplete(&blank, nullptr);
  // Two more completions have come in by now, and all three counts are still those of the first
  // one.
  EXPECT_EQ(2u, view.navigations.size());
  EXPECT_EQ(1u, blank.handlers.size());
  EXPECT_EQ(1, view.shows);
}

TEST(WebPageHost, WithoutDocumentOrHandlerSupportTheNewsPageStillOpens) {
  for (const bool hasDocument : {false, true}) {
    SCOPED_TRACE(hasDocument);
    CRvBrowserHandler handler;
    FakeDocument plain(false);
    FakeView view;
    // Without a document the view answers S_FALSE, which is a success code, so a FAILED check lets
    // it through. In the second round there is a document, but it takes no handler. Neither may
    // keep the news page from opening.
    view.document = hasDocument ? &plain : nullptr;
    WebPageHost page(view, handler);
    page.Begin();
    // Both event arguments are null here, and the page logic has to manage without them.
    page.OnDocumentComplete(nullptr, nullptr);
    EXPECT_EQ((std::vector<std::wstring>{L"about:blank", NewsPage()}), view.navigations);
    EXPECT_EQ(1, view.shows);
    EXPECT_TRUE(plain.handlers.empty());
    EXPECT_EQ(1u, plain.references);
  }
}

TEST(WebPageHost, FailingDocumentOrNavigateLeavesTheControlAsItWas) {
  CRvBrowserHandler handler;
  FakeView broken;
  // A real error differs from S_FALSE: the work stops before the news page is requested, and the
  // control stays hidden.
  broken.documentResult = E_FAIL;
  WebPageHost first(broken, handler);
  first.Begin();
  first.OnDocumentComplete(nullptr, nullptr);
  EXPECT_EQ(std::vector<std::wstring>{L"about:blank"}, broken.navigations);
  EXPECT_EQ(0, broken.shows);

  FakeView refusing;
  refusing.navigateResult = E_FAIL;
  WebPageHost second(refusing, handler);
  second.Begin();
  second.OnDocumentComplete(nullptr, nullptr);
  // The view records a request before it answers, so the refused news page is counted. The control
  // is shown only if that request succeeds.
  EXPECT_EQ(2u, refusing.navigations.size());
  EXPECT_EQ(0, refusing.shows);
}

TEST(WebPageHost, NoDocumentCompleteMeansTheAreaStaysHidden) {
  CRvBrowserHandler handler;
  FakeView view;
  WebPageHost page(view, handler);
  page.Begin();
  // Begin alone only asks for the blank page. Until a completion event arrives nothing is shown,
  // so a browser that never reports one leaves the area hidden.
  EXPECT_FALSE(page.documentCompleted());
  EXPECT_EQ(0, view.shows);
}

}  // namespace
