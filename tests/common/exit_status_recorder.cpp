// Started by the test runner (cmake/wine-env.sh run) in place of the program
// it runs, so that the runner can say how the program ended:
//   exit_status_recorder.exe STATUS_FILE PROGRAM [ARGUMENTS...]
// It starts PROGRAM with the arguments and this program's standard handles,
// waits for it and writes one line to STATUS_FILE:
//   exit XXXXXXXX        the program's exit status, 32 bits in hex
//   not-started N TEXT   CreateProcess failed with system error N
// wine64 hands on only the low 8 bits of a Windows exit status
// (STATUS_DLL_NOT_FOUND, c0000135, ends as 53), hence this detour.
// The program runs in a job that ends it, and whatever it started, when this
// process is killed (CTest's time-out kills the runner's processes, and a
// Windows program started here is no Unix child of theirs). When the program
// ends, the job lets go: what it left running lives on, as without the
// detour.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// The argument as the C runtime's parser reads it back (the rules of
// CommandLineToArgvW): quoted when it holds blanks or quotes, with the
// backslashes before a quote doubled.
std::wstring Quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

void WriteStatus(const wchar_t* file, const std::wstring& line) {
  HANDLE handle = CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  const std::wstring text = line + L"\n";
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &bytes[0], size, nullptr, nullptr);
  DWORD written = 0;
  WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(handle);
}

std::wstring SystemErrorText(DWORD error) {
  wchar_t* text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                 nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring result = text != nullptr ? text : L"";
  LocalFree(text);
  while (!result.empty() && (result.back() == L'\n' || result.back() == L'\r')) result.pop_back();
  return result;
}

void SetKillOnClose(HANDLE job, bool kill) {
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = kill ? JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE : 0;
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  const wchar_t* statusFile = argv[1];
  std::wstring commandLine = Quoted(argv[2]);
  for (int i = 3; i < argc; ++i) commandLine += L" " + Quoted(argv[i]);

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  const DWORD standard[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  HANDLE* given[] = {&startup.hStdInput, &startup.hStdOutput, &startup.hStdError};
  for (int i = 0; i < 3; ++i) {
    *given[i] = GetStdHandle(standard[i]);
    if (*given[i] != nullptr && *given[i] != INVALID_HANDLE_VALUE) {
      SetHandleInformation(*given[i], HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
  }
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  SetKillOnClose(job, true);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr,
                      &startup, &process)) {
    const DWORD error = GetLastError();
    WriteStatus(statusFile, L"not-started " + std::to_wstring(error) + L" " + SystemErrorText(error));
    return 1;
  }
  AssignProcessToJobObject(job, process.hProcess);
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  SetKillOnClose(job, false);
  wchar_t line[32];
  swprintf(line, 32, L"exit %08lx", static_cast<unsigned long>(code));
  WriteStatus(statusFile, line);
  return static_cast<int>(code);
}
