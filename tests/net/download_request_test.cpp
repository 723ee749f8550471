// One exchange of the download client against the fault-injecting server:
// the request bytes on the wire, reply headers that must not be trusted,
// redirects, refused addresses and connections.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "download_runner.h"
#include "fault_http_server.h"
#include "memory_container.h"

namespace {

// The lines between Host and the optional Referer, in wire order. Tests compare whole requests, so
// even the double blank in the User-Agent line counts.
const char kFixedLines[] =
    "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
    "Pragma: no-cache\r\n"
    "Accept-Language: zh-CN,zh;q=0.8\r\n"
    "User-Agent: Mozilla/5.0 (Windows NT 5.1)  AppleWebKit/536.11 (KHTML, like Gecko) "
    "Chrome/20.0.1132.57 Safari/536.11\r\n"
    "Cache-Control: max-age=0\r\n";

// Builds the exact request the client is expected to send. The target is the full address with its
// port, the host is the bare name without it, and range is what follows "bytes=", such as "0-" or
// "0-9999".
std::string Request(const std::string& target, const std::string& host, const std::string& referer,
                    const std::string& range) {
  std::string text = "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n" + kFixedLines;
  // An empty referer leaves the line out altogether, as in a request that did not come from a
  // redirect.
  if (!referer.empty()) text += "Referer: " + referer + "\r\n";
  return text + "Connection: close\r\nRange: bytes=" + range + "\r\n\r\n";
}

// Takes the length from the sink, so zero bytes in a body do not cut the comparison short and a
// sink without bytes gives an empty string.
std::string SinkBytes(MemoryContainer& sink) { return std::string(sink.GetData(), std::size_t(sink.GetDataSize())); }

// Answers every request with the same raw bytes.
RequestHandler Reply(const std::string& raw) {
  // Captures the text by value because the handler runs on after this function's argument is gone.
  return [raw](ServerConnection& connection, const RecordedRequest&) { connection.Send(raw); };
}

}  // namespace

TEST(DownloadRequest, DirectRequestCarriesTheAbsoluteAddressAndTheHostAlone) {
  FaultHttpServer server(ServeFiles({{"/v/a.txt", "small"}, {"/v/big.bin", PatternBytes(10000)}}));
  const std::string port = std::to_string(server.port());

  MemoryContainer small;
  const DownloadOutcome probeOnly = RunDownload(LocalUrl(server.port(), L"/v/a.txt"), &small);
  EXPECT_EQ(probeOnly.result, Success_Download);
  // Five bytes arrive complete with the reply to the first request, so no transfer thread is
  // started.
  EXPECT_FALSE(probeOnly.hadThread);
  EXPECT_EQ(SinkBytes(small), "small");

  MemoryContainer big;
  EXPECT_EQ(RunDownload(LocalUrl(server.port(), L"/v/big.bin"), &big).result, Success_Download);
  const auto requests = server.requests();
  // One request for the small file and two for the big one: an open-ended first request, then one
  // for the body.
  ASSERT_EQ(requests.size(), 3u);
  // Spelled out in full and not built with Request, so a mistake in the helper or in kFixedLines
  // cannot hide by matching itself.
  EXPECT_EQ(requests[0].raw,
            "GET http://127.0.0.1:" + port + "/v/a.txt HTTP/1.1\r\n"
            "Host: 127.0.0.1\r\n"
            "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
            "Pragma: no-cache\r\n"
            "Accept-Language: zh-CN,zh;q=0.8\r\n"
            "User-Agent: Mozilla/5.0 (Windows NT 5.1)  AppleWebKit/536.11 (KHTML, like Gecko) "
            "Chrome/20.0.1132.57 Safari/536.11\r\n"
            "Cache-Control: max-age=0\r\n"
            "Connection: close\r\n"
            "Range: bytes=0-\r\n"
            "\r\n");
  const std::string bigTarget = "http://127.0.0.1:" + port + "/v/big.bin";
  EXPECT_EQ(requests[1].raw, Request(bigTarget, "127.0.0.1", "", "0-"));
  // The second request starts again at byte 0 and names the last byte, which is inclusive: 10000
  // bytes end at 9999.
  EXPECT_EQ(requests[2].raw, Request(bigTarget, "127.0.0.1", "", "0-9999"));
}

