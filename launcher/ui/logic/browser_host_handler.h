// The document host handler that the main window installs on its embedded
// browser's first document: the news page then shows no borders, no scroll
// bars and no context menu, and the browser's own keyboard commands do
// nothing. It lives and ends with the main window; Release never frees it.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <mshtmhst.h>

#include <atomic>

// Interface ids as the handler compares them (16-byte values).
extern const IID kIidUnknown;           // {00000000-0000-0000-C000-000000000046}
extern const IID kIidDocHostUIHandler;  // {BD3F23C0-D43E-11CF-893B-00AA00BDCE1A}
extern const IID kIidCustomDoc;         // {3050F3F0-98B5-11CF-BB82-00AA00BDCE0B}

class CRvBrowserHandler : public IDocHostUIHandler {
 public:
  CRvBrowserHandler() = default;
  CRvBrowserHandler(const CRvBrowserHandler&) = delete;
  CRvBrowserHandler& operator=(const CRvBrowserHandler&) = delete;

  // IUnknown: this object for IUnknown and IDocHostUIHandler only.
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // IDocHostUIHandler.
  STDMETHODIMP ShowContextMenu(DWORD id, POINT* point, IUnknown* target, IDispatch* object) override;
  // Adds no 3-D border, no outer 3-D border and no scroll bars to the
  // flags; keeps the caller's record size.
  STDMETHODIMP GetHostInfo(DOCHOSTUIINFO* info) override;
  STDMETHODIMP ShowUI(DWORD id, IOleInPlaceActiveObject* active, IOleCommandTarget* target,
                      IOleInPlaceFrame* frame, IOleInPlaceUIWindow* document) override;
  STDMETHODIMP HideUI() override;
  STDMETHODIMP UpdateUI() override;
  STDMETHODIMP EnableModeless(BOOL enable) override;
  STDMETHODIMP OnDocWindowActivate(BOOL activate) override;
  STDMETHODIMP OnFrameWindowActivate(BOOL activate) override;
  STDMETHODIMP ResizeBorder(LPCRECT border, IOleInPlaceUIWindow* window, BOOL frameWindow) override;
  // Every key counts as handled: the browser's own commands never run.
  STDMETHODIMP TranslateAccelerator(LPMSG message, const GUID* group, DWORD command) override;
  STDMETHODIMP GetOptionKeyPath(LPOLESTR* key, DWORD reserved) override;
  STDMETHODIMP GetDropTarget(IDropTarget* target, IDropTarget** replacement) override;
  STDMETHODIMP GetExternal(IDispatch** external) override;
  STDMETHODIMP TranslateUrl(DWORD reserved, LPWSTR url, LPWSTR* translated) override;
  STDMETHODIMP FilterDataObject(IDataObject* object, IDataObject** filtered) override;

  virtual ~CRvBrowserHandler() = default;

 private:
  std::atomic<LONG> references_{0};
};
