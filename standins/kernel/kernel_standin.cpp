/*
 * Imitates, within one user-mode process, the kernel services a driver calls. Tests use the
 * kernel_standin functions to plant registry values, failures and limits, the driver code calls
 * the extern "C" functions, and both sides meet in the single State object. File calls end in real
 * Win32 files below a host folder that plays drive C. Debug prints, the last file name and the set
 * of open keys are changed under a mutex and the pool count is atomic; the remaining state is
 * plain, so set it up before threads start calling in.
 */
#include "kernel_standin.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace {

struct RegistryKey {
    // Lower-case value name to its registry type and raw bytes.
    std::map<std::wstring, std::pair<ULONG, std::vector<std::uint8_t>>> values;
};

struct State {
    std::mutex mutex;
    std::vector<std::string> debugPrints;
    // Lower-case names in use, for the collision check; devices maps each device back to its name
    // so that deletion can release it.
    std::set<std::wstring> deviceNames;
    std::map<PDEVICE_OBJECT, std::wstring> devices;
    // Lower-case link name to the device name as it was given.
    std::map<std::wstring, std::wstring> links;
    // How many of the next link creations are still to fail.
    int linkFailures = 0;
    // Counts attempts, including those that fail.
    int linkCreations = 0;
    ULONG lastCharacteristics = 0;
    // While this is empty, ZwCreateFile finds no path.
    std::wstring driveC;
    std::wstring lastFileName;
    ULONG lastFileAttributes = 0;
    // Exclusive end of the simulated user range: a buffer may end exactly here.
    std::uintptr_t userProbeLimit = 0x7fff0000u;
    // Runs after a probe has passed, so a test can change memory between the driver's check and
    // its later access.
    std::function<void(const void *, std::size_t, bool)> afterProbe;
    std::map<std::wstring, RegistryKey> registry;
    // Entries of registry whose addresses were handed out as key handles. A std::map does not move
    // its entries when others are added, so those addresses hold.
    std::set<RegistryKey *> openKeys;
    std::atomic<int> livePool{0};
};

State &TheState()
{
    // Built on first use, which C++ makes thread-safe and which avoids depending on the order of
    // static initialisation between source files.
    static State state;
    return state;
}

struct ProcessObject {
    int number;
};
// The address of an element serves as the process identity; the contents are not a real process
// structure.
ProcessObject g_processes[8] = {{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}};
// Null means the first simulated process (a constant initialiser keeps the
// thread-local free of dynamic initialisation).
thread_local PEPROCESS t_currentProcess = nullptr;

// Object, key and value names are compared without regard to case, so they pass through here
// before being stored or looked up.
std::wstring Lower(std::wstring text)
{
    for (wchar_t &c : text) {
        c = static_cast<wchar_t>(std::towlower(c));
    }
    return text;
}

std::wstring FromUnicode(const UNICODE_STRING *text)
{
    // Goes by Length and converts bytes to characters, so the buffer needs no terminator.
    return std::wstring(text->Buffer, text->Length / sizeof(WCHAR));
}

// Call it straight after the failing Win32 function, before anything else can change the last
// error.
NTSTATUS StatusOfLastError()
{
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
        return STATUS_OBJECT_NAME_NOT_FOUND;
    case ERROR_PATH_NOT_FOUND:
        return STATUS_OBJECT_PATH_NOT_FOUND;
    case ERROR_SHARING_VIOLATION:
        return STATUS_SHARING_VIOLATION;
    // Other errors share one general failure code, so a test cannot tell them apart by status.
    default:
        return STANDIN_STATUS(0xC0000001L);
    }
}

// Noncontinuable, so a handler cannot resume here. Probe relies on that: it has no return after
// raising.
void RaiseProbeFailure(NTSTATUS status)
{
    RaiseException(static_cast<DWORD>(status), EXCEPTION_NONCONTINUABLE, 0, nullptr);
}

void Probe(PVOID address, SIZE_T length, ULONG alignment, bool write)
{
    // An empty range passes whatever its address, even null or misaligned, and does not run the
    // hook.
    if (length == 0) {
        return;
    }
    std::uintptr_t start = reinterpret_cast<std::uintptr_t>(address);
    // The mask works for powers of two: address 0x1002 with alignment 4 leaves 2 and is refused.
    if (alignment > 1 && (start & (alignment - 1)) != 0) {
        RaiseProbeFailure(STANDIN_STATUS(0x80000002L));  // datatype misalignment
    }
    std::uintptr_t end = start + length;
    // The first test catches a sum that wraps: with 32-bit addresses 0xFFFFFFF0 + 0x20 gives 0x10,
    // which would pass the limit. At the default limit, 0x100 bytes from 0x7FFEFF00 just fit.
    if (end < start || end > TheState().userProbeLimit) {
        RaiseProbeFailure(STANDIN_STATUS(STATUS_ACCESS_VIOLATION));
    }
    if (TheState().afterProbe) {
        TheState().afterProbe(address, length, write);
    }
}

}  // namespace

