// crypt.dll: an agent without an encryptor stays usable and touches nothing;
// the encryptor is deleted before its library is freed.
#include <windows.h>

#include <gtest/gtest.h>

#include "agent_fixture.h"
#include "scripted_share_server.h"

namespace {

// GetModuleHandleA looks a module up without adding a reference, so this probe can't itself keep
// the library loaded and spoil the check.
bool ModuleLoaded(const std::string& path) { return GetModuleHandleA(path.c_str()) != nullptr; }

TEST(CryptLoading, AgentWithoutEncryptorReportsNoConnection) {
  ScriptedShareServer server;
  for (CryptVariant variant :
       {CryptVariant::kMissing, CryptVariant::kWithoutFactory, CryptVariant::kReturnsNone}) {
    SCOPED_TRACE(static_cast<int>(variant));
    AgentDirectory directory(StandardIni(server.port()), variant);
    AgentPtr agent = MakeAgent(directory);
    ASSERT_NE(agent, nullptr) << "the agent is returned whatever Init said";
    EXPECT_FALSE(ModuleLoaded(directory.CryptPath())) << "a library without encryptor is freed";
    EXPECT_FALSE(agent->Init());

    // No sink is set yet, so the three requests return 4 directly. Once a sink is set below, the
    // same requests report 3 through it instead.
    EXPECT_EQ(agent->QueryShare(), 4);
    EXPECT_EQ(agent->SubmitShare("a", "b"), 4);
    EXPECT_EQ(agent->RequestShareUrl(1), 4);
    RecordingSink sink;
    EXPECT_TRUE(agent->SetSink(&sink));
    // The calls are made in slot order (share link 0, query 1, submit 2), which lets the loop
    // below use its index as the expected slot.
    agent->RequestShareUrl(1);
    agent->QueryShare();
    agent->SubmitShare("a", "b");
    ASSERT_EQ(sink.calls.size(), 3u);
    for (int slot = 0; slot < 3; ++slot) {
      EXPECT_EQ(sink.calls[slot].slot, slot);
      EXPECT_EQ(sink.calls[slot].result, 3);
      EXPECT_EQ(sink.calls[slot].length, 0);
    }
    EXPECT_EQ(agent->CheckPageText("SHARE_OK", 8), 3);
    agent->Disconnect();
    agent->Disconnect();
  }
  // The server lives outside the loop, so this zero covers the three variants together, not just
  // the last one.
  EXPECT_EQ(server.AcceptedConnections(), 0);
}

TEST(CryptLoading, EncryptorIsDeletedBeforeItsLibraryIsFreed) {
  // Locals are destroyed in reverse order, so both watchers outlive the agent even when an ASSERT
  // returns early, and events recorded while the agent goes still have a place to land.
  CryptWatcher first;
  CryptWatcher second;
  ScriptedShareServer server;
  AgentDirectory directory(StandardIni(server.port()));
  AgentPtr agent = MakeAgent(directory);
  ASSERT_TRUE(first.Attach(directory.CryptPath()));

  // A second Init releases what the first made and loads afresh.
  EXPECT_TRUE(agent->Init());
  // Exactly two events: no request has been sent yet, so nothing was encrypted or decrypted before
  // the release.
  ASSERT_EQ(first.events.size(), 2u);
  EXPECT_EQ(first.events[0].kind, kCryptStandinDestroy);
  EXPECT_EQ(first.events[0].flags, 1u);
  EXPECT_EQ(first.events[1].kind, kCryptStandinUnload);
  ASSERT_TRUE(second.Attach(directory.CryptPath()));

  RecordingSink sink;
  agent->SetSink(&sink);
  agent->QueryShare();
  EXPECT_EQ(sink.last().result, 1) << "the new encryptor and link work";

  agent.reset();
  // At least two, because the query above also passes through the encryptor. Just the order of the
  // last two events matters here.
  ASSERT_GE(second.events.size(), 2u);
  EXPECT_EQ(second.events[second.events.size() - 2].kind, kCryptStandinDestroy);
  EXPECT_EQ(second.events[second.events.size() - 2].flags, 1u);
  EXPECT_EQ(second.events.back().kind, kCryptStandinUnload);
  EXPECT_FALSE(ModuleLoaded(directory.CryptPath()));
  EXPECT_TRUE(server.AgentClosed(0)) << "releasing the agent closes its connection";
}

TEST(CryptLoading, ChannelCountOutOfRangeFailsInitButKeepsTheServer) {
  AgentWithServer setup({}, [](IniBuilder& ini) { ini.SetScrambled("weibo", "num", "16"); });
  EXPECT_FALSE(setup.agent->Init());
  // The failed count leaves no usable channel, so even channel 1 gives 1009, while a query needs
  // no channel and still succeeds.
  setup.agent->RequestShareUrl(1);
  EXPECT_EQ(setup.sink.last().result, 1009);
  setup.agent->QueryShare();
  EXPECT_EQ(setup.sink.last().result, 1) << "the server settings read before stay";
}

}  // namespace
