// The body transfer: exact bytes into both sinks, resuming after broken
// reads, replies to resumed requests that must not corrupt the body, sink
// failures, the free-space check, stopping, and ten downloads at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "download_runner.h"
#include "fault_http_server.h"
#include "file_bytes.h"
#include "file_container.h"
#include "memory_container.h"
#include "temp_dir.h"

namespace {

std::string SinkBytes(MemoryContainer& sink) { return std::string(sink.GetData(), std::size_t(sink.GetDataSize())); }

// Runs the jobs on threads of their own and waits for all of them.
void RunTogether(const std::vector<std::function<void()>>& jobs) {
  std::vector<std::thread> threads;
  for (const auto& job : jobs) threads.emplace_back(job);
  for (std::thread& thread : threads) thread.join();
}

// Short enough that a stalled body resumes soon, long enough that a probe
// answered late on a loaded machine is never taken for a stall.
DownloadSettings QuickResume() {
  DownloadSettings settings;
  settings.receiveTimeoutMs = 2000;
  return settings;
}

// A sink that takes `room` bytes and then fails with `error`.
class FailingSink : public MemoryContainer {
 public:
  FailingSink(std::int32_t room, DWORD error) : m_room(room), m_error(error) {}
  bool Write(const char* data, std::int32_t length) override {
    if (length > m_room) {
      SetLastError(m_error);
      return false;
    }
    m_room -= length;
    return MemoryContainer::Write(data, length);
  }

 private:
  std::int32_t m_room;
  DWORD m_error;
};

std::uint64_t g_freeBytes = 0;
bool FixedFreeSpace(const std::wstring&, std::uint64_t* bytes) {
  *bytes = g_freeBytes;
  return true;
}
bool UnknownFreeSpace(const std::wstring&, std::uint64_t*) { return false; }

}  // namespace

TEST(DownloadTransfer, ExactBytesInBothSinksAtEverySize) {
  TempDir dir;
  for (std::size_t size : {0u, 1u, 4095u, 4096u, 4097u, 64u * 1024u, 1024u * 1024u}) {
    SCOPED_TRACE(size);
    const std::string body = PatternBytes(size, std::uint32_t(size) + 11);
    FaultHttpServer server(ServeFiles({{"/f.bin", body}}));
    const std::wstring url = LocalUrl(server.port(), L"/f.bin");
    const std::wstring path = dir / (L"sub\\f" + std::to_wstring(size) + L".bin");
    MemoryContainer memory;
    DownloadOutcome inMemory, onDisk;
    RunTogether({[&] { inMemory = RunDownload(url, &memory); },
                 [&] {
                   FileContainer file(path);
                   onDisk = RunDownload(url, &file);
                 }});
    EXPECT_EQ(inMemory.result, Success_Download);
    EXPECT_EQ(onDisk.result, Success_Download);
    EXPECT_TRUE(SinkBytes(memory) == body);
    EXPECT_TRUE(ReadFileBytes(path) == body);
  }
}

TEST(DownloadTransfer, ResumesAfterABrokenReadAtAnyPoint) {
  const std::int32_t length = 48 * 1024;
  const std::string body = PatternBytes(std::size_t(length), 5);
  struct Case {
    std::int32_t at;
    BreakKind kind;
    DownloadOutcome outcome;
    std::string received;
    std::vector<RecordedRequest> requests;
  };
  std::vector<Case> cases;
  for (std::int32_t at : {1, 4095, length / 2, length - 100, length - 1}) {
    for (BreakKind kind : {BreakKind::Fin, BreakKind::Reset, BreakKind::Stall}) cases.push_back({at, kind, {}, {}, {}});
  }
  std::vector<std::function<void()>> jobs;
  for (Case& c : cases) {
    jobs.push_back([&c, &body] {
      FileReplyOptions options;
      options.breaks = {{1, c.at, c.kind}};  // request 0 is the probe
      FaultHttpServer server(ServeFiles({{"/f.bin", body}}, options));
      MemoryContainer sink;
      c.outcome = RunDownload(LocalUrl(server.port(), L"/f.bin"), &sink, QuickResume());
      c.received = SinkBytes(sink);
      c.requests = server.requests();
    });
  }
  RunTogether(jobs);
  for (const Case& c : cases) {
    SCOPED_TRACE("break after " + std::to_string(c.at) + " bytes, kind " + std::to_string(int(c.kind)));
    EXPECT_EQ(c.outcome.result, Success_Download);
    EXPECT_TRUE(c.received == body);
    ASSERT_EQ(c.requests.size(), 3u);
    EXPECT_EQ(c.requests[1].rangeFirst, 0);
    EXPECT_EQ(c.requests[1].rangeLast, length - 1);
    EXPECT_EQ(c.requests[2].rangeLast, length - 1);
    if (c.kind == BreakKind::Reset) {
      // A reset may drop bytes the client had not read yet.
      EXPECT_LE(c.requests[2].rangeFirst, c.at);
    } else {
      EXPECT_EQ(c.requests[2].rangeFirst, c.at);
    }
  }
}

