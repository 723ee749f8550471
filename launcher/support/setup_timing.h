// Where the launcher's start-up spends its time, for the window benchmark:
// each step of the set-up marks the moment it is reached. Only the test
// build (BREVANIX_SETUP_TIMING) keeps the marks, and only when the
// environment variable BREVANIX_SETUP_TIMING_FILE names a file: each mark
// appends the line "<performance counter> <step>" to it. The counter is the
// system-wide QueryPerformanceCounter, so the program that started the
// launcher can place the marks on its own clock. In the shipped build a mark
// does nothing and the player's log never sees one.
#pragma once

void MarkSetupStep(const char* step);
