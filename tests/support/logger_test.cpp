#include "logger.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "file_bytes.h"
#include "last_error.h"
#include "temp_dir.h"

namespace {

void NewYearClock(SYSTEMTIME* now) {
  *now = SYSTEMTIME{};
  now->wYear = 2013;
  now->wMonth = 1;
  now->wDay = 1;
  now->wHour = 9;
  now->wMinute = 5;
  now->wSecond = 3;
}

// A logger writing into a fresh hidden "log\" folder, configured as the
// launcher configures its own, with a small number of lines per file.
struct LogFixture {
  TempDir root{L"log"};
  Logger logger;
  explicit LogFixture(std::int32_t linesPerFile = 160000, std::int32_t threshold = LogLevel_Info) {
    logger.name = L"AutoUpdate";
    logger.directory = root / L"log\\";
    logger.sinks = kLogToFile;
    logger.threshold = threshold;
    logger.linesPerFile = linesPerFile;
    logger.codePage = 1252;
    logger.clock = &NewYearClock;
    logger.BuildBaseName();
    logger.OpenNextFile();
  }
  std::wstring FilePath(int number) const { return root / (L"log\\AutoUpdate.log." + std::to_wstring(number)); }
  std::string File(int number) const { return ReadFileBytes(FilePath(number)); }
};

std::string Prefix(const char* level) {
  return "[" + std::to_string(GetCurrentThreadId()) + "] " + level + ":2013-1-1 9:5:3 ";
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(Logger, LineFormatAndValueTypes) {
  LogFixture log;
  const std::wstring wide = L"wide";
  struct Case {
    std::function<void()> statement;
    std::string expected;  // empty: nothing is written
  } cases[] = {
      {[&] { MakeInfoLine(&log.logger) << L"create mutex sucess"; },
       Prefix("INFO") + "create mutex sucess\n"},
      {[&] { MakeErrorLine(&log.logger) << "narrow" << 42 << wide << -7 << 4294967295u; },
       Prefix("ERROR") + "narrow42wide-74294967295\n"},
      {[&] { MakeInfoLine(&log.logger) << 1.5f << L" " << 3.14159265 << L" " << 0.0001f; },
       Prefix("INFO") + "1.5 3.14159 0.0001\n"},
      {[&] { MakeDebugLine(&log.logger) << L"not at INFO"; }, ""},
      {[&] { MakeInfoLine(&log.logger); }, ""},
      {[&] { MakeInfoLine(&log.logger) << L"中文 survives as ?"; }, Prefix("INFO") + "?? survives as ?\n"},
      {[&] { MakeInfoLine(&log.logger) << L"after the unrepresentable line"; },
       Prefix("INFO") + "after the unrepresentable line\n"},
  };
  std::string expected;
  for (auto& c : cases) {
    const std::size_t before = log.File(1).size();
    c.statement();
    EXPECT_EQ(log.File(1).substr(before), c.expected);
    expected += c.expected;
  }
  EXPECT_EQ(log.File(1), expected);
}

TEST(Logger, DisabledLineKeepsNoText) {
  Logger logger;
  logger.threshold = LogLevel_Info;
  LogLine line(LogLevel_Debug, &logger);
  EXPECT_EQ(line.level(), 0);
  LogLine enabled(LogLevel_Error, &logger);
  EXPECT_EQ(enabled.level(), LogLevel_Error);
}

TEST(Logger, ChineseCodePageKeepsChineseText) {
  LogFixture log;
  log.logger.codePage = 936;
  MakeInfoLine(&log.logger) << L"启动Brevanix";
  EXPECT_EQ(log.File(1), Prefix("INFO") + "\xC6\xF4\xB6\xAF" "Brevanix\n");
}

TEST(Logger, RotatesAfterLinesPerFile) {
  LogFixture log(3);
  for (int i = 1; i <= 7; ++i) MakeInfoLine(&log.logger) << L"line " << i;
  EXPECT_EQ(Lines(log.File(1)).size(), 3u);
  EXPECT_EQ(Lines(log.File(2)).size(), 3u);
  ASSERT_EQ(Lines(log.File(3)).size(), 1u);
  EXPECT_EQ(Lines(log.File(3))[0], Prefix("INFO") + "line 7");
  EXPECT_FALSE(FileExists(log.FilePath(4)));
}

TEST(Logger, WrapsToFileOneAfterFileOneThousand) {
  LogFixture log(1);
  for (int i = 1; i <= 1001; ++i) MakeInfoLine(&log.logger) << L"line " << i;
  EXPECT_EQ(log.File(1000), Prefix("INFO") + "line 1000\n");
  // File 1 was truncated and holds only the line after file 1000.
  EXPECT_EQ(log.File(1), Prefix("INFO") + "line 1001\n");
  EXPECT_EQ(log.logger.fileNumber(), 1);
}

TEST(Logger, FolderIsCreatedHidden) {
  LogFixture log;
  DWORD attributes = GetFileAttributesW(log.logger.directory.c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);

  // An existing folder is hidden again at the next file.
  SetFileAttributesW(log.logger.directory.c_str(), FILE_ATTRIBUTE_NORMAL);
  log.logger.OpenNextFile();
  EXPECT_TRUE(GetFileAttributesW(log.logger.directory.c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

// Each writer logs whole lines of its own; every line must come out whole.
void ExpectWholeLines(const std::string& text, int writers, int linesEach) {
  const std::regex pattern(R"(\[\d+\] INFO:2013-1-1 9:5:3 writer (\d+) line (\d+) x+)");
  std::vector<int> next(writers, 0);
  int count = 0;
  for (const std::string& line : Lines(text)) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, pattern)) << line;
    int writer = std::stoi(match[1]);
    ASSERT_EQ(std::stoi(match[2]), next[writer]++);
    ++count;
  }
  EXPECT_EQ(count, writers * linesEach);
}

TEST(Logger, EightThreadsWriteWholeLines) {
  LogFixture log;
  constexpr int kThreads = 8, kLines = 400;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kLines; ++i)
        MakeInfoLine(&log.logger) << L"writer " << t << L" line " << i << L" " << std::wstring(50 + t * 7, L'x');
    });
  }
  for (auto& t : threads) t.join();
  ExpectWholeLines(log.File(1), kThreads, kLines);
}

