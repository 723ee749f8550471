// The download's pure HTTP logic: escaping and parsing addresses, redirect
// targets, reply header fields and what the download does with a reply.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "ansi_text.h"
#include "download_result.h"
#include "http_reply.h"
#include "http_request.h"
#include "http_response.h"
#include "http_url.h"

namespace {

struct EscapeCase {
  const wchar_t* url;
  const wchar_t* escaped;
};

// The trace names the address of a failing row; PrintToString turns the wide text into narrow text
// that a trace message can take. EXPECT_EQ rather than ASSERT_EQ lets the rows after a failure
// still run.
void ExpectEscapes(std::initializer_list<EscapeCase> cases, std::uint32_t codePage) {
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.url)));
    EXPECT_EQ(EscapeUrl(c.url, codePage), c.escaped);
  }
}

}  // namespace

// Scheme, host and port pass through, so the hyphen in cdn-1 stays while the one in c-d becomes
// %2D. In the path, space, hyphen and tilde are escaped, and so are ?, =, & and %. A query
// therefore does not survive as one, and text that is already escaped would be escaped a second
// time. Backslashes come out as slashes, also the one that ends the host.
TEST(EscapeUrl, EscapesThePathOnlyByteByByte) {
  ExpectEscapes({{L"http://cdn-1.example.com:8080/a b/c-d~e.7z", L"http://cdn-1.example.com:8080/a%20b/c%2Dd%7Ee.7z"},
                 {L"http://h/q?x=1&y=%", L"http://h/q%3Fx%3D1%26y%3D%25"},
                 {L"http://h\\dir\\file_1.TXT", L"http://h/dir/file_1.TXT"},
                 {L"http://host-name", L"http://host-name"}},
                kAnsiCodePage);
  // A character outside ASCII becomes its bytes in the code page asked for.
  ExpectEscapes({{L"http://h/\x00B0", L"http://h/%B0"}}, 1252);
  // The same character is the single byte B0 in code page 1252 but the pair A1 E3 here, so the
  // result depends on the code page passed in.
  ExpectEscapes({{L"http://h/\x00B0", L"http://h/%A1%E3"}}, 936);
  // The limit is 1023 characters of output. The prefix takes 9, so 1014 letters just fit (9 + 1014
  // = 1023), and one more gives an empty string instead of a shortened address.
  EXPECT_EQ(EscapeUrl(L"http://h/" + std::wstring(1014, L'a')).size(), 1023u);
  EXPECT_EQ(EscapeUrl(L"http://h/" + std::wstring(1015, L'a')), L"");
  // The limit counts escaped characters, not input: 409 characters go in, but each space becomes
  // %20, so 9 + 3 * 400 = 1209 would come out.
  EXPECT_EQ(EscapeUrl(L"http://h/" + std::wstring(400, L' ')), L"");  // escaped form too long
}