TEST(DownloadTransfer, AWholeFileInReplyToAResumedRequestRestartsTheSink) {
  TempDir dir;
  const std::string body = PatternBytes(20000, 8);
  FileReplyOptions options;
  options.range = RangeMode::Ignore;
  options.breaks = {{1, 12000, BreakKind::Fin}};
  for (bool onDisk : {false, true}) {
    SCOPED_TRACE(onDisk ? "file" : "memory");
    FaultHttpServer server(ServeFiles({{"/f.bin", body}}, options));
    const std::wstring url = LocalUrl(server.port(), L"/f.bin");
    std::string received;
    if (onDisk) {
      {
        FileContainer file(dir / L"f.bin");
        EXPECT_EQ(RunDownload(url, &file, QuickResume()).result, Success_Download);
      }
      received = ReadFileBytes(dir / L"f.bin");
    } else {
      MemoryContainer memory;
      EXPECT_EQ(RunDownload(url, &memory, QuickResume()).result, Success_Download);
      received = SinkBytes(memory);
    }
    EXPECT_TRUE(received == body);
    // Probe, body request broken at 12000, then the whole file again.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].rangeFirst, 12000);
  }
}

TEST(DownloadTransfer, ResumedRepliesThatDoNotContinueTheBodyFail) {
  const std::string body = PatternBytes(20000, 9);
  struct Case {
    const char* name;
    std::string contentRange;
  } const cases[] = {
      {"starts at 0", "0-7999/20000"},
      {"starts later", "12001-19999/20000"},  // length does not match either
      {"another resource", "12000-19999/30000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileReplyOptions options;
    options.breaks = {{1, 12000, BreakKind::Fin}};
    RequestHandler files = ServeFiles({{"/f.bin", body}}, options);
    const std::string contentRange = c.contentRange;
    FaultHttpServer server([&files, contentRange, &body](ServerConnection& connection, const RecordedRequest& request) {
      if (request.index < 2) return files(connection, request);
      connection.Send("HTTP/1.1 206 Partial Content\r\nContent-Length: 8000\r\nContent-Range: bytes " + contentRange +
                      "\r\n\r\n" + body.substr(0, 8000));
    });
    MemoryContainer sink;
    EXPECT_EQ(RunDownload(LocalUrl(server.port(), L"/f.bin"), &sink, QuickResume()).result, Error_BodyRequest);
    EXPECT_EQ(sink.GetDataSize(), 12000);
    EXPECT_TRUE(SinkBytes(sink) == body.substr(0, 12000));
  }
}

TEST(DownloadTransfer, ResumeLimitsAndFailedResumedRequests) {
  const std::string body = PatternBytes(20000, 10);
  // Every body reply breaks at the same point: the fourth failed read in a
  // row ends the body (limit 3).
  {
    RequestHandler files = ServeFiles({{"/f.bin", body}});
    FaultHttpServer server([&](ServerConnection& connection, const RecordedRequest& request) {
      if (request.index == 0) return files(connection, request);
      const std::int64_t first = request.rangeFirst;
      const std::int64_t upTo = std::max<std::int64_t>(first, 5000);
      connection.Send("HTTP/1.1 206 Partial Content\r\nContent-Length: " + std::to_string(20000 - first) +
                      "\r\nContent-Range: bytes " + std::to_string(first) + "-19999/20000\r\n\r\n" +
                      body.substr(std::size_t(first), std::size_t(upTo - first)));
    });
    MemoryContainer sink;
    EXPECT_EQ(RunDownload(LocalUrl(server.port(), L"/f.bin"), &sink, QuickResume()).result, Error_Incomplete);
    EXPECT_EQ(server.requests().size(), 5u);  // probe, body, three resumed requests
    EXPECT_TRUE(SinkBytes(sink) == body.substr(0, 5000));
  }
  // The resumed request is answered with an error: the body request failed.
  {
    FileReplyOptions options;
    options.breaks = {{1, 7000, BreakKind::Fin}};
    RequestHandler files = ServeFiles({{"/f.bin", body}}, options);
    FaultHttpServer server([&](ServerConnection& connection, const RecordedRequest& request) {
      if (request.index < 2) return files(connection, request);
      connection.Send("HTTP/1.1 503 Busy\r\nContent-Length: 0\r\n\r\n");
    });
    MemoryContainer sink;
    const DownloadOutcome outcome = RunDownload(LocalUrl(server.port(), L"/f.bin"), &sink, QuickResume());
    EXPECT_EQ(outcome.result, Error_BodyRequest);
    EXPECT_EQ(outcome.errorText.find(L"parse response error"), 0u);
  }
}

TEST(DownloadTransfer, BytesBeyondTheDeclaredLengthAreNeverWritten) {
  const std::string body = PatternBytes(30000, 12);
  FileReplyOptions options;
  options.trailingBytes = std::string(9000, 'X');
  options.breaks = {{1, 10000, BreakKind::Fin}};
  FaultHttpServer server([&](ServerConnection& connection, const RecordedRequest& request) {
    // The resumed reply sends its part and a stray tail.
    if (request.index == 2) {
      connection.Send("HTTP/1.1 206 Partial Content\r\nContent-Length: 20000\r\nContent-Range: bytes 10000-29999/30000"
                      "\r\n\r\n" + body.substr(10000) + std::string(5000, 'Y'));
      return;
    }
    ServeFiles({{"/f.bin", body}}, options)(connection, request);
  });
  MemoryContainer sink;
  EXPECT_EQ(RunDownload(LocalUrl(server.port(), L"/f.bin"), &sink, QuickResume()).result, Success_Download);
  EXPECT_TRUE(SinkBytes(sink) == body);
}

TEST(DownloadTransfer, SinkFailuresAreNeverReportedAsSuccess) {
  TempDir dir;
  const std::string small = "small body";
  const std::string large = PatternBytes(30000, 13);
  FaultHttpServer server(ServeFiles({{"/small", small}, {"/large", large}}));
  struct Case {
    const char* name;
    const wchar_t* path;
    std::int32_t room;
    DWORD error;
    std::int32_t result;
  } const cases[] = {
      {"disk full with the probe", L"/small", 0, ERROR_DISK_FULL, Error_DiskSpace},
      {"disk full in the body", L"/large", 10000, ERROR_HANDLE_DISK_FULL, Error_DiskSpace},
      {"other failure with the probe", L"/small", 0, ERROR_ACCESS_DENIED, Error_Incomplete},
      {"other failure in the body", L"/large", 20000, ERROR_WRITE_FAULT, Error_Incomplete},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FailingSink sink(c.room, c.error);
    const DownloadOutcome outcome = RunDownload(LocalUrl(server.port(), c.path), &sink);
    EXPECT_EQ(outcome.result, c.result);
    if (c.room == 0) {
      EXPECT_EQ(outcome.started, c.result == Error_DiskSpace ? Error_DiskSpace : Error_Request);
    }
    EXPECT_EQ(outcome.errorText.find(L"write to container failed , sys error : " + std::to_wstring(c.error)), 0u);
  }

  ASSERT_TRUE(CreateDirectoryW((dir / L"taken").c_str(), nullptr));
  for (const wchar_t* path : {L"/small", L"/large"}) {
    FileContainer unopened(dir / L"taken");
    EXPECT_EQ(RunDownload(LocalUrl(server.port(), path), &unopened).result, Error_Incomplete);
  }
}

TEST(DownloadTransfer, FreeSpaceCheckAgainstTheContentLength) {
  const std::string body = PatternBytes(10000, 14);
  FaultHttpServer server(ServeFiles({{"/f.bin", body}}));
  DownloadSettings settings;
  settings.freeSpace = FixedFreeSpace;

  g_freeBytes = 9999;
  MemoryContainer tooSmall;
  const DownloadOutcome refused = RunDownload(LocalUrl(server.port(), L"/f.bin"), &tooSmall, settings);
  EXPECT_EQ(refused.started, Error_DiskSpace);
  EXPECT_EQ(refused.result, Error_DiskSpace);
  EXPECT_FALSE(refused.hadThread);
  EXPECT_EQ(server.requests().size(), 1u);

  g_freeBytes = 10000;
  MemoryContainer exact;
  EXPECT_EQ(RunDownload(LocalUrl(server.port(), L"/f.bin"), &exact, settings).result, Success_Download);
  EXPECT_TRUE(SinkBytes(exact) == body);

  settings.freeSpace = UnknownFreeSpace;
  MemoryContainer unknown;
  EXPECT_EQ(RunDownload(LocalUrl(server.port(), L"/f.bin"), &unknown, settings).result, Success_Download);
}

TEST(DownloadTransfer, StopEndsASlowOrStalledBodyPromptly) {
  const std::string body = PatternBytes(64 * 1024, 15);
  enum class Server { Slow, Stalled, ResumeUnanswered };
  for (Server kind : {Server::Slow, Server::Stalled, Server::ResumeUnanswered}) {
    SCOPED_TRACE(int(kind));
    FileReplyOptions options;
    if (kind == Server::Slow) {
      options.slowPieceBytes = 1024;
      options.slowPauseMs = 100;
    } else {
      // The body breaks after 100 bytes: the read stalls, or the connection
      // ends and the request for the rest is never answered.
      options.breaks = {{1, 100, kind == Server::Stalled ? BreakKind::Stall : BreakKind::Fin}};
      options.stallMs = 5000;
    }
    RequestHandler files = ServeFiles({{"/f.bin", body}}, options);
    FaultHttpServer server([&files, kind](ServerConnection& connection, const RecordedRequest& request) {
      if (kind == Server::ResumeUnanswered && request.index >= 2) return connection.Stall(5000);
      files(connection, request);
    });
    CImplHttpDownload download;
    DownloadSettings settings;
    settings.receiveTimeoutMs = 1000;
    PrepareDownload(download, settings);
    MemoryContainer sink;
    ASSERT_EQ(download.Start(LocalUrl(server.port(), L"/f.bin"), &sink), Success_Download);
    ASSERT_NE(download.transferThread(), nullptr);
    Sleep(300);
    const auto stopping = std::chrono::steady_clock::now();
    download.StopTransfer();
    // At most one receive time-out, never the stall or further attempts.
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::milliseconds(2000));
    EXPECT_EQ(download.lastResult(), Error_Incomplete);
    EXPECT_LT(sink.GetDataSize(), std::int64_t(body.size()));
    EXPECT_TRUE(SinkBytes(sink) == body.substr(0, std::size_t(sink.GetDataSize())));
  }
}

