#include "system_error_exit.h"

#include "classlib/message_box.h"

namespace {

constexpr wchar_t kLowMemoryAdvice[] =
    L"可能是虚拟内存空间不足引起，\n您可以尝试关闭部分其它正在运行的程序\n或调整系统的虚拟内存大小来解决此问题。";

}  // namespace

std::wstring SystemErrorText(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
      MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
  std::wstring text;
  if (length != 0 && buffer != nullptr) text.assign(buffer, length);
  if (buffer != nullptr) LocalFree(buffer);
  if (code == ERROR_NOT_ENOUGH_MEMORY) text += kLowMemoryAdvice;
  return text;
}

DWORD FailureCode(DWORD code) { return code != ERROR_SUCCESS ? code : ERROR_INTERNAL_ERROR; }

void ShowSystemErrorAndExit(DWORD code) {
  code = FailureCode(code);
  const std::wstring text = SystemErrorText(code);
  // Above the launcher's windows, whichever is in front: without an owner
  // the main window could come over the box and keep every click from it.
  classlib::ShowMessageBox(text.c_str(), L"Brevanix", MB_OK);
  PostQuitMessage(static_cast<int>(code));
  ExitProcess(code);
}
