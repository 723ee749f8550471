// A sink for downloaded bytes. The download writes every block of body data
// into it in the order received; where the bytes end up (memory or a file) is
// the sink's business. A sink belongs to the code that created it.
#pragma once

#include <cstdint>

class Container {
 public:
  virtual ~Container() = default;

  // Takes narrow text. True when it was stored.
  virtual bool WriteText(const char* text, std::int32_t length) = 0;
  // Takes received bytes, appended at the current position. False when they
  // could not all be stored; the thread's last error then says why
  // (ERROR_DISK_FULL or ERROR_HANDLE_DISK_FULL for a full disk).
  virtual bool Write(const char* data, std::int32_t length) = 0;
  // Wide text view of what was received (null when the sink has none).
  virtual const wchar_t* GetText() = 0;
  // The received bytes (null when the sink keeps none in memory).
  virtual const char* GetData() = 0;
  virtual std::int64_t SeekToEnd() = 0;
  // Told by the download, before the body data, where in the resource the
  // data that follows begins. Sinks write strictly in order, so the default
  // ignores it.
  virtual std::int64_t SetPosition(std::int64_t position);
  virtual std::int64_t SeekToBegin() = 0;
  // Drops every byte written so far, so the data starts again at byte 0 (a
  // server that sends the whole body again in reply to a request for its
  // rest). False when the old bytes could not be dropped.
  virtual bool StartOver() = 0;
  virtual std::int64_t GetSize() = 0;
  // Number of bytes held in memory.
  virtual std::int64_t GetDataSize() = 0;
  // Releases the storage.
  virtual void Close() = 0;
  // A new sink of the same kind; the caller owns it.
  virtual Container* CreateNew() = 0;
};
