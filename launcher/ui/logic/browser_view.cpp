/*
 * Drives the browser control through late-bound IDispatch calls and adjusts its window directly.
 * The constructor takes a reference that the destructor gives back, so the control outlives this
 * object. Control and window may each be null: the dispatch calls then fail with E_POINTER, and
 * the window call does nothing.
 */
#include "browser_view.h"

DispatchBrowserView::DispatchBrowserView(IDispatch* control, HWND window) : control_(control), window_(window) {
  if (control_ != nullptr) control_->AddRef();
}

DispatchBrowserView::~DispatchBrowserView() {
  if (control_ != nullptr) control_->Release();
}

HRESULT DispatchBrowserView::GetDocument(IDispatch** document) {
  *document = nullptr;
  if (control_ == nullptr) return E_POINTER;
  DISPPARAMS none = {};
  VARIANT result;
  VariantInit(&result);
  const HRESULT hr = control_->Invoke(kDispidDocument, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                                      &result, nullptr, nullptr);
  if (FAILED(hr)) return hr;
  // Only a non-null dispatch pointer counts as a document. It is not cleared here, because
  // VariantClear would release the reference being handed over.
  if (result.vt == VT_DISPATCH && result.pdispVal != nullptr) {
    *document = result.pdispVal;  // the reference passes to the caller
    return S_OK;
  }
  VariantClear(&result);
  // S_FALSE passes SUCCEEDED, so callers must also test the pointer for null.
  return S_FALSE;
}

HRESULT DispatchBrowserView::Navigate(const std::wstring& url) {
  if (control_ == nullptr) return E_POINTER;
  BSTR address = SysAllocStringLen(url.data(), static_cast<UINT>(url.size()));
  if (address == nullptr) return E_OUTOFMEMORY;
  // Flags, target frame, post data and headers: empty, passed by reference.
  VARIANT empty[4];
  // DISPPARAMS holds arguments last to first: index 4 is the address, 3 the flags, 2 the target
  // frame, 1 the post data and 0 the headers.
  VARIANTARG arguments[5];
  for (int i = 0; i < 4; ++i) {
    VariantInit(&empty[i]);
    VariantInit(&arguments[i]);
    arguments[i].vt = VT_VARIANT | VT_BYREF;
    arguments[i].pvarVal = &empty[i];
  }
  // Arguments go in reverse order: the address last.
  VariantInit(&arguments[4]);
  arguments[4].vt = VT_BSTR;
  arguments[4].bstrVal = address;
  DISPPARAMS parameters = {arguments, nullptr, 5, 0};
  const HRESULT hr = control_->Invoke(kDispidNavigate, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                                      &parameters, nullptr, nullptr, nullptr);
  // The caller of Invoke still owns its arguments, so the string is freed whether or not the call
  // succeeded.
  SysFreeString(address);
  return hr;
}

void DispatchBrowserView::ShowWithoutBorders() {
  if (window_ == nullptr) return;
  SetWindowLongPtrW(window_, GWL_STYLE, GetWindowLongPtrW(window_, GWL_STYLE) & ~(WS_VSCROLL | WS_HSCROLL));
  SetWindowLongPtrW(window_, GWL_EXSTYLE,
                    GetWindowLongPtrW(window_, GWL_EXSTYLE) & ~(WS_EX_STATICEDGE | WS_EX_WINDOWEDGE));
  ShowWindow(window_, SW_SHOW);
}
