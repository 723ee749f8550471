/*
 * Takes the browser control from a blank page to the news page. Begin must run first, because it
 * resets the flag that lets the next DocumentComplete run ShowWebThreadFunc once. The blank page
 * supplies the document on which the handler is installed.
 */
#include "web_page_host.h"

#include <mshtmhst.h>

#include "browser_host_handler.h"
#include "logger.h"
#include "web_pages.h"

namespace {

std::wstring NewsPageUrl() {
  std::wstring url;
  GetWebPageUrl(WebPage_News, url);
  return url;
}

}  // namespace

WebPageHost::WebPageHost(IWebBrowserView& view, CRvBrowserHandler& handler)
    : WebPageHost(view, handler, NewsPageUrl()) {}

void WebPageHost::Begin() {
  documentCompleted_ = false;
  view_.Navigate(L"about:blank");
}

void WebPageHost::OnDocumentComplete(IDispatch*, VARIANT*) {
  if (documentCompleted_) return;
  // Set before the work, since opening the news page raises DocumentComplete again and would
  // otherwise navigate without end.
  documentCompleted_ = true;
  ShowWebThreadFunc();
}

std::int32_t WebPageHost::ShowWebThreadFunc() {
  IDispatch* document = nullptr;
  if (FAILED(view_.GetDocument(&document))) {
    LogError() << L"CAutoUpdateDlg::ShowWebThreadFunc error 4";
    return 0;
  }
  // S_FALSE passes the FAILED test, so the pointer is checked as well; without a document the news
  // page still opens.
  if (document != nullptr) {
    ICustomDoc* custom = nullptr;
    const HRESULT queried = document->QueryInterface(kIidCustomDoc, reinterpret_cast<void**>(&custom));
    if (FAILED(queried) && queried != E_NOINTERFACE) LogError() << L"CAutoUpdateDlg::ShowWebThreadFunc error 2";
    if (SUCCEEDED(queried) && custom != nullptr) {
      if (FAILED(custom->SetUIHandler(&handler_))) LogError() << L"CAutoUpdateDlg::ShowWebThreadFunc error 3";
      custom->Release();
    }
    document->Release();
  }
  if (FAILED(view_.Navigate(newsUrl_))) {
    LogError() << L"CAutoUpdateDlg::ShowWebThreadFunc error 4";
    return 0;
  }
  view_.ShowWithoutBorders();
  return 0;
}