TEST(DownloadTransfer, DestroyingARunningDownloadEndsItsThreadFirst) {
  const std::string body = PatternBytes(64 * 1024, 17);
  FileReplyOptions options;
  options.slowPieceBytes = 1024;
  options.slowPauseMs = 100;
  FaultHttpServer server(ServeFiles({{"/f.bin", body}}, options));
  MemoryContainer sink;
  HANDLE thread = nullptr;
  {
    CImplHttpDownload download;
    PrepareDownload(download, DownloadSettings());
    ASSERT_EQ(download.Start(LocalUrl(server.port(), L"/f.bin"), &sink), Success_Download);
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), download.transferThread(), GetCurrentProcess(), &thread,
                                SYNCHRONIZE, FALSE, 0));
    Sleep(200);
  }
  // The thread had ended before the download's socket and proxy went, and
  // writes nothing more into the sink.
  EXPECT_EQ(WaitForSingleObject(thread, 0), DWORD(WAIT_OBJECT_0));
  CloseHandle(thread);
  const std::int64_t stored = sink.GetDataSize();
  Sleep(250);
  EXPECT_EQ(sink.GetDataSize(), stored);
  EXPECT_LT(stored, std::int64_t(body.size()));
  EXPECT_TRUE(SinkBytes(sink) == body.substr(0, std::size_t(stored)));
}

