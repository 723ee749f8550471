// The main window's web page (control IDC_MAIN_WEB_PAGE): the template's
// place for the page area, with the system's WebBrowser control hosted inside
// it and kept to its size. The page logic reaches the control's Document and
// Navigate through IWebBrowserView; the area shows only once
// ShowWithoutBorders has revealed it. A test hands in a stand-in for the control's dispatch
// interface instead of the real control.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <memory>

#include "browser_view.h"
#include "classlib/window.h"
#include "web_page_host.h"

class CBrowserEventSink;

class CWebBrowser2 : public classlib::Window, public IWebBrowserView {
 public:
  CWebBrowser2() = default;
  ~CWebBrowser2() override;

  // Hosts the system's WebBrowser control in this window (the thread becomes
  // a single-threaded apartment for the window's life) and connects `events`
  // to it. False, with the area left empty and hidden, when the control
  // cannot be hosted.
  bool CreateControl(CBrowserEventSink& events);
  // Drives `control` (kept referenced) in place of the real control.
  void UseControl(IDispatch* control);

  HRESULT GetDocument(IDispatch** document) override;
  HRESULT Navigate(const std::wstring& url) override;
  void ShowWithoutBorders() override;

  // The area was shown by the page logic; until then the displays keep it
  // hidden.
  bool revealed() const { return revealed_; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void FitControlWindow();
  void ReleaseControl();

  std::unique_ptr<DispatchBrowserView> view_;
  IUnknown* control_ = nullptr;
  HWND controlWindow_ = nullptr;
  CBrowserEventSink* events_ = nullptr;
  bool apartment_ = false;
  bool revealed_ = false;
};