TEST(DownloadRequest, ProxyReceivesTheAbsoluteAddressOfAHostItNeverResolves) {
  // The server sees the path as escaped on the wire.
  FaultHttpServer proxy(ServeFiles({{"/pkg/a%2D1.7z", PatternBytes(6000)}}));
  MemoryContainer sink;
  // Names under ".invalid" are reserved never to resolve, so success shows that the client left
  // the look-up to the proxy and connected only to 127.0.0.1.
  const DownloadOutcome outcome = RunDownload(L"http://files.example.invalid:8080/pkg/a-1.7z", &sink, {},
                                             new CHttpGetProxy(L"127.0.0.1", proxy.port()));
  EXPECT_EQ(outcome.result, Success_Download);
  EXPECT_TRUE(SinkBytes(sink) == PatternBytes(6000));
  const auto requests = proxy.requests();
  ASSERT_EQ(requests.size(), 2u);
  // The "-" in the path goes out as %2D while the host keeps its letters. The port 8080 stays in
  // the target but is absent from the Host line.
  const std::string target = "http://files.example.invalid:8080/pkg/a%2D1.7z";
  EXPECT_EQ(requests[0].raw, Request(target, "files.example.invalid", "", "0-"));
  EXPECT_EQ(requests[1].raw, Request(target, "files.example.invalid", "", "0-5999"));
}

TEST(DownloadRequest, RedirectMovesToTheNewHostWithTheFirstHostAsReferer) {
  // Started before the first server, because its port has to be known to write the Location line.
  FaultHttpServer second(ServeFiles({{"/new.bin", "moved body"}}));
  const std::string secondTarget = "http://localhost:" + std::to_string(second.port()) + "/new.bin";
  // The redirect carries no Content-Length, which would be an error in a 200 reply; the client
  // must follow it all the same.
  FaultHttpServer first(Reply("HTTP/1.1 302 Found\r\nLocation: " + secondTarget + "\r\n\r\n"));
  MemoryContainer sink;
  EXPECT_EQ(RunDownload(LocalUrl(first.port(), L"/old"), &sink).result, Success_Download);
  EXPECT_EQ(SinkBytes(sink), "moved body");
  const auto requests = second.requests();
  ASSERT_EQ(requests.size(), 1u);
  // The Referer is the first server's bare host, with no scheme, port or path. The ten bytes of
  // body come with this single request.
  EXPECT_EQ(requests[0].raw, Request(secondTarget, "localhost", "127.0.0.1", "0-"));
}

