// The low-speed limit: a server that sends less than the limit's bytes within
// its time ends the download with Error_LowSpeed, whether it trickles the
// header or the body, stalls, or gives a little per request; one that is slow
// but above the limit is waited for.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "download_runner.h"
#include "fault_http_server.h"
#include "low_speed_guard.h"
#include "memory_container.h"

namespace {

std::string SinkBytes(MemoryContainer& sink) { return std::string(sink.GetData(), std::size_t(sink.GetDataSize())); }

TEST(LowSpeedGuard, EachFullCountMustArriveWithinTheTime) {
  LowSpeedGuard guard;
  const std::uint32_t start = 0xFFFFFE00u;  // the tick count wraps on the way
  guard.Begin({1024, 1000}, start);
  EXPECT_TRUE(guard.Count(1000, start + 900));
  // The read that completes the count is in time; the time starts again.
  EXPECT_TRUE(guard.Count(24, start + 1001));
  EXPECT_TRUE(guard.Count(5000, start + 1500));  // more than the count: no credit beyond it
  EXPECT_TRUE(guard.Count(1023, start + 2400));
  EXPECT_TRUE(guard.Count(0, start + 2499));
  EXPECT_FALSE(guard.Count(0, start + 2500));  // 1023 bytes in 1000 ms
  EXPECT_TRUE(guard.tooSlow());
  std::uint32_t waitMs = 10000;
  EXPECT_FALSE(guard.AllowRead(start + 2500, &waitMs));
  EXPECT_FALSE(guard.Count(5000, start + 2501));  // a failed download stays failed
}

TEST(LowSpeedGuard, AReadWaitsNoLongerThanTheTimeThatIsLeft) {
  LowSpeedGuard guard;
  guard.Begin({1024, 1000}, 100);
  const struct {
    std::uint32_t timeoutMs;
    std::uint32_t waitMs;
  } cases[] = {{10000, 800}, {0, 800}, {300, 300}};
  for (const auto& c : cases) {
    std::uint32_t waitMs = c.timeoutMs;
    EXPECT_TRUE(guard.AllowRead(300, &waitMs));
    EXPECT_EQ(c.waitMs, waitMs) << c.timeoutMs;
  }
  std::uint32_t waitMs = 10000;
  EXPECT_FALSE(guard.AllowRead(1100, &waitMs));
  EXPECT_TRUE(guard.tooSlow());

  // Without a limit nothing is shortened and nothing is too slow.
  for (const LowSpeedLimit none : {LowSpeedLimit{}, LowSpeedLimit{0, 1000}, LowSpeedLimit{1024, 0}}) {
    guard.Begin(none, 0);
    waitMs = 0;
    EXPECT_TRUE(guard.AllowRead(4000000000u, &waitMs));
    EXPECT_EQ(0u, waitMs);
    EXPECT_TRUE(guard.Count(0, 4000000000u));
  }
}

// Shorter than every receive time-out below, so only the limit can end a
// download that waits on a silent server this early.
constexpr LowSpeedLimit kLimit = {1024, 1500};
constexpr std::uint32_t kReceiveTimeoutMs = 8000;

DownloadSettings LimitedSettings() {
  DownloadSettings settings;
  settings.receiveTimeoutMs = kReceiveTimeoutMs;
  settings.lowSpeed = kLimit;
  return settings;
}

// A reply for the rest of the body from `first` that carries only `count`
// bytes of it.
std::string CutReply(const std::string& body, std::int64_t first, std::size_t count) {
  const std::int64_t size = std::int64_t(body.size());
  return "HTTP/1.1 206 Partial Content\r\nContent-Length: " + std::to_string(size - first) +
         "\r\nContent-Range: bytes " + std::to_string(first) + "-" + std::to_string(size - 1) + "/" +
         std::to_string(size) + "\r\n\r\n" + body.substr(std::size_t(first), count);
}

TEST(DownloadLowSpeed, ServersBelowTheLimitEndTheDownloadWithLowSpeed) {
  struct Case {
    const char* name;
    std::size_t size;
    // Serves one request; `files` answers as a plain server would.
    std::function<void(ServerConnection&, const RecordedRequest&, const std::string&, const RequestHandler&)> serve;
    bool transferThread;
  };
  const std::vector<Case> cases = {
      {"the whole reply trickles", 400,
       [](ServerConnection& connection, const RecordedRequest&, const std::string& body, const RequestHandler&) {
         connection.SendSlowly("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                                   body,
                               1, 40);
       },
       false},
      {"the body trickles", 400,
       [](ServerConnection& connection, const RecordedRequest&, const std::string& body, const RequestHandler&) {
         connection.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n");
         connection.SendSlowly(body, 1, 40);
       },
       true},
      {"the body stalls for longer than a read waits", 20000,
       [](ServerConnection& connection, const RecordedRequest& request, const std::string& body,
          const RequestHandler& files) {
         if (request.index == 0) return files(connection, request);
         connection.Send(CutReply(body, request.rangeFirst, 100));
         connection.Stall(20000);
       },
       true},
      // Each request moves the body on by a sixteenth of its size, a step of
      // progress that clears the receive failures, so the retries never run
      // out: only a limit over the whole download ends it.
      {"every request gives a little after a pause", 1600,
       [](ServerConnection& connection, const RecordedRequest& request, const std::string& body,
          const RequestHandler&) {
         connection.Stall(300);
         connection.Send(CutReply(body, request.rangeFirst, 100));
       },
       true},
  };
  struct Seen {
    DownloadOutcome outcome;
    std::string received;
    std::size_t requests = 0;
    std::chrono::steady_clock::duration took{};
  };
  std::vector<Seen> seen(cases.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    threads.emplace_back([&c = cases[i], &s = seen[i]] {
      const std::string body = PatternBytes(c.size, std::uint32_t(c.size));
      const RequestHandler files = ServeFiles({{"/f.bin", body}});
      FaultHttpServer server([&](ServerConnection& connection, const RecordedRequest& request) {
        c.serve(connection, request, body, files);
      });
      MemoryContainer sink;
      const auto began = std::chrono::steady_clock::now();
      s.outcome = RunDownload(LocalUrl(server.port(), L"/f.bin"), &sink, LimitedSettings());
      s.took = std::chrono::steady_clock::now() - began;
      s.received = SinkBytes(sink);
      s.requests = server.requests().size();
      EXPECT_TRUE(s.received == body.substr(0, s.received.size())) << c.name;
    });
  }
  for (std::thread& thread : threads) thread.join();

  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const Seen& s = seen[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Error_LowSpeed, s.outcome.result);
    EXPECT_EQ(c.transferThread, s.outcome.hadThread);
    EXPECT_LT(s.received.size(), c.size);
    EXPECT_EQ(0u, s.outcome.errorText.find(L"download too slow , less than 1024 bytes in 1500 ms from http://"))
        << std::string(s.outcome.errorText.begin(), s.outcome.errorText.end());
    // A silent server is judged when the limit's time is up, not when a read
    // gives up.
    EXPECT_LT(s.took, std::chrono::milliseconds(kReceiveTimeoutMs));
  }
  // The limit held across the requests: a guard started anew with each
  // request would have let this server's 100 bytes a request finish the
  // file. How many requests fit into the limit's time depends on the
  // machine's load (three, on a loaded one), so only "more than one" is
  // asked.
  EXPECT_GT(seen[3].requests, 1u);
}

TEST(DownloadLowSpeed, ASlowServerAboveTheLimitIsWaitedFor) {
  // About 5 KiB/s against a limit of 1 KiB in 3 s, for about twice the
  // limit's time, so the limit's clock must start again as the bytes come;
  // the first body request breaks, and the rest comes as slowly. The
  // limit's time leaves room for a busy machine's pauses and the reconnect.
  const std::string body = PatternBytes(30000, 3);
  FileReplyOptions options;
  options.slowPieceBytes = 128;
  options.slowPauseMs = 25;
  options.breaks = {{1, 3000, BreakKind::Fin}};
  FaultHttpServer server(ServeFiles({{"/f.bin", body}}, options));
  MemoryContainer sink;
  DownloadSettings settings = LimitedSettings();
  settings.lowSpeed = LowSpeedLimit{1024, 3000};
  const DownloadOutcome outcome = RunDownload(LocalUrl(server.port(), L"/f.bin"), &sink, settings);
  EXPECT_EQ(Success_Download, outcome.result);
  EXPECT_TRUE(SinkBytes(sink) == body);
  EXPECT_EQ(3u, server.requests().size());
}

}  // namespace
