/*
 * Fills a window's two control tables and two button tables from fixed coordinates and the control
 * pointers passed in. A record pairs a control with its place and a shown flag, and a record with
 * a null control closes each table, so it can be walked without a count. Both control tables come
 * from one list with a busy switch; both button tables share a middle part behind their own start
 * button. No window is touched here: the tables hold the caller's pointers, which must stay valid
 * as long as the tables are used.
 */
#include "main_window_layout.h"

#include <iterator>

#include "resource_ids.h"

namespace {

// Goes into every button record beside its faces, so all face bitmaps have to share this one key
// colour.
constexpr COLORREF kFaceKey = RGB(0, 255, 0);

// The four face bitmaps of a button.
struct Faces {
  std::uint32_t normal, pressed, hover, disabled;
};
constexpr Faces kStartFaces = {IDB_START_NORMAL, IDB_START_PRESSED, IDB_START_HOVER, IDB_START_DISABLED};
constexpr Faces kStopFaces = {IDB_STOP_NORMAL, IDB_STOP_PRESSED, IDB_STOP_HOVER, IDB_STOP_DISABLED};
constexpr Faces kSettingsFaces = {IDB_SETTINGS_NORMAL, IDB_SETTINGS_PRESSED, IDB_SETTINGS_HOVER,
                                  IDB_SETTINGS_DISABLED};
// Busy face when shown; the dim face serves for the other three.
constexpr Faces kUpdatingIndicatorFaces = {IDB_UPDATING_INDICATOR, IDB_UPDATING_INDICATOR_DIM,
                                           IDB_UPDATING_INDICATOR_DIM, IDB_UPDATING_INDICATOR_DIM};
constexpr Faces kRegistrationFaces = {IDB_REGISTRATION_NORMAL, IDB_REGISTRATION_PRESSED, IDB_REGISTRATION_HOVER,
                                      IDB_REGISTRATION_DISABLED};
constexpr Faces kRechargeFaces = {IDB_RECHARGE_NORMAL, IDB_RECHARGE_PRESSED, IDB_RECHARGE_HOVER,
                                  IDB_RECHARGE_DISABLED};
constexpr Faces kOfficialSiteFaces = {IDB_OFFICIAL_SITE_NORMAL, IDB_OFFICIAL_SITE_PRESSED, IDB_OFFICIAL_SITE_HOVER,
                                      IDB_OFFICIAL_SITE_DISABLED};
constexpr Faces kForumFaces = {IDB_FORUM_NORMAL, IDB_FORUM_PRESSED, IDB_FORUM_HOVER, IDB_FORUM_DISABLED};
constexpr Faces kCustomerServiceFaces = {IDB_CUSTOMER_SERVICE_NORMAL, IDB_CUSTOMER_SERVICE_PRESSED,
                                         IDB_CUSTOMER_SERVICE_HOVER, IDB_CUSTOMER_SERVICE_DISABLED};
constexpr Faces kMinimiseFaces = {IDB_MINIMISE_NORMAL, IDB_MINIMISE_PRESSED, IDB_MINIMISE_HOVER,
                                  IDB_MINIMISE_DISABLED};
constexpr Faces kCloseFaces = {IDB_CLOSE_NORMAL, IDB_CLOSE_PRESSED, IDB_CLOSE_HOVER, IDB_CLOSE_DISABLED};
constexpr Faces kDownloadFaces = {IDB_DOWNLOAD_NORMAL, IDB_DOWNLOAD_PRESSED, IDB_DOWNLOAD_HOVER,
                                  IDB_DOWNLOAD_DISABLED};

// The control layout of both displays; only the status line differs.
void FillControls(const MainWindowControls& c, ControlLayout* table, bool busy) {
  // The four numbers are left, top, right and bottom edges, unlike the button records, which take
  // a width and height: the total bar's 99, 571, 509, 583 is 410 wide and 12 high.
  const ControlLayout records[] = {
      {c.webPage, 1, 24, 205, 547, 529},
      {c.currentVersion, 0, 393, 608, 564, 624},
      {c.currentFile, 0, 99, 608, 270, 624},
      {c.latestVersion, 0, 393, 624, 564, 640},
      {c.progressLabel, 0, 69, 559, 240, 575},
      {c.totalBar, 1, 99, 571, 509, 583},
      {c.totalText, 1, 516, 571, 561, 587},
      {c.fileBar, 1, 99, 585, 509, 597},
      {c.fileText, 1, 516, 585, 561, 601},
      {c.statusLine, busy ? 1 : 0, 393, 605, 564, 621},
      {nullptr, 0, 0, 0, 0, 0},
  };
  // Copies the end record too: ten controls and the end make 11, exactly the size of the caller's
  // array. There is no bounds check, so a new control needs larger arrays in the header.
  std::copy(std::begin(records), std::end(records), table);
}

ButtonLayout Button(CBmpButton* button, std::int32_t shown, std::int32_t x, std::int32_t y, std::int32_t width,
                    std::int32_t height, const Faces& faces) {
  return ButtonLayout{button, 1, shown, x, y, width, height, 1,
                      faces.normal, faces.pressed, faces.hover, faces.disabled, kFaceKey};
}

}  // namespace

void FillMainWindowLayouts(const MainWindowControls& c, MainWindowLayouts& layouts) {
  FillControls(c, layouts.busyControls, true);
  FillControls(c, layouts.idleControls, false);

  // Stop and download have a shown flag of 0 here, so they start hidden in both displays. Download
  // spans 587 to 615 from the top and settings 570 to 598 in the same columns, so the two would
  // overlap if shown together.
  const ButtonLayout common[] = {
      Button(c.stop, 0, 707, 606, 52, 50, kStopFaces),
      Button(c.settings, 1, 569, 570, 92, 28, kSettingsFaces),
      Button(c.updatingIndicator, 1, 678, 527, 125, 125, kUpdatingIndicatorFaces),
      Button(c.registration, 1, 16, 149, 111, 40, kRegistrationFaces),
      Button(c.recharge, 1, 238, 148, 111, 40, kRechargeFaces),
      Button(c.officialSite, 1, 127, 148, 111, 40, kOfficialSiteFaces),
      Button(c.forum, 1, 349, 148, 111, 40, kForumFaces),
      Button(c.customerService, 1, 460, 148, 111, 40, kCustomerServiceFaces),
      Button(c.minimise, 1, 1000, 30, 27, 27, kMinimiseFaces),
      Button(c.close, 1, 1029, 30, 27, 27, kCloseFaces),
      Button(c.download, 0, 569, 587, 92, 28, kDownloadFaces),
  };
  const ButtonLayout end = {nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

  // One start button, eleven common records and the end record fill the 13 places exactly.
  ButtonLayout* busy = layouts.busyButtons;
  *busy++ = Button(c.startGame, 1, 678, 527, 125, 125, kStartFaces);
  busy = std::copy(std::begin(common), std::end(common), busy);
  *busy = end;

  ButtonLayout* idle = layouts.idleButtons;
  *idle++ = Button(c.startUpdate, 1, 678, 527, 125, 125, kStartFaces);
  // The indicator is recognised by its pointer, not by its position in the list, so the common
  // records can be reordered freely. Leaving it out gives 1 + 10 + 1 = 12 records, all that the
  // idle array holds.
  for (const ButtonLayout& record : common) {
    if (record.control != c.updatingIndicator) *idle++ = record;
  }
  *idle = end;
}
