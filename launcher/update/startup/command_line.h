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

// One argument as a command line carries it: unchanged when it holds no blank,
// tab or quote and is not empty; otherwise in quotes, with quotes and the
// backslashes before them escaped, so the started program reads it back as
// exactly this one argument.
std::wstring QuoteCommandLineArgument(const std::wstring& argument);