// The outer launcher and its copy in "temp" both write file 1 of one folder,
// each through its own logger and handle. The later opener truncates the file
// (its file 1 replaces the outer one), but from then on lines of both land
// whole at the end, never at a stale offset.
TEST(Logger, TwoProcessesShareFileOneWithoutTearingLines) {
  LogFixture outer;
  MakeInfoLine(&outer.logger) << L"writer 0 line 0 x";
  Logger copy;
  copy.name = outer.logger.name;
  copy.directory = outer.logger.directory;
  copy.sinks = kLogToFile;
  copy.threshold = LogLevel_Info;
  copy.linesPerFile = 160000;
  copy.codePage = 1252;
  copy.clock = &NewYearClock;
  copy.BuildBaseName();
  copy.OpenNextFile();
  EXPECT_EQ(outer.File(1), "");

  constexpr int kLines = 500;
  std::thread a([&] {
    for (int i = 0; i < kLines; ++i) MakeInfoLine(&outer.logger) << L"writer 0 line " << i + 1 << L" xxxxxxxx";
  });
  std::thread b([&] {
    for (int i = 0; i < kLines; ++i) MakeInfoLine(&copy) << L"writer 1 line " << i << L" xxxxxxxxxxxxxxx";
  });
  a.join();
  b.join();
  // Writer 0's numbering starts at 1 here; shift it so both count from 0.
  std::string text = outer.File(1);
  std::string shifted;
  for (const std::string& line : Lines(text)) {
    std::smatch m;
    static const std::regex w0(R"((.*writer 0 line )(\d+)( x+))");
    if (std::regex_match(line, m, w0)) {
      shifted += m[1].str() + std::to_string(std::stoi(m[2]) - 1) + m[3].str() + "\n";
    } else {
      shifted += line + "\n";
    }
  }
  ExpectWholeLines(shifted, 2, kLines);
}

TEST(Logger, LinesAfterExitCleanupGoNowhere) {
  Logger* instance = Logger::GetInstance();
  EXPECT_EQ(instance, Logger::GetInstance());
  // The process-wide logger is unconfigured here: lines are formatted but
  // written nowhere, and a statement never fails.
  LogInfo() << L"nowhere " << 1;
  LogError() << "nowhere";
}

// At exit the runtime runs the logger's clean-up while threads that are never
// joined may still be logging: the process-wide logger must stay a valid
// object for them, its file closed and every later line going nowhere.
TEST(Logger, ExitCleanupLeavesTheLoggerValidForThreadsStillLogging) {
  TempDir root(L"exit");
  Logger* logger = Logger::GetInstance();
  logger->name = L"AutoUpdate";
  logger->directory = root / L"log\\";
  logger->sinks = kLogToFile;
  logger->threshold = LogLevel_Info;
  logger->linesPerFile = 160000;
  logger->codePage = 1252;
  logger->clock = &NewYearClock;
  logger->BuildBaseName();
  logger->OpenNextFile();

  std::atomic<bool> stop{false};
  std::atomic<int> written{0};
  std::thread writer([&] {
    for (int i = 0; !stop; ++i) {
      LogInfo() << L"writer 0 line " << i << L" xxxxxxxx";
      ++written;
    }
  });
  while (written < 200) Sleep(1);
  Logger::DestroyInstance();
  const int atCleanup = written;
  while (written < atCleanup + 200) Sleep(1);
  stop = true;
  writer.join();

  EXPECT_EQ(Logger::GetInstance(), logger);
  LogInfo() << L"after the clean-up";
  const std::string text = ReadFileBytes(root / L"log\\AutoUpdate.log.1");
  EXPECT_EQ(text.find("after the clean-up"), std::string::npos);
  const std::vector<std::string> lines = Lines(text);
  EXPECT_GE(lines.size(), 200u);
  EXPECT_LE(lines.size(), static_cast<std::size_t>(atCleanup) + 1);
  const std::regex pattern(R"(\[\d+\] INFO:2013-1-1 9:5:3 writer 0 line (\d+) x+)");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[i], match, pattern)) << lines[i];
    EXPECT_EQ(std::stoul(match[1]), i);
  }
}

TEST(FormatLastError, StaysInsideTheBuffer) {
  struct Case {
    DWORD code;
    std::uint32_t capacity;
    bool expectText;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, 1024, true},
      {ERROR_FILE_NOT_FOUND, 5, true},
      {ERROR_FILE_NOT_FOUND, 1, false},
      {0x2FFFFFFFu, 1024, false},  // no system text for this code
  };
  for (const Case& c : cases) {
    std::vector<wchar_t> buffer(c.capacity + 8, L'#');
    SetLastError(c.code);
    FormatLastError(buffer.data(), c.capacity);
    const std::size_t length = wcslen(buffer.data());
    EXPECT_LT(length, c.capacity) << c.code << " " << c.capacity;
    EXPECT_EQ(length > 0, c.expectText) << c.code << " " << c.capacity;
    for (std::size_t i = c.capacity; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], L'#');
  }
}

}  // namespace
