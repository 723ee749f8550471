// The main window's callback interface: how the update threads and the
// window's own handlers reach the window. The window implements it; the
// zone-list refresher calls FatalMessage from its own thread.
#pragma once

#include <cstdint>

class CWndCallBack {
 public:
  virtual ~CWndCallBack() = default;

  // An empty synchronous call to the UI thread: returns once the UI thread
  // has run it.
  virtual void SyncUi(std::int32_t value) = 0;
  // Percent of the current file and of the whole update for the two bars.
  virtual void SetFileProgress(std::int32_t value) = 0;
  virtual void SetTotalProgress(std::int32_t value) = 0;
  // Asks the frame to end with this result; returns at once.
  virtual void PostClose(std::int32_t result) = 0;
  virtual void OnUpdateFinished(bool succeeded) = 0;
  // Shows the text to the player in a one-button box, then ends the process
  // with exit code 0. Does not return in the launcher. The window shows the
  // box on its own thread, so a caller on another thread must not be waited
  // for by that thread in a way that runs no sent messages.
  virtual void FatalMessage(const wchar_t* text) = 0;
};
