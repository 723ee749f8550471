// One smoke test with the real browser control, hosted under Wine without
// its browser engine: the navigation to a closed port ends in NavigateError
// and no document completes; the news page logic never waits on it, the
// message loop goes on, and the page area stays hidden. (The area shown after
// a first completed document is tested through the page logic's seam.)
#include <windows.h>
#include <ole2.h>
#include <ocidl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "browser_host_handler.h"
#include "browser_view.h"
#include "web_page_host.h"

namespace {

constexpr DISPID kDispidNavigateError = 271;
// DWebBrowserEvents2.
const IID kIidWebBrowserEvents2 = {0x34A715A0, 0x6587, 0x11D0, {0x92, 0x4A, 0x00, 0x20, 0xAF, 0xC7, 0xAC, 0x4D}};
const IID kIidDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The event sink: DocumentComplete goes to the page logic, as the main
// window's sink map does; the rest is only noted.
class EventSink : public IDispatch {
 public:
  explicit EventSink(WebPageHost& page) : page_(page) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    if (IsEqualIID(iid, kIidUnknown) || IsEqualIID(iid, kIidDispatch) || IsEqualIID(iid, kIidWebBrowserEvents2)) {
      *object = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  STDMETHODIMP_(ULONG) Release() override { return --references_; }
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT*, EXCEPINFO*, UINT*) override {
    events.push_back(id);
    if (id == kDispidDocumentComplete && parameters != nullptr && parameters->cArgs == 2) {
      // Arguments in reverse order: the document, then the address.
      IDispatch* document = parameters->rgvarg[1].vt == VT_DISPATCH ? parameters->rgvarg[1].pdispVal : nullptr;
      page_.OnDocumentComplete(document, &parameters->rgvarg[0]);
    }
    return S_OK;
  }

  std::vector<DISPID> events;

 private:
  WebPageHost& page_;
  std::atomic<ULONG> references_{1};
};

bool Seen(const std::vector<DISPID>& events, DISPID id) {
  for (const DISPID event : events) {
    if (event == id) return true;
  }
  return false;
}

TEST(NewsPageBrowser, TheRealControlIsNeverWaitedOn) {
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  HMODULE atl = LoadLibraryW(L"atl.dll");
  ASSERT_NE(nullptr, atl);
  using AxInit = BOOL(WINAPI*)();
  using AxGetControl = HRESULT(WINAPI*)(HWND, IUnknown**);
  const auto axInit = reinterpret_cast<AxInit>(reinterpret_cast<void*>(GetProcAddress(atl, "AtlAxWinInit")));
  const auto axGetControl =
      reinterpret_cast<AxGetControl>(reinterpret_cast<void*>(GetProcAddress(atl, "AtlAxGetControl")));
  ASSERT_TRUE(axInit != nullptr && axGetControl != nullptr);
  ASSERT_TRUE(axInit());

  HWND parent = CreateWindowExW(0, L"STATIC", L"main window", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(nullptr, parent);
  // The page area starts hidden, with the borders the page logic takes off.
  HWND area = CreateWindowExW(WS_EX_STATICEDGE, L"AtlAxWin", L"{8856F961-340A-11D0-A96B-00C04FD705A2}",
                              WS_CHILD | WS_VSCROLL, 24, 205, 523, 324, parent, nullptr, GetModuleHandleW(nullptr),
                              nullptr);
  ASSERT_NE(nullptr, area);
  IUnknown* control = nullptr;
  ASSERT_EQ(S_OK, axGetControl(area, &control));
  IDispatch* dispatch = nullptr;
  ASSERT_EQ(S_OK, control->QueryInterface(kIidDispatch, reinterpret_cast<void**>(&dispatch)));

  {
    CRvBrowserHandler handler;
    DispatchBrowserView view(dispatch, area);
    // Nothing leaves the machine: the news page is a closed local port.
    WebPageHost page(view, handler, L"http://127.0.0.1:9/");
    EventSink sink(page);
    IConnectionPointContainer* container = nullptr;
    IConnectionPoint* point = nullptr;
    DWORD cookie = 0;
    ASSERT_EQ(S_OK, control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)));
    ASSERT_EQ(S_OK, container->FindConnectionPoint(kIidWebBrowserEvents2, &point));
    ASSERT_EQ(S_OK, point->Advise(&sink, &cookie));

    const DWORD beforeBegin = GetTickCount();
    page.Begin();  // returns at once: the window's set-up goes on
    EXPECT_LT(GetTickCount() - beforeBegin, 2000u) << "the page logic waited on the control";

    // The message loop runs on while the control works. Without the browser
    // engine (as here) the control ends its navigation to the closed port
    // with NavigateError and never completes a document.
    const DWORD begin = GetTickCount();
    while (!Seen(sink.events, kDispidDocumentComplete) && !Seen(sink.events, kDispidNavigateError) &&
           GetTickCount() - begin < 10000) {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    std::string events;
    for (const DISPID event : sink.events) events += " " + std::to_string(event);
    EXPECT_TRUE(Seen(sink.events, kDispidNavigateError)) << "events:" << events;
    EXPECT_FALSE(Seen(sink.events, kDispidDocumentComplete)) << "events:" << events;
    EXPECT_FALSE(page.documentCompleted());
    // No document completed: the page area stays hidden, with its borders.
    EXPECT_EQ(0, GetWindowLongPtrW(area, GWL_STYLE) & WS_VISIBLE);
    point->Unadvise(cookie);
    point->Release();
    container->Release();
  }
  dispatch->Release();
  control->Release();
  DestroyWindow(parent);
  CoUninitialize();
}

}  // namespace
