// Reading the launcher's command line into its start values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LauncherCommandLine {
  std::int32_t startMode = 0;
  std::wstring passThroughArgs;
  bool backDownload = false;
  // "-c", "-r" or "-u" given as the last argument: the start ends.
  std::wstring switchWithoutData;
};

// `arguments` are the arguments after the program name. "-c update",
// "-r Restart" and "-u update" (exact case) set the mode and end the
// examination: everything after the first such pair is passed through
// unexamined. Any other argument, a switch with another value included, is
// passed through.
LauncherCommandLine ReadLauncherCommandLine(const std::vector<std::wstring>& arguments);