// A body counts only with one plain, usable Content-Length. The huge value is 2^32 + 5: cut to 32
// bits it would become 5 and match "hello". Field names match in any case but only as a whole, so
// X-Content-Length is ignored, and bytes beyond the declared length are dropped.
TEST(DownloadRequest, RepliesThatDoNotDeclareTheirBodyHonestly) {
  struct Case {
    const char* name;
    std::string reply;
    // The final result, not what the start of the download returned; the two differ for an empty
    // body.
    std::int32_t result;
    std::string body;
  } const cases[] = {
      {"no length", "HTTP/1.1 200 OK\r\n\r\nhello", Error_Request, ""},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
       Error_Request, ""},
      {"length with letters", "HTTP/1.1 200 OK\r\nContent-Length: 5x\r\n\r\nhello", Error_Request, ""},
      {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nhello", Error_Request, ""},
      {"huge length", "HTTP/1.1 200 OK\r\nContent-Length: 4294967301\r\n\r\nhello", Error_Request, ""},
      {"decoy length only", "HTTP/1.1 200 OK\r\nX-Content-Length: 5\r\n\r\nhello", Error_Request, ""},
      {"decoy before the real length",
       "HTTP/1.1 200 OK\r\nX-Content-Length: 3\r\ncontent-length:   5\r\n\r\nhello", Success_Download, "hello"},
      {"more than declared", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloEXTRA", Success_Download, "hello"},
      {"status without reason", "HTTP/1.1 200\r\nContent-Length: 2\r\n\r\nhi", Success_Download, "hi"},
      {"empty body", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", Success_Download, ""},
      {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", Error_Request, ""},
      {"no status", "NONSENSE\r\n\r\n", Error_Request, ""},
      {"range refused", "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Length: 0\r\n\r\n", Error_Request, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server for each case keeps the request count below to that case alone.
    FaultHttpServer server(Reply(c.reply));
    MemoryContainer sink;
    const DownloadOutcome outcome = RunDownload(LocalUrl(server.port(), L"/f"), &sink);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_FALSE(outcome.hadThread);
    // A rejected reply must leave nothing in the sink, even where "hello" had already arrived.
    EXPECT_EQ(SinkBytes(sink), c.body);
    // A complete but unacceptable header is final: it is not asked for again, unlike a connection
    // that closes before the header ends.
    EXPECT_EQ(server.requests().size(), 1u);
  }

  FaultHttpServer notFound(Reply("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"));
  MemoryContainer sink;
  const DownloadOutcome outcome = RunDownload(LocalUrl(notFound.port(), L"/f"), &sink);
  EXPECT_EQ(outcome.started, Error_Request);
  // A find result of 0 means the text begins with these words, followed by the request that was
  // sent.
  EXPECT_EQ(outcome.errorText.find(L"parse response error , with request : GET http://127.0.0.1:"), 0u);
  // The quoted request ends with its own blank line, then comes a single newline and the reply's
  // header.
  EXPECT_NE(outcome.errorText.find(L"\r\n\r\n\nwith response : HTTP/1.1 404 Not Found\r\n"), std::wstring::npos);
}

TEST(DownloadRequest, EmptyBodyIsAStoredSuccessThoughStartSaysOtherwise) {
  FaultHttpServer server(Reply("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"));
  MemoryContainer sink;
  const DownloadOutcome outcome = RunDownload(LocalUrl(server.port(), L"/empty"), &sink);
  // With no bytes to transfer the start reports an error, so a caller that looks only at this
  // value would take a stored empty file for a failure. The final result decides.
  EXPECT_EQ(outcome.started, Error_Request);
  EXPECT_EQ(outcome.result, Success_Download);
}

TEST(DownloadRequest, HeaderSplitAcrossWritesIsStillFound) {
  FaultHttpServer server([](ServerConnection& connection, const RecordedRequest&) {
    // The header's end mark is split: this piece stops after "\r\n\r" and the missing "\n" comes
    // glued to the body. A search through only the newest bytes would miss it.
    connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r");
    // The pause lets the first piece be received on its own; sent back to back, the two could
    // arrive as one.
    connection.Stall(100);
    connection.Send("\nhello");
  });
  MemoryContainer sink;
  EXPECT_EQ(RunDownload(LocalUrl(server.port(), L"/f"), &sink).result, Success_Download);
  EXPECT_EQ(SinkBytes(sink), "hello");
}

TEST(DownloadRequest, UnfinishedHeadersAreRetriedAsReceiveFailuresAndBounded) {
  // The server closes before the header ends: one new attempt per allowed retry.
  FaultHttpServer closing(Reply("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n"));
  MemoryContainer sink;
  DownloadSettings settings;
  settings.receiveRetries = 2;
  const DownloadOutcome outcome = RunDownload(LocalUrl(closing.port(), L"/f"), &sink, settings);
  EXPECT_EQ(outcome.result, Error_Request);
  // The first attempt plus two retries.
  EXPECT_EQ(closing.requests().size(), 3u);
  EXPECT_EQ(outcome.errorText.find(L"request agent error , with req : GET "), 0u);

  // A header without end that keeps coming is cut off at its cap, not after
  // the receive time-out.
  FaultHttpServer endless([](ServerConnection& connection, const RecordedRequest&) {
    // Grows past 80 KiB without the blank line that would end it.
    std::string header = "HTTP/1.1 200 OK\r\n";
    while (header.size() < 80 * 1024) header += "X-Padding: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n";
    connection.Send(header);
    // Longer than the 8 s receive time-out set below, so the server does not end the wait by
    // closing first.
    connection.Stall(10000);
  });
  // With no retries the time measured is that of a single attempt.
  settings.receiveRetries = 0;
  settings.receiveTimeoutMs = 8000;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RunDownload(LocalUrl(endless.port(), L"/f"), &sink, settings).result, Error_Request);
  // Half the receive time-out: finishing sooner shows that the size of the header ended the
  // attempt, not the silence after it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
}

// Locations are resolved against /a/b/c.txt: "../d.txt" leaves folder b and gives /a/d.txt,
// "./d.txt" stays and gives /a/b/d.txt. A Location that is missing, empty, on another scheme,
// without a path, or holding a blank or a bare carriage return ends the download.
TEST(DownloadRequest, RedirectTable) {
  struct Case {
    const char* name;
    std::string location;  // header lines of the redirect reply
    const char* fetchedPath;  // null: the download must fail after one request
  } const cases[] = {
      {"relative", "Location: ../d.txt\r\n", "/a/d.txt"},
      {"same folder", "Location: ./d.txt\r\n", "/a/b/d.txt"},
      {"absolute path", "Location: /x/d.txt\r\n", "/x/d.txt"},
      {"decoy before the real field", "Content-Location: /decoy\r\nLocation: /real\r\n", "/real"},
      {"no location", "Content-Location: /decoy\r\n", nullptr},
      {"empty location", "Location: \r\n", nullptr},
      {"network path", "Location: //evil.example.com/x\r\n", nullptr},
      {"other scheme", "Location: https://127.0.0.1/x\r\n", nullptr},
      {"absolute address without a path", "Location: http://127.0.0.1\r\n", nullptr},
      {"injected line", "Location: /x\rX-Injected: 1\r\n", nullptr},
      {"blank inside", "Location: /x y\r\n", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string reply = "HTTP/1.1 302 Found\r\n" + c.location + "Content-Length: 0\r\n\r\n";
    FaultHttpServer server([reply](ServerConnection& connection, const RecordedRequest& request) {
      // Every request after the first gets a good file, so a refused Location that was followed to
      // this server after all would show up as a success.
      if (request.index == 0) {
        connection.Send(reply);
      } else {
        connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
      }
    });
    MemoryContainer sink;
    const DownloadOutcome outcome = RunDownload(LocalUrl(server.port(), L"/a/b/c.txt"), &sink);
    const auto requests = server.requests();
    if (!c.fetchedPath) {
      EXPECT_EQ(outcome.result, Error_Request);
      // The redirect reply itself is not retried either.
      EXPECT_EQ(requests.size(), 1u);
      continue;
    }
    EXPECT_EQ(outcome.result, Success_Download);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].path, c.fetchedPath);
    EXPECT_NE(requests[1].raw.find("\r\nReferer: 127.0.0.1\r\n"), std::string::npos);
  }

  // Not every 3xx status is a redirect: a 304 fails even with a usable Location.
  FaultHttpServer notModified(Reply("HTTP/1.1 304 Not Modified\r\nLocation: /x\r\n\r\n"));
  MemoryContainer sink;
  EXPECT_EQ(RunDownload(LocalUrl(notModified.port(), L"/f"), &sink).result, Error_Request);
  EXPECT_EQ(notModified.requests().size(), 1u);
}

TEST(DownloadRequest, FollowsTenRedirectsButNotEleven) {
  for (int redirects : {10, 11}) {
    SCOPED_TRACE(redirects);
    FaultHttpServer server([redirects](ServerConnection& connection, const RecordedRequest& request) {
      // Requests are counted from 0. With 10 redirects, requests 0 to 9 are sent on and request 10
      // gets the file; with 11, request 10 is sent on once more.
      if (request.index < redirects) {
        connection.Send("HTTP/1.1 301 Moved\r\nLocation: /hop" + std::to_string(request.index + 1) + "\r\n\r\n");
      } else {
        connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\ndone");
      }
    });
    MemoryContainer sink;
    const DownloadOutcome outcome = RunDownload(LocalUrl(server.port(), L"/hop0"), &sink);
    if (redirects == 10) {
      EXPECT_EQ(outcome.result, Success_Download);
      EXPECT_EQ(server.requests().size(), 11u);
    } else {
      EXPECT_EQ(outcome.result, Error_Request);
      // The same count as in the good case: the eleventh redirect is received but no twelfth
      // request follows it.
      EXPECT_EQ(server.requests().size(), 11u);
    }
  }
}

TEST(DownloadRequest, UnusableAddressesSendNothing) {
  FaultHttpServer server(Reply("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"));
  const std::wstring port = std::to_wstring(server.port());
  // In order: no scheme, a foreign scheme, no path, no host, a port above 65535, a line break in
  // the host that would add a header line, and a path that is too long.
  const std::wstring urls[] = {
      L"127.0.0.1:" + port + L"/f",           L"gopher://127.0.0.1:" + port + L"/f",
      L"http://127.0.0.1:" + port,            L"http://:" + port + L"/f",
      L"http://127.0.0.1:99999/f",            L"http://127.0.0.1\r\nX: y:" + port + L"/f",
      L"http://127.0.0.1:" + port + L"/" + std::wstring(1100, L'a'),
  };
  for (const std::wstring& url : urls) {
    SCOPED_TRACE(testing::PrintToString(url));
    MemoryContainer sink;
    const DownloadOutcome outcome = RunDownload(url, &sink);
    // The start gives only the general error; that the address was at fault shows in the final
    // result.
    EXPECT_EQ(outcome.started, Error_Request);
    EXPECT_EQ(outcome.result, Error_BadUrl);
  }
  // No connection at all, so each address was refused before anything was opened.
  EXPECT_EQ(server.connectionCount(), 0);

  // A name with "-" is kept as written, so it reaches the look-up (and fails
  // there instead of as an unusable address).
  MemoryContainer sink;
  // Error_Request here, against Error_BadUrl above, is what tells a failed look-up from an
  // unusable address.
  EXPECT_EQ(RunDownload(L"http://ip6-localhost-x.invalid:" + port + L"/f", &sink).result, Error_Request);
  EXPECT_EQ(server.connectionCount(), 0);
}

TEST(DownloadRequest, RefusedConnectionsAndOversizedRequestsAreRetriedThenFail) {
  DownloadSettings settings;
  settings.connectRetries = 2;
  MemoryContainer sink;
  // A port with no listener, so the connection is refused at once and does not have to time out.
  const std::uint16_t closedPort = UnusedLoopbackPort();
  const DownloadOutcome refused = RunDownload(LocalUrl(closedPort, L"/f"), &sink, settings);
  EXPECT_EQ(refused.result, Error_Request);
  // The error text quotes the request although no connection was made to send it on.
  EXPECT_EQ(refused.errorText.find(L"request agent error , with req : GET http://127.0.0.1:" +
                                   std::to_wstring(closedPort) + L"/f HTTP/1.1\r\n"),
            0u);
  // 10061 is WSAECONNREFUSED, the Winsock code for a refused connection.
  EXPECT_NE(refused.errorText.find(L"\nwith socket error : 10061"), std::wstring::npos);

  // A request longer than 1024 bytes is never sent; each attempt is a send failure.
  FaultHttpServer server(Reply("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"));
  settings.sendRetries = 2;
  // The 700 letters pass as an address, unlike the 1100 above, but with the fixed lines the
  // request comes to about 1059 bytes, over the 1024 allowed.
  const DownloadOutcome tooLong = RunDownload(LocalUrl(server.port(), L"/" + std::wstring(700, L'p')), &sink, settings);
  EXPECT_EQ(tooLong.result, Error_Request);
  // Each attempt connects before the send fails, so the first one and two send retries make three
  // connections, none of which carries a request.
  EXPECT_EQ(server.connectionCount(), 3);
  EXPECT_TRUE(server.requests().empty());
}
