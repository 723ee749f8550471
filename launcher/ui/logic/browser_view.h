// The embedded browser control (control IDC_MAIN_WEB_PAGE) as the news page
// uses it, reached through the control's dispatch interface: property 203
// Document and method 104 Navigate.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <string>

#include "web_page_host.h"

constexpr DISPID kDispidDocument = 203;
constexpr DISPID kDispidNavigate = 104;
// Events of the control that the main window sinks.
constexpr DISPID kDispidDocumentComplete = 259;
constexpr DISPID kDispidWindowSetTop = 265;

class DispatchBrowserView : public IWebBrowserView {
 public:
  // `control` is the browser's dispatch interface (kept referenced), `window`
  // the control's window.
  DispatchBrowserView(IDispatch* control, HWND window);
  ~DispatchBrowserView() override;
  DispatchBrowserView(const DispatchBrowserView&) = delete;
  DispatchBrowserView& operator=(const DispatchBrowserView&) = delete;

  HRESULT GetDocument(IDispatch** document) override;
  // The address and four empty optional arguments.
  HRESULT Navigate(const std::wstring& url) override;
  void ShowWithoutBorders() override;

 private:
  IDispatch* control_;
  HWND window_;
};
