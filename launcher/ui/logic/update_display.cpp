/*
 * Translates an update status into calls on the window's display. PollUpdateStatus handles one
 * tick: it reads progress and texts from the source and issues the display calls in a fixed order.
 * The statuses that end an update stop the timer, while 1, 6 and 12 leave it running for the next
 * tick. Only status 6 uses UpdateDisplayState, which keeps unchanged texts from being written
 * again. ProgressDisplayGate keeps its own memory of the last accepted values.
 */
#include "update_display.h"

#include "logger.h"
#include "update_control.h"
#include "update_status.h"

namespace {

void SetBothBars(IUpdateDisplay& display, std::int32_t total, std::int32_t file) {
  display.SetTotalProgress(total);
  display.SetFileProgress(file);
}

void FullBars(IUpdateDisplay& display) { SetBothBars(display, 100, 100); }

// The casts cut off the fraction, so 99.9 shows as 99 and a bar is full only once the source
// reports 100.
void ProgressFromController(IUpdateStatusSource& source, IUpdateDisplay& display) {
  display.SetTotalProgress(static_cast<std::int32_t>(source.GetTotalProgress()));
  display.SetFileProgress(static_cast<std::int32_t>(source.GetFileProgress()));
}

// The file bar follows the total here; the source's file progress is not read.
void TotalForBothBars(IUpdateStatusSource& source, IUpdateDisplay& display) {
  const std::int32_t total = static_cast<std::int32_t>(source.GetTotalProgress());
  SetBothBars(display, total, total);
}

void LogProgressLine(std::int32_t status, IUpdateStatusSource& source, const wchar_t* suffix = L"") {
  LogDebug() << UpdateStatusText(status) << L",Rate:" << source.GetTotalProgress() << suffix;
}

// The display after an update that ended without success, once its box is
// answered: the start-update button back and the window idle, so that the
// player may choose another server and try again. Never the start-game
// button: the installation was not brought up to date.
void ShowFailure(IUpdateDisplay& display) {
  // Both bars are filled although the update failed. ShowIdle comes last, after the single
  // controls are set.
  FullBars(display);
  display.ShowControl(IDC_MAIN_START_GAME, false);
  display.ShowControl(IDC_MAIN_UPDATING_INDICATOR, false);
  display.ShowControl(IDC_MAIN_START_UPDATE, true);
  display.ShowControl(IDC_MAIN_STATUS_LINE, false);
  display.EnableControl(IDC_MAIN_STOP, true);
  display.ShowIdle();
}

// Compares the bare text with the one shown last, so a control is written and repainted only on a
// change, not on every tick. `format` is simply put in front; no placeholder in it is replaced. As
// `shown` starts empty, an empty first text writes nothing.
void ShowChangedText(IUpdateDisplay& display, std::int32_t control, const wchar_t* format,
                     const std::wstring& source, std::wstring& shown) {
  if (source == shown) return;
  shown = source;
  display.SetControlText(control, format + source, DisplayLayout::Busy);
}

void ShowUpdating(IUpdateStatusSource& source, IUpdateDisplay& display, UpdateDisplayState& state,
                  std::uint32_t now) {
  ProgressFromController(source, display);
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000600
  // it is 0x700, or 1792 ms, which is over 1500. A difference of exactly 1500 still waits.
  if (now - state.lastSpeedTick > kSpeedTextIntervalMs) {
    state.lastSpeedTick = now;
    display.SetControlText(IDC_MAIN_STATUS_LINE, SpeedText(source.GetDownloadSpeed()), DisplayLayout::Busy);
  }
  ShowChangedText(display, IDC_MAIN_CURRENT_VERSION, L"当前版本：", source.GetCurrentVersionText(),
                  state.shownCurrentVersion);
  ShowChangedText(display, IDC_MAIN_LATEST_VERSION, L"最新版本：", source.GetLastVersionNum(),
                  state.shownLatestVersion);
  ShowChangedText(display, IDC_MAIN_CURRENT_FILE, L"正在更新：", source.GetCurrentFileText(),
                  state.shownCurrentFile);
}

}  // namespace

std::wstring SpeedText(std::uint32_t bytesPerMs) {
  // Bytes per ms equal thousands of bytes per second, so 350 is shown as 350KB/s without
  // conversion. A value with the top bit set turns negative in the cast and is shown as 0.
  const std::int32_t shown = static_cast<std::int32_t>(bytesPerMs) < 0 ? 0 : static_cast<std::int32_t>(bytesPerMs);
  return L"下载速度：" + std::to_wstring(shown) + L"KB/s";
}

