#include "logger.h"

#include <direct.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "ansi_text.h"
#include "scope_exit.h"

const wchar_t* const LogLevelNames[5] = {L"NOSET", L"DEBUG", L"INFO", L"WARN", L"ERROR"};

namespace {

std::atomic<Logger*> g_loggerInstance{nullptr};

HANDLE LoggerCreateMutex() {
  static const HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
  return mutex;
}

std::uint32_t UserDefaultAnsiCodePage() {
  DWORD codePage = 0;
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                     reinterpret_cast<LPWSTR>(&codePage), sizeof(codePage) / sizeof(wchar_t)) == 0 ||
      codePage == 0) {
    return CP_ACP;
  }
  return codePage;
}

bool IsFolder(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

Logger* Logger::GetInstance() {
  Logger* logger = g_loggerInstance.load(std::memory_order_acquire);
  if (logger) return logger;
  WaitForSingleObject(LoggerCreateMutex(), INFINITE);
  logger = g_loggerInstance.load(std::memory_order_acquire);
  if (!logger) {
    logger = new Logger;
    g_loggerInstance.store(logger, std::memory_order_release);
    atexit(&Logger::DestroyInstance);
  }
  ReleaseMutex(LoggerCreateMutex());
  return logger;
}

void Logger::DestroyInstance() {
  Logger* logger = g_loggerInstance.load(std::memory_order_acquire);
  if (!logger) return;
  WaitForSingleObject(logger->mutex_, INFINITE);
  logger->sinks = 0;
  logger->CloseFile();
  ReleaseMutex(logger->mutex_);
}

Logger::Logger() : codePage(UserDefaultAnsiCodePage()), mutex_(CreateMutexW(nullptr, FALSE, nullptr)) {}

Logger::~Logger() {
  CloseFile();
  if (mutex_) CloseHandle(mutex_);
}

void Logger::CloseFile() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
  hasFile_ = false;
}

void Logger::WriteBytes(HANDLE target, const std::wstring& line) {
  if (target == INVALID_HANDLE_VALUE || target == nullptr || line.empty()) return;
  // Characters the code page lacks become "?" and the file goes on.
  int bytes = WideCharToMultiByte(codePage, 0, line.data(), static_cast<int>(line.size()), nullptr, 0,
                                  nullptr, nullptr);
  if (bytes <= 0) return;
  std::vector<char> text(static_cast<std::size_t>(bytes));
  WideCharToMultiByte(codePage, 0, line.data(), static_cast<int>(line.size()), text.data(), bytes, nullptr,
                      nullptr);
  DWORD written = 0;
  if (target != file_) {
    WriteFile(target, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return;
  }
  // The outer launcher and its copy in "temp" write file 1 of the same folder
  // through handles of their own. A lock on one byte far beyond any log's end
  // makes "find the end, write the line" one step for every writer, so lines
  // of the two processes neither overwrite nor tear each other.
  OVERLAPPED token{};
  token.OffsetHigh = 0x40000000;
  const bool locked = LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &token) != FALSE;
  LARGE_INTEGER end{};
  SetFilePointerEx(file_, end, nullptr, FILE_END);
  WriteFile(file_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  if (locked) UnlockFileEx(file_, 0, 1, 0, &token);
}

bool Logger::Write(const std::wstring& line) {
  WaitForSingleObject(mutex_, INFINITE);
  ScopedMutexRelease release(mutex_);
  try {
    if (sinks & kLogToConsole) WriteBytes(GetStdHandle(STD_OUTPUT_HANDLE), line);
    if (sinks & kLogToFile) {
      if (!hasFile_ || linesInFile_ >= linesPerFile) {
        if (!OpenNextFile()) return false;
      }
      ++linesInFile_;
      WriteBytes(file_, line);
    }
  } catch (...) {
    // Out of memory while converting: the line is lost, the caller is not told.
  }
  return true;
}

void Logger::BuildBaseName() { baseName_ = directory + L"\\" + name + L".log"; }

bool Logger::MakeNextFileName(std::wstring& path) {
  if (!IsFolder(directory)) {
    if (_wmkdir(directory.c_str()) != 0) {
      printf("Log:create route directory error[%s]", strerror(errno));
      fflush(stdout);
    }
  }
  SetFileAttributesW(directory.c_str(), FILE_ATTRIBUTE_HIDDEN);
  if (fileNumber_ >= 1000) {
    BuildBaseName();
    fileNumber_ = 0;
  }
  ++fileNumber_;
  path = baseName_ + L"." + std::to_wstring(fileNumber_);
  return true;
}

bool Logger::OpenFile(const std::wstring& path) {
  // Shared for reading and writing: the outer launcher and its copy open the
  // same file 1, and the later one truncates it.
  file_ = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
  // A file that cannot be opened still counts as the current file: its lines
  // are lost until the next rotation.
  hasFile_ = true;
  return true;
}

bool Logger::OpenNextFile() {
  if (hasFile_) {
    CloseFile();
    linesInFile_ = 0;
  }
  std::wstring path;
  MakeNextFileName(path);
  return OpenFile(path);
}

LogLine::LogLine(std::int32_t level, Logger* logger)
    : logger_(logger), level_(logger && level >= logger->threshold ? level : 0) {}

void LogLine::Append(const char* text) {
  if (!text) {
    *text_ << L"(null)";
    return;
  }
  // Narrow texts are ASCII as a rule; anything else is read in the ANSI code
  // page rather than widened byte by byte, so it comes back out unchanged.
  *text_ << FromAnsi(text);
}

void LogLine::Flush() {
  if (!text_) return;
  std::wostringstream* text = text_;
  text_ = nullptr;
  try {
    SYSTEMTIME now{};
    if (logger_->clock) {
      logger_->clock(&now);
    } else {
      GetLocalTime(&now);
    }
    std::wostringstream line;
    line << L"[" << static_cast<unsigned long>(GetCurrentThreadId()) << L"] " << LogLevelNames[level_ / 100]
         << L":" << now.wYear << L"-" << now.wMonth << L"-" << now.wDay << L" " << now.wHour << L":"
         << now.wMinute << L":" << now.wSecond << L" " << text->str() << L"\n";
    logger_->Write(line.str());
  } catch (...) {
  }
  delete text;
}

void ConfigureLauncherLog(const std::wstring& directory) {
  Logger* logger = Logger::GetInstance();
  logger->name = L"AutoUpdate";
  logger->directory = directory;
  logger->sinks = kLogToConsole | kLogToFile;
  logger->threshold = LogLevel_Info;
  logger->linesPerFile = 160000;
  logger->BuildBaseName();
  logger->OpenNextFile();
}
