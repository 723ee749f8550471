// Requests and replies on the wire: header fields, encryption with the
// session values of each direction, connection reuse, texts both ways.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "agent_fixture.h"
#include "scripted_share_server.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Lowest byte first: 4242 is 0x1092, so with width 8 it becomes 0x92, 0x10 and six zero bytes.
Bytes LittleEndian(std::uint64_t value, int width) {
  Bytes bytes;
  for (int i = 0; i < width; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  return bytes;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A reply frame with a text longer than any record field.
Bytes ResultFrame(std::uint8_t type, std::uint32_t code, const std::string& text) {
  // 8 header bytes with the type last, a 4-byte code and a 2-byte text length come before the
  // text, so a frame is 14 bytes plus the text.
  Bytes frame = Concat({{0, 0, 0, 0, 0, 0, 0, type}, LittleEndian(code, 4),
                        LittleEndian(text.size(), 2), Bytes(text.begin(), text.end())});
  // The length is filled in last because it covers the whole frame: 5000 characters give 5014, or
  // 0x1396, stored as 0x96, 0x13.
  frame[0] = static_cast<std::uint8_t>(frame.size());
  frame[1] = static_cast<std::uint8_t>(frame.size() >> 8);
  return frame;
}

TEST(ShareExchange, FramesCarryHeaderFieldsAndAreEncryptedPerDirection) {
  AgentWithServer setup;
  // Attached before the first request, so that the encrypt and decrypt events of all three
  // exchanges are seen.
  ASSERT_TRUE(setup.watcher.Attach(setup.directory.CryptPath()));
  setup.agent->RequestShareUrl(2);
  setup.agent->QueryShare();
  setup.agent->SubmitShare("abc", "xyz");
  ASSERT_EQ(setup.sink.calls.size(), 3u);
  EXPECT_EQ(setup.sink.calls[1].result, 1);
  EXPECT_EQ(setup.sink.calls[2].result, 1);

  const auto requests = setup.server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  // Decrypted by the server with T(first greeting value) of each connection.
  EXPECT_EQ(requests[0].frame, (Bytes{8, 0, 2, 0, 0, 0, 7, 27}));
  EXPECT_EQ(requests[0].connection, 0);
  // 16 is the header plus the 8-byte serial. Byte 4 goes up with each request (0, 1, 2) and is not
  // reset by the new connection that this query opens.
  EXPECT_EQ(requests[1].frame, Concat({{16, 0, 2, 0, 1, 0, 7, 29}, LittleEndian(4242, 8)}));
  EXPECT_EQ(requests[1].connection, 1);
  // 27 adds up as 8 for the header, 8 for the serial, 2 + 3 for each text and 1 for the closing
  // flag, which is 0 when both texts are given.
  EXPECT_EQ(requests[2].frame, Concat({{27, 0, 2, 0, 2, 0, 7, 31}, LittleEndian(4242, 8),
                                       {3, 0, 'a', 'b', 'c', 3, 0, 'x', 'y', 'z', 0}}));
  EXPECT_EQ(requests[2].connection, 1) << "the query left the connection open";

  const auto encrypts = setup.watcher.OfKind(kCryptStandinEncrypt);
  const auto decrypts = setup.watcher.OfKind(kCryptStandinDecrypt);
  ASSERT_EQ(encrypts.size(), 3u);
  ASSERT_EQ(decrypts.size(), 3u);
  // Everything after the length field passes through the encryptor.
  EXPECT_EQ(encrypts[0].length, 6);
  // The 16-byte frame without its 2 length bytes. The length stays readable so that the receiver
  // knows how much to collect before decrypting.
  EXPECT_EQ(encrypts[1].length, 14);
  EXPECT_EQ(encrypts[2].length, 25);
  // Each connection starts from its greeting; later frames go on from the last.
  EXPECT_EQ(encrypts[0].sessionBefore, SessionValueFromGreeting(kGreetingFirst));
  // Requests and replies keep separate session values: the first greeting value starts the agent's
  // encryption, the second its decryption.
  EXPECT_EQ(decrypts[0].sessionBefore, SessionValueFromGreeting(kGreetingSecond));
  // The query runs on a new connection, so it starts again from the greeting and not from where
  // the share link's session ended.
  EXPECT_EQ(encrypts[1].sessionBefore, SessionValueFromGreeting(kGreetingFirst));
  // Same connection as the query, so the session goes on. Restarting it here would put agent and
  // server out of step.
  EXPECT_EQ(encrypts[2].sessionBefore, encrypts[1].sessionAfter);
  EXPECT_EQ(decrypts[2].sessionBefore, decrypts[1].sessionAfter);
  EXPECT_TRUE(setup.server.AgentClosed(1)) << "submit closes the connection";
}

TEST(ShareExchange, QueriesShareOneConnection) {
  AgentWithServer setup;
  setup.agent->QueryShare();
  setup.agent->QueryShare();
  ASSERT_EQ(setup.sink.calls.size(), 2u);
  for (const auto& call : setup.sink.calls) {
    EXPECT_EQ(call.slot, 1);
    EXPECT_EQ(call.result, 1);
    EXPECT_EQ(call.text, "queried");
    EXPECT_EQ(call.length, 7);
  }
  const auto requests = setup.server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].connection, 0);
  EXPECT_EQ(requests[0].message.sequence, 0);
  EXPECT_EQ(requests[1].message.sequence, 1);
  EXPECT_EQ(requests[0].message.payload.serial.serial, 0u) << "no serial yet: 0 is sent as it is";
  EXPECT_EQ(setup.server.AcceptedConnections(), 1);

  // A query leaves its connection open for the next one, so closing takes an explicit Disconnect.
  setup.agent->Disconnect();
  EXPECT_TRUE(setup.server.AgentClosed(0));
}

