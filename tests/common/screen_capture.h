// Screenshots taken inside the test program from the screen's device
// context: the screen as the X server shows it at the moment of the call
// (other windows, a window's shape and frame included). Call it while the
// window you photograph is known to be shown, from any thread, e.g. from a
// watcher thread right after it saw the window's content; never start a
// screenshot that runs later on a window that may already be closing.
//
// Screenshots are artefacts for people to look at: they go as PNG files to
// the build's artefact folder, <build>\artefacts\ (beside bin\, where the
// test programs live).
#pragma once

#include <windows.h>

#include <string>

#include "picture.h"

// What the screen shows now inside `rect` (screen coordinates). Empty when
// the rectangle is empty or the screen cannot be read.
Picture CaptureScreenRect(const RECT& rect);
// What the screen shows now over the window's whole rectangle (frame and
// shape included, and whatever lies on top of it).
Picture CaptureWindowOnScreen(HWND window);

// Writes the picture as a PNG file at `path`; false when it could not.
bool WritePng(const Picture& picture, const std::wstring& path);

// The build's artefact folder with a trailing "\", created if missing.
std::wstring ArtefactFolder();
// Writes the picture as `name` (e.g. L"notice_panel.png") into the artefact
// folder, replacing an older file. Returns the full path, or an empty string
// when the picture is empty or the file could not be written.
std::wstring SaveScreenshotPng(const Picture& picture, const std::wstring& name);