namespace kernel_standin {

// Devices, the drive C folder and the pool count survive a reset, so a test has to delete its own
// devices and compare pool counts against a starting value.
void Reset()
{
    State &state = TheState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.debugPrints.clear();
    state.links.clear();
    state.linkFailures = 0;
    state.linkCreations = 0;
    state.userProbeLimit = 0x7fff0000u;
    state.afterProbe = nullptr;
    state.registry.clear();
}

std::vector<std::string> DebugPrints()
{
    std::lock_guard<std::mutex> lock(TheState().mutex);
    // The copy is made under the lock, so the caller can read it while other threads go on
    // printing.
    return TheState().debugPrints;
}

void ClearDebugPrints()
{
    std::lock_guard<std::mutex> lock(TheState().mutex);
    TheState().debugPrints.clear();
}

void FailSymbolicLinkCreations(int count) { TheState().linkFailures = count; }
int SymbolicLinkCreations() { return TheState().linkCreations; }
bool LinkExists(const std::wstring &linkName)
{
    return TheState().links.count(Lower(linkName)) != 0;
}
std::size_t DeviceCount() { return TheState().devices.size(); }
ULONG LastDeviceCharacteristics() { return TheState().lastCharacteristics; }
void SetDriveCFolder(const std::wstring &hostFolder) { TheState().driveC = hostFolder; }
std::wstring LastFileName() { return TheState().lastFileName; }
ULONG LastFileAttributes() { return TheState().lastFileAttributes; }
void SetUserProbeLimit(std::uintptr_t limit) { TheState().userProbeLimit = limit; }
void SetAfterProbeHook(std::function<void(const void *, std::size_t, bool)> hook)
{
    TheState().afterProbe = std::move(hook);
}
// The number must be 0 to 7; it is not checked.
PEPROCESS SimulatedProcess(int number)
{
    return reinterpret_cast<PEPROCESS>(&g_processes[number]);
}
// Applies to the calling thread only, so threads can play different processes. Null goes back to
// process 0.
void SetCurrentThreadProcess(PEPROCESS process) { t_currentProcess = process; }

void SetRegistryValue(const std::wstring &keyPath, const std::wstring &name, ULONG type,
                      const void *data, std::size_t length)
{
    const std::uint8_t *bytes = static_cast<const std::uint8_t *>(data);
    // Creates the key if needed and replaces a value of the same name. The length is in bytes and
    // no terminator is added to strings.
    TheState().registry[Lower(keyPath)].values[Lower(name)] = {
        type, std::vector<std::uint8_t>(bytes, bytes + length)};
}

int LivePoolAllocations() { return TheState().livePool; }

}  // namespace kernel_standin

