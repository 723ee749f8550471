// The keyboard order of the game settings dialog. Its pages are child
// windows of its tab control, where the system's dialog keys do not look:
// Tab would never reach a page's controls, or leave them for good once a
// click had put the focus there. The order here is the one players know
// from Windows' own settings dialogs: the tab strip, the shown page's
// controls, then the dialog's other controls (its close button), and round
// again.
#pragma once

#include <windows.h>

#include <vector>

// The tab stops of `dialog` in that order: its own tab stops, with the
// shown `page`'s stops right after `tabControl`. Only shown and enabled
// windows count, and a page's stops are those the system finds in it (a
// group of radio buttons is one stop, its checked button).
std::vector<HWND> SettingsTabStops(HWND dialog, HWND tabControl, HWND page);

// The stop after the one that holds `focus` (before it with `back`), round
// from the last to the first; nullptr when no stop holds the focus (a radio
// button that is not its group's stop, say), which the dialog's own Tab
// handling then takes.
HWND NextTabStop(const std::vector<HWND>& stops, HWND focus, bool back);
