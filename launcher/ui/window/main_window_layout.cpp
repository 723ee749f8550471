#include "main_window_layout.h"

#include <iterator>

namespace {

constexpr COLORREF kFaceKey = RGB(0, 255, 0);

// The control layout of both displays; only the status line differs.
void FillControls(const MainWindowControls& c, ControlLayout* table, bool busy) {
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
  std::copy(std::begin(records), std::end(records), table);
}

ButtonLayout Button(CBmpButton* button, std::int32_t shown, std::int32_t x, std::int32_t y, std::int32_t width,
                    std::int32_t height, std::uint32_t normal, std::uint32_t pressed, std::uint32_t hover,
                    std::uint32_t disabled) {
  return ButtonLayout{button, 1, shown, x, y, width, height, 1, normal, pressed, hover, disabled, kFaceKey};
}

}  // namespace

void FillMainWindowLayouts(const MainWindowControls& c, MainWindowLayouts& layouts) {
  FillControls(c, layouts.busyControls, true);
  FillControls(c, layouts.idleControls, false);

  const ButtonLayout common[] = {
      Button(c.stop, 0, 707, 606, 52, 50, 1090, 1092, 1091, 1965),
      Button(c.settings, 1, 569, 570, 92, 28, 1100, 1102, 1101, 1103),
      Button(c.updatingIndicator, 1, 678, 527, 125, 125, 1083, 1966, 1966, 1966),
      Button(c.registration, 1, 16, 149, 111, 40, 1093, 1095, 1094, 1096),
      Button(c.recharge, 1, 238, 148, 111, 40, 1084, 1086, 1085, 1087),
      Button(c.officialSite, 1, 127, 148, 111, 40, 1065, 1067, 1066, 1068),
      Button(c.forum, 1, 349, 148, 111, 40, 1075, 1077, 1076, 1078),
      Button(c.customerService, 1, 460, 148, 111, 40, 1079, 1081, 1080, 1082),
      Button(c.minimise, 1, 1000, 30, 27, 27, 1059, 1961, 1060, 1962),
      Button(c.close, 1, 1029, 30, 27, 27, 1058, 1070, 1069, 1963),
      Button(c.download, 0, 569, 587, 92, 28, 1000, 1002, 1001, 1003),
  };
  const ButtonLayout end = {nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

  ButtonLayout* busy = layouts.busyButtons;
  *busy++ = Button(c.startGame, 1, 678, 527, 125, 125, 1062, 1064, 1063, 1964);
  busy = std::copy(std::begin(common), std::end(common), busy);
  *busy = end;

  ButtonLayout* idle = layouts.idleButtons;
  *idle++ = Button(c.startUpdate, 1, 678, 527, 125, 125, 1062, 1064, 1063, 1964);
  for (const ButtonLayout& record : common) {
    if (record.control != c.updatingIndicator) *idle++ = record;
  }
  *idle = end;
}
