// What the main window's 100 ms status poll does for each update status
// code: progress bars, buttons, texts, message boxes, stopping the poll and
// starting the game. The window implements IUpdateDisplay with its controls;
// the decisions are all here.
#pragma once

#include <cstdint>
#include <string>

#include "resource_ids.h"

// The display names the main window's controls by their resource ids
// (IDC_MAIN_...).

// The control layout table whose rectangle is repainted under a changed text.
enum class DisplayLayout { Busy, Idle };

// The window side of the display. Calls come in the order the window must
// carry them out.
class IUpdateDisplay {
 public:
  virtual ~IUpdateDisplay() = default;
  virtual void ShowControl(std::int32_t control, bool shown) = 0;
  virtual void EnableControl(std::int32_t control, bool enabled) = 0;
  // The window's CWndCallBack::SetTotalProgress and SetFileProgress.
  virtual void SetTotalProgress(std::int32_t percent) = 0;
  virtual void SetFileProgress(std::int32_t percent) = 0;
  virtual void SetControlText(std::int32_t control, const std::wstring& text, DisplayLayout layout) = 0;
  // Stops timer 1, the status poll.
  virtual void KillStatusTimer() = 0;
  // A one-button skinned message box, modal; returns when it is closed.
  virtual void ShowMessageBox(const std::wstring& text) = 0;
  // The idle display (CAutoUpdateDlg::SetBusy(false)): the idle layouts, the
  // start-update button, the server tree enabled.
  virtual void ShowIdle() = 0;
  // The game start; `quiet` shows no box when no valid server is selected.
  virtual void StartGame(bool quiet) = 0;
  // The controller mutex (reentrant on the UI thread).
  virtual void LockController() = 0;
  virtual void UnlockController() = 0;
};

// What the display reads from the update controller.
class IUpdateStatusSource {
 public:
  virtual ~IUpdateStatusSource() = default;
  virtual float GetTotalProgress() = 0;
  virtual float GetFileProgress() = 0;
  virtual std::uint32_t GetDownloadSpeed() = 0;
  virtual std::wstring GetCurrentVersionText() = 0;
  virtual std::wstring GetLastVersionNum() = 0;
  virtual std::wstring GetCurrentFileText() = 0;
};

class UpdateControl;

// The update controller as the display's source.
class ControllerStatusSource : public IUpdateStatusSource {
 public:
  explicit ControllerStatusSource(UpdateControl& control) : control_(control) {}
  float GetTotalProgress() override;
  float GetFileProgress() override;
  std::uint32_t GetDownloadSpeed() override;
  std::wstring GetCurrentVersionText() override;
  std::wstring GetLastVersionNum() override;
  std::wstring GetCurrentFileText() override;

 private:
  UpdateControl& control_;
};

// Kept between ticks, on the UI thread only.
struct UpdateDisplayState {
  std::uint32_t lastSpeedTick = 0;
  std::wstring shownCurrentVersion;
  std::wstring shownLatestVersion;
  std::wstring shownCurrentFile;
};

// Minimum time between two speed texts, in ms.
constexpr std::uint32_t kSpeedTextIntervalMs = 1500;

// One tick of the status poll for `status`, read once by the caller; `now`
// is the tick count.
void PollUpdateStatus(std::int32_t status, IUpdateStatusSource& source, IUpdateDisplay& display,
                      UpdateDisplayState& state, std::uint32_t now);

// The texts the display writes.
std::wstring SpeedText(std::uint32_t bytesPerMs);
std::wstring CurrentVersionText(const std::wstring& version);  // "当前版本：%s"

// The two progress displays skip a value they already show; the file
// progress also skips values above 100 (taken as unsigned, so -1 too).
class ProgressDisplayGate {
 public:
  bool AcceptFile(std::int32_t percent);
  bool AcceptTotal(std::int32_t percent);

 private:
  std::int32_t lastFile_ = -1;
  std::int32_t lastTotal_ = -1;
};
