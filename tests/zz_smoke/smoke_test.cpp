/*
 * Checks that threads and a Win32 call work under GoogleTest.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <thread>
// Without the join, destroying t would call std::terminate.
TEST(Smoke, Runs) { std::thread t([]{}); t.join(); EXPECT_NE(GetCurrentProcessId(), 0u); }
