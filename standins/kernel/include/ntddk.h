/* User-mode stand-in of the kernel interface that Tervix's sources use, so
   the same sources build into a test host. Only what the driver calls is
   here; kernel_standin.h is the tests' side of it. */
#ifndef TERVIX_STANDIN_NTDDK_H
#define TERVIX_STANDIN_NTDDK_H

#include <windows.h>
#include <excpt.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifndef _NTDEF_
/* Left out when a toolchain header has already defined the basic NT types. */
typedef LONG NTSTATUS;
#endif
/* Tests the sign: codes with the top bit set, such as 0xC0000034, are negative as a LONG and count
   as failures. */
#define NT_SUCCESS(status) (((NTSTATUS)(status)) >= 0)
#ifndef STATUS_SUCCESS
#define STATUS_SUCCESS ((NTSTATUS)0x00000000L)
#endif
/* Gives a code the signed NTSTATUS type, whether it is a bare number or a Windows constant of
   another type. */
#define STANDIN_STATUS(value) ((NTSTATUS)(value))
#ifndef STATUS_INVALID_PARAMETER
#define STATUS_INVALID_PARAMETER ((NTSTATUS)0xC000000DL)
#endif
#define STATUS_OBJECT_NAME_NOT_FOUND ((NTSTATUS)0xC0000034L)
/* Returned for a device or link name that is taken, and for link creations that a test makes fail. */
#define STATUS_OBJECT_NAME_COLLISION ((NTSTATUS)0xC0000035L)
#define STATUS_OBJECT_PATH_NOT_FOUND ((NTSTATUS)0xC000003AL)
#define STATUS_SHARING_VIOLATION ((NTSTATUS)0xC0000043L)

typedef struct _UNICODE_STRING {
    /* Both lengths count bytes, not characters, and Length leaves out the terminator: "abc" has
       Length 6 and, with its terminator, MaximumLength 8. */
    USHORT Length;
    USHORT MaximumLength;
    PWSTR Buffer;
} UNICODE_STRING, *PUNICODE_STRING;

typedef struct _OBJECT_ATTRIBUTES {
    ULONG Length;
    HANDLE RootDirectory;
    /* Only a pointer is held, so the string must live until the call that uses these attributes
       has returned. */
    PUNICODE_STRING ObjectName;
    ULONG Attributes;
    PVOID SecurityDescriptor;
    PVOID SecurityQualityOfService;
} OBJECT_ATTRIBUTES, *POBJECT_ATTRIBUTES;

#define OBJ_CASE_INSENSITIVE 0x00000040L
#define OBJ_KERNEL_HANDLE 0x00000200L
/* The loop that runs once makes the macro a single statement, usable in an if without braces. The
   first argument is evaluated six times and must have no side effects. */
#define InitializeObjectAttributes(p, n, a, r, s) \
    do {                                          \
        (p)->Length = sizeof(OBJECT_ATTRIBUTES);  \
        (p)->RootDirectory = (r);                 \
        (p)->Attributes = (a);                    \
        (p)->ObjectName = (n);                    \
        (p)->SecurityDescriptor = (s);            \
        (p)->SecurityQualityOfService = NULL;     \
    } while (0)

typedef struct _IO_STATUS_BLOCK {
    union {
        NTSTATUS Status;
        PVOID Pointer;
    };
    /* ZwWriteFile puts the number of bytes written here; ZwCreateFile sets only Status. */
    ULONG_PTR Information;
} IO_STATUS_BLOCK, *PIO_STATUS_BLOCK;

/* ZwCreateFile turns these dispositions into Win32 ones: this one needs an existing file and
   empties it, FILE_OPEN_IF opens or creates, and FILE_OVERWRITE_IF empties or creates. */
#define FILE_OVERWRITE 0x00000004
#define FILE_OPEN_IF 0x00000003
#define FILE_OVERWRITE_IF 0x00000005
#define FILE_SYNCHRONOUS_IO_NONALERT 0x00000020
#define FILE_NON_DIRECTORY_FILE 0x00000040
#define FILE_WRITE_TO_END_OF_FILE 0xffffffff

typedef enum _KEY_VALUE_INFORMATION_CLASS { KeyValuePartialInformation = 2 } KEY_VALUE_INFORMATION_CLASS;
typedef struct _KEY_VALUE_PARTIAL_INFORMATION {
    ULONG TitleIndex;
    ULONG Type;
    ULONG DataLength;
    /* First byte of data that runs on past the structure. The size needed is the offset of Data
       plus the data: 12 + 10 = 22 bytes for a 10-byte value, not sizeof plus 10. */
    UCHAR Data[1];
} KEY_VALUE_PARTIAL_INFORMATION, *PKEY_VALUE_PARTIAL_INFORMATION;

typedef enum _POOL_TYPE { NonPagedPool = 0 } POOL_TYPE;
/* Never completed here, so driver code can compare and pass process pointers but not look inside
   them. */
typedef struct _KPROCESS *PEPROCESS;
typedef ULONG DEVICE_TYPE;

/* Declared at file scope first; a struct first named inside a parameter list would be a separate
   type in C. */
struct _DEVICE_OBJECT;
struct _DRIVER_OBJECT;
struct _IRP;
typedef NTSTATUS(NTAPI *PDRIVER_DISPATCH)(struct _DEVICE_OBJECT *, struct _IRP *);
typedef VOID(NTAPI *PDRIVER_UNLOAD)(struct _DRIVER_OBJECT *);

#define IRP_MJ_CREATE 0x00
#define IRP_MJ_CLOSE 0x02
#define IRP_MJ_READ 0x03
#define IRP_MJ_WRITE 0x04
#define IRP_MJ_DEVICE_CONTROL 0x0e
#define IRP_MJ_MAXIMUM_FUNCTION 0x1b

