#include "classlib/application.h"

namespace classlib {

namespace {

Application* g_application = nullptr;

}  // namespace

Application::Application() { g_application = this; }

Application::~Application() {
  if (g_application == this) g_application = nullptr;
}

Application* Application::Current() { return g_application; }

bool Application::Start(HINSTANCE module) {
  instance_ = module;
  return InitInstance();
}

int Application::Stop() { return ExitInstance(); }

}  // namespace classlib
