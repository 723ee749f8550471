// The download client against real peers on loopback: nginx serving files
// (with a rate limit that forces resumed ranges) and tinyproxy in front of it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "download_runner.h"
#include "file_bytes.h"
#include "file_container.h"
#include "memory_container.h"
#include "temp_dir.h"

namespace {

std::uint16_t PortFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::uint16_t(std::atoi(value)) : 0;
}

// A host path from the environment as a Windows path on drive Z:.
std::wstring PeerFile(const std::string& relative) {
  const char* dir = std::getenv("NET_PEER_DIR");
  std::wstring path = L"Z:";
  for (char c : std::string(dir ? dir : "") + "/" + relative) path += c == '/' ? L'\\' : wchar_t(c);
  return path;
}

class PeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_nginx = PortFromEnvironment("NET_PEER_NGINX_PORT");
    m_proxy = PortFromEnvironment("NET_PEER_PROXY_PORT");
    if (m_nginx == 0) GTEST_SKIP() << "run through run_peer_test.sh";
  }
  std::uint16_t m_nginx = 0;
  std::uint16_t m_proxy = 0;
};

}  // namespace

TEST_F(PeerTest, FetchesAFileFromNginx) {
  TempDir dir;
  {
    FileContainer sink(dir / L"got\\peer.bin");
    EXPECT_EQ(RunDownload(LocalUrl(m_nginx, L"/files/peer.bin"), &sink).result, Success_Download);
  }
  const std::string expected = ReadFileBytes(PeerFile("www/files/peer.bin"));
  ASSERT_EQ(expected.size(), 300000u);
  EXPECT_TRUE(ReadFileBytes(dir / L"got\\peer.bin") == expected);
}

TEST_F(PeerTest, ResumesWithRangesWhenNginxPausesLongerThanTheReceiveTimeOut) {
  MemoryContainer sink;
  DownloadSettings settings;
  settings.receiveTimeoutMs = 300;
  EXPECT_EQ(RunDownload(LocalUrl(m_nginx, L"/slow/peer.bin"), &sink, settings).result, Success_Download);
  const std::string expected = ReadFileBytes(PeerFile("www/slow/peer.bin"));
  ASSERT_EQ(expected.size(), 65536u);
  EXPECT_TRUE(std::string(sink.GetData(), std::size_t(sink.GetDataSize())) == expected);

  // nginx answered at least one request for the rest of the body with 206.
  bool resumed = false;
  for (int wait = 0; wait < 40 && !resumed; ++wait) {
    const std::string log = ReadFileBytes(PeerFile("access.log"));
    std::size_t at = 0;
    while ((at = log.find("206 \"bytes=", at)) != std::string::npos) {
      at += 11;
      if (log[at] != '0') resumed = true;
    }
    if (!resumed) Sleep(50);
  }
  EXPECT_TRUE(resumed);
}

TEST_F(PeerTest, FetchesThroughTinyproxy) {
  if (m_proxy == 0) GTEST_SKIP() << "no proxy started";
  MemoryContainer sink;
  EXPECT_EQ(RunDownload(LocalUrl(m_nginx, L"/files/peer.bin"), &sink, {}, new CHttpGetProxy(L"127.0.0.1", m_proxy))
                .result,
            Success_Download);
  EXPECT_TRUE(std::string(sink.GetData(), std::size_t(sink.GetDataSize())) ==
              ReadFileBytes(PeerFile("www/files/peer.bin")));
}
