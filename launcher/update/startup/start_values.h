// Start values of the launcher, set once from the command line by the
// application object before any other thread exists, read-only afterwards.
#pragma once

#include <cstdint>
#include <string>

enum StartMode : std::int32_t {
  StartMode_None = 0,     // no mode switch: copy into "temp" and start the copy
  StartMode_Copy = 1,     // "-c update"
  StartMode_Restart = 2,  // "-r Restart": after a self-update
  StartMode_Update = 3,   // "-u update": the copy that updates at once
};

extern std::int32_t g_startMode;
// Every argument that is not a recognised switch pair, joined without separator.
extern std::wstring g_passThroughArgs;
// Set when g_passThroughArgs holds "-backdownload".
extern bool g_backDownload;
