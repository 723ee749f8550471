// What the keys do to a dialog's buttons where the system's dialog keys fall
// short. Enter on a focused owner-drawn button: the system's dialog manager
// makes it the dialog's default command (IDOK), since such a button never
// reports itself as a push button; a player expects the button pressed, as
// with a plain push button. The arrows in a group of radio buttons: the
// system looks for the group in the dialog it was given, and a group inside a
// child dialog (a page of a tab control) is not found there; a player expects
// the arrows to move within the group, backwards with Left and Up, forwards
// with Right and Down, round from the last button to the first and back.
#pragma once

#include <windows.h>

namespace classlib {

// True when the key message was one of those above and has been done (a
// key-down of Enter on an owner-drawn button, or of an arrow on a radio
// button that does not take the arrows itself); false for any other key,
// which goes on to the dialog's own keyboard handling.
bool PressButtonKeys(const MSG& message);

}  // namespace classlib
