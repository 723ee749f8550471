/*
 * Plays the I/O manager for the driver under test: it runs the entry point on a cleared driver
 * object, then calls the dispatch table directly with requests built on the stack. Load has to
 * succeed before any request, because it fills that table and the device pointer. A command
 * travels as the 32-bit address of a record in LowPages memory, passes through DeviceControl, and
 * comes back as a Reply that keeps the returned status apart from the one stored in the request.
 * TempDriveC supplies the folder where the driver's file writes land.
 */
#include "driver_test_host.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

const wchar_t kServiceKey[] = L"\\Registry\\Machine\\System\\CurrentControlSet\\Services\\Tervix";

LowPages::LowPages(std::size_t pageCount) : size_(pageCount * 4096)
{
    // VirtualAlloc returns null when the wanted address is taken, so the search moves on by 64
    // KiB, the granularity at which Windows places reservations. Starting below 4 GiB is what lets
    // Address cut pointers to 32 bits without loss.
    for (std::uintptr_t address = 0x20000000; address < 0xf0000000u; address += 0x10000) {
        void *block = VirtualAlloc(reinterpret_cast<void *>(address), size_,
                                   MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        if (block != nullptr) {
            base_ = static_cast<std::uint8_t *>(block);
            return;
        }
    }
    throw std::runtime_error("no memory below 4 GiB");
}

// MEM_RELEASE requires a size of 0 and frees the whole reservation.
LowPages::~LowPages() { VirtualFree(base_, 0, MEM_RELEASE); }

std::uint32_t LowPages::Address(std::size_t offset) const
{
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(base_ + offset));
}

// Takes a page index, not an offset. Nothing here restores access, so the page stays unusable for
// the life of the block.
void LowPages::NoAccess(std::size_t page) const
{
    DWORD old = 0;
    VirtualProtect(base_ + page * 4096, 4096, PAGE_NOACCESS, &old);
}

TempDriveC::TempDriveC()
{
    static int count = 0;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process id separates test runs going on at the same time, and the counter separates the
    // folders within one run.
    folder_ = std::wstring(temp) + L"tervix_drive_c_" + std::to_wstring(GetCurrentProcessId()) +
              L"_" + std::to_wstring(++count);
    CreateDirectoryW(folder_.c_str(), nullptr);
    kernel_standin::SetDriveCFolder(folder_);
}

TempDriveC::~TempDriveC()
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder_ + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            // The search also returns the entries for the folder itself and its parent;
            // DeleteFileW fails on those and the loop goes on. The files must go first, since
            // RemoveDirectoryW only removes an empty folder.
            DeleteFileW(Path(found.cFileName).c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(folder_.c_str());
}

// A rejected request has no output and so reads as 0; shorter outputs leave the upper bytes zero.
std::uint32_t Reply::Word() const
{
    std::uint32_t word = 0;
    std::memcpy(&word, output.data(), std::min<std::size_t>(4, output.size()));
    return word;
}

NTSTATUS DriverHost::Load()
{
    driver_ = DRIVER_OBJECT{};
    UNICODE_STRING registryPath;
    RtlInitUnicodeString(&registryPath, kServiceKey);
    NTSTATUS status = DriverEntry(&driver_, &registryPath);
    loaded_ = NT_SUCCESS(status);
    return status;
}

void DriverHost::Unload()
{
    if (loaded_) {
        driver_.DriverUnload(&driver_);
        loaded_ = false;
    }
}

Reply DriverHost::DeviceControl(ULONG code, const void *input, ULONG inputLength,
                                ULONG outputLength)
{
    // Buffered I/O uses one buffer for both directions, so it takes the larger size: 3 bytes in
    // and 4 out give 4. The 1 keeps it from being empty.
    std::vector<std::uint8_t> systemBuffer(std::max<ULONG>({inputLength, outputLength, 1}));
    std::memcpy(systemBuffer.data(), input, inputLength);
    IO_STACK_LOCATION stack{};
    stack.MajorFunction = IRP_MJ_DEVICE_CONTROL;
    stack.Parameters.DeviceIoControl.IoControlCode = code;
    stack.Parameters.DeviceIoControl.InputBufferLength = inputLength;
    stack.Parameters.DeviceIoControl.OutputBufferLength = outputLength;
    IRP irp{};
    irp.AssociatedIrp.SystemBuffer = systemBuffer.data();
    irp.CurrentStackLocation = &stack;

    Reply reply;
    reply.dispatchStatus =
        driver_.MajorFunction[IRP_MJ_DEVICE_CONTROL](driver_.DeviceObject, &irp);
    reply.status = irp.IoStatus.Status;
    reply.information = irp.IoStatus.Information;
    reply.completions = irp.CompletionCount;
    // Buffered I/O copies back Information bytes, only for a successful request.
    if (NT_SUCCESS(reply.status)) {
        std::size_t count = std::min<std::size_t>(reply.information, outputLength);
        reply.output.assign(systemBuffer.begin(), systemBuffer.begin() + count);
    }
    return reply;
}

Reply DriverHost::Request(UCHAR majorFunction, ULONG length)
{
    // The data buffer is never copied into the reply, so callers judge these requests by status,
    // information and completions.
    std::vector<std::uint8_t> buffer(length + 1, 0xee);
    IO_STACK_LOCATION stack{};
    stack.MajorFunction = majorFunction;
    stack.Parameters.Read.Length = length;
    IRP irp{};
    irp.AssociatedIrp.SystemBuffer = buffer.data();
    irp.CurrentStackLocation = &stack;
    Reply reply;
    reply.dispatchStatus = driver_.MajorFunction[majorFunction](driver_.DeviceObject, &irp);
    reply.status = irp.IoStatus.Status;
    reply.information = irp.IoStatus.Information;
    reply.completions = irp.CompletionCount;
    return reply;
}

Reply DriverHost::Command(std::uint32_t recordAddress)
{
    return DeviceControl(IOCTL_DRIVER_COMMAND, &recordAddress, 4, 4);
}
