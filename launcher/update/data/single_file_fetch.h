// Fetching one server file into one sink with the launcher's fixed download
// settings, blocking the calling thread until the download has ended.
#pragma once

#include <cstdint>
#include <string>

#include "low_speed_guard.h"

class CImplHttpDownload;
class Container;

// The HTTP proxy of local.ini ("ProxyServerIP", "ProxyServerPort"); written
// once by the main window's set-up before any thread fetches. An empty
// address means no proxy; the port is -1 when none is set.
extern std::wstring& g_proxyServerIp;
extern std::int32_t g_proxyServerPort;

// The low-speed limit of every launcher download: less than 1024 bytes in
// 60000 ms ends it with Error_LowSpeed. Tests shorten it before they fetch;
// the test build's launcher takes a shorter time from its environment
// (BREVANIX_LOW_SPEED_TIME_MS).
extern LowSpeedLimit g_launcherLowSpeedLimit;

// Downloads `address` (every "\" is sent as "/") into `sink`, which stays the
// caller's: through the proxy when one is set, time-outs 10000 ms, retry
// limits 10, the low-speed limit above. Returns the download's last result:
// Success_Download (3) when the whole body is in the sink, Error_DiskSpace
// (24) when the disk is too full for it, Error_LowSpeed (25) when the server
// sent too slowly, another code for any other failure.
std::int32_t HttpFetchFile(Container* sink, const std::wstring& address);
// The same, ended early when the event `stopEvent` (none: never) is
// signalled while the body is transferred; the result is then a failure.
std::int32_t HttpFetchFile(Container* sink, const std::wstring& address, void* stopEvent);
// The same for a file that may be no larger than `sizeLimit` bytes (its cap,
// server_file_caps.h): a larger one ends the fetch at once with
// Error_TooLarge (26), and no more than the cap is ever written.
std::int32_t HttpFetchCappedFile(Container* sink, const std::wstring& address, std::int32_t sizeLimit);

// Gives a download the settings of every launcher download: the proxy (or
// none), time-outs of 10000 ms, retry limits of 10 and the low-speed limit. The package workers
// run their downloads themselves, to publish them for the progress display.
void ApplyLauncherDownloadSettings(CImplHttpDownload& download);

// Downloads `baseAddress` immediately followed by `fileName` into memory and
// gives the body as text (DownloadedText); after a failure `text` holds
// whatever arrived. True when the body arrived whole and within `sizeLimit`
// bytes (see HttpFetchCappedFile).
bool FetchFileToString(const std::wstring& baseAddress, const std::wstring& fileName, std::wstring& text,
                       std::int32_t sizeLimit);

// The bytes of a download as text, up to the first zero byte: system ANSI
// code page; after a leading UTF-8 byte order mark, UTF-8 (as the XML reader
// takes a file with the mark).
std::wstring DownloadedText(const char* bytes, std::int64_t size);
