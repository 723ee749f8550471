/*
 * Sorts one reply header by its status code into a redirect, a body or a failure, touching no
 * socket and no state of the download. DecideReply splits off the status line and passes the field
 * lines to DecideRedirect or DecideBody, which return the whole decision. The caller must pass the
 * byte counts its request was built from, because the range and restart checks compare the reply
 * with them.
 */
#include "http_reply.h"

#include "download_result.h"
#include "http_response.h"
#include "http_url.h"

namespace {

ReplyDecision Fail(std::int32_t code = 0) {
  ReplyDecision decision;
  decision.failCode = code;
  return decision;
}

ReplyDecision DecideRedirect(const std::wstring& fields, const std::wstring& currentUrl) {
  std::wstring location;
  ReplyDecision decision;
  UrlParts parts;
  if (!FindHeaderValue(L"location:", fields, &location) ||
      !ResolveRedirectTarget(currentUrl, location, &decision.target) || !ParseUrl(decision.target, &parts)) {
    return Fail(Error_BadUrl);
  }
  decision.action = ReplyAction::Redirect;
  return decision;
}

ReplyDecision DecideBody(std::int32_t status, const std::wstring& fields, std::int32_t received,
                         std::int32_t expected) {
  std::wstring value;
  // With a transfer coding the bytes on the wire need not be the plain body, so Content-Length
  // could not mark its end.
  if (FindHeaderValue(L"transfer-encoding:", fields, &value)) return Fail();
  ReplyDecision decision;
  if (!FindHeaderValue(L"content-length:", fields, &value) ||
      !ParseContentLength(value, &decision.replyLength)) {
    return Fail();
  }
  decision.action = ReplyAction::Body;
  decision.expected = expected;
  const bool sizeKnown = expected >= 0;

  if (status == 206) {
    ContentRange range;
    if (!FindHeaderValue(L"content-range:", fields, &value) || !ParseContentRange(value, &range)) return Fail();
    // With 4096 bytes received, "bytes 4096-9999/10000" agrees only with a Content-Length of 5904
    // (9999 - 4096 + 1).
    if (range.first != received || range.last - range.first + 1 != decision.replyLength) return Fail();
    decision.resourceLength = range.total >= 0 ? range.total : range.first + decision.replyLength;
    if (sizeKnown && range.total >= 0 && range.total != expected) return Fail();  // another file now
    if (sizeKnown) decision.resourceLength = expected;
    return decision;
  }

  decision.resourceLength = decision.replyLength;
  if (!sizeKnown) return decision;
  if (received > 0) {
    // The server sent the whole resource again: usable only when unchanged.
    if (decision.replyLength != expected) return Fail();
    decision.restart = true;
    return decision;
  }
  // Nothing is received yet, so a shorter reply may set the size: 9000 bytes where 10000 were
  // expected make 9000 the new end.
  if (decision.replyLength > expected) return Fail();
  if (decision.replyLength > 0) decision.expected = decision.replyLength;
  return decision;
}

}  // namespace

ReplyDecision DecideReply(const std::wstring& block, const std::wstring& currentUrl, std::int32_t received,
                          std::int32_t expected) {
  // A header of the status line alone has no line end of its own.
  std::wstring fields = block + L"\r\n";
  const std::int32_t status = ParseStatusCode(SplitFirstLine(fields));
  if (status == 0) return Fail(Error_StatusLine);
  // Tested before the 3xx range, where it would be taken for a redirect.
  if (status == 304) return Fail();
  if (status >= 300 && status <= 399) return DecideRedirect(fields, currentUrl);
  if (status >= 200 && status <= 299) return DecideBody(status, fields, received, expected);
  return Fail();
}