TEST(ShareExchange, SubmitSendsTextsCutOrNoneWithTheFlag) {
  AgentWithServer setup;
  // The cases show two rules: a text is cut to 35 characters, and an empty text still counts as
  // given (flag 0). One null pointer is enough to send both texts empty with flag 1.
  const std::string long40(40, 'L');
  struct SubmitCase {
    const char* text1;
    const char* text2;
    const char* sent1;
    const char* sent2;
    int flag;
  };
  // The cases hold bare pointers into this string and long40, so both must live as long as the
  // array.
  const std::string cut(35, 'L');
  const SubmitCase cases[] = {
      {"one", "two", "one", "two", 0},
      {long40.c_str(), "", cut.c_str(), "", 0},
      {"one", nullptr, "", "", 1},
      {nullptr, "two", "", "", 1},
  };
  for (const auto& c : cases) {
    setup.agent->SubmitShare(c.text1, c.text2);
    EXPECT_EQ(setup.sink.last().slot, 2);
    EXPECT_EQ(setup.sink.last().result, 1);
    EXPECT_EQ(setup.sink.last().text, "submitted");
    const auto request = setup.server.Requests().back().message;
    EXPECT_STREQ(request.payload.submit.text1, c.sent1);
    EXPECT_STREQ(request.payload.submit.text2, c.sent2);
    EXPECT_EQ(request.payload.submit.flag, c.flag);
    EXPECT_TRUE(setup.server.AgentClosed(setup.server.Requests().back().connection));
  }
  // A submit closes its connection when done, so four submits need four connections.
  EXPECT_EQ(setup.server.AcceptedConnections(), 4);
}

TEST(ShareExchange, ReplyTextsReachTheSinkCutAndUnchanged) {
  const std::string long5000(5000, 'r');
  // Conversion marks would be replaced or misread if the text were ever used as a format string,
  // so it must come back character for character.
  const std::string percent = "100% done %s %d %n %%";
  // The returned script runs after this lambda has ended, so it captures type, code and text by
  // copy.
  auto replyWith = [](std::uint8_t type, std::uint32_t code, std::string text) {
    return [type, code, text](ShareServerConnection& connection) {
      // The greeting comes first because both directions take their starting session values from
      // it.
      connection.SendGreeting();
      if (connection.ReadRequest()) connection.SendEncryptedFrame(ResultFrame(type, code, text));
      connection.WaitForAgentClose();
    };
  };
  AgentWithServer setup({replyWith(kMessageQueryReply, 1, long5000),
                         replyWith(kMessageSubmitReply, 1, percent),
                         replyWith(kMessageQueryReply, 77, "not for you")});
  setup.agent->QueryShare();
  EXPECT_EQ(setup.sink.last().text, std::string(1023, 'r'));
  // The sink gets the length of the cut text, 1023, not the 5000 characters the server sent.
  EXPECT_EQ(setup.sink.last().length, 1023);
  // Needed to reach the next script, since a query would otherwise leave this connection in use.
  // The submit below closes its own, so the last query gets the third script.
  setup.agent->Disconnect();

  setup.agent->SubmitShare("a", "b");
  EXPECT_EQ(setup.sink.last().text, percent);
  EXPECT_EQ(setup.sink.last().length, static_cast<int>(percent.size()));

  setup.agent->QueryShare();
  EXPECT_EQ(setup.sink.last().result, 77) << "the server's own code";
  EXPECT_EQ(setup.sink.last().text, "") << "texts come only with success";
  EXPECT_EQ(setup.sink.last().length, 0);
}

TEST(ShareExchange, QueryAfterAFailedQueryHasNoOldText) {
  // One script serves both queries because the second reuses the first one's connection. Returning
  // from the script ends that connection.
  AgentWithServer setup({[](ShareServerConnection& connection) {
    connection.SendGreeting();
    ShareMessage request;
    if (connection.ReadRequest(&request)) connection.SendReply(MakeReply(kMessageQueryReply, 1, "first"));
    connection.ReadRequest();  // then close without a reply
  }});
  setup.agent->QueryShare();
  EXPECT_EQ(setup.sink.last().text, "first");
  setup.agent->QueryShare();
  // A lost reply gives 2, and the "first" still known from the earlier reply must not come along
  // with it.
  EXPECT_EQ(setup.sink.last().result, 2);
  EXPECT_EQ(setup.sink.last().text, "");
  EXPECT_EQ(setup.sink.last().length, 0);
}

}  // namespace
