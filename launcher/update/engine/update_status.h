// The update status code that the update threads publish and the main window
// turns into texts, progress bars and, at the end, the game start; the texts
// the window shows for it and for the zone-list refresher's results; and the
// name of an installed file that another process holds open.
#pragma once

#include <cstdint>
#include <string>

// The codes that are ever stored. The other entries of kUpdateStatusText are
// display texts only.
enum UpdateStatus : std::int32_t {
  kStatusSucceeded = 0,
  kStatusChecking = 1,
  kStatusVersionNotOpen = 3,
  kStatusStopped = 4,
  kStatusUpToDate = 5,
  kStatusUpdating = 6,
  kStatusFailed = 9,
  kStatusInstalling = 12,
  kStatusVerifyFailed = 15,  // an unpacked file did not match its listed digest
  kStatusDiskFull = 17,
  kStatusDownloadTimedOut = 18,  // a server sent below the downloads' low-speed limit
  kStatusGameClientRunning = 19,
  kStatusContinueAnyway = 20,  // the text of the continue-anyway question
  kStatusFileLocked = 21,
};

constexpr std::int32_t kUpdateStatusCount = 25;
extern const wchar_t* const kUpdateStatusText[kUpdateStatusCount];

constexpr std::int32_t kZoneInfoResultCount = 10;
extern const wchar_t* const kZoneInfoResultText[kZoneInfoResultCount];

// The text of a status code; the empty text for a code outside the table.
const wchar_t* UpdateStatusText(std::int32_t status);

// The local path of the installed file (or its package) that another process
// holds, written by a package worker before the run stores status 21 and
// read by the main window's timer. Both sides take a lock.
void SetLockedFileName(const std::wstring& name);
std::wstring GetLockedFileName();
