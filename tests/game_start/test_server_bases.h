// Server bases of the game-start tests: resource bases "http://resN/r/" for
// the update-server ids 1 to 3 and an empty one for id 0, put in place of the
// built-in table for as long as the object lives.
#pragma once

#include "server_files.h"

class TestServerBases {
 public:
  TestServerBases() { g_serverBaseUrls = kBases; }
  ~TestServerBases() { g_serverBaseUrls = kServerBaseUrls; }
  TestServerBases(const TestServerBases&) = delete;
  TestServerBases& operator=(const TestServerBases&) = delete;

 private:
  static constexpr const wchar_t* kBases[kServerBaseCount] = {
      L"http://zone-a/", L"http://zone-b/", L"", L"http://u1", L"http://u2", L"http://u3",
      L"", L"http://res1/r/", L"http://res2/r/", L"http://res3/r/"};
};
