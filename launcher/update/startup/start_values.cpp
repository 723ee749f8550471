/*
 * These defaults describe a start without switches and hold until the command line has been read.
 */
#include "start_values.h"

std::int32_t g_startMode = StartMode_None;
std::wstring g_passThroughArgs;
bool g_backDownload = false;