// ShowUpdating holds the same label as its own literal, so a change of wording has to be made in
// both places.
std::wstring CurrentVersionText(const std::wstring& version) { return L"当前版本：" + version; }

void PollUpdateStatus(std::int32_t status, IUpdateStatusSource& source, IUpdateDisplay& display,
                      UpdateDisplayState& state, std::uint32_t now) {
  switch (status) {
    case 0:
      FullBars(display);
      display.ShowControl(IDC_MAIN_START_GAME, true);
      display.ShowControl(IDC_MAIN_UPDATING_INDICATOR, false);
      display.ShowControl(IDC_MAIN_START_UPDATE, false);
      display.EnableControl(IDC_MAIN_STOP, true);
      // The timer stops before the game start, so that no further tick can enter this case and
      // start the game again.
      display.KillStatusTimer();
      display.StartGame(false);
      LogProgressLine(status, source);
      break;
    case 1:
      ProgressFromController(source, display);
      display.SetControlText(IDC_MAIN_STATUS_LINE, L"文件检查中...", DisplayLayout::Busy);
      break;
    case 2: case 3: case 4: case 7: case 8: case 9: case 15: case 16: case 17: case 18:
      // The poll stops before the modal box, so no tick runs while it is open.
      // A download below the low-speed limit (18) is such a failure too.
      display.KillStatusTimer();
      display.ShowMessageBox(UpdateStatusText(status));
      ShowFailure(display);
      break;
    case 5:
      TotalForBothBars(source, display);
      display.EnableControl(IDC_MAIN_START_GAME, true);
      display.ShowControl(IDC_MAIN_START_GAME, true);
      display.EnableControl(IDC_MAIN_STOP, true);
      display.ShowControl(IDC_MAIN_UPDATING_INDICATOR, false);
      display.ShowControl(IDC_MAIN_START_UPDATE, false);
      LogProgressLine(status, source, L"NOUPDATING");
      display.KillStatusTimer();
      // Unlike status 0, this start is quiet: without a valid server selected, no box appears.
      display.StartGame(true);
      break;
    case 6:
      ShowUpdating(source, display, state, now);
      LogProgressLine(status, source);
      break;
    case 12:
      // The button stays disabled through later ticks until status 0, 5 or 19 or ShowFailure
      // enables it again.
      display.EnableControl(IDC_MAIN_STOP, false);
      LogProgressLine(status, source);
      break;
    case 19:
      TotalForBothBars(source, display);
      // The controller mutex is held until the box has been answered, so another thread that needs
      // it waits that long. Each path through this case must reach UnlockController. The bars keep
      // the real total here, where ShowFailure would fill them.
      display.LockController();
      display.ShowControl(IDC_MAIN_START_GAME, false);
      display.ShowControl(IDC_MAIN_UPDATING_INDICATOR, false);
      display.ShowControl(IDC_MAIN_START_UPDATE, true);
      display.KillStatusTimer();
      display.ShowMessageBox(UpdateStatusText(status));
      display.EnableControl(IDC_MAIN_STOP, true);
      display.UnlockController();
      display.ShowIdle();
      break;
    case 21:
      display.KillStatusTimer();
      // The locked file's name goes in front of the status text, so the player sees which file is
      // meant.
      display.ShowMessageBox(GetLockedFileName() + UpdateStatusText(status));
      ShowFailure(display);
      break;
    default:
      break;  // 10, 11, 13, 14, 20, 22 and above: nothing
  }
}

bool ProgressDisplayGate::AcceptFile(std::int32_t percent) {
  // A refused value leaves lastFile_ alone: after 40, a 101 is skipped and another 40 still counts
  // as a repeat.
  if (static_cast<std::uint32_t>(percent) > 100 || percent == lastFile_) return false;
  lastFile_ = percent;
  return true;
}

bool ProgressDisplayGate::AcceptTotal(std::int32_t percent) {
  // There is no range check here: 150 passes, while a first -1 is skipped because it equals the
  // starting value.
  if (percent == lastTotal_) return false;
  lastTotal_ = percent;
  return true;
}

// These methods only forward. The controller is held by reference and must outlive this object.
float ControllerStatusSource::GetTotalProgress() { return control_.GetTotalProgress(); }
float ControllerStatusSource::GetFileProgress() { return control_.GetFileProgress(); }
std::uint32_t ControllerStatusSource::GetDownloadSpeed() { return control_.GetDownloadSpeed(); }
std::wstring ControllerStatusSource::GetCurrentVersionText() { return control_.GetCurrentVersionText(); }
std::wstring ControllerStatusSource::GetLastVersionNum() { return control_.GetLastVersionNum(); }
std::wstring ControllerStatusSource::GetCurrentFileText() { return control_.GetCurrentFileText(); }