extern "C" {

ULONG __cdecl DbgPrint(PCSTR format, ...)
{
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    // Longer messages are cut to 1023 characters and still terminated. Formatting is done before
    // the lock is taken, which keeps the locked part short.
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    std::lock_guard<std::mutex> lock(TheState().mutex);
    TheState().debugPrints.emplace_back(text);
    return 0;
}

VOID NTAPI RtlInitUnicodeString(PUNICODE_STRING destination, PCWSTR source)
{
    std::size_t length = source != nullptr ? wcslen(source) : 0;
    // Points at the source without copying, so the source must outlive the string. A null source
    // gives Length 0 and MaximumLength 2.
    destination->Buffer = const_cast<PWSTR>(source);
    destination->Length = static_cast<USHORT>(length * sizeof(WCHAR));
    destination->MaximumLength = static_cast<USHORT>(destination->Length + sizeof(WCHAR));
}

NTSTATUS NTAPI IoCreateDevice(PDRIVER_OBJECT driverObject, ULONG extensionSize,
                              PUNICODE_STRING deviceName, DEVICE_TYPE deviceType,
                              ULONG characteristics, BOOLEAN, PDEVICE_OBJECT *deviceObject)
{
    State &state = TheState();
    std::wstring name = Lower(FromUnicode(deviceName));
    // Checked before anything is allocated or linked, so a collision leaves no trace.
    if (state.deviceNames.count(name) != 0) {
        return STATUS_OBJECT_NAME_COLLISION;
    }
    auto *device = static_cast<PDEVICE_OBJECT>(std::calloc(1, sizeof(DEVICE_OBJECT)));
    device->DeviceExtension = std::calloc(1, extensionSize);
    device->DriverObject = driverObject;
    device->DeviceType = deviceType;
    device->Characteristics = characteristics;
    // The old head must be saved in the new device before the head is replaced, or the rest of the
    // chain would be lost.
    device->NextDevice = driverObject->DeviceObject;
    driverObject->DeviceObject = device;
    state.deviceNames.insert(name);
    state.devices[device] = name;
    state.lastCharacteristics = characteristics;
    *deviceObject = device;
    return STATUS_SUCCESS;
}

VOID NTAPI IoDeleteDevice(PDEVICE_OBJECT deviceObject)
{
    State &state = TheState();
    // Walks the pointers that lead to devices rather than the devices, so removing the head needs
    // no special case. For A, B, C, deleting B stops at A's NextDevice and sets it to C.
    PDEVICE_OBJECT *link = &deviceObject->DriverObject->DeviceObject;
    while (*link != nullptr && *link != deviceObject) {
        link = &(*link)->NextDevice;
    }
    if (*link == deviceObject) {
        *link = deviceObject->NextDevice;
    }
    // The name is looked up through devices, so this must come before that entry is erased.
    state.deviceNames.erase(state.devices[deviceObject]);
    state.devices.erase(deviceObject);
    std::free(deviceObject->DeviceExtension);
    std::free(deviceObject);
}

NTSTATUS NTAPI IoCreateSymbolicLink(PUNICODE_STRING linkName, PUNICODE_STRING deviceName)
{
    State &state = TheState();
    ++state.linkCreations;
    // After FailSymbolicLinkCreations(2) two attempts report a collision and the third is carried
    // out, with SymbolicLinkCreations then at 3.
    if (state.linkFailures > 0) {
        --state.linkFailures;
        return STATUS_OBJECT_NAME_COLLISION;
    }
    std::wstring name = Lower(FromUnicode(linkName));
    if (state.links.count(name) != 0) {
        return STATUS_OBJECT_NAME_COLLISION;
    }
    // The target is stored as given, without checking that such a device exists.
    state.links[name] = FromUnicode(deviceName);
    return STATUS_SUCCESS;
}

NTSTATUS NTAPI IoDeleteSymbolicLink(PUNICODE_STRING linkName)
{
    return TheState().links.erase(Lower(FromUnicode(linkName))) != 0
               ? STATUS_SUCCESS
               : STATUS_OBJECT_NAME_NOT_FOUND;
}

VOID NTAPI IoCompleteRequest(PIRP irp, CHAR) { ++irp->CompletionCount; }

PEPROCESS NTAPI IoGetCurrentProcess(VOID)
{
    return t_currentProcess != nullptr ? t_currentProcess
                                       : reinterpret_cast<PEPROCESS>(&g_processes[0]);
}

VOID NTAPI ProbeForRead(PVOID address, SIZE_T length, ULONG alignment)
{
    Probe(address, length, alignment, false);
}

VOID NTAPI ProbeForWrite(PVOID address, SIZE_T length, ULONG alignment)
{
    Probe(address, length, alignment, true);
}

PVOID NTAPI ExAllocatePoolWithTag(POOL_TYPE, SIZE_T size, ULONG)
{
    // Counts blocks, not bytes; pool type and tag play no part.
    ++TheState().livePool;
    return std::malloc(size);
}

VOID NTAPI ExFreePoolWithTag(PVOID block, ULONG)
{
    --TheState().livePool;
    std::free(block);
}

NTSTATUS NTAPI ZwCreateFile(PHANDLE file, ACCESS_MASK access, POBJECT_ATTRIBUTES attributes,
                            PIO_STATUS_BLOCK ioStatus, PLARGE_INTEGER, ULONG fileAttributes,
                            ULONG shareAccess, ULONG disposition, ULONG, PVOID, ULONG)
{
    State &state = TheState();
    std::wstring name = FromUnicode(attributes->ObjectName);
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        // Recorded before the path is resolved, so a test also sees the name of an open that
        // fails. The attributes kept are the object's OBJ_ flags, not the file attributes.
        state.lastFileName = name;
        state.lastFileAttributes = attributes->Attributes;
    }
    std::wstring lower = Lower(name);
    std::wstring path;
    for (const wchar_t *prefix : {L"\\global??\\c:\\", L"\\??\\c:\\"}) {
        std::wstring p(prefix);
        if (lower.compare(0, p.size(), p) == 0) {
            path = state.driveC + L"\\" + name.substr(p.size());
        }
    }
    if (path.empty() || state.driveC.empty()) {
        return STATUS_OBJECT_PATH_NOT_FOUND;
    }
    DWORD creation = disposition == FILE_OPEN_IF        ? OPEN_ALWAYS
                     : disposition == FILE_OVERWRITE    ? TRUNCATE_EXISTING
                     : disposition == FILE_OVERWRITE_IF ? CREATE_ALWAYS
                                                        : OPEN_EXISTING;
    // SYNCHRONIZE is taken out of the access mask; the handle is synchronous anyway, as no
    // overlapped flag is passed.
    HANDLE handle = CreateFileW(path.c_str(), access & ~SYNCHRONIZE, shareAccess, nullptr,
                                creation, fileAttributes, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return StatusOfLastError();
    }
    ioStatus->Status = STATUS_SUCCESS;
    *file = handle;
    return STATUS_SUCCESS;
}

