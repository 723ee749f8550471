/*
 * Reads the settings file into one structure, taking some values as plain text and descrambling
 * the others. Numbers are scrambled texts turned into integers, so an absent or damaged one
 * becomes 0. The channel count is checked before any channel section is read, because it bounds
 * the writes into the channel array.
 */
#include "selvant_settings.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bounded_text.h"
#include "setting_scrambler.h"

namespace {

// Large enough that an over-long value is seen whole, never cut to look valid.
constexpr DWORD kRawValueCapacity = 256;

void ReadText(const char* iniPath, const char* section, const char* key,
              const char* fallback, char* out, DWORD capacity) {
  GetPrivateProfileStringA(section, key, fallback, out, capacity, iniPath);
}

// Absent or damaged values read as an empty text.
void ReadScrambledText(const char* iniPath, const char* section, const char* key,
                       char (&out)[kDescrambledCapacity]) {
  char raw[kRawValueCapacity] = {};
  // DescrambleSetting leaves the output alone when it refuses a value, so the buffer must already
  // be a valid empty text.
  std::memset(out, 0, sizeof out);
  ReadText(iniPath, section, key, "", raw, sizeof raw);
  if (!DescrambleSetting(out, raw)) std::memset(out, 0, sizeof out);
}

std::int32_t ReadScrambledNumber(const char* iniPath, const char* section, const char* key) {
  char text[kDescrambledCapacity];
  ReadScrambledText(iniPath, section, key, text);
  return static_cast<std::int32_t>(std::strtol(text, nullptr, 10));
}

}  // namespace

bool ReadSelvantSettings(const char* iniPath, SelvantSettings* settings) {
  std::memset(settings, 0, sizeof *settings);
  ReadText(iniPath, "server", "host", "", settings->host, sizeof settings->host);
  ReadText(iniPath, "server", "mkurl", "", settings->mkurl, sizeof settings->mkurl);
  settings->id = ReadScrambledNumber(iniPath, "server", "id");
  settings->port = ReadScrambledNumber(iniPath, "server", "port");
  settings->overdue = ReadScrambledNumber(iniPath, "server", "overdue");
  settings->interval = ReadScrambledNumber(iniPath, "server", "interval");
  // Also covers an absent or damaged interval, which reads as 0 and becomes 300.
  if (settings->interval < kMinSerialInterval) settings->interval = kMinSerialInterval;
  ReadText(iniPath, "weibo", "pok", "", settings->pok, sizeof settings->pok);
  ReadText(iniPath, "weibo", "perr", "", settings->perr, sizeof settings->perr);
  settings->num = ReadScrambledNumber(iniPath, "weibo", "num");
  if (settings->num < 0 || settings->num > kMaxShareChannels) {
    settings->num = 0;
    return false;
  }
  for (int i = 1; i <= settings->num; ++i) {
    char section[16];
    // Channel numbers start at 1 and serve as array indexes directly: channel 3 comes from section
    // "wb3" and goes into channels[3].
    std::snprintf(section, sizeof section, "wb%d", i);
    ShareChannel& channel = settings->channels[i];
    char owner[kDescrambledCapacity];
    ReadScrambledText(iniPath, section, "owner", owner);
    CopyBoundedText(channel.owner, sizeof channel.owner, owner);
    // The fallback must not be empty, because an empty marker matches any text and CheckPageText
    // would take it for an error.
    ReadText(iniPath, section, "kerr", "###", channel.kerr, sizeof channel.kerr);
  }
  return true;
}
