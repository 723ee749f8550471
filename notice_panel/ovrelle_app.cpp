/*
 * Ties the application object's life to that of the library: DllMain starts it on load and stops
 * it on unload.
 */
#include "notice_panel/ovrelle_app.h"

#include <windows.h>

namespace {

COvrelleApp theApp;

}  // namespace

bool COvrelleApp::InitInstance() {
  Application::InitInstance();
  return true;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      // Thread starts and ends need no work here, so their notifications are switched off.
      DisableThreadLibraryCalls(instance);
      // FALSE makes the loading of the library fail.
      return theApp.Start(instance) ? TRUE : FALSE;
    case DLL_PROCESS_DETACH:
      theApp.Stop();
      return TRUE;
    default:
      return TRUE;
  }
}
