/*
 * Writes the header lines that follow the request line; the received and expected counts choose
 * the Range line.
 */
#include "http_request.h"

void AppendRequestHeaders(std::wstring& request, const std::wstring& host, const std::wstring& referer,
                          std::int32_t received, std::int32_t expected) {
  request += L"Host: " + host + L"\r\n";
  request += L"Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n";
  request += L"Pragma: no-cache\r\n";
  request += L"Accept-Language: zh-CN,zh;q=0.8\r\n";
  request +=
      L"User-Agent: Mozilla/5.0 (Windows NT 5.1)  AppleWebKit/536.11 (KHTML, like Gecko) "
      L"Chrome/20.0.1132.57 Safari/536.11\r\n";
  request += L"Cache-Control: max-age=0\r\n";
  if (!referer.empty()) request += L"Referer: " + referer + L"\r\n";
  // Each exchange opens its own connection, so none needs to stay open.
  request += L"Connection: close\r\n";
  if (expected < 0) {
    request += L"Range: bytes=0-\r\n";
  } else {
    // The last position is inclusive: with 4096 of 10000 bytes received this asks for 4096-9999.
    request += L"Range: bytes=" + std::to_wstring(received) + L"-" + std::to_wstring(expected - 1) + L"\r\n";
  }
  request += L"\r\n";
}
