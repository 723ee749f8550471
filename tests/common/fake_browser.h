// Stand-ins for the embedded browser, so its events can be played in tests:
// under Wine no document ever completes without the browser engine.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <mshtmhst.h>

#include <mutex>
#include <string>
#include <vector>

// Fires the browser's DocumentComplete (dispatch id 259) into an event sink
// as the control does: the document by value, then the address as a
// variant by reference, in reverse order.
HRESULT FireDocumentComplete(IDispatch& sink, IDispatch* document, VARIANT* url);

// A document that may take a host handler (ICustomDoc).
class FakeDocument : public IDispatch, public ICustomDoc {
 public:
  explicit FakeDocument(bool customDoc) : customDoc_(customDoc) {}

  STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
  STDMETHODIMP_(ULONG) Release() override { return --references; }
  STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP SetUIHandler(IDocHostUIHandler* handler) override {
    handlers.push_back(handler);
    return S_OK;
  }

  ULONG references = 1;
  std::vector<IDocHostUIHandler*> handlers;

 private:
  bool customDoc_;
};

// The browser control's dispatch interface as the launcher uses it: the
// Document property (203) gives `document` (none: an empty result, as under
// Wine), and Navigate (104) records the address.
class FakeBrowserControl : public IDispatch {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* parameters, VARIANT* result, EXCEPINFO*,
                      UINT*) override;

  // The addresses navigated to, in order (any thread may ask).
  std::vector<std::wstring> Navigations();

  IDispatch* document = nullptr;

 private:
  std::mutex lock_;
  std::vector<std::wstring> navigations_;
};
