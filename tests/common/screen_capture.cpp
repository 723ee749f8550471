#include "screen_capture.h"

#include <wincodec.h>

#include <cstdint>
#include <vector>

namespace {

// Releases a COM pointer when it goes out of scope.
template <typename T>
class ComRef {
 public:
  ComRef() = default;
  ~ComRef() {
    if (p_ != nullptr) p_->Release();
  }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  T** Out() { return &p_; }
  T* operator->() const { return p_; }
  T* Get() const { return p_; }

 private:
  T* p_ = nullptr;
};

// COM for the calling thread, in whatever mode the thread already has.
class ComForThisThread {
 public:
  ComForThisThread() : result_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
  ~ComForThisThread() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComForThisThread(const ComForThisThread&) = delete;
  ComForThisThread& operator=(const ComForThisThread&) = delete;
  // RPC_E_CHANGED_MODE: the thread has COM in the other mode, which serves too.
  bool Ready() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

 private:
  HRESULT result_;
};

}  // namespace

bool WritePng(const Picture& picture, const std::wstring& path) {
  ComForThisThread com;
  if (!com.Ready()) return false;
  ComRef<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              reinterpret_cast<void**>(factory.Out()))))
    return false;
  ComRef<IWICStream> stream;
  ComRef<IWICBitmapEncoder> encoder;
  ComRef<IWICBitmapFrameEncode> frame;
  if (FAILED(factory->CreateStream(stream.Out())) ||
      FAILED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE)) ||
      FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.Out())) ||
      FAILED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)) ||
      FAILED(encoder->CreateNewFrame(frame.Out(), nullptr)) || FAILED(frame->Initialize(nullptr)) ||
      FAILED(frame->SetSize(static_cast<UINT>(picture.width), static_cast<UINT>(picture.height))))
    return false;
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  if (FAILED(frame->SetPixelFormat(&format)) || !IsEqualGUID(format, GUID_WICPixelFormat24bppBGR)) return false;
  // Rows of blue, green, red bytes, each padded to four bytes.
  const UINT stride = (static_cast<UINT>(picture.width) * 3 + 3) & ~3u;
  std::vector<BYTE> rows(static_cast<size_t>(stride) * picture.height);
  for (std::int32_t y = 0; y < picture.height; ++y) {
    BYTE* row = &rows[static_cast<size_t>(y) * stride];
    for (std::int32_t x = 0; x < picture.width; ++x) {
      COLORREF colour = picture.At(x, y);
      row[x * 3] = GetBValue(colour);
      row[x * 3 + 1] = GetGValue(colour);
      row[x * 3 + 2] = GetRValue(colour);
    }
  }
  return SUCCEEDED(frame->WritePixels(static_cast<UINT>(picture.height), stride, static_cast<UINT>(rows.size()),
                                      rows.data())) &&
         SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
}

Picture CaptureScreenRect(const RECT& rect) {
  // Wine puts what this process's windows drew on the X screen when one of
  // its threads next waits for messages, and a window busy drawing (an
  // animation on its own thread) may not wait for a while. This zero wait
  // lets it, so the picture shows what the windows drew by now.
  MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT);
  HDC screen = GetDC(nullptr);
  Picture picture = CopyFromDc(screen, rect);
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return picture;
}

Picture CaptureWindowOnScreen(HWND window) {
  RECT rect = {};
  if (!GetWindowRect(window, &rect)) return Picture();
  return CaptureScreenRect(rect);
}

std::wstring ArtefactFolder() {
  // The test programs live in <build>\bin\.
  wchar_t program[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::wstring();
  std::wstring folder(program, length);
  for (int up = 0; up < 2; ++up) {
    const size_t slash = folder.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return std::wstring();
    folder.resize(slash);
  }
  folder += L"\\artefacts\\";
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

std::wstring SaveScreenshotPng(const Picture& picture, const std::wstring& name) {
  if (picture.width <= 0 || picture.height <= 0) return std::wstring();
  const std::wstring folder = ArtefactFolder();
  if (folder.empty()) return std::wstring();
  const std::wstring path = folder + name;
  if (!WritePng(picture, path)) {
    DeleteFileW(path.c_str());
    return std::wstring();
  }
  return path;
}
