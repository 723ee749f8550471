#pragma once

#include <windows.h>

namespace classlib {

// The application object of one module (exe or DLL): a single static instance
// of a derived class. The module's entry point calls Start when the module is
// loaded and Stop when it is unloaded.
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

 protected:
  virtual bool InitInstance() { return true; }
  virtual int ExitInstance() { return 0; }

 private:
  HINSTANCE instance_ = nullptr;
};

}  // namespace classlib
