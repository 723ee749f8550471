/*
 * Registers a COM sink with the browser control and forwards its DocumentComplete event. Connect
 * finds the connection point for the browser's events and keeps it with the cookie from Advise,
 * which Disconnect needs to undo that registration. Events then arrive at Invoke, which picks the
 * action by id. The reference count never controls the object's lifetime, so the registration has
 * to end before the object does; the destructor sees to that.
 */
#include "browser_event_sink.h"

#include <ocidl.h>

#include "browser_host_handler.h"
#include "browser_view.h"

const IID kIidWebBrowserEvents2 = {0x34A715A0, 0x6587, 0x11D0, {0x92, 0x4A, 0x00, 0x20, 0xAF, 0xC7, 0xAC, 0x4D}};

namespace {

const IID kIidDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The document argument of DocumentComplete, by value or by reference.
IDispatch* DispatchArgument(const VARIANT& argument) {
  // The pointer is borrowed from the event's arguments with no reference added, so a handler that
  // keeps it beyond the call must add its own.
  if (argument.vt == VT_DISPATCH) return argument.pdispVal;
  if (argument.vt == (VT_DISPATCH | VT_BYREF) && argument.ppdispVal != nullptr) return *argument.ppdispVal;
  return nullptr;
}

}  // namespace

bool CBrowserEventSink::Connect(IUnknown* control) {
  // The old connection ends before the new control is examined, so a failed Connect leaves the
  // sink unconnected.
  Disconnect();
  if (control == nullptr) return false;
  IConnectionPointContainer* container = nullptr;
  if (FAILED(control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))) ||
      container == nullptr) {
    return false;
  }
  IConnectionPoint* point = nullptr;
  const HRESULT found = container->FindConnectionPoint(kIidWebBrowserEvents2, &point);
  // The container is needed only for the lookup and is released before the result is checked,
  // which covers both outcomes.
  container->Release();
  if (FAILED(found) || point == nullptr) return false;
  DWORD cookie = 0;
  if (FAILED(point->Advise(static_cast<IDispatch*>(this), &cookie))) {
    point->Release();
    return false;
  }
  // Stored only after Advise succeeds, so a non-null point_ means a live registration and one
  // reference to release.
  point_ = point;
  cookie_ = cookie;
  return true;
}

void CBrowserEventSink::Disconnect() {
  if (point_ == nullptr) return;
  point_->Unadvise(cookie_);
  point_->Release();
  point_ = nullptr;
  cookie_ = 0;
}

STDMETHODIMP CBrowserEventSink::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_INVALIDARG;
  *object = nullptr;
  // The browser's event interface is a dispatch interface whose events come through Invoke, so one
  // IDispatch pointer serves all three ids.
  if (!IsEqualIID(iid, kIidUnknown) && !IsEqualIID(iid, kIidDispatch) && !IsEqualIID(iid, kIidWebBrowserEvents2)) {
    return E_NOINTERFACE;
  }
  *object = static_cast<IDispatch*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CBrowserEventSink::AddRef() { return static_cast<ULONG>(++references_); }

STDMETHODIMP_(ULONG) CBrowserEventSink::Release() { return static_cast<ULONG>(--references_); }

STDMETHODIMP CBrowserEventSink::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_INVALIDARG;
  *count = 0;
  return S_OK;
}

STDMETHODIMP CBrowserEventSink::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info != nullptr) *info = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP CBrowserEventSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

STDMETHODIMP CBrowserEventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT*, EXCEPINFO*,
                                       UINT*) {
  switch (id) {
    case kDispidDocumentComplete:
      // Arguments come in reverse order: the address last, the document first.
      if (parameters == nullptr || parameters->cArgs != 2 || parameters->rgvarg == nullptr) return DISP_E_BADPARAMCOUNT;
      // An argument of another type still reaches the handler, with a null document.
      if (onDocumentComplete_) onDocumentComplete_(DispatchArgument(parameters->rgvarg[1]), &parameters->rgvarg[0]);
      return S_OK;
    case kDispidWindowSetTop:
      return S_OK;
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}
