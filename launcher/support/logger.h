// The launcher's process-wide log: numbered files in a hidden folder and the
// console. A statement takes a LogLine from LogInfo(), LogError() or
// LogDebug(), streams values into it and the line is written when the
// statement ends:
//     LogInfo() << L"nupdate: " << g_startMode;
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <sstream>
#include <string>
#include <type_traits>

enum LogLevel : std::int32_t {
  LogLevel_None = 0,
  LogLevel_Debug = 100,
  LogLevel_Info = 200,
  LogLevel_Warn = 300,
  LogLevel_Error = 400,
};

// Indexed by level / 100.
extern const wchar_t* const LogLevelNames[5];

// Sink flags.
constexpr std::uint8_t kLogToConsole = 1;
constexpr std::uint8_t kLogToFile = 2;

class Logger {
 public:
  // The process-wide logger, created on first use. It is never freed: threads
  // that are not joined may still log while the process exits.
  static Logger* GetInstance();
  // Runs at exit: closes the file and turns every sink off, so later lines go
  // nowhere, but the object stays valid for threads still logging.
  static void DestroyInstance();

  Logger();
  ~Logger();
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  // Writes one finished line (ends in a line feed) to the enabled sinks. False
  // only when the next file was needed and could not be opened.
  bool Write(const std::wstring& line);
  void BuildBaseName();
  bool MakeNextFileName(std::wstring& path);
  bool OpenFile(const std::wstring& path);
  bool OpenNextFile();

  // Configuration, written once before other threads exist.
  std::uint8_t sinks = 0;
  std::int32_t threshold = 0;
  std::int32_t linesPerFile = 0;
  std::wstring name;
  std::wstring directory;
  // Code page of the file and console text: the user default ANSI code page.
  std::uint32_t codePage;
  // Where a line's time comes from (tests put a fixed clock here).
  void (*clock)(SYSTEMTIME* now) = nullptr;

  std::uint16_t fileNumber() const { return fileNumber_; }
  std::int32_t linesInFile() const { return linesInFile_; }

 private:
  void CloseFile();
  void WriteBytes(HANDLE target, const std::wstring& line);

  HANDLE mutex_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  bool hasFile_ = false;  // a file was opened (possibly in a failed state)
  std::int32_t linesInFile_ = 0;
  std::uint16_t fileNumber_ = 0;
  std::wstring baseName_;
};

class LogLine {
 public:
  LogLine(std::int32_t level, Logger* logger);
  ~LogLine() { Flush(); }
  LogLine(const LogLine&) = delete;
  LogLine& operator=(const LogLine&) = delete;

  template <class T>
  LogLine& operator<<(const T& value) {
    if (level_ == 0) return *this;
    try {
      if (!text_) text_ = new std::wostringstream;
      Append(value);
    } catch (...) {
      // Out of memory: the statement must never fail because of the log.
    }
    return *this;
  }

  // Writes the line once; later calls write nothing.
  void Flush();

  std::int32_t level() const { return level_; }

 private:
  void Append(const wchar_t* text) { *text_ << (text ? text : L"(null)"); }
  void Append(wchar_t* text) { Append(static_cast<const wchar_t*>(text)); }
  void Append(const std::wstring& text) { *text_ << text; }
  void Append(const char* text);
  void Append(char* text) { Append(static_cast<const char*>(text)); }
  void Append(const std::string& text) { Append(text.c_str()); }
  void Append(wchar_t c) { *text_ << c; }
  void Append(char c) { const char s[2] = {c, 0}; Append(s); }
  template <std::size_t N>
  void Append(const wchar_t (&text)[N]) { *text_ << text; }
  template <std::size_t N>
  void Append(const char (&text)[N]) { Append(static_cast<const char*>(text)); }
  template <class T>
  std::enable_if_t<std::is_arithmetic_v<T>> Append(T value) {
    if constexpr (std::is_same_v<T, bool>) {
      *text_ << (value ? 1 : 0);
    } else if constexpr (std::is_integral_v<T>) {
      *text_ << static_cast<std::conditional_t<std::is_signed_v<T>, long long,
                                               unsigned long long>>(value);
    } else {
      *text_ << value;
    }
  }

  Logger* logger_;
  std::int32_t level_;
  std::wostringstream* text_ = nullptr;
};

// Lines on the process-wide logger.
inline LogLine LogInfo() { return LogLine(LogLevel_Info, Logger::GetInstance()); }
inline LogLine LogError() { return LogLine(LogLevel_Error, Logger::GetInstance()); }
inline LogLine LogDebug() { return LogLine(LogLevel_Debug, Logger::GetInstance()); }
// Lines on a given logger.
inline LogLine MakeInfoLine(Logger* logger) { return LogLine(LogLevel_Info, logger); }
inline LogLine MakeErrorLine(Logger* logger) { return LogLine(LogLevel_Error, logger); }
inline LogLine MakeDebugLine(Logger* logger) { return LogLine(LogLevel_Debug, logger); }

// Configures the process-wide logger the way the launcher runs it: log name
// "AutoUpdate" in `directory` (with a trailing "\"), console and file, INFO and
// up, 160000 lines per file; then opens file 1.
void ConfigureLauncherLog(const std::wstring& directory);
