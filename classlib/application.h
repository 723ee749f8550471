#pragma once

#include <windows.h>

namespace classlib {

// The application object of one module (exe or DLL): a single static instance
// of a derived class. The module's entry point calls Start when the module is
// loaded and Stop when it is unloaded.
//
// It also knows the resource handle (the resource library that lookups try
// first, see resource_module.h) and the main window: the modal dialogs that
// the main window's thread raises without a parent come above the main
// window's family and disable it (see dialog.h). Those two are set once by
// the UI thread at start-up and may be read by any thread.
class Application {
 public:
  Application();
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The module's application object, or nullptr when it has none.
  static Application* Current();

  // Remembers the module handle and runs InitInstance.
  bool Start(HINSTANCE module);
  // Runs ExitInstance and returns its result.
  int Stop();

  HINSTANCE Instance() const { return instance_; }

  // The module that resources are looked up in first; nullptr: this module.
  static void SetResourceHandle(HINSTANCE module);
  static HINSTANCE ResourceHandle();

  // The main window, or nullptr. Modal dialogs raised without a parent on
  // the thread of this window are owned by the front-most dialog of its
  // family and disable the whole family while they run.
  static void SetMainWindow(HWND window);
  static HWND MainWindow();
  // The window that a modal dialog or box raised without a parent on the
  // calling thread is owned by: the front-most dialog of the main window's
  // family when the main window belongs to this thread; nullptr otherwise
  // (a worker thread, or no main window yet).
  static HWND ModalOwnerOnThisThread();

 protected:
  virtual bool InitInstance() { return true; }
  virtual int ExitInstance() { return 0; }

 private:
  HINSTANCE instance_ = nullptr;
};

}  // namespace classlib
