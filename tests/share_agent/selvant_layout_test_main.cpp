// Sets up a server and a base directory for the plain-C slot checks.
#include <gtest/gtest.h>

#include "agent_fixture.h"
#include "scripted_share_server.h"
#include "selvant_layout_test.h"

namespace {

TEST(SelvantLayout, EverySlotWorksThroughTheRawTable) {
  ScriptedShareServer server;
  AgentDirectory directory(StandardIni(server.port()));
  char failure[256] = {};
  EXPECT_EQ(RunSelvantSlotChecks(directory.path().c_str(),
                                 "http://share.test/s?sn=4242&type=alpha&game=7&ip=127.0.0.1", failure,
                                 sizeof failure),
            1)
      << failure;
  EXPECT_EQ(server.AcceptedConnections(), 3);
}

}  // namespace
