// Result codes of a download. After a download has ended its last result is
// one of Success_Download, Error_BadUrl, Error_Request, Error_CreateThread,
// Error_BodyRequest, Error_Incomplete, Error_DiskSpace, Error_LowSpeed and
// Error_TooLarge; the others are recorded on the way.
#pragma once

#include <cstdint>

enum DownloadResult : std::int32_t {
  Continue_Download = 1,   // the probe read the header; the body is still to come
  Success_Download = 3,    // the whole body is in the sink
  Error_BadUrl = 5,        // the address or a redirect target cannot be used
  Error_Request = 7,       // the first request failed
  Error_Connect = 8,       // one connection attempt failed
  Error_Recv = 9,          // one receive failed
  Error_Send = 10,         // one send failed
  Error_CreateThread = 18, // the transfer thread could not be started
  Error_StatusLine = 19,   // a reply had no status code
  Error_BodyRequest = 20,  // a request for the body failed
  Error_Incomplete = 21,   // the body ended, failed or was stopped early
  Error_DiskSpace = 24,    // the disk is too full for the body
  Error_LowSpeed = 25,     // the server sent less than the low-speed limit asks
  Error_TooLarge = 26,     // the body is larger than the download's size limit
};
