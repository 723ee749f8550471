// Entry of Brevanix.exe: the application object does the whole start-up.
#include <windows.h>

#include "auto_update_app.h"
#include "launcher_frame.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  SetLauncherFrameRunner(&RunLauncherFrame);
  theApp.InitInstance();
  return theApp.ExitInstance();
}