NTSTATUS NTAPI ZwWriteFile(HANDLE file, HANDLE, PVOID, PVOID, PIO_STATUS_BLOCK ioStatus,
                           PVOID buffer, ULONG length, PLARGE_INTEGER byteOffset, PULONG)
{
    // The kernel appends a write to the end of the file as one step; two
    // handles that each seek to the end and then write would race, so the
    // stand-in makes the pair one step under a lock.
    static std::mutex appendMutex;
    // The two halves together are the 64-bit offset -1. Only this offset moves the file pointer;
    // otherwise the write starts at the handle's current position.
    const bool toEnd = byteOffset != nullptr && byteOffset->HighPart == -1 &&
                       byteOffset->LowPart == FILE_WRITE_TO_END_OF_FILE;
    // Created unlocked and locked only for appends. It lives until the function returns, so it
    // also covers WriteFile and is released on the failure path.
    std::unique_lock<std::mutex> appendLock(appendMutex, std::defer_lock);
    if (toEnd) {
        appendLock.lock();
        SetFilePointer(file, 0, nullptr, FILE_END);
    }
    DWORD written = 0;
    if (!WriteFile(file, buffer, length, &written, nullptr)) {
        return StatusOfLastError();
    }
    ioStatus->Status = STATUS_SUCCESS;
    ioStatus->Information = written;
    return STATUS_SUCCESS;
}

NTSTATUS NTAPI ZwClose(HANDLE handle)
{
    State &state = TheState();
    // The cast is harmless for a file handle, since the pointer is only looked up in the set and
    // not followed.
    auto *key = static_cast<RegistryKey *>(handle);
    {
        // Threads that log at once close their file handles here at once.
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.openKeys.erase(key) != 0) {
            return STATUS_SUCCESS;
        }
    }
    // Reached only for handles that are not open keys, and outside the lock.
    return CloseHandle(handle) ? STATUS_SUCCESS : STANDIN_STATUS(0xC0000008L);
}

NTSTATUS NTAPI ZwOpenKey(PHANDLE key, ACCESS_MASK, POBJECT_ATTRIBUTES attributes)
{
    State &state = TheState();
    auto found = state.registry.find(Lower(FromUnicode(attributes->ObjectName)));
    if (found == state.registry.end()) {
        return STATUS_OBJECT_NAME_NOT_FOUND;
    }
    std::lock_guard<std::mutex> lock(state.mutex);
    // The address of the registry entry itself becomes the handle; ZwClose recognises it by its
    // place in this set.
    state.openKeys.insert(&found->second);
    *key = &found->second;
    return STATUS_SUCCESS;
}

NTSTATUS NTAPI ZwQueryValueKey(HANDLE key, PUNICODE_STRING valueName,
                               KEY_VALUE_INFORMATION_CLASS, PVOID information, ULONG length,
                               PULONG resultLength)
{
    // The handle is followed without a check, so it must come from ZwOpenKey.
    auto *registryKey = static_cast<RegistryKey *>(key);
    auto found = registryKey->values.find(Lower(FromUnicode(valueName)));
    if (found == registryKey->values.end()) {
        return STATUS_OBJECT_NAME_NOT_FOUND;
    }
    ULONG needed = static_cast<ULONG>(offsetof(KEY_VALUE_PARTIAL_INFORMATION, Data) +
                                      found->second.second.size());
    *resultLength = needed;
    // Nothing is copied into a buffer that is too short, not even the fixed fields; only the
    // needed size is reported.
    if (length < needed) {
        return STANDIN_STATUS(0x80000005L);  // buffer overflow
    }
    auto *partial = static_cast<PKEY_VALUE_PARTIAL_INFORMATION>(information);
    partial->TitleIndex = 0;
    partial->Type = found->second.first;
    partial->DataLength = static_cast<ULONG>(found->second.second.size());
    std::memcpy(partial->Data, found->second.second.data(), found->second.second.size());
    return STATUS_SUCCESS;
}

}  // extern "C"
