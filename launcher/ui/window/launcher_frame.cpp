/*
 * Resource look-ups are redirected before the frame is built; the application's main window is
 * cleared after the modal loop ends.
 */
#include "launcher_frame.h"

#include "auto_update_dlg.h"
#include "classlib/application.h"
#include "classlib/resource_module.h"
#include "resource_library.h"
#include "transparent_dlg.h"

void RunLauncherFrame() {
  classlib::SetResourceModule(ResourceModule());
  CTransparentDlg frame(&CAutoUpdateDlg::CreateForFrame);
  frame.DoModal();
  classlib::Application::SetMainWindow(nullptr);
}