// The players' code page 936: names of the GBK extension whose second byte
// is 0x5C (誠 D5 5C, 淺 9C 5C, 謀 D6 5C) keep that byte as %5C; only a
// backslash character separates folders.
TEST(EscapeUrl, SplitsFoldersOnlyAtBackslashCharactersUnderCodePage936) {
  // Several rows put a 5C trail byte next to a real backslash: the character D5 5C gives %D5%5C,
  // while the backslash before or after it gives a slash. Looking for backslashes among the
  // converted bytes would cut such a character in two. The last row has no scheme or host and is
  // escaped as a path from its first character.
  ExpectEscapes(
      {{L"http://h/v2/data/\x6570\x636E/\x80CC\x666F.map", L"http://h/v2/data/%CA%FD%BE%DD/%B1%B3%BE%B0.map"},
       {L"http://h/v2/ui/\x8AA0\x610F.png", L"http://h/v2/ui/%D5%5C%D2%E2.png"},
       {L"http://h/v2/ui\\\x8AA0\x610F.png", L"http://h/v2/ui/%D5%5C%D2%E2.png"},
       {L"http://h\\data\\\x6DFA\x8272\\\x80CC\x666F.map", L"http://h/data/%9C%5C%C9%AB/%B1%B3%BE%B0.map"},
       {L"http://h/\x8B00\\\x8956", L"http://h/%D6%5C/%D2%5C"},
       {L"http://h/sound/\x4E3B\x9898 \x66F2.ogg", L"http://h/sound/%D6%F7%CC%E2%20%C7%FA.ogg"},
       {L"http://h/docs/read me.txt", L"http://h/docs/read%20me.txt"},
       {L"http://cdn-1.example.com:8080/a b\\c-d~e.7z", L"http://cdn-1.example.com:8080/a%20b/c%2Dd%7Ee.7z"},
       {L"\x8AA0\\x", L"%D5%5C/x"}},
      936);
  // Each double-byte character takes six characters escaped.
  EXPECT_EQ(EscapeUrl(L"http://h/" + std::wstring(169, L'\x8AA0'), 936).size(), 1023u);
  // 9 + 169 * 6 = 1023 still fits; a 170th character makes 1029, so the result is empty, not a
  // text cut inside a character.
  EXPECT_EQ(EscapeUrl(L"http://h/" + std::wstring(170, L'\x8AA0'), 936), L"");
}

// Apart from the surrounding spaces the address is kept as written: the scheme matches in upper
// case too, but stays HTTP in text. The query is part of path.
TEST(ParseUrl, AcceptsHttpAndFtpWithHostPortAndPath) {
  UrlParts parts;
  ASSERT_TRUE(ParseUrl(L"  HTTP://cdn-1.example.com:8080/v1/a.7z?x  ", &parts));
  EXPECT_EQ(parts.text, L"HTTP://cdn-1.example.com:8080/v1/a.7z?x");
  EXPECT_EQ(parts.host, L"cdn-1.example.com");
  EXPECT_EQ(parts.port, 8080);
  EXPECT_EQ(parts.path, L"/v1/a.7z?x");
  ASSERT_TRUE(ParseUrl(L"ftp://10.0.0.1/", &parts));
  // Without a port in the address the port is 80, for ftp as well.
  EXPECT_EQ(parts.port, 80);
  EXPECT_EQ(parts.path, L"/");

  // The rows break these rules: the scheme must be present and be http or ftp, host and path must
  // not be empty, and a port, once its colon is there, must be a plain number from 1 to 65535. A
  // line break, a space or a user name in the host is refused too; a line break let through could
  // start a header line of its own in a request.
  const wchar_t* const refused[] = {
      L"example.com/a",        L"gopher://h/a",   L"http://h",          L"http:///a",
      L"http://h:/a",          L"http://h:0/a",   L"http://h:65536/a",  L"http://h:8x/a",
      L"http://h\r\nX: 1/a",   L"http://a b/c",   L"http://user@h/a",   L"",
  };
  for (const wchar_t* url : refused) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(url)));
    EXPECT_FALSE(ParseUrl(url, &parts));
  }
}

