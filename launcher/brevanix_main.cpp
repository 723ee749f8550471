// Entry of Brevanix.exe: the application object does the whole start-up.
#include <windows.h>

#include "auto_update_app.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  theApp.InitInstance();
  return theApp.ExitInstance();
}