TEST(DownloadTransfer, ShortRangeRepliesKeepTheBodyMoving) {
  // Every body reply carries 1000 bytes that come with its header and then
  // ends: each request for the rest moves the body on, so the receive
  // failures never pile up to the limit.
  const std::int64_t length = 20000;
  const std::string body = PatternBytes(std::size_t(length), 16);
  RequestHandler files = ServeFiles({{"/f.bin", body}});
  FaultHttpServer server([&](ServerConnection& connection, const RecordedRequest& request) {
    if (request.index == 0) return files(connection, request);
    const std::int64_t first = request.rangeFirst;
    const std::int64_t last = std::min<std::int64_t>(first + 999, length - 1);
    connection.Send("HTTP/1.1 206 Partial Content\r\nContent-Length: " + std::to_string(last - first + 1) +
                    "\r\nContent-Range: bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                    std::to_string(length) + "\r\n\r\n" +
                    body.substr(std::size_t(first), std::size_t(last - first + 1)));
  });
  MemoryContainer sink;
  EXPECT_EQ(RunDownload(LocalUrl(server.port(), L"/f.bin"), &sink).result, Success_Download);
  EXPECT_TRUE(SinkBytes(sink) == body);
  EXPECT_EQ(server.requests().size(), 21u);  // the probe and twenty pieces
}

