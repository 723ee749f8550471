// What the agent does when the server misbehaves or cannot be reached: each
// failure is reported, and the next operation starts on a clean connection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent_fixture.h"
#include "scripted_share_server.h"
#include "selvant_agent.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The standard settings with a one-second window, so time-outs stay short.
void OneSecondWindow(IniBuilder& ini) { ini.SetScrambled("server", "overdue", "1"); }

// Takes the window as text, so a test can also write values such as "-3".
IniBuilder IniWithOverdue(std::uint16_t port, const char* overdue) {
  IniBuilder ini = StandardIni(port);
  ini.SetScrambled("server", "overdue", overdue);
  return ini;
}

// Greets, reads the request and answers with the given bytes, encrypted after
// the length field unless `plain`; then waits for the agent to close, or
// closes at once with `hangUp`.
ConnectionScript AnswerWith(Bytes reply, bool plain = false, bool hangUp = false) {
  // The reply is captured by value because the script runs after this function has returned.
  return [reply, plain, hangUp](ShareServerConnection& connection) {
    connection.SendGreeting();
    if (!connection.ReadRequest()) return;
    if (plain) {
      connection.SendBytes(reply);
    } else {
      connection.SendEncryptedFrame(reply);
    }
    // Holding the connection open leaves closing to the agent, which is what the tests check with
    // AgentClosed. With hangUp the script simply ends.
    if (!hangUp) connection.WaitForAgentClose();
  };
}

// serverWaitsForClose is false for scripts that end the connection themselves, where AgentClosed
// would say nothing about the agent.
struct ReplyFaultCase {
  const char* name;
  ConnectionScript script;
  bool serverWaitsForClose = true;
};

