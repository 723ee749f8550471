// What the update run needs from the launcher's window and start-up: the
// continue-anyway question, stopping the window's status poll, ending the
// process and restarting the outer launcher after a self-update. The window
// and start-up code implement it and hand it to the update controller; tests
// use their own.
#pragma once

class IUpdateRunHost {
 public:
  virtual ~IUpdateRunHost() = default;

  // Shows the text in a modal two-button message box and waits for the
  // player's answer (the launcher's window shows it on its own thread, where
  // it keeps the player off the window meanwhile); true when the player
  // confirms.
  virtual bool AskContinueAnyway(const wchar_t* text) = 0;
  // Kills the main window's 100 ms status poll (timer 1).
  virtual void KillStatusTimer() = 0;
  // Posts the quit message and ends the process at once with exit code 0.
  // Does not return in the launcher.
  virtual void EndProcess() = 0;
  // Starts the outer launcher with "-r Restart" and the pass-through
  // arguments, then ends this process while holding the controller mutex.
  // Does not return in the launcher.
  virtual void RestartOuterLauncher() = 0;
};
