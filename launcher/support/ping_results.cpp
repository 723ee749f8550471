/*
 * Defines the one array through which threads share ping results.
 */
#include "ping_results.h"

std::atomic<std::int32_t> g_pingResults[kPingResultCount] = {};