// The sink results used here are 1 for success, 2 for an exchange that failed after the request
// went out and 3 for no usable connection. Only the first connection gets the faulty script; the
// second query falls to the server's default behaviour and must succeed.
TEST(ShareProtocolFaults, BadRepliesFailTheExchangeAndTheNextQueryStartsAfresh) {
  // 20000 is 0x4E20, so the length field is 0x20, 0x4E and matches the number of bytes really
  // sent.
  Bytes huge(20000, 0x33);
  huge[0] = 20000 & 0xFF;
  huge[1] = 20000 >> 8;
  // Some frames are wrong in length: 0x01, 0x28 declares 10241 bytes but only 8 follow, and the
  // mid-frame case declares 40 and stops after 10. Others are well formed but carry a type other
  // than 30, the one a query expects.
  const ReplyFaultCase cases[] = {
      {"length 5", AnswerWith({5, 0, 1, 2, 3})},
      {"length 7", AnswerWith({7, 0, 0, 0, 0, 0, 30})},
      {"length 2", AnswerWith({2, 0})},
      {"length 20000", AnswerWith(huge, true)},
      {"length 10241", AnswerWith({0x01, 0x28, 0, 0, 0, 0, 0, 30}, true)},
      {"closed mid-frame", AnswerWith({40, 0, 0, 0, 0, 0, 0, 30, 1, 0}, false, true), false},
      {"reply of another type", AnswerWith({16, 0, 0, 0, 0, 0, 0, 28, 1, 0, 0, 0, 0, 0, 0, 0})},
      {"submit reply to a query", AnswerWith({14, 0, 0, 0, 0, 0, 0, 32, 1, 0, 0, 0, 0, 0})},
      {"unknown type", AnswerWith({8, 0, 0, 0, 0, 0, 0, 99})},
      {"no reply before the time-out",
       [](ShareServerConnection& connection) {
         connection.SendGreeting();
         connection.ReadRequest();
         connection.WaitForAgentClose();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AgentWithServer setup({c.script}, OneSecondWindow);
    // The report is read straight after the call, so these tests count on the sink being called
    // before QueryShare returns.
    setup.agent->QueryShare();
    EXPECT_EQ(setup.sink.last().result, 2);
    EXPECT_EQ(setup.sink.last().text, "");
    if (c.serverWaitsForClose) {
      EXPECT_TRUE(setup.server.AgentClosed(0)) << "a failed exchange closes the connection";
    }

    setup.agent->QueryShare();
    EXPECT_EQ(setup.sink.last().result, 1);
    EXPECT_EQ(setup.sink.last().text, "queried");
    // Two connections prove that the failed one was not reused; a reused one would leave the count
    // at 1.
    EXPECT_EQ(setup.server.AcceptedConnections(), 2);
  }
}

TEST(ShareProtocolFaults, ShortReplyPayloadStillCountsWithTheFieldsItHeld) {
  // Result code 1, then a string count running past the frame.
  AgentWithServer setup({AnswerWith({15, 0, 0, 0, 0, 0, 0, 30, 1, 0, 0, 0, 9, 0, 'x'})}, OneSecondWindow);
  setup.agent->QueryShare();
  // The reply type matches, so the agent takes the result code 1 that was read before the count 9
  // ran past the frame. The exchange is not reported as failed with 2.
  EXPECT_EQ(setup.sink.last().result, 1);
  EXPECT_EQ(setup.sink.last().text, "");
}

TEST(ShareProtocolFaults, BadGreetingsCloseAndTheNextOperationReconnects) {
  // Sends the greeting bytes unencrypted and never reads a request, since the agent must give up
  // before sending one.
  auto greetWith = [](Bytes greeting) {
    return [greeting](ShareServerConnection& connection) {
      connection.SendBytes(greeting);
      connection.WaitForAgentClose();
    };
  };
  // The bytes 0x30, 0x75 declare 0x7530, or 30000. The half greeting declares 16 bytes and sends
  // 8, and the empty one sends nothing, so these two can only end by the time-out.
  const ReplyFaultCase cases[] = {
      {"not type 1", greetWith({16, 0, 0, 0, 0, 0, 0, 30, 1, 0, 0, 0, 0, 0, 0, 0})},
      {"type 1 cut short", greetWith({12, 0, 0, 0, 0, 0, 0, 1, 1, 2, 3, 4})},
      {"length 5", greetWith({5, 0, 0, 0, 0})},
      {"length 30000", greetWith({0x30, 0x75, 0, 0, 0, 0, 0, 1})},
      {"half a greeting, then silence", greetWith({16, 0, 0, 0, 0, 0, 0, 1})},
      {"no greeting before the time-out", greetWith({})},
      {"closed before the greeting", [](ShareServerConnection&) {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AgentWithServer setup({c.script}, OneSecondWindow);
    setup.agent->QueryShare();
    // The result is 3 and not 2, because no request had been sent when the connection failed.
    EXPECT_EQ(setup.sink.last().result, 3);
    if (c.serverWaitsForClose) {
      EXPECT_TRUE(setup.server.AgentClosed(0));
    }
    EXPECT_TRUE(setup.server.Requests().empty()) << "nothing is sent without a greeting";

    setup.agent->QueryShare();
    EXPECT_EQ(setup.sink.last().result, 1);
    EXPECT_EQ(setup.server.AcceptedConnections(), 2);
    // One request over both connections: the query that failed on the greeting is not sent again
    // later on its own.
    EXPECT_EQ(setup.server.Requests().size(), 1u);
  }
}

// Nothing listens on the port, so all three operations must report 3, each through its own sink
// slot.
TEST(ShareProtocolFaults, RefusedConnectionReportsNoConnection) {
  AgentDirectory directory(IniWithOverdue(UnusedLoopbackPort(), "1"));
  AgentPtr agent = MakeAgent(directory);
  RecordingSink sink;
  agent->SetSink(&sink);
  agent->QueryShare();
  EXPECT_EQ(sink.last().result, 3);
  agent->RequestShareUrl(1);
  EXPECT_EQ(sink.last().result, 3);
  EXPECT_EQ(sink.last().text, "");
  agent->SubmitShare("a", "b");
  EXPECT_EQ(sink.last().result, 3);
}

TEST(ShareProtocolFaults, OverdueZeroNeverConnects) {
  // A listening server is needed here: result 3 alone could also mean a refused connection, while
  // zero accepted connections shows that none was made.
  ScriptedShareServer server;
  for (const char* overdue : {"0", "-3"}) {
    AgentDirectory directory(IniWithOverdue(server.port(), overdue));
    AgentPtr agent = MakeAgent(directory);
    RecordingSink sink;
    agent->SetSink(&sink);
    agent->RequestShareUrl(1);
    EXPECT_EQ(sink.last().result, 3) << overdue;
    agent->QueryShare();
    EXPECT_EQ(sink.last().result, 3) << overdue;
  }
  EXPECT_EQ(server.AcceptedConnections(), 0);
}

TEST(ShareProtocolFaults, NoUsableHostNeverConnects) {
  ScriptedShareServer server;
  for (const char* host : {"", "0.0.0.0", "0127.0.0.1"}) {
    IniBuilder ini = IniWithOverdue(server.port(), "1");
    // Set replaces the host line of the standard settings, so the section does not end up with
    // two.
    ini.Set("server", "host", host);
    AgentDirectory directory(ini);
    AgentPtr agent = MakeAgent(directory);
    RecordingSink sink;
    agent->SetSink(&sink);
    agent->QueryShare();
    EXPECT_EQ(sink.last().result, 3) << host;
  }
  EXPECT_EQ(server.AcceptedConnections(), 0);
}

TEST(ShareProtocolFaults, AnAddressThatStopsAnsweringIsDropped) {
  std::uint16_t port;
  AgentPtr agent;
  RecordingSink sink;
  std::unique_ptr<AgentDirectory> directory;
  {
    // The server lives only in this block. When it ends, the port stops answering while the agent
    // still holds the address and the serial 4242.
    ScriptedShareServer server;
    port = server.port();
    directory.reset(new AgentDirectory(IniWithOverdue(port, "1")));
    agent = MakeAgent(*directory);
    agent->SetSink(&sink);
    // The link joins mkurl with the serial, the owner "alpha" of channel 1, the id 7 and the
    // server address.
    agent->RequestShareUrl(1);
    EXPECT_EQ(sink.last().text, "http://share.test/s?sn=4242&type=alpha&game=7&ip=127.0.0.1");
  }
  agent->QueryShare();
  EXPECT_EQ(sink.last().result, 3);
  // The serial is still fresh; its link goes on naming the server that issued
  // it, although the cached address is gone.
  agent->RequestShareUrl(1);
  // Success with no server listening shows that the link is built from the serial already held,
  // without a new request.
  EXPECT_EQ(sink.last().result, 1);
  EXPECT_EQ(sink.last().text, "http://share.test/s?sn=4242&type=alpha&game=7&ip=127.0.0.1");

  // Reuses the old port, since the agent's settings still name it. The empty script list leaves
  // the server to its default behaviour.
  ScriptedShareServer again(std::vector<ConnectionScript>{}, port);
  agent->QueryShare();
  EXPECT_EQ(sink.last().result, 1) << "the host is looked up again";
  agent->RequestShareUrl(1);
  EXPECT_EQ(sink.last().text, "http://share.test/s?sn=4242&type=alpha&game=7&ip=127.0.0.1");
  // The agent is declared before the sink and the directory and would otherwise be released after
  // both, while it still points to the sink.
  agent.reset();
}

TEST(ShareProtocolFaults, TheCachedAddressIsForgottenWhenItStopsAnswering) {
  ScriptedShareServer server;
  AgentDirectory directory(IniWithOverdue(server.port(), "1"));
  // Made directly as CSelvant to reach cachedServerAddress. There is no AgentPtr here, so Init and
  // Release are called by hand.
  CSelvant* agent = new CSelvant(directory.path().c_str());
  ASSERT_TRUE(agent->Init());
  RecordingSink sink;
  agent->SetSink(&sink);
  agent->QueryShare();
  EXPECT_EQ(sink.last().result, 1);
  // The address is kept in network byte order, hence htonl on the loopback constant.
  EXPECT_EQ(agent->cachedServerAddress(), htonl(INADDR_LOOPBACK));

  server.Stop();
  // Ends the connection still open from the first query, so the next one has to connect to the
  // cached address and finds nobody there.
  agent->Disconnect();
  agent->QueryShare();
  EXPECT_EQ(sink.last().result, 3);
  EXPECT_EQ(agent->cachedServerAddress(), 0u) << "the next call looks the host up again";
  agent->Release();
}

}  // namespace