TEST(ResolveRedirectTarget, FollowsRfc3986WithoutChangingTheHostOfRelativeTargets) {
  // Relative targets keep this host and port but not the query old=1. A relative path starts from
  // /a/b/, the folder of c.txt, so ../d.txt lands in /a/, and surplus .. steps stop at the root.
  const std::wstring base = L"http://files.example.com:8080/a/b/c.txt?old=1";
  struct Case {
    // A fragment such as #top is cut off, a lone query keeps the base path, and a backslash counts
    // as a slash. Two leading backslashes are therefore refused like //, which would name another
    // host. A full http address may change the host; other schemes are refused, as are targets
    // with a space, tab or line break inside.
    const wchar_t* location;
    const wchar_t* target;  // null: refused
  } const cases[] = {
      {L"d.txt", L"http://files.example.com:8080/a/b/d.txt"},
      {L"./d.txt", L"http://files.example.com:8080/a/b/d.txt"},
      {L"../d.txt", L"http://files.example.com:8080/a/d.txt"},
      {L"../../d.txt", L"http://files.example.com:8080/d.txt"},
      {L"../../../../d.txt", L"http://files.example.com:8080/d.txt"},
      {L"/x/d.txt", L"http://files.example.com:8080/x/d.txt"},
      {L"/x/./y/../d.txt", L"http://files.example.com:8080/x/d.txt"},
      {L"e/../f/d.txt?v=2#top", L"http://files.example.com:8080/a/b/f/d.txt?v=2"},
      {L"?v=3", L"http://files.example.com:8080/a/b/c.txt?v=3"},
      {L"sub\\d.txt", L"http://files.example.com:8080/a/b/sub/d.txt"},
      {L"http://other.example.com/new.txt", L"http://other.example.com/new.txt"},
      {L"HTTP://other.example.com", L"HTTP://other.example.com"},  // ParseUrl refuses it
      {L"//evil.example.com/d.txt", nullptr},
      {L"\\\\evil.example.com/d.txt", nullptr},
      {L"https://other.example.com/d.txt", nullptr},
      {L"ftp://other.example.com/d.txt", nullptr},
      {L"javascript:alert(1)", nullptr},
      {L"/a\r\nX-Injected: 1", nullptr},
      {L"/a\rb", nullptr},
      {L"/a b", nullptr},
      {L"/a\tb", nullptr},
      {L"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.location)));
    std::wstring target;
    const bool resolved = ResolveRedirectTarget(base, c.location, &target);
    // For a refused row only the return value counts; target is printed in case the call succeeds
    // unexpectedly.
    if (!c.target) {
      EXPECT_FALSE(resolved) << testing::PrintToString(target);
    } else {
      EXPECT_TRUE(resolved);
      EXPECT_EQ(target, c.target);
    }
  }
}

// 0 stands for a status that cannot be read: either nothing follows the version or what follows is
// not a number. The reason phrase is optional.
TEST(ReplyHeader, StatusLinesAndFirstLines) {
  EXPECT_EQ(ParseStatusCode(L"HTTP/1.1 206 Partial Content"), 206);
  EXPECT_EQ(ParseStatusCode(L"HTTP/1.1 200"), 200);
  EXPECT_EQ(ParseStatusCode(L"HTTP/1.1"), 0);
  EXPECT_EQ(ParseStatusCode(L"HTTP/1.1 OK"), 0);

  std::wstring text = L"first\r\nsecond\r\n";
  // SplitFirstLine changes its argument: the line is returned without its CR LF, and both are
  // removed from the text.
  EXPECT_EQ(SplitFirstLine(text), L"first");
  EXPECT_EQ(text, L"second\r\n");
  std::wstring single = L"no line end";
  // Without a line end nothing is taken, so a line that has only partly arrived can stay in the
  // text until the rest comes.
  EXPECT_EQ(SplitFirstLine(single), L"");
  EXPECT_EQ(single, L"no line end");
}

TEST(ReplyHeader, FieldNamesMatchOnlyAtTheStartOfALine) {
  // Decoys come first: Content-Location contains the text location: and X-Content-Length contains
  // content-length:, so a plain search for the name would give /decoy or 5.
  const std::wstring block =
      L"HTTP/1.1 302 Found\r\nContent-Location: /decoy\r\nX-Content-Length: 5\r\n"
      L"LOCATION:   /real/Path.TXT  \r\ncontent-length:10\r\nEmpty:";
  std::wstring value;
  // Names are passed with their colon and match regardless of case; the value loses the spaces
  // around it but keeps its own case.
  ASSERT_TRUE(FindHeaderValue(L"location:", block, &value));
  EXPECT_EQ(value, L"/real/Path.TXT");
  ASSERT_TRUE(FindHeaderValue(L"Content-Length:", block, &value));
  EXPECT_EQ(value, L"10");
  // The last line has neither a value nor a CR LF. The field still counts as present, so the call
  // gives true with an empty value, unlike the absent range: below.
  ASSERT_TRUE(FindHeaderValue(L"empty:", block, &value));
  EXPECT_EQ(value, L"");
  EXPECT_FALSE(FindHeaderValue(L"range:", block, &value));
  // This text does occur in the block, across a line end, but a name has to match within one line.
  EXPECT_FALSE(FindHeaderValue(L"found\r\ncontent-location:", block, &value));
}

TEST(ReplyHeader, LengthsAreParsedStrictly) {
  struct Case {
    // Only plain digits up to 2147483647, the largest signed 32-bit value, are accepted. A sign,
    // an inner space, trailing letters or a hex prefix makes the whole value invalid; 12abc does
    // not count as 12.
    const wchar_t* value;
    bool valid;
    std::int32_t length;
  } const cases[] = {
      {L"0", true, 0},          {L"4096", true, 4096},      {L"2147483647", true, 2147483647},
      {L"2147483648", false, 0}, {L"99999999999999", false, 0}, {L"-1", false, 0},
      {L"+5", false, 0},        {L"12abc", false, 0},       {L"1 2", false, 0},
      {L"", false, 0},          {L"0x10", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.value)));
    // No row expects -7, so a call that returns true without storing a length fails the check
    // below.
    std::int32_t length = -7;
    EXPECT_EQ(ParseContentLength(c.value, &length), c.valid);
    if (c.valid) {
      EXPECT_EQ(length, c.length);
    }
  }

  ContentRange range;
  ASSERT_TRUE(ParseContentRange(L"bytes 100-199/1000", &range));
  EXPECT_EQ(range.first, 100);
  EXPECT_EQ(range.last, 199);
  EXPECT_EQ(range.total, 1000);
  ASSERT_TRUE(ParseContentRange(L"Bytes 0-0/*", &range));
  // An unknown total, written as *, is stored as -1. The range still held 1000 from the call
  // before, so this also shows that the field is written anew.
  EXPECT_EQ(range.total, -1);
  // Positions start at 0, so a total of 10 allows 9 as the last one and 0-10/10 is refused. A last
  // position of 2147483647 is refused even for a range of two bytes: the size it implies, last +
  // 1, does not fit a signed 32-bit value.
  for (const wchar_t* bad : {L"bytes 5-4/10", L"bytes 0-10/10", L"bytes */10", L"items 0-1/2", L"bytes 0-1/2x",
                             L"bytes 0-1", L"bytes 0-2147483647/*", L"bytes 2147483646-2147483647/*"}) {
    EXPECT_FALSE(ParseContentRange(bad, &range)) << testing::PrintToString(std::wstring(bad));
  }
}

