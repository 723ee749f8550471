// Stand-in of the game executable System\Pelmora.exe.
//
// It writes "Pelmora.command_line.txt" beside itself, UTF-8, one entry a
// line:
//   raw <the command line as GetCommandLineW gives it>
//   argc <number of arguments of CommandLineToArgvW>
//   argv <one argument>            (argc lines)
// A character below U+0020 is written as \xNN so each entry stays on its line.
// The file appears whole (written under another name, then renamed).
//
// Then it ends, unless a file "Pelmora.stay" lies beside it: then it shows a
// window with its command line and stays open until that window is closed.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(sizeof(path) / sizeof(path[0])));
  std::wstring folder(path, length);
  const std::size_t slash = folder.find_last_of(L'\\');
  return slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash + 1);
}

void AppendEntry(std::wstring& text, const wchar_t* label, const std::wstring& value) {
  text += label;
  for (const wchar_t c : value) {
    if (c < 0x20) {
      wchar_t escaped[8];
      swprintf(escaped, 8, L"\\x%02X", static_cast<unsigned>(c));
      text += escaped;
    } else {
      text += c;
    }
  }
  text += L'\n';
}

bool WriteUtf8(const std::wstring& path, const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0], size, nullptr,
                        nullptr);
  }
  const std::wstring partial = path + L".part";
  HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size();
  CloseHandle(file);
  return ok && MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

LRESULT CALLBACK StayWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SIZE) {
    HWND text = GetWindow(window, GW_CHILD);
    if (text != nullptr) MoveWindow(text, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
    return 0;
  }
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// A window titled "Pelmora" that shows the command line, until it is closed.
int StayOpen(HINSTANCE instance, const wchar_t* commandLine) {
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = StayWindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = L"PelmoraStandIn";
  if (!RegisterClassW(&windowClass)) return 1;
  HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Pelmora", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                CW_USEDEFAULT, CW_USEDEFAULT, 800, 300, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return 1;
  RECT client;
  GetClientRect(window, &client);
  CreateWindowExW(0, L"EDIT", commandLine,
                  WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0, 0,
                  client.right, client.bottom, window, nullptr, instance, nullptr);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  const wchar_t* raw = GetCommandLineW();
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(raw, &count);
  std::wstring text;
  AppendEntry(text, L"raw ", raw);
  AppendEntry(text, L"argc ", std::to_wstring(arguments != nullptr ? count : 0));
  for (int i = 0; arguments != nullptr && i < count; ++i) AppendEntry(text, L"argv ", arguments[i]);
  if (arguments != nullptr) LocalFree(arguments);

  const std::wstring folder = ProgramFolder();
  if (!WriteUtf8(folder + L"Pelmora.command_line.txt", text)) return 2;
  if (GetFileAttributesW((folder + L"Pelmora.stay").c_str()) != INVALID_FILE_ATTRIBUTES) {
    return StayOpen(instance, raw);
  }
  return 0;
}
