// The main window's sink of the embedded browser's events: DocumentComplete
// goes to the window's handler, WindowSetTop is taken and does nothing, and
// every other event is left alone. It lives and ends with the main window;
// Release never frees it.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <ocidl.h>

#include <atomic>
#include <functional>

// The browser's event interface, DWebBrowserEvents2.
extern const IID kIidWebBrowserEvents2;  // {34A715A0-6587-11D0-924A-0020AFC7AC4D}

class CBrowserEventSink : public IDispatch {
 public:
  using DocumentCompleteHandler = std::function<void(IDispatch* document, VARIANT* url)>;

  explicit CBrowserEventSink(DocumentCompleteHandler onDocumentComplete)
      : onDocumentComplete_(std::move(onDocumentComplete)) {}
  CBrowserEventSink(const CBrowserEventSink&) = delete;
  CBrowserEventSink& operator=(const CBrowserEventSink&) = delete;
  virtual ~CBrowserEventSink() { Disconnect(); }

  // Connects the sink to a browser control's events; false when the control
  // offers none. One control at a time.
  bool Connect(IUnknown* control);
  void Disconnect();

  // IUnknown: IUnknown, IDispatch and the browser's event interface.
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // IDispatch: the sink has no type information; events come by their ids.
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
  STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                      EXCEPINFO* exception, UINT* argumentError) override;

 private:
  DocumentCompleteHandler onDocumentComplete_;
  std::atomic<LONG> references_{0};
  IConnectionPoint* point_ = nullptr;
  DWORD cookie_ = 0;
};
