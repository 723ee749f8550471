/*
 * Answers the calls MSHTML makes to its host with fixed replies that switch off the control's own
 * menu, keys and borders. QueryInterface hands out the object and counts a reference; the count is
 * the one value that changes between calls. Callbacks with an output pointer share SetNull, and
 * GetHostInfo fills in the caller's record.
 */
#include "browser_host_handler.h"

#include <cstring>

const IID kIidUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID kIidDocHostUIHandler = {0xBD3F23C0, 0xD43E, 0x11CF, {0x89, 0x3B, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x1A}};
const IID kIidCustomDoc = {0x3050F3F0, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};

namespace {

bool SameIid(REFIID a, const IID& b) { return std::memcmp(&a, &b, sizeof(IID)) == 0; }

// A null `out` is accepted and still yields S_OK; otherwise the caller gets a defined null, not an
// unset pointer.
template <class T>
HRESULT SetNull(T** out) {
  if (out != nullptr) *out = nullptr;
  return S_OK;
}

}  // namespace

STDMETHODIMP CRvBrowserHandler::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_INVALIDARG;
  *object = nullptr;
  // The output is already null here, so a refused id, kIidCustomDoc included, leaves the caller no
  // stale pointer.
  if (!SameIid(iid, kIidUnknown) && !SameIid(iid, kIidDocHostUIHandler)) return E_NOINTERFACE;
  *object = static_cast<IDocHostUIHandler*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CRvBrowserHandler::AddRef() { return static_cast<ULONG>(++references_); }

// The count starts at 0 and decides nothing, so the owner must keep the object alive while the
// browser holds a pointer to it.
STDMETHODIMP_(ULONG) CRvBrowserHandler::Release() { return static_cast<ULONG>(--references_); }

// S_OK tells MSHTML that the host has dealt with the menu; S_FALSE would bring up the default one.
STDMETHODIMP CRvBrowserHandler::ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) { return S_OK; }

STDMETHODIMP CRvBrowserHandler::GetHostInfo(DOCHOSTUIINFO* info) {
  if (info == nullptr) return E_POINTER;
  // The record's size is the caller's: it differs between 32 and 64 bits.
  info->dwFlags |= DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO | DOCHOSTUIFLAG_NO3DOUTERBORDER;
  info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
  info->pchHostCss = nullptr;
  info->pchHostNS = nullptr;
  return S_OK;
}

STDMETHODIMP CRvBrowserHandler::ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                                       IOleInPlaceUIWindow*) {
  return S_OK;
}
STDMETHODIMP CRvBrowserHandler::HideUI() { return S_OK; }
STDMETHODIMP CRvBrowserHandler::UpdateUI() { return S_OK; }
STDMETHODIMP CRvBrowserHandler::EnableModeless(BOOL) { return S_OK; }
STDMETHODIMP CRvBrowserHandler::OnDocWindowActivate(BOOL) { return S_OK; }
STDMETHODIMP CRvBrowserHandler::OnFrameWindowActivate(BOOL) { return S_OK; }
STDMETHODIMP CRvBrowserHandler::ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) { return S_OK; }
STDMETHODIMP CRvBrowserHandler::TranslateAccelerator(LPMSG, const GUID*, DWORD) { return S_OK; }
STDMETHODIMP CRvBrowserHandler::GetOptionKeyPath(LPOLESTR* key, DWORD) { return SetNull(key); }
STDMETHODIMP CRvBrowserHandler::GetDropTarget(IDropTarget*, IDropTarget** replacement) {
  return SetNull(replacement);
}
STDMETHODIMP CRvBrowserHandler::GetExternal(IDispatch** external) { return SetNull(external); }
STDMETHODIMP CRvBrowserHandler::TranslateUrl(DWORD, LPWSTR, LPWSTR* translated) { return SetNull(translated); }
STDMETHODIMP CRvBrowserHandler::FilterDataObject(IDataObject*, IDataObject** filtered) { return SetNull(filtered); }