namespace {

// Answers with status 200, Content-Length `declared` and the first `sent`
// bytes of the body, then ends the connection.
void SendWholeBodyCut(ServerConnection& connection, const std::string& body, std::size_t declared,
                      std::size_t sent) {
  connection.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(declared) + "\r\n\r\n" +
                  body.substr(0, sent));
}

// Answers a request for the bytes from `first` on with 206 and their range
// up to the end of a resource of `total` bytes, sends the body's bytes from
// `first` up to `upTo` (never past its end), then ends the connection.
void SendPartCut(ServerConnection& connection, const std::string& body, std::size_t first, std::size_t total,
                 std::size_t upTo) {
  const std::size_t end = std::min(upTo, body.size());
  connection.Send("HTTP/1.1 206 Partial Content\r\nContent-Length: " + std::to_string(total - first) +
                  "\r\nContent-Range: bytes " + std::to_string(first) + "-" + std::to_string(total - 1) + "/" +
                  std::to_string(total) + "\r\n\r\n" + body.substr(std::min(first, end), end - std::min(first, end)));
}

// What one download of /f.bin brought: its result, the sink's bytes and the
// number of requests its server saw. A download that has not ended within a
// minute is stopped and recorded as such.
struct SinkRun {
  const char* sink = "";
  bool ended = false;
  std::int32_t result = 0;
  std::string received;
  std::size_t requests = 0;
  std::int32_t started = 0;  // what Start returned
  bool hadThread = false;
};

// One download into a memory sink (no path) or a file sink on `path`.
SinkRun RunIntoSink(const RequestHandler& handler, const std::wstring& path,
                    const DownloadSettings& settings = QuickResume()) {
  FaultHttpServer server(handler);
  std::unique_ptr<Container> sink;
  if (path.empty()) {
    sink = std::make_unique<MemoryContainer>();
  } else {
    sink = std::make_unique<FileContainer>(path);
  }
  SinkRun run;
  run.sink = path.empty() ? "memory" : "file";
  {
    CImplHttpDownload download;
    PrepareDownload(download, settings);
    run.started = download.Start(LocalUrl(server.port(), L"/f.bin"), sink.get());
    run.hadThread = download.transferThread() != nullptr;
    run.ended = !download.transferThread() || WaitForSingleObject(download.transferThread(), 60000) == WAIT_OBJECT_0;
    download.StopTransfer();
    download.ReleaseContainer();
    run.result = download.lastResult();
  }
  run.requests = server.requests().size();
  if (path.empty()) {
    run.received = SinkBytes(static_cast<MemoryContainer&>(*sink));
  } else {
    sink.reset();
    run.received = ReadFileBytes(path);
  }
  return run;
}

// The same download into both sinks at once, each from a server of its own.
std::vector<SinkRun> RunIntoBothSinks(const RequestHandler& handler,
                                      const DownloadSettings& settings = QuickResume()) {
  TempDir dir;
  std::vector<SinkRun> runs(2);
  RunTogether({[&] { runs[0] = RunIntoSink(handler, L"", settings); },
               [&] { runs[1] = RunIntoSink(handler, dir / L"sub\\f.bin", settings); }});
  return runs;
}

}  // namespace

