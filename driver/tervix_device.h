#ifndef TERVIX_DRIVER_TERVIX_DEVICE_H
#define TERVIX_DRIVER_TERVIX_DEVICE_H

/* Tervix's control device, its one control code and its commands. */

#include <ntddk.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TERVIX_DEVICE_NAME L"\\Device\\Device_tervix"
#define TERVIX_LINK_NAME L"\\??\\Link_tervix"

/* Device type 0x22 (unknown), function 0x320, buffered, any access. */
#define IOCTL_DRIVER_COMMAND 0x00220C80u

#define CMD_ENCRYPT 801u
#define CMD_DECRYPT 802u
#define CMD_ANTI_CHEAT_CHECK 803u
#define CMD_CLEAR_LOG 805u
#define CMD_GET_CALLER_PROCESS 806u

#define CLEAR_LOG_RESULT 0x154u
#define UNKNOWN_COMMAND_RESULT 0xC0000000u

/* The status of a request whose buffers are too short for the record's address. */
#define TOO_SHORT_REQUEST_STATUS STATUS_INVALID_PARAMETER

typedef struct DeviceExtension {
    PDEVICE_OBJECT deviceObject;
    UNICODE_STRING deviceName;
    UNICODE_STRING linkName;
} DeviceExtension;

/* 16 bytes in the caller's memory; addresses are 32-bit in the caller. */
typedef struct CommandRecord {
    ULONG command;
    ULONG argument1;
    ULONG argument2;
    ULONG argument3;
} CommandRecord;

NTSTATUS NTAPI DriverEntry(PDRIVER_OBJECT driverObject, PUNICODE_STRING registryPath);
NTSTATUS CreateDeviceAndLink(PDRIVER_OBJECT driverObject);
VOID NTAPI DriverUnload(PDRIVER_OBJECT driverObject);
NTSTATUS NTAPI DispatchIrp(PDEVICE_OBJECT deviceObject, PIRP irp);
NTSTATUS OnDeviceControl(PVOID systemBuffer, ULONG inputLength, ULONG outputLength,
                         ULONG_PTR *information);

/* Reads the driver's parameters (log file path, server key) from the
   Parameters subkey of its service key. */
void LoadDriverSettings(PUNICODE_STRING registryPath);

#ifdef __cplusplus
}
#endif

#endif
