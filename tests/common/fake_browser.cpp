/*
 * Plays both ends of the browser's dispatch interface for tests: it fires an event into a sink,
 * and it answers property reads and navigation calls as the control would. Navigations are stored
 * under a lock, so they can be read from another thread.
 */
#include "fake_browser.h"

namespace {

const IID kIidUnknownValue = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID kIidDispatchValue = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID kIidCustomDocValue = {0x3050F3F0, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
constexpr DISPID kDocument = 203;
constexpr DISPID kNavigate = 104;

}  // namespace

HRESULT FireDocumentComplete(IDispatch& sink, IDispatch* document, VARIANT* url) {
  constexpr DISPID kDocumentComplete = 259;
  VARIANTARG arguments[2] = {};
  // Dispatch arguments run backwards, so index 0 holds the second parameter, the address.
  arguments[0].vt = VT_VARIANT | VT_BYREF;
  arguments[0].pvarVal = url;
  arguments[1].vt = VT_DISPATCH;
  // No reference is added, so the caller must keep the document alive during the call.
  arguments[1].pdispVal = document;
  DISPPARAMS parameters = {arguments, nullptr, 2, 0};
  return sink.Invoke(kDocumentComplete, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters, nullptr,
                     nullptr, nullptr);
}

STDMETHODIMP FakeDocument::QueryInterface(REFIID iid, void** object) {
  *object = nullptr;
  // IUnknown is reached through IDispatch because both base classes contain one. Using the same
  // path for each request keeps the object's identity pointer the same.
  if (IsEqualIID(iid, kIidUnknownValue) || IsEqualIID(iid, kIidDispatchValue)) {
    *object = static_cast<IDispatch*>(this);
  } else if (customDoc_ && IsEqualIID(iid, kIidCustomDocValue)) {
    *object = static_cast<ICustomDoc*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

STDMETHODIMP FakeBrowserControl::QueryInterface(REFIID iid, void** object) {
  *object = nullptr;
  if (!IsEqualIID(iid, kIidUnknownValue) && !IsEqualIID(iid, kIidDispatchValue)) return E_NOINTERFACE;
  *object = static_cast<IDispatch*>(this);
  // No AddRef is needed, as this class keeps no count and its owner decides how long it lives.
  return S_OK;
}

STDMETHODIMP FakeBrowserControl::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* parameters,
                                        VARIANT* result, EXCEPINFO*, UINT*) {
  if (id == kDocument && (flags & DISPATCH_PROPERTYGET) != 0 && result != nullptr) {
    VariantInit(result);
    // Without a document the result stays VT_EMPTY and the call still succeeds.
    if (document != nullptr) {
      // The reference passes to the caller, who releases it by clearing the variant.
      document->AddRef();
      result->vt = VT_DISPATCH;
      result->pdispVal = document;
    }
    return S_OK;
  }
  if (id == kNavigate && (flags & DISPATCH_METHOD) != 0 && parameters != nullptr && parameters->cArgs >= 1) {
    // Arguments in reverse order: the address is the last one.
    const VARIANT& address = parameters->rgvarg[parameters->cArgs - 1];
    if (address.vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
    std::lock_guard<std::mutex> guard(lock_);
    navigations_.emplace_back(address.bstrVal != nullptr ? address.bstrVal : L"");
    return S_OK;
  }
  return DISP_E_MEMBERNOTFOUND;
}

std::vector<std::wstring> FakeBrowserControl::Navigations() {
  std::lock_guard<std::mutex> guard(lock_);
  // Returns a copy made under the lock, so the caller can walk it while more addresses arrive.
  return navigations_;
}