TEST(DecideReply, RedirectsStatusesAndLengths) {
  const std::wstring url = L"http://h:81/dir/file.bin";
  struct Case {
    const wchar_t* block;
    // Bytes already held when the request is made; 0 together with an expected size of -1 is the
    // first request, before the size is known.
    std::int32_t received;
    std::int32_t expected;
    ReplyAction action;
    std::int32_t failCode;
    std::int32_t resourceLength;
    std::int32_t replyLength;
    // A first request leaves this at -1. When a request from byte 0 is answered with 200, a
    // smaller size replaces the expected one (400 instead of 500), while a larger one (600) is
    // refused.
    std::int32_t newExpected;
    // True when a resumed request gets the whole resource with 200 instead of the rest: with 300
    // bytes held, the body begins again at byte 0 and brings all 500. A size of 499 contradicts
    // the expected 500 and fails.
    bool restart;
  } const cases[] = {
      // First request: whole resource.
      {L"HTTP/1.1 200 OK\r\nContent-Length: 500", 0, -1, ReplyAction::Body, 0, 500, 500, -1, false},
      {L"HTTP/1.1 206 P\r\nContent-Range: bytes 0-99/500\r\nContent-Length: 100", 0, -1, ReplyAction::Body, 0,
       500, 100, -1, false},
      {L"HTTP/1.1 206 P\r\nContent-Range: bytes 0-99/*\r\nContent-Length: 100", 0, -1, ReplyAction::Body, 0, 100,
       100, -1, false},
      {L"HTTP/1.1 200 OK", 0, -1, ReplyAction::Fail, 0, 0, 0, 0, false},
      {L"HTTP/1.1 200 OK\r\nX-Content-Length: 5", 0, -1, ReplyAction::Fail, 0, 0, 0, 0, false},
      {L"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nTransfer-Encoding: chunked", 0, -1, ReplyAction::Fail, 0, 0, 0, 0, false},
      {L"HTTP/1.1 200 OK\r\nContent-Length: 5x", 0, -1, ReplyAction::Fail, 0, 0, 0, 0, false},
      {L"HTTP/1.1 404 Not Found\r\nContent-Length: 5", 0, -1, ReplyAction::Fail, 0, 0, 0, 0, false},
      {L"HTTP/1.1 416 No\r\nContent-Length: 0", 0, -1, ReplyAction::Fail, 0, 0, 0, 0, false},
      {L"garbage", 0, -1, ReplyAction::Fail, Error_StatusLine, 0, 0, 0, false},
      // Redirects.
      {L"HTTP/1.1 302 Found\r\nLocation: ../x.bin", 0, -1, ReplyAction::Redirect, 0, 0, 0, 0, false},
      {L"HTTP/1.1 301 Moved\r\nContent-Location: /x", 0, -1, ReplyAction::Fail, Error_BadUrl, 0, 0, 0, false},
      {L"HTTP/1.1 302 Found\r\nLocation:", 0, -1, ReplyAction::Fail, Error_BadUrl, 0, 0, 0, false},
      {L"HTTP/1.1 304 Not Modified\r\nLocation: /x", 0, -1, ReplyAction::Fail, 0, 0, 0, 0, false},
      {L"HTTP/1.1 307 T\r\nLocation: https://h/x", 0, -1, ReplyAction::Fail, Error_BadUrl, 0, 0, 0, false},
      {L"HTTP/1.1 302 Found\r\nLocation: http://other", 0, -1, ReplyAction::Fail, Error_BadUrl, 0, 0, 0, false},
      {L"HTTP/1.1 302 Found\r\nLocation: http://h:81?x", 0, -1, ReplyAction::Fail, Error_BadUrl, 0, 0, 0, false},
      // Body request from byte 0.
      {L"HTTP/1.1 206 P\r\nContent-Range: bytes 0-499/500\r\nContent-Length: 500", 0, 500, ReplyAction::Body, 0,
       500, 500, 500, false},
      {L"HTTP/1.1 200 OK\r\nContent-Length: 500", 0, 500, ReplyAction::Body, 0, 500, 500, 500, false},
      {L"HTTP/1.1 200 OK\r\nContent-Length: 400", 0, 500, ReplyAction::Body, 0, 400, 400, 400, false},
      {L"HTTP/1.1 200 OK\r\nContent-Length: 600", 0, 500, ReplyAction::Fail, 0, 0, 0, 0, false},
      // Resumed request.
      {L"HTTP/1.1 206 P\r\nContent-Range: bytes 300-499/500\r\nContent-Length: 200", 300, 500, ReplyAction::Body,
       0, 500, 200, 500, false},
      {L"HTTP/1.1 206 P\r\nContent-Range: bytes 300-399/500\r\nContent-Length: 100", 300, 500, ReplyAction::Body,
       0, 500, 100, 500, false},
      {L"HTTP/1.1 206 P\r\nContent-Range: bytes 0-499/500\r\nContent-Length: 500", 300, 500, ReplyAction::Fail, 0, 0, 0, 0, false},
      {L"HTTP/1.1 206 P\r\nContent-Range: bytes 300-499/900\r\nContent-Length: 200", 300, 500, ReplyAction::Fail,
        0, 0, 0, 0, false},
      {L"HTTP/1.1 206 P\r\nContent-Range: bytes 300-499/500\r\nContent-Length: 150", 300, 500, ReplyAction::Fail,
        0, 0, 0, 0, false},
      {L"HTTP/1.1 206 P\r\nContent-Length: 200", 300, 500, ReplyAction::Fail, 0, 0, 0, 0, false},
      {L"HTTP/1.1 200 OK\r\nContent-Length: 500", 300, 500, ReplyAction::Body, 0, 500, 500, 500, true},
      {L"HTTP/1.1 200 OK\r\nContent-Length: 499", 300, 500, ReplyAction::Fail, 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.block)) + " received " + std::to_string(c.received));
    const ReplyDecision decision = DecideReply(c.block, url, c.received, c.expected);
    // The action decides which other fields are compared, so a mismatch ends the test here. The
    // casts make a failure show two plain numbers.
    ASSERT_EQ(int(decision.action), int(c.action));
    // Code 0 goes with refused statuses, lengths and ranges; only an unreadable status line and a
    // redirect without a usable target have codes of their own.
    if (c.action == ReplyAction::Fail) {
      EXPECT_EQ(decision.failCode, c.failCode);
    }
    // The lengths in Redirect and Fail rows are not compared; their zeros only fill the row.
    if (c.action == ReplyAction::Body) {
      EXPECT_EQ(decision.resourceLength, c.resourceLength);
      EXPECT_EQ(decision.replyLength, c.replyLength);
      EXPECT_EQ(decision.expected, c.newExpected);
      EXPECT_EQ(decision.restart, c.restart);
    }
  }
  // The table has no column for the target, so one redirect is checked here: the .. climbs out of
  // /dir/, and port 81 is kept.
  EXPECT_EQ(DecideReply(L"HTTP/1.1 302 Found\r\nLocation: ../x.bin", url, 0, -1).target, L"http://h:81/x.bin");
}