TEST(DownloadTransfer, AServerThatRepeatsItselfEndsWithinTheReceiveRetryLimit) {
  // Each reply brings bytes, but never one beyond what the body already had:
  // every attempt counts against the receive retry limit (3 here), so the
  // probe, the body request and three requests for the rest are all there is.
  const std::size_t length = 30000;
  const std::string body = PatternBytes(length, 18);
  FileReplyOptions breakAt12000;
  breakAt12000.breaks = {{1, 12000, BreakKind::Fin}};
  const RequestHandler breaksAt12000 = ServeFiles({{"/f.bin", body}}, breakAt12000);
  struct Case {
    const char* name;
    RequestHandler server;
    std::string left;  // what the sink holds in the end
  } const cases[] = {
      {"every reply: 200, the whole length and half the body",
       [&](ServerConnection& connection, const RecordedRequest&) {
         SendWholeBodyCut(connection, body, length, length / 2);
       },
       body.substr(0, length / 2)},
      {"every reply: 200 and a length 1000 bytes beyond the body",
       [&](ServerConnection& connection, const RecordedRequest&) {
         SendWholeBodyCut(connection, body, length + 1000, length);
       },
       body},
      {"ranges honoured, but the body lacks the declared last 1000 bytes",
       [&](ServerConnection& connection, const RecordedRequest& request) {
         if (!request.hasRange || request.rangeFirst == 0) {
           return SendWholeBodyCut(connection, body, length + 1000, length);
         }
         SendPartCut(connection, body, std::size_t(request.rangeFirst), length + 1000, length);
       },
       body},
      {"the body breaks at 12000, then every reply starts it again and breaks at 5000",
       [&](ServerConnection& connection, const RecordedRequest& request) {
         if (request.index < 2) return breaksAt12000(connection, request);
         SendWholeBodyCut(connection, body, length, 5000);
       },
       // A file is cut when the body starts again: no byte of the longer
       // earlier attempt stays behind the new one.
       body.substr(0, 5000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const SinkRun& run : RunIntoBothSinks(c.server)) {
      SCOPED_TRACE(run.sink);
      ASSERT_TRUE(run.ended) << run.requests << " requests within a minute";
      EXPECT_EQ(run.result, Error_Incomplete);
      EXPECT_EQ(run.requests, 5u);
      EXPECT_EQ(run.received.size(), c.left.size());
      EXPECT_TRUE(run.received == c.left);
    }
  }
}

TEST(DownloadTransfer, ALinkThatBreaksOffNowAndThenStillFinishesWithinTheBounds) {
  // More breaks than the receive retry limit of the tests' settings (3):
  // each attempt moves the body on, so the failures never pile up, and the
  // bytes taken stay within what the size allows.
  const std::string small = PatternBytes(40000, 19);
  const std::string large = PatternBytes(578000, 21);
  struct Case {
    const char* name;
    const std::string& body;
    std::function<std::size_t(int)> cutAt;  // by request index; 0: a 206 of ranges honoured, cut 16 KiB on
    std::size_t minRequests;
  } const cases[] = {
      {"ranges honoured, every reply breaks after 6000 bytes", small, nullptr, 6},
      {"ranges ignored, each reply starts again and breaks 7000 bytes later than the last", small,
       [](int index) { return index == 0 ? 100 : 7000 * std::size_t(index); }, 6},
      {"ranges honoured, every reply of a large body breaks after 16 KiB", large, nullptr, 30},
      {"ranges ignored, three breaks just before the end of a large body", large,
       [&large](int index) { return index <= 3 ? large.size() - 1000 : large.size(); }, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string& body = c.body;
    const std::size_t length = body.size();
    const std::size_t part = length == small.size() ? 6000 : 16 * 1024;
    const RequestHandler server = [&](ServerConnection& connection, const RecordedRequest& request) {
      if (c.cutAt) return SendWholeBodyCut(connection, body, length, c.cutAt(request.index));
      if (request.index == 0) return SendWholeBodyCut(connection, body, length, 100);
      const std::size_t first = std::size_t(request.rangeFirst);
      SendPartCut(connection, body, first, length, first + part);
    };
    for (const SinkRun& run : RunIntoBothSinks(server)) {
      SCOPED_TRACE(run.sink);
      ASSERT_TRUE(run.ended);
      EXPECT_EQ(run.result, Success_Download);
      EXPECT_TRUE(run.received == body);
      EXPECT_GE(run.requests, c.minRequests);
    }
  }
}

namespace {

// A server whose replies to /f.bin all break off: each is 200 with the whole
// length (ranges ignored) and the first `sentBy(request index)` bytes of the
// body. Counts the body bytes it sent.
struct BreakingWholeBodyServer {
  std::string body;
  std::function<std::size_t(int)> sentBy;
  std::shared_ptr<std::atomic<std::int64_t>> bodyBytes = std::make_shared<std::atomic<std::int64_t>>(0);

  RequestHandler handler() const {
    return [body = body, sentBy = sentBy, bodyBytes = bodyBytes](ServerConnection& connection,
                                                                 const RecordedRequest& request) {
      const std::size_t sent = std::min(sentBy(request.index), body.size());
      *bodyBytes += std::int64_t(sent);
      SendWholeBodyCut(connection, body, body.size(), sent);
    };
  }
};

}  // namespace

TEST(DownloadTransfer, AServerThatCreepsForwardEndsWithinBoundedRequestsAndBytes) {
  // Every reply starts the body again and breaks off a little later than the
  // one before: each attempt passes the furthest byte reached. Small steps
  // never add up to a real step of progress (a sixteenth of the size, here
  // 36125 bytes), so they count against the receive retry limit (3); steps
  // that do are ended by the bytes the size allows (four times the size and
  // 64 KiB), long before the body is whole.
  const std::size_t length = 578000;
  const std::int64_t allowed = 4 * std::int64_t(length) + 64 * 1024;
  struct Case {
    const char* name;
    std::size_t step;
    std::size_t maxRequests;
  } const cases[] = {
      {"100 bytes further each time", 100, 5},
      {"2000 bytes further each time", 2000, 5},
      {"40000 bytes further each time", 40000, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BreakingWholeBodyServer creeping;
    creeping.body = PatternBytes(length, 20);
    creeping.sentBy = [step = c.step](int index) { return 1000 + step * std::size_t(index); };
    for (const SinkRun& run : RunIntoBothSinks(creeping.handler())) {
      SCOPED_TRACE(run.sink);
      ASSERT_TRUE(run.ended) << run.requests << " requests within a minute";
      EXPECT_EQ(run.result, Error_Incomplete);
      EXPECT_LE(run.requests, c.maxRequests);
      // The sink holds the start of the body, never more than one reply.
      EXPECT_TRUE(run.received == creeping.body.substr(0, run.received.size()));
    }
    // Both sinks' servers together: each download within what its size
    // allows, and the last reply, which the server may have sent whole
    // before the download let go of it.
    EXPECT_LE(creeping.bodyBytes->load(), 2 * (allowed + std::int64_t(length)));
  }
}

TEST(DownloadTransfer, ASizeLimitRefusesALargerBodyAtOnceAndNeverHoldsMore) {
  // A download limited to 100000 bytes, into both sinks.
  const std::int32_t limit = 100000;
  const std::int64_t huge = 300ll * 1024 * 1024;
  DownloadSettings settings = QuickResume();
  settings.sizeLimit = limit;
  const auto declaring = [](std::int64_t length) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
  };
  struct Case {
    const char* name;
    std::string header;
    std::int64_t sent;       // body bytes the server sends at most
    std::int32_t result;
    std::size_t kept;        // bytes the sink holds in the end
  } const cases[] = {
      {"declares 300 MiB", declaring(huge), huge, Error_TooLarge, 0},
      {"declares one byte beyond the limit", declaring(limit + 1), limit + 1, Error_TooLarge, 0},
      {"a range of a 300 MiB resource",
       "HTTP/1.1 206 Partial Content\r\nContent-Length: 4096\r\nContent-Range: bytes 0-4095/" + std::to_string(huge) +
           "\r\n\r\n",
       4096, Error_TooLarge, 0},
      {"declares the limit", declaring(limit), limit, Success_Download, std::size_t(limit)},
      // Nothing beyond a declared length is ever taken, and a body without
      // one is not taken at all.
      {"declares 50000 bytes and sends 300 MiB", declaring(50000), huge, Success_Download, 50000},
      {"no length, 300 MiB", "HTTP/1.1 200 OK\r\n\r\n", huge, Error_Request, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<std::int64_t> sent{0};
    const RequestHandler server = [&](ServerConnection& connection, const RecordedRequest&) {
      sent += SendBodyUntilPeerLeaves(connection, c.header, c.sent);
    };
    for (const SinkRun& run : RunIntoBothSinks(server, settings)) {
      SCOPED_TRACE(run.sink);
      ASSERT_TRUE(run.ended);
      EXPECT_EQ(run.result, c.result);
      EXPECT_EQ(run.received.size(), c.kept);
      if (c.result != Success_Download) {
        // Refused with the first reply: no transfer, no second request.
        EXPECT_EQ(run.started, Error_Request);
        EXPECT_FALSE(run.hadThread);
        EXPECT_EQ(run.requests, 1u);
      }
    }
    // What the servers got rid of before the downloads let go: their
    // sockets' buffers, not the bodies.
    EXPECT_LT(sent.load(), 2 * (16ll * 1024 * 1024));
  }
}

TEST(DownloadTransfer, TenDownloadsAtOnceWithProgressReadFromAnotherThread) {
  const std::size_t size = 200 * 1024;
  std::map<std::string, std::string> files;
  for (int i = 0; i < 10; ++i) files["/f" + std::to_string(i)] = PatternBytes(size, std::uint32_t(100 + i));
  FaultHttpServer server(ServeFiles(files));

  std::vector<std::unique_ptr<CImplHttpDownload>> downloads;
  std::vector<std::unique_ptr<MemoryContainer>> sinks;
  for (int i = 0; i < 10; ++i) {
    downloads.push_back(std::make_unique<CImplHttpDownload>());
    PrepareDownload(*downloads.back(), DownloadSettings());
    sinks.push_back(std::make_unique<MemoryContainer>());
  }
  const std::int32_t totalBefore = g_totalDownloadBytes;
  std::atomic<bool> running{true};
  std::atomic<int> backwards{0}, beyondTotal{0}, samples{0};
  std::thread monitor([&] {
    std::vector<std::int32_t> last(10, 0);
    while (running) {
      for (int i = 0; i < 10; ++i) {
        const std::int32_t received = downloads[i]->GetReceivedSize();
        const std::int32_t total = downloads[i]->GetTotalSize();
        const float progress = downloads[i]->GetProgress();
        if (received < last[i]) ++backwards;
        if (received > total || progress > 1.0f || progress < 0.0f) ++beyondTotal;
        last[i] = received;
        downloads[i]->GetSpeed();
      }
      ++samples;
      Sleep(2);
    }
  });
  std::vector<DownloadOutcome> outcomes(10);
  std::vector<std::function<void()>> jobs;
  for (int i = 0; i < 10; ++i) {
    jobs.push_back([&, i] {
      outcomes[i] = FinishDownload(*downloads[i], LocalUrl(server.port(), L"/f" + std::to_wstring(i)), sinks[i].get());
    });
  }
  RunTogether(jobs);
  running = false;
  monitor.join();

  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(outcomes[i].result, Success_Download);
    EXPECT_TRUE(SinkBytes(*sinks[i]) == files["/f" + std::to_string(i)]);
    EXPECT_EQ(downloads[i]->GetReceivedSize(), std::int32_t(size));
    EXPECT_EQ(downloads[i]->GetTotalSize(), std::int32_t(size));
    EXPECT_FLOAT_EQ(downloads[i]->GetProgress(), 1.0f);
  }
  EXPECT_EQ(backwards, 0);
  EXPECT_EQ(beyondTotal, 0);
  EXPECT_GT(samples, 20);
  EXPECT_EQ(g_totalDownloadBytes - totalBefore, std::int32_t(10 * size));
}

TEST(DownloadTransfer, ProgressStaysZeroForABodyThatCameWithTheProbe) {
  FaultHttpServer server(ServeFiles({{"/v.xml", "<version/>"}}));
  CImplHttpDownload download;
  PrepareDownload(download, DownloadSettings());
  MemoryContainer sink;
  const std::int32_t totalBefore = g_totalDownloadBytes;
  EXPECT_EQ(FinishDownload(download, LocalUrl(server.port(), L"/v.xml"), &sink).result, Success_Download);
  EXPECT_EQ(g_totalDownloadBytes - totalBefore, 10);
  EXPECT_EQ(download.transferThread(), nullptr);
  EXPECT_EQ(download.GetProgress(), 0.0f);
  EXPECT_EQ(download.GetTotalSize(), 0);
  EXPECT_EQ(download.GetReceivedSize(), 0);
}