typedef struct _DRIVER_OBJECT {
    /* Head of the chain that runs through NextDevice, newest device first. */
    struct _DEVICE_OBJECT *DeviceObject;
    PDRIVER_UNLOAD DriverUnload;
    /* Indexed by major function code. The highest code is itself a valid index, hence the one
       extra entry. */
    PDRIVER_DISPATCH MajorFunction[IRP_MJ_MAXIMUM_FUNCTION + 1];
} DRIVER_OBJECT, *PDRIVER_OBJECT;

typedef struct _DEVICE_OBJECT {
    /* IoDeleteDevice uses this to find the chain that the device must be taken out of. */
    struct _DRIVER_OBJECT *DriverObject;
    struct _DEVICE_OBJECT *NextDevice;
    ULONG Flags;
    ULONG Characteristics;
    DEVICE_TYPE DeviceType;
    /* Zeroed block that belongs to the device: allocated by IoCreateDevice and freed by
       IoDeleteDevice. */
    PVOID DeviceExtension;
} DEVICE_OBJECT, *PDEVICE_OBJECT;

#define DO_BUFFERED_IO 0x00000004
#ifndef FILE_DEVICE_UNKNOWN
#define FILE_DEVICE_UNKNOWN 0x00000022
#endif
#define FILE_DEVICE_SECURE_OPEN 0x00000100
#define IO_NO_INCREMENT 0

typedef struct _IO_STACK_LOCATION {
    UCHAR MajorFunction;
    UCHAR MinorFunction;
    /* The members overlap, so fill and read only the one that fits MajorFunction. */
    union {
        struct {
            ULONG Length;
        } Read;
        struct {
            ULONG OutputBufferLength;
            ULONG InputBufferLength;
            ULONG IoControlCode;
            PVOID Type3InputBuffer;
        } DeviceIoControl;
    } Parameters;
} IO_STACK_LOCATION, *PIO_STACK_LOCATION;

typedef struct _IRP {
    IO_STATUS_BLOCK IoStatus;
    union {
        PVOID SystemBuffer;
    } AssociatedIrp;
    /* Whoever builds the request must set this before dispatching it, since
       IoGetCurrentIrpStackLocation returns it unchecked. */
    PIO_STACK_LOCATION CurrentStackLocation; /* stand-in: the one stack location */
    /* A count rather than a flag, so that a request completed twice can be told from one completed
       once. */
    LONG CompletionCount;                    /* stand-in: IoCompleteRequest calls */
} IRP, *PIRP;

static inline PIO_STACK_LOCATION IoGetCurrentIrpStackLocation(PIRP irp)
{
    return irp->CurrentStackLocation;
}

/* A variadic function needs the caller to clean the stack, so it cannot use the NTAPI convention
   of the others. */
ULONG __cdecl DbgPrint(PCSTR format, ...);
VOID NTAPI RtlInitUnicodeString(PUNICODE_STRING destination, PCWSTR source);

NTSTATUS NTAPI IoCreateDevice(PDRIVER_OBJECT driverObject, ULONG extensionSize,
                              PUNICODE_STRING deviceName, DEVICE_TYPE deviceType,
                              ULONG characteristics, BOOLEAN exclusive,
                              PDEVICE_OBJECT *deviceObject);
VOID NTAPI IoDeleteDevice(PDEVICE_OBJECT deviceObject);
NTSTATUS NTAPI IoCreateSymbolicLink(PUNICODE_STRING linkName, PUNICODE_STRING deviceName);
NTSTATUS NTAPI IoDeleteSymbolicLink(PUNICODE_STRING linkName);
VOID NTAPI IoCompleteRequest(PIRP irp, CHAR priorityBoost);
PEPROCESS NTAPI IoGetCurrentProcess(VOID);

/* Probes return no status: a bad range raises a structured exception, so callers need a __try
   block around them. */
VOID NTAPI ProbeForRead(PVOID address, SIZE_T length, ULONG alignment);
VOID NTAPI ProbeForWrite(PVOID address, SIZE_T length, ULONG alignment);

PVOID NTAPI ExAllocatePoolWithTag(POOL_TYPE poolType, SIZE_T size, ULONG tag);
VOID NTAPI ExFreePoolWithTag(PVOID block, ULONG tag);

NTSTATUS NTAPI ZwCreateFile(PHANDLE file, ACCESS_MASK access, POBJECT_ATTRIBUTES attributes,
                            PIO_STATUS_BLOCK ioStatus, PLARGE_INTEGER allocationSize,
                            ULONG fileAttributes, ULONG shareAccess, ULONG disposition,
                            ULONG options, PVOID eaBuffer, ULONG eaLength);
NTSTATUS NTAPI ZwWriteFile(HANDLE file, HANDLE event, PVOID apcRoutine, PVOID apcContext,
                           PIO_STATUS_BLOCK ioStatus, PVOID buffer, ULONG length,
                           PLARGE_INTEGER byteOffset, PULONG key);
/* Closes file handles and registry key handles alike. */
NTSTATUS NTAPI ZwClose(HANDLE handle);
NTSTATUS NTAPI ZwOpenKey(PHANDLE key, ACCESS_MASK access, POBJECT_ATTRIBUTES attributes);
/* The needed size is stored even when the buffer is too small, so a caller can ask first, allocate
   and ask again. */
NTSTATUS NTAPI ZwQueryValueKey(HANDLE key, PUNICODE_STRING valueName,
                               KEY_VALUE_INFORMATION_CLASS informationClass, PVOID information,
                               ULONG length, PULONG resultLength);

#ifdef __cplusplus
}
#endif

#endif
