/*
 * Keeps the current application object and an atomic main window handle in globals, and derives
 * the owner of parentless modal dialogs from that window.
 */
#include "classlib/application.h"

#include <atomic>

#include "classlib/resource_module.h"
#include "classlib/window_family.h"

namespace classlib {

namespace {

Application* g_application = nullptr;
std::atomic<HWND> g_mainWindow{nullptr};

}  // namespace

Application::Application() { g_application = this; }

Application::~Application() {
  // A later object may have replaced this one, and its registration must survive.
  if (g_application == this) g_application = nullptr;
}

Application* Application::Current() { return g_application; }

bool Application::Start(HINSTANCE module) {
  instance_ = module;
  return InitInstance();
}

int Application::Stop() { return ExitInstance(); }

void Application::SetResourceHandle(HINSTANCE module) { SetResourceModule(module); }

HINSTANCE Application::ResourceHandle() { return ResourceModule(); }

void Application::SetMainWindow(HWND window) { g_mainWindow.store(window); }

HWND Application::MainWindow() { return g_mainWindow.load(); }

HWND Application::ModalOwnerOnThisThread() {
  HWND main = MainWindow();
  // The stored handle can outlive its window, so a destroyed window gives no owner, as does one of
  // another thread.
  if (main == nullptr || !IsWindow(main) || GetWindowThreadProcessId(main, nullptr) != GetCurrentThreadId()) {
    return nullptr;
  }
  return FrontDialogOfFamily(FamilyRoot(main));
}

}  // namespace classlib
