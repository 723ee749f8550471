// Drives Tervix's sources the way the I/O manager does: loads the driver
// object, builds requests with one stack location and a system buffer, and
// copies the output back as buffered I/O does. Caller memory comes from
// LowPages, below 4 GiB, since the command record carries 32-bit addresses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernel_standin.h"
#include "tervix_device.h"

extern const wchar_t kServiceKey[];

class LowPages {
public:
    explicit LowPages(std::size_t pageCount);
    ~LowPages();
    LowPages(const LowPages &) = delete;
    LowPages &operator=(const LowPages &) = delete;

    std::uint8_t *At(std::size_t offset) const { return base_ + offset; }
    std::uint32_t Address(std::size_t offset) const;
    std::size_t Size() const { return size_; }
    void NoAccess(std::size_t page) const;

private:
    std::uint8_t *base_ = nullptr;
    std::size_t size_ = 0;
};

// A fresh host folder that the stand-in serves as drive C; removed with its
// files at the end.
class TempDriveC {
public:
    TempDriveC();
    ~TempDriveC();
    TempDriveC(const TempDriveC &) = delete;
    TempDriveC &operator=(const TempDriveC &) = delete;
    std::wstring Path(const wchar_t *name) const { return folder_ + L"\\" + name; }

private:
    std::wstring folder_;
};

struct Reply {
    NTSTATUS dispatchStatus = 0;
    NTSTATUS status = 0;
    ULONG_PTR information = 0;
    LONG completions = 0;
    std::vector<std::uint8_t> output;  // what the caller receives
    std::uint32_t Word() const;
};

class DriverHost {
public:
    NTSTATUS Load();
    void Unload();
    Reply DeviceControl(ULONG code, const void *input, ULONG inputLength, ULONG outputLength);
    Reply Request(UCHAR majorFunction, ULONG length);
    // One command: the record at `recordAddress`, 4-byte input and output.
    Reply Command(std::uint32_t recordAddress);
    DRIVER_OBJECT &Object() { return driver_; }

private:
    DRIVER_OBJECT driver_{};
    bool loaded_ = false;
};
