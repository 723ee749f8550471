// selvant.ini: defaults for absent values, bounds, cuts and scrambled values.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "agent_fixture.h"
#include "selvant_settings.h"
#include "test_scrambler.h"

namespace {

// One row: `write` fills an empty ini, `check` looks at what was read. Both are std::function so
// that a row can capture the long test text.
struct SettingsCase {
  const char* name;
  std::function<void(IniBuilder&)> write;
  bool expectedResult;
  std::function<void(const SelvantSettings&)> check;
};

// The file is read while the directory object still exists, and the settings are returned by
// value. No crypt library is needed just to read the ini.
SelvantSettings Read(const IniBuilder& ini, bool* result) {
  AgentDirectory directory(ini, CryptVariant::kMissing);
  SelvantSettings settings;
  *result = ReadSelvantSettings((directory.path() + "/selvant.ini").c_str(), &settings);
  return settings;
}

TEST(SelvantSettings, ReadsTheTable) {
  // 130 characters, longer than the 126 that host and mkurl keep.
  const std::string long130(130, 'h');
  const SettingsCase cases[] = {
      {"empty file", [](IniBuilder&) {}, true,
       [](const SelvantSettings& s) {
         EXPECT_STREQ(s.host, "");
         EXPECT_STREQ(s.mkurl, "");
         EXPECT_EQ(s.id, 0);
         EXPECT_EQ(s.port, 0);
         EXPECT_EQ(s.overdue, 0);
         // The interval is the one number here whose default is not 0; values below it, such as
         // 60, are raised to it in a later row.
         EXPECT_EQ(s.interval, 300);
         EXPECT_EQ(s.num, 0);
         EXPECT_STREQ(s.pok, "");
         EXPECT_STREQ(s.perr, "");
       }},
      {"all values", [](IniBuilder& ini) { ini = StandardIni(8123); }, true,
       [](const SelvantSettings& s) {
         EXPECT_STREQ(s.host, "127.0.0.1");
         EXPECT_STREQ(s.mkurl, "http://share.test/s");
         EXPECT_EQ(s.id, 7);
         EXPECT_EQ(s.port, 8123);
         EXPECT_EQ(s.overdue, 2);
         EXPECT_EQ(s.interval, 600);
         EXPECT_STREQ(s.pok, "SHARE_OK");
         EXPECT_STREQ(s.perr, "SHARE_ERR");
         EXPECT_EQ(s.num, 2);
         // Channels count from 1 to match their sections, so channels[1] comes from wb1.
         EXPECT_STREQ(s.channels[1].owner, "alpha");
         EXPECT_STREQ(s.channels[1].kerr, "ALPHA_ERR");
         EXPECT_STREQ(s.channels[2].owner, "beta");
         // A channel without its own marker gets "###" once its section is read.
         EXPECT_STREQ(s.channels[2].kerr, "###");
       }},
      {"interval 60 becomes 300",
       [](IniBuilder& ini) { ini.SetScrambled("server", "interval", "60"); }, true,
       [](const SelvantSettings& s) { EXPECT_EQ(s.interval, 300); }},
      {"interval 300 stays", [](IniBuilder& ini) { ini.SetScrambled("server", "interval", "300"); }, true,
       [](const SelvantSettings& s) { EXPECT_EQ(s.interval, 300); }},
      {"negative id", [](IniBuilder& ini) { ini.SetScrambled("server", "id", "-12"); }, true,
       [](const SelvantSettings& s) { EXPECT_EQ(s.id, -12); }},
      {"num 15", [](IniBuilder& ini) { ini.SetScrambled("weibo", "num", "15"); }, true,
       [](const SelvantSettings& s) {
         // 15 is the highest count accepted. Channel 15 has no section in the ini, yet it counts
         // as read: its owner is empty and its marker is the default.
         EXPECT_EQ(s.num, 15);
         EXPECT_STREQ(s.channels[15].owner, "");
         EXPECT_STREQ(s.channels[15].kerr, "###");
       }},
      {"num 16 fails, server values stay",
       [](IniBuilder& ini) {
         // wb1 is written with a valid owner to show that a refused count stops the reading before
         // any channel. The host is stored as plain text, the count scrambled.
         ini.Set("server", "host", "share.test").SetScrambled("weibo", "num", "16")
             .SetScrambled("wb1", "owner", "alpha");
       },
       false,
       [](const SelvantSettings& s) {
         // The refused 16 is not kept: num stays 0, so later channel checks find no valid channel.
         EXPECT_EQ(s.num, 0);
         EXPECT_STREQ(s.host, "share.test");
         EXPECT_STREQ(s.channels[1].owner, "");
       }},
      {"num -1 fails", [](IniBuilder& ini) { ini.SetScrambled("weibo", "num", "-1"); }, false,
       [](const SelvantSettings& s) { EXPECT_EQ(s.num, 0); }},
      {"sections above num are not read",
       [](IniBuilder& ini) {
         ini.SetScrambled("weibo", "num", "1").SetScrambled("wb1", "owner", "one")
             .SetScrambled("wb2", "owner", "two").Set("wb2", "kerr", "TWO");
       },
       true,
       [](const SelvantSettings& s) {
         EXPECT_STREQ(s.channels[1].owner, "one");
         EXPECT_STREQ(s.channels[2].owner, "");
         // Empty rather than "###" shows that section wb2 was never read; a read section without a
         // marker would hold the default, as channel 15 does above.
         EXPECT_STREQ(s.channels[2].kerr, "");
       }},
      {"texts cut at 126, 62, 15 and 63 characters",
       [long130](IniBuilder& ini) {
         // Each input is longer than its field keeps: 130 against 126, 70 against 62 or 63, and 20
         // against 15.
         ini.Set("server", "host", long130).Set("server", "mkurl", long130)
             .Set("weibo", "pok", std::string(70, 'p')).Set("weibo", "perr", std::string(70, 'e'))
             .SetScrambled("weibo", "num", "1").SetScrambled("wb1", "owner", std::string(20, 'o'))
             .Set("wb1", "kerr", std::string(70, 'k'));
       },
       true,
       [long130](const SelvantSettings& s) {
         EXPECT_EQ(std::string(s.host), long130.substr(0, 126));
         EXPECT_EQ(std::string(s.mkurl), long130.substr(0, 126));
         EXPECT_EQ(std::string(s.pok), std::string(62, 'p'));
         EXPECT_EQ(std::string(s.perr), std::string(62, 'e'));
         // A scrambled value can carry 24 characters, so the 20 letters survive descrambling and
         // the cut to 15 happens when the owner is stored.
         EXPECT_EQ(std::string(s.channels[1].owner), std::string(15, 'o'));
         EXPECT_EQ(std::string(s.channels[1].kerr), std::string(63, 'k'));
       }},
      {"unscrambled and damaged values read as 0 or empty",
       [](IniBuilder& ini) {
         // "8080" is a valid number but not a scrambled value, so it is not taken as it stands.
         // The added "x" makes the id 33 characters long instead of 32, which is refused as well.
         ini.Set("server", "port", "8080").Set("server", "id", ScrambleSetting("7") + "x")
             .SetScrambled("weibo", "num", "1").Set("wb1", "owner", "plainowner");
       },
       true,
       [](const SelvantSettings& s) {
         EXPECT_EQ(s.port, 0);
         EXPECT_EQ(s.id, 0);
         EXPECT_STREQ(s.channels[1].owner, "");
       }},
      {"other keys are ignored",
       [](IniBuilder& ini) { ini.Set("server", "hostname", "x").Set("server", "Host", "named"); }, true,
       [](const SelvantSettings& s) { EXPECT_STREQ(s.host, "named"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IniBuilder ini;
    c.write(ini);
    // Starts as the opposite of what is expected, so a reader that never sets the result fails the
    // row.
    bool result = !c.expectedResult;
    const SelvantSettings settings = Read(ini, &result);
    EXPECT_EQ(result, c.expectedResult);
    // Runs for failing rows too, since those also promise which values stay and which are left at
    // their defaults.
    c.check(settings);
  }
}

}  // namespace
