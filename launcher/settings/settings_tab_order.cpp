#include "settings_tab_order.h"

#include <algorithm>

#include "classlib/window_family.h"

namespace {

bool IsTabStop(HWND window) {
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  return (style & (WS_TABSTOP | WS_VISIBLE | WS_DISABLED)) == (WS_TABSTOP | WS_VISIBLE);
}

void AddPageStops(HWND page, std::vector<HWND>& stops) {
  if (page == nullptr || !IsWindowVisible(page)) return;
  const HWND first = GetNextDlgTabItem(page, nullptr, FALSE);
  // The system's search comes round to the first stop again after the last.
  for (HWND stop = first; stop != nullptr;) {
    stops.push_back(stop);
    stop = GetNextDlgTabItem(page, stop, FALSE);
    if (stop == first || std::find(stops.begin(), stops.end(), stop) != stops.end()) break;
  }
}

}  // namespace

std::vector<HWND> SettingsTabStops(HWND dialog, HWND tabControl, HWND page) {
  std::vector<HWND> stops;
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    if (IsTabStop(child)) stops.push_back(child);
    if (child == tabControl) AddPageStops(page, stops);
  }
  return stops;
}

HWND NextTabStop(const std::vector<HWND>& stops, HWND focus, bool back) {
  // The focus window or its nearest parent among the stops, short of the
  // page or dialog it lies in: a combo box's edit field counts as the combo
  // box, but a page's control does not count as the tab strip that holds
  // the page.
  auto holder = stops.end();
  for (HWND window = focus; window != nullptr && !classlib::IsDialogWindow(window) && holder == stops.end();
       window = GetAncestor(window, GA_PARENT)) {
    holder = std::find(stops.begin(), stops.end(), window);
  }
  if (holder == stops.end()) return nullptr;
  const std::size_t count = stops.size();
  const std::size_t at = static_cast<std::size_t>(holder - stops.begin());
  return stops[(at + (back ? count - 1 : 1)) % count];
}
