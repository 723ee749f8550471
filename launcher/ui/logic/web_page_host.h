// The news page inside the main window: the embedded browser first opens
// "about:blank"; when that document has completed, the window installs its
// host handler on it and opens the news page, then shows the browser without
// borders or scroll bars. Later documents change nothing. The browser control
// is reached through IWebBrowserView, which the window implements over its
// control and tests replace with a player of the browser's events.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <cstdint>
#include <string>

class CRvBrowserHandler;

class IWebBrowserView {
 public:
  virtual ~IWebBrowserView() = default;
  // The control's Document property; S_OK with a document (add-referenced),
  // S_FALSE or a failure without one.
  virtual HRESULT GetDocument(IDispatch** document) = 0;
  virtual HRESULT Navigate(const std::wstring& url) = 0;
  // Takes the scroll-bar styles and the static and window edges off the
  // control, and shows it.
  virtual void ShowWithoutBorders() = 0;
};

class WebPageHost {
 public:
  // `newsUrl` is the page opened after the first document: page 6 of the
  // page table unless a test names another.
  WebPageHost(IWebBrowserView& view, CRvBrowserHandler& handler);
  WebPageHost(IWebBrowserView& view, CRvBrowserHandler& handler, const std::wstring& newsUrl)
      : view_(view), handler_(handler), newsUrl_(newsUrl) {}

  // The window's set-up: clears the document-complete flag and opens
  // "about:blank".
  void Begin();
  // DocumentComplete of the control: only the first one acts.
  void OnDocumentComplete(IDispatch* document, VARIANT* url);
  // Installs the handler on the current document (when there is one and it
  // takes a host handler), opens the news page and shows the control. A
  // failing Document or Navigate call logs one ERROR line and ends it there.
  // Returns 0.
  std::int32_t ShowWebThreadFunc();

  bool documentCompleted() const { return documentCompleted_; }

 private:
  IWebBrowserView& view_;
  CRvBrowserHandler& handler_;
  std::wstring newsUrl_;
  bool documentCompleted_ = false;
};
