// The agent's settings from selvant.ini (sections "server", "weibo" and
// "wb1".."wb15"), read through the profile functions.
#pragma once

#include <cstdint>

constexpr int kMaxShareChannels = 15;  // channels are numbered 1..15
constexpr std::int32_t kMinSerialInterval = 300;

struct ShareChannel {
  char owner[16];  // scrambled in the file; at most 15 characters kept
  char kerr[64];   // the channel's error marker, "###" when absent
};

struct SelvantSettings {
  char mkurl[127];  // share link base
  char host[127];   // share server host name
  std::int32_t port;      // low 16 bits are the TCP port
  std::int32_t id;        // server id; its low byte goes into every frame
  std::int32_t overdue;   // seconds: connect window and receive time-out
  std::int32_t interval;  // seconds a serial number is reused, at least 300
  std::int32_t num;       // number of channels, 0..15
  char pok[63];           // page marker: share succeeded
  char perr[63];          // page marker: share failed
  ShareChannel channels[kMaxShareChannels + 1];  // entry 0 never used
};

// Fills `settings` (cleared first) from the file at `iniPath`. Returns false
// when `num` lies outside 0..15; `num` and the channels are then left at 0 and
// empty, the server values read before stay.
bool ReadSelvantSettings(const char* iniPath, SelvantSettings* settings);
