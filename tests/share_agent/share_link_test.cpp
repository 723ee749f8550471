// The share link: serial requests, reuse within the interval, channel checks,
// the exact link text, and how a page text is classified afterwards.
#include <gtest/gtest.h>

#include <string>

#include "agent_fixture.h"
#include "scripted_share_server.h"

namespace {

const std::string kLinkFor4242Alpha =
    "http://share.test/s?sn=4242&type=alpha&game=7&ip=127.0.0.1";

// Counts by message type, because the server's list can hold query and submit requests as well.
int SerialRequests(ScriptedShareServer& server) {
  int count = 0;
  for (const auto& request : server.Requests())
    if (request.message.type == kMessageSerialRequest) ++count;
  return count;
}

TEST(ShareLink, BuildsTheExactLinkAndHandsOnTheSinksResult) {
  AgentWithServer setup;
  // The return value is what the sink returned; the outcome itself, 1, arrives as the sink's
  // result argument.
  EXPECT_EQ(setup.agent->RequestShareUrl(1), RecordingSink::kReturnBase + 0);
  ASSERT_EQ(setup.sink.calls.size(), 1u);
  EXPECT_EQ(setup.sink.last().slot, 0);
  EXPECT_EQ(setup.sink.last().result, 1);
  EXPECT_EQ(setup.sink.last().text, kLinkFor4242Alpha);
  EXPECT_EQ(setup.sink.last().length, static_cast<int>(kLinkFor4242Alpha.size()));
  EXPECT_TRUE(setup.server.AgentClosed(0)) << "the connection closes after every share link";
}

TEST(ShareLink, ReusesTheSerialWithinTheInterval) {
  AgentWithServer setup;
  setup.agent->RequestShareUrl(1);
  setup.agent->RequestShareUrl(2);
  ASSERT_EQ(setup.sink.calls.size(), 2u);
  EXPECT_EQ(setup.sink.calls[0].text, kLinkFor4242Alpha);
  EXPECT_EQ(setup.sink.calls[1].result, 1);
  // Just the type differs from the first link. The serial 4242 is taken from the earlier request,
  // so no second connection is needed.
  EXPECT_EQ(setup.sink.calls[1].text, "http://share.test/s?sn=4242&type=beta&game=7&ip=127.0.0.1");
  EXPECT_EQ(SerialRequests(setup.server), 1);
  EXPECT_EQ(setup.server.AcceptedConnections(), 1);
}

TEST(ShareLink, SerialZeroFailsAndTheNextRequestAsksAgain) {
  AgentWithServer setup;
  int asked = 0;
  setup.server.SetResponder([&asked](const ShareMessage&) {
    // The counter makes the first answer 0 and the later ones 99, so the two requests below can be
    // told apart by their serials.
    return MakeReply(kMessageSerialReply, ++asked == 1 ? std::uint64_t{0} : std::uint64_t{99});
  });
  setup.agent->RequestShareUrl(1);
  // A serial of 0 counts as none: the result is 2 and no link is built from it.
  EXPECT_EQ(setup.sink.last().result, 2);
  EXPECT_EQ(setup.sink.last().text, "");
  EXPECT_EQ(setup.sink.last().length, 0);
  setup.agent->RequestShareUrl(1);
  EXPECT_EQ(setup.sink.last().result, 1);
  EXPECT_EQ(setup.sink.last().text, "http://share.test/s?sn=99&type=alpha&game=7&ip=127.0.0.1");
  // The zero was not kept for the interval; if it had been, the second call would have failed
  // without asking the server.
  EXPECT_EQ(SerialRequests(setup.server), 2);
}

TEST(ShareLink, UnusableChannelsGive1009WithoutConnecting) {
  // Three channels, the third without owner.
  AgentWithServer setup({}, [](IniBuilder& ini) { ini.SetScrambled("weibo", "num", "3"); });
  // 0 and -1 lie below the first channel, 4, 16 and 1000 above the count of 3, and 3 is in range
  // but has no owner. The result is the same 1009.
  for (int channel : {0, -1, 3, 4, 16, 1000}) {
    setup.agent->RequestShareUrl(channel);
    EXPECT_EQ(setup.sink.last().result, 1009) << channel;
    EXPECT_EQ(setup.sink.last().text, "") << channel;
    EXPECT_EQ(setup.sink.last().length, 0) << channel;
  }
  EXPECT_EQ(setup.server.AcceptedConnections(), 0);
  // The text does contain the ok marker and the length fits, yet the answer is 3 because no
  // channel was accepted before.
  EXPECT_EQ(setup.agent->CheckPageText("SHARE_OK", 8), 3) << "no channel was chosen";
}

TEST(ShareLink, LinkLongerThan127CharactersFailsUncut) {
  struct LengthCase {
    int mkurl;  // the rest, "?sn=4242&type=alpha&game=7&ip=127.0.0.1", is 39 characters
    int result;
    int length;
  };
  // 88 + 39 is 127 and just fits; 89 + 39 is 128 and fails. 126 is the longest mkurl the settings
  // keep.
  for (const LengthCase& c : {LengthCase{70, 1, 109}, LengthCase{88, 1, 127}, LengthCase{89, 2, 0},
                              LengthCase{126, 2, 0}}) {
    AgentWithServer setup({}, [&c](IniBuilder& ini) {
      ini.Set("server", "mkurl", std::string(c.mkurl, 'm'));
    });
    setup.agent->RequestShareUrl(1);
    EXPECT_EQ(setup.sink.last().result, c.result) << c.mkurl;
    // On failure the length is 0 and the text empty, so a caller never gets a shortened link that
    // looks usable.
    EXPECT_EQ(setup.sink.last().length, c.length) << c.mkurl;
    EXPECT_EQ(setup.sink.last().text.size(), static_cast<std::size_t>(c.length)) << c.mkurl;
  }
}

TEST(ShareLink, WithoutSinkReturns4AndCallsNothing) {
  AgentWithServer setup;
  // The fixture had set a sink; passing null removes it, and false says that none is set now.
  EXPECT_FALSE(setup.agent->SetSink(nullptr));
  EXPECT_EQ(setup.agent->RequestShareUrl(1), 4);
  EXPECT_EQ(setup.agent->QueryShare(), 4);
  EXPECT_EQ(setup.agent->SubmitShare("a", "b"), 4);
  EXPECT_TRUE(setup.sink.calls.empty());
  // The missing sink is noticed before any connection is made, so no request goes out whose answer
  // nobody could receive.
  EXPECT_EQ(setup.server.AcceptedConnections(), 0);
}

// Expected values: 1 when the ok marker is found, 2 when no marker is found, 3 for an error marker
// or for a missing text or a length of 0 or less.
struct PageCase {
  const char* text;
  int length;
  int expected;
};

TEST(ShareLink, ClassifiesPageTextsOfTheCurrentChannel) {
  AgentWithServer setup;
  // The request comes first because it chooses the channel whose own error marker is searched
  // along with the general one.
  setup.agent->RequestShareUrl(1);
  ASSERT_EQ(setup.sink.last().result, 1);

  // The ok marker wins over an error marker, so the text with both gives 1. With length 7 the last
  // letter of SHARE_OK is left out, so nothing matches and the answer is 2.
  const PageCase cases[] = {
      {"<p>SHARE_OK</p>", 15, 1},
      {"SHARE_ERR and SHARE_OK", 22, 1},
      {"<p>SHARE_ERR</p>", 16, 3},
      {"channel ALPHA_ERR", 17, 3},
      {"nothing known", 13, 2},
      {"", 1, 2},
      {"SHARE_OK", 7, 2},  // searched only within the length
      {"SHARE_OK", 0, 3},
      {"SHARE_OK", -5, 3},
      {nullptr, 10, 3},
  };
  for (const auto& c : cases)
    EXPECT_EQ(setup.agent->CheckPageText(c.text, c.length), c.expected)
        << (c.text ? c.text : "(none)") << " " << c.length;

  // Text beyond its terminator is never searched, even within the length.
  const char embedded[] = "abc\0SHARE_OK";
  // The length is 13: 3 letters, the inner terminator, 8 letters and the final terminator. The
  // search ends after "abc", so the marker behind it is not found.
  EXPECT_EQ(setup.agent->CheckPageText(embedded, sizeof embedded), 2);

  // Channel 2 keeps the default marker "###".
  setup.agent->RequestShareUrl(2);
  // The text that gave 3 for channel 1 gives 2 here, since ALPHA_ERR is channel 1's own marker and
  // the switch to channel 2 replaced it.
  EXPECT_EQ(setup.agent->CheckPageText("channel ALPHA_ERR", 17), 2);
  EXPECT_EQ(setup.agent->CheckPageText("x###x", 5), 3);
}

TEST(ShareLink, EmptyOkMarkerAcceptsEveryText) {
  AgentWithServer setup({}, [](IniBuilder& ini) { ini.Set("weibo", "pok", ""); });
  setup.agent->RequestShareUrl(1);
  // An empty marker is found in any text, and the ok marker is checked before the error marker, so
  // even SHARE_ERR gives 1.
  EXPECT_EQ(setup.agent->CheckPageText("SHARE_ERR", 9), 1);
  // The length is 1 although the text is empty, because a length of 0 would be refused with 3
  // before any marker is searched.
  EXPECT_EQ(setup.agent->CheckPageText("", 1), 1);
}

}  // namespace
