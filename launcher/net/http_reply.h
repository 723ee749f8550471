// What the download does with one reply header: follow a redirect, take the
// body, or fail. Kept apart from the sockets so every rule is testable alone.
#pragma once

#include <cstdint>
#include <string>

enum class ReplyAction { Fail, Redirect, Body };

struct ReplyDecision {
  ReplyAction action = ReplyAction::Fail;
  // Fail: the result code to record (0: none).
  std::int32_t failCode = 0;
  // Redirect: the resolved address to fetch next.
  std::wstring target;
  // Body: length of the whole resource, and body bytes in this reply.
  std::int32_t resourceLength = 0;
  std::int32_t replyLength = 0;
  // Body: the reply starts at byte 0 although bytes were received before.
  bool restart = false;
  // Body: the size at which the body is complete from now on.
  std::int32_t expected = -1;
};

// block: the reply header without its closing empty line. currentUrl: the
// address that was requested. received and expected: the download's state
// when the request was sent (expected -1 for the first request, which asks
// for the whole resource).
//
// 3xx (except 304) with a usable Location redirects; 2xx needs a strict
// Content-Length and no Transfer-Encoding; a 206 must start at received and,
// once the size is known, describe the same resource; a 200 to a request for
// the rest of a body restarts it from byte 0 when its length is unchanged.
ReplyDecision DecideReply(const std::wstring& block, const std::wstring& currentUrl, std::int32_t received,
                          std::int32_t expected);
