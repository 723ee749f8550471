// The share link: serial requests, reuse within the interval, channel checks,
// the exact link text, and how a page text is classified afterwards.
#include <gtest/gtest.h>

#include <string>

#include "agent_fixture.h"
#include "scripted_share_server.h"

namespace {

const std::string kLinkFor4242Alpha =
    "http://share.test/s?sn=4242&type=alpha&game=7&ip=127.0.0.1";

int SerialRequests(ScriptedShareServer& server) {
  int count = 0;
  for (const auto& request : server.Requests())
    if (request.message.type == kMessageSerialRequest) ++count;
  return count;
}

TEST(ShareLink, BuildsTheExactLinkAndHandsOnTheSinksResult) {
  ScriptedShareServer server;
  AgentDirectory directory(StandardIni(server.port()));
  AgentPtr agent = MakeAgent(directory);
  RecordingSink sink;
  ASSERT_TRUE(agent->SetSink(&sink));

  EXPECT_EQ(agent->RequestShareUrl(1), RecordingSink::kReturnBase + 0);
  ASSERT_EQ(sink.calls.size(), 1u);
  EXPECT_EQ(sink.last().slot, 0);
  EXPECT_EQ(sink.last().result, 1);
  EXPECT_EQ(sink.last().text, kLinkFor4242Alpha);
  EXPECT_EQ(sink.last().length, static_cast<int>(kLinkFor4242Alpha.size()));
  EXPECT_TRUE(server.AgentClosed(0)) << "the connection closes after every share link";
}

TEST(ShareLink, ReusesTheSerialWithinTheInterval) {
  ScriptedShareServer server;
  AgentDirectory directory(StandardIni(server.port()));
  AgentPtr agent = MakeAgent(directory);
  RecordingSink sink;
  agent->SetSink(&sink);

  agent->RequestShareUrl(1);
  agent->RequestShareUrl(2);
  ASSERT_EQ(sink.calls.size(), 2u);
  EXPECT_EQ(sink.calls[0].text, kLinkFor4242Alpha);
  EXPECT_EQ(sink.calls[1].result, 1);
  EXPECT_EQ(sink.calls[1].text, "http://share.test/s?sn=4242&type=beta&game=7&ip=127.0.0.1");
  EXPECT_EQ(SerialRequests(server), 1);
  EXPECT_EQ(server.AcceptedConnections(), 1);
}

TEST(ShareLink, SerialZeroFailsAndTheNextRequestAsksAgain) {
  ScriptedShareServer server;
  int asked = 0;
  server.SetResponder([&asked](const ShareMessage&) {
    return MakeReply(kMessageSerialReply, ++asked == 1 ? std::uint64_t{0} : std::uint64_t{99});
  });
  AgentDirectory directory(StandardIni(server.port()));
  AgentPtr agent = MakeAgent(directory);
  RecordingSink sink;
  agent->SetSink(&sink);

  agent->RequestShareUrl(1);
  EXPECT_EQ(sink.last().result, 2);
  EXPECT_EQ(sink.last().text, "");
  EXPECT_EQ(sink.last().length, 0);
  agent->RequestShareUrl(1);
  EXPECT_EQ(sink.last().result, 1);
  EXPECT_EQ(sink.last().text, "http://share.test/s?sn=99&type=alpha&game=7&ip=127.0.0.1");
  EXPECT_EQ(SerialRequests(server), 2);
}

TEST(ShareLink, UnusableChannelsGive1009WithoutConnecting) {
  ScriptedShareServer server;
  IniBuilder ini = StandardIni(server.port());
  ini.SetScrambled("weibo", "num", "3");  // wb3 has no owner
  AgentDirectory directory(ini);
  AgentPtr agent = MakeAgent(directory);
  RecordingSink sink;
  agent->SetSink(&sink);
  for (int channel : {0, -1, 3, 4, 16, 1000}) {
    agent->RequestShareUrl(channel);
    EXPECT_EQ(sink.last().result, 1009) << channel;
    EXPECT_EQ(sink.last().text, "") << channel;
    EXPECT_EQ(sink.last().length, 0) << channel;
  }
  EXPECT_EQ(server.AcceptedConnections(), 0);
  EXPECT_EQ(agent->CheckPageText("SHARE_OK", 8), 3) << "no channel was chosen";
}

TEST(ShareLink, LinkLongerThan127CharactersFailsUncut) {
  ScriptedShareServer server;
  struct LengthCase {
    int mkurl;  // the rest, "?sn=4242&type=alpha&game=7&ip=127.0.0.1", is 39 characters
    int result;
    int length;
  };
  for (const LengthCase& c : {LengthCase{70, 1, 109}, LengthCase{88, 1, 127}, LengthCase{89, 2, 0},
                              LengthCase{126, 2, 0}}) {
    IniBuilder ini;
    ini.Set("server", "host", "127.0.0.1")
        .Set("server", "mkurl", std::string(c.mkurl, 'm'))
        .SetScrambled("server", "id", "7")
        .SetScrambled("server", "port", std::to_string(server.port()))
        .SetScrambled("server", "overdue", "2")
        .SetScrambled("weibo", "num", "1")
        .SetScrambled("wb1", "owner", "alpha");
    AgentDirectory directory(ini);
    AgentPtr agent = MakeAgent(directory);
    RecordingSink sink;
    agent->SetSink(&sink);
    agent->RequestShareUrl(1);
    EXPECT_EQ(sink.last().result, c.result) << c.mkurl;
    EXPECT_EQ(sink.last().length, c.length) << c.mkurl;
    EXPECT_EQ(sink.last().text.size(), static_cast<std::size_t>(c.length)) << c.mkurl;
  }
}

TEST(ShareLink, WithoutSinkReturns4AndCallsNothing) {
  ScriptedShareServer server;
  AgentDirectory directory(StandardIni(server.port()));
  AgentPtr agent = MakeAgent(directory);
  EXPECT_FALSE(agent->SetSink(nullptr));
  EXPECT_EQ(agent->RequestShareUrl(1), 4);
  EXPECT_EQ(agent->QueryShare(), 4);
  EXPECT_EQ(agent->SubmitShare("a", "b"), 4);
  EXPECT_EQ(server.AcceptedConnections(), 0);
}

struct PageCase {
  const char* text;
  int length;
  int expected;
};

TEST(ShareLink, ClassifiesPageTextsOfTheCurrentChannel) {
  ScriptedShareServer server;
  AgentDirectory directory(StandardIni(server.port()));
  AgentPtr agent = MakeAgent(directory);
  RecordingSink sink;
  agent->SetSink(&sink);
  agent->RequestShareUrl(1);
  ASSERT_EQ(sink.last().result, 1);

  const PageCase cases[] = {
      {"<p>SHARE_OK</p>", 15, 1},
      {"SHARE_ERR and SHARE_OK", 22, 1},
      {"<p>SHARE_ERR</p>", 16, 3},
      {"channel ALPHA_ERR", 17, 3},
      {"nothing known", 13, 2},
      {"", 1, 2},
      {"SHARE_OK", 7, 2},     // searched only within the length
      {"SHARE_OK", 0, 3},
      {"SHARE_OK", -5, 3},
      {nullptr, 10, 3},
  };
  for (const auto& c : cases)
    EXPECT_EQ(agent->CheckPageText(c.text, c.length), c.expected) << (c.text ? c.text : "(none)") << " " << c.length;

  // Text beyond its terminator is never searched, even within the length.
  const char embedded[] = "abc\0SHARE_OK";
  EXPECT_EQ(agent->CheckPageText(embedded, sizeof embedded), 2);

  // Channel 2 keeps the default marker "###".
  agent->RequestShareUrl(2);
  EXPECT_EQ(agent->CheckPageText("channel ALPHA_ERR", 17), 2);
  EXPECT_EQ(agent->CheckPageText("x###x", 5), 3);
}

TEST(ShareLink, EmptyOkMarkerAcceptsEveryText) {
  ScriptedShareServer server;
  IniBuilder ini;
  ini.Set("server", "host", "127.0.0.1")
      .SetScrambled("server", "port", std::to_string(server.port()))
      .SetScrambled("server", "overdue", "2")
      .Set("weibo", "perr", "SHARE_ERR")
      .SetScrambled("weibo", "num", "1")
      .SetScrambled("wb1", "owner", "alpha");
  AgentDirectory directory(ini);
  AgentPtr agent = MakeAgent(directory);
  RecordingSink sink;
  agent->SetSink(&sink);
  agent->RequestShareUrl(1);
  EXPECT_EQ(agent->CheckPageText("SHARE_ERR", 9), 1);
  EXPECT_EQ(agent->CheckPageText("", 1), 1);
}

}  // namespace
