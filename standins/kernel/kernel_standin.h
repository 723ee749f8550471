// The tests' side of the kernel stand-in: what the "kernel" recorded and the
// knobs that make its calls fail or behave like a given system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <ntddk.h>

namespace kernel_standin {

// Forgets devices, links, debug prints, registry values, failures and hooks.
void Reset();

std::vector<std::string> DebugPrints();
void ClearDebugPrints();

// The next `count` symbolic-link creations fail with a name collision.
void FailSymbolicLinkCreations(int count);
int SymbolicLinkCreations();
bool LinkExists(const std::wstring &linkName);
std::size_t DeviceCount();
ULONG LastDeviceCharacteristics();

// Kernel paths "\GLOBAL??\C:\..." (and "\??\C:\...") open files below this
// host folder; other names are not found.
void SetDriveCFolder(const std::wstring &hostFolder);
std::wstring LastFileName();
ULONG LastFileAttributes();

// Highest user address + 1, as ProbeForRead/ProbeForWrite see it.
void SetUserProbeLimit(std::uintptr_t limit);
// Runs after each successful probe (address, length, write).
void SetAfterProbeHook(std::function<void(const void *, std::size_t, bool)> hook);

// The calling thread's process object, as IoGetCurrentProcess returns it.
PEPROCESS SimulatedProcess(int number);
void SetCurrentThreadProcess(PEPROCESS process);

void SetRegistryValue(const std::wstring &keyPath, const std::wstring &name, ULONG type,
                      const void *data, std::size_t length);

int LivePoolAllocations();

}  // namespace kernel_standin
