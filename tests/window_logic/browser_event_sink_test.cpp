// The main window's sink of the browser's events, played as the control
// fires them: DocumentComplete reaches the handler with its document and
// address, WindowSetTop is taken, every other event is left alone.
#include "browser_event_sink.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "browser_host_handler.h"
#include "browser_view.h"
#include "fake_browser.h"

namespace {

const IID kIidDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr DISPID kDispidNavigateError = 271;

struct Completion {
  IDispatch* document;
  VARIANT* address;  // what the address argument refers to
};

HRESULT Fire(CBrowserEventSink& sink, DISPID id, VARIANTARG* arguments, UINT count) {
  DISPPARAMS parameters = {arguments, nullptr, count, 0};
  return sink.Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters, nullptr, nullptr, nullptr);
}

TEST(CBrowserEventSink, DocumentCompleteReachesTheHandlerWithItsDocumentAndAddress) {
  std::vector<Completion> completions;
  CBrowserEventSink sink([&](IDispatch* document, VARIANT* url) {
    completions.push_back({document, url != nullptr && url->vt == (VT_VARIANT | VT_BYREF) ? url->pvarVal : nullptr});
  });
  FakeDocument document(true);
  IDispatch* documentPointer = &document;
  VARIANT address;
  VariantInit(&address);
  address.vt = VT_BSTR;
  address.bstrVal = nullptr;

  // The control passes the document by value or by reference.
  EXPECT_EQ(S_OK, FireDocumentComplete(sink, &document, &address));
  VARIANTARG byReference[2] = {};
  byReference[0].vt = VT_VARIANT | VT_BYREF;
  byReference[0].pvarVal = &address;
  byReference[1].vt = VT_DISPATCH | VT_BYREF;
  byReference[1].ppdispVal = &documentPointer;
  EXPECT_EQ(S_OK, Fire(sink, kDispidDocumentComplete, byReference, 2));
  ASSERT_EQ(2u, completions.size());
  for (const Completion& completion : completions) {
    EXPECT_EQ(static_cast<IDispatch*>(&document), completion.document);
    EXPECT_EQ(&address, completion.address);
  }
  EXPECT_EQ(1u, document.references);  // the sink keeps no reference

  // A malformed event reaches nobody.
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, Fire(sink, kDispidDocumentComplete, byReference, 1));
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, sink.Invoke(kDispidDocumentComplete, IID_NULL, 0, DISPATCH_METHOD, nullptr,
                                              nullptr, nullptr, nullptr));
  VARIANTARG top = {};
  top.vt = VT_I4;
  top.lVal = 1;
  EXPECT_EQ(S_OK, Fire(sink, kDispidWindowSetTop, &top, 1));
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, Fire(sink, kDispidNavigateError, byReference, 2));
  EXPECT_EQ(2u, completions.size());
}

TEST(CBrowserEventSink, AnswersAsTheBrowsersEventInterfaceAndLivesWithItsOwner) {
  CBrowserEventSink sink(nullptr);
  void* object = nullptr;
  for (const IID& iid : {kIidUnknown, kIidDispatch, kIidWebBrowserEvents2}) {
    ASSERT_EQ(S_OK, sink.QueryInterface(iid, &object));
    EXPECT_EQ(static_cast<IDispatch*>(&sink), object);
  }
  EXPECT_EQ(E_NOINTERFACE, sink.QueryInterface(kIidDocHostUIHandler, &object));
  EXPECT_EQ(nullptr, object);
  EXPECT_EQ(E_INVALIDARG, sink.QueryInterface(kIidUnknown, nullptr));
  EXPECT_EQ(2u, sink.Release());
  // Without a control to connect to, nothing is connected.
  FakeBrowserControl control;
  EXPECT_FALSE(sink.Connect(&control));
  EXPECT_FALSE(sink.Connect(nullptr));
}

}  // namespace
