// The launcher's frame: a caption-less dialog (template IDD_FRAME) that shows
// the PNG picture IDR_FRAME_PICTURE with its alpha channel as a per-pixel-alpha layered window.
// It creates the main window when it is created itself and keeps it glued
// 10 pixels right and 20 down of its own corner, 20 x 30 pixels smaller. The
// start-up runs it modally; the launcher's life on the UI thread is its modal
// loop, which only the main window's closing ends: the system's close of the
// frame (taskbar, Alt+F4) runs that closing. Its owned windows stay above it,
// each above its owner (classlib::Dialog), and while a dialog or box runs, an
// activation of the frame goes on to that window. UI thread only.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <gdiplus.h>

#include <cstdint>
#include <memory>

#include "classlib/device_context.h"
#include "classlib/dialog.h"
#include "dib.h"
#include "frame_picture.h"
#include "minimised_family.h"
#include "resource_ids.h"

class CTransparentDlg;

// Makes the main window object (not yet its window) for the frame; the frame
// creates the window from the object's template, owned by the frame.
using MainWindowFactory = classlib::Dialog* (*)(CTransparentDlg& frame);

class CTransparentDlg : public classlib::Dialog {
 public:
  enum { IDD = IDD_FRAME };
  static constexpr int kPictureWidth = 1122;
  static constexpr int kPictureHeight = 692;
  // Where the main window lies inside the frame's window rectangle.
  static constexpr int kInsetLeft = 10;
  static constexpr int kInsetTop = 20;
  static constexpr int kInsetRight = 10;
  static constexpr int kInsetBottom = 10;

  explicit CTransparentDlg(MainWindowFactory makeMainWindow);
  ~CTransparentDlg() override;

  // Decodes PNG resource IDR_FRAME_PICTURE of the resource library into the image, or
  // takes it from the decoding that StartPictureLoad started.
  bool LoadPngResource();
  // Starts decoding the picture on a thread of its own. The main window calls
  // it before its set-up waits for the zone-list refresh, which runs inside
  // the frame's creation: the decoding then takes place during that wait,
  // and the frame's own set-up afterwards only takes the image.
  void StartPictureLoad();

  // The main window (it lives until the process ends), or none before the
  // frame's creation.
  classlib::Dialog* mainWindow() const { return mainWindow_; }
  // Set once the picture has been put on the screen as a layered window:
  // only then does a repaint update the layered window.
  bool layeredReady() const { return layeredReady_; }

 protected:
  BOOL OnInitDialog() override;
  // Enter and Esc never end the frame.
  void OnOK() override {}
  void OnCancel() override {}
  int OnCreate(CREATESTRUCTW* create) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnPaint();
  void OnMove();
  bool OnSysCommand(WPARAM command);
  void OnSize(WPARAM type);
  // The frame has no controls: the keyboard focus it gets goes on to the
  // main window (its dialog then gives it to its control), so the player's
  // keys reach the main window's controls. False when the main window
  // cannot take it.
  bool OnSetFocus();
  bool HasMainWindow() const;
  // An activation of the frame (a click on it or its taskbar button, a
  // restore): while a modal dialog keeps the frame disabled, the frame hands
  // the activation on to the front-most shown dialog of its family, at once
  // and again in OnActivated, once the system is done with the activation
  // (the dialog may come back on the screen only after the frame).
  void OnActivate(WPARAM state);
  void OnActivated();
  void HandActivationOn();
  // Puts the back bitmap on the screen at the frame's position.
  bool UpdateLayered(HDC screen);
  // Logs the failed layered update and ends the process.
  [[noreturn]] void FailLayeredUpdate();
  void KeepMainWindowInPlace();

  MainWindowFactory makeMainWindow_;
  HICON icon_;
  BLENDFUNCTION blend_ = {};
  std::unique_ptr<classlib::MemoryDC> memoryDc_;
  CDIB backBitmap_;
  std::unique_ptr<Gdiplus::Bitmap> image_;
  PictureLoad pictureLoad_;
  classlib::Dialog* mainWindow_ = nullptr;
  std::int32_t dragFlag_ = 0;
  bool layeredReady_ = false;
  MinimisedFamily ownedWindows_;
};

// The frame, set by its constructor and never cleared.
extern CTransparentDlg* g_frameDialog;