TEST(RequestHeaders, FixedLinesRangeAndReferer) {
  std::wstring request = L"GET http://h:8080/a HTTP/1.1\r\n";
  // The headers are appended to the request line already in the string and end with the empty line
  // that closes the block. An empty referer leaves out the Referer line, and a size of -1 leaves
  // the range open at its end.
  AppendRequestHeaders(request, L"h", L"", 0, -1);
  EXPECT_EQ(request,
            L"GET http://h:8080/a HTTP/1.1\r\n"
            L"Host: h\r\n"
            L"Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
            L"Pragma: no-cache\r\n"
            L"Accept-Language: zh-CN,zh;q=0.8\r\n"
            L"User-Agent: Mozilla/5.0 (Windows NT 5.1)  AppleWebKit/536.11 (KHTML, like Gecko) "
            L"Chrome/20.0.1132.57 Safari/536.11\r\n"
            L"Cache-Control: max-age=0\r\n"
            L"Connection: close\r\n"
            L"Range: bytes=0-\r\n"
            L"\r\n");
  std::wstring resumed;
  // The end of a Range is inclusive, so a size of 65536 is sent as 65535, and with 4095 bytes held
  // the first missing one is number 4095. The search text includes the neighbouring lines to pin
  // the place of Referer.
  AppendRequestHeaders(resumed, L"h", L"first.example.com", 4095, 65536);
  EXPECT_NE(resumed.find(L"Cache-Control: max-age=0\r\nReferer: first.example.com\r\nConnection: close\r\n"
                         L"Range: bytes=4095-65535\r\n\r\n"),
            std::wstring::npos);
}
