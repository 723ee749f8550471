// The main window's layout tables: where its controls lie and which show in
// the idle display (waiting for the player) and in the busy display (an
// update running), and the faces of its buttons. Client coordinates of the
// main window. The records name the window's own control objects, so each
// window fills its tables from its members.
#pragma once

#include "classlib/window.h"
#include "control_layout.h"

class CBmpButton;

struct MainWindowControls {
  CBmpButton* startUpdate;
  CBmpButton* startGame;
  CBmpButton* stop;
  CBmpButton* settings;
  CBmpButton* updatingIndicator;
  CBmpButton* registration;
  CBmpButton* recharge;
  CBmpButton* officialSite;
  CBmpButton* forum;
  CBmpButton* customerService;
  CBmpButton* minimise;
  CBmpButton* close;
  CBmpButton* download;
  classlib::Window* webPage;
  classlib::Window* currentVersion;
  classlib::Window* currentFile;
  classlib::Window* latestVersion;
  classlib::Window* progressLabel;
  classlib::Window* totalBar;
  classlib::Window* totalText;
  classlib::Window* fileBar;
  classlib::Window* fileText;
  classlib::Window* statusLine;
};

struct MainWindowLayouts {
  // Ten records each and the end record.
  ControlLayout busyControls[11];
  ControlLayout idleControls[11];
  // Twelve records and the end record; the idle table has no updating
  // indicator and the start-update button in the start-game button's place.
  ButtonLayout busyButtons[13];
  ButtonLayout idleButtons[12];
};

void FillMainWindowLayouts(const MainWindowControls& controls, MainWindowLayouts& layouts);
