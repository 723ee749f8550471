// The launcher's window as the start-up runs it: the frame, with the main
// window inside, run modally on the start-up's thread.
#pragma once

// Makes the resource library the source of every dialog, bitmap and picture,
// runs the frame modally and returns when it has ended.
void RunLauncherFrame();
