#include "tervix_device.h"

NTSTATUS NTAPI DriverEntry(PDRIVER_OBJECT driverObject, PUNICODE_STRING registryPath)
{
    LoadDriverSettings(registryPath);

    driverObject->MajorFunction[IRP_MJ_CREATE] = DispatchIrp;
    driverObject->MajorFunction[IRP_MJ_CLOSE] = DispatchIrp;
    driverObject->MajorFunction[IRP_MJ_READ] = DispatchIrp;
    driverObject->MajorFunction[IRP_MJ_WRITE] = DispatchIrp;
    driverObject->MajorFunction[IRP_MJ_DEVICE_CONTROL] = DispatchIrp;
    driverObject->DriverUnload = DriverUnload;
    return CreateDeviceAndLink(driverObject);
}

NTSTATUS CreateDeviceAndLink(PDRIVER_OBJECT driverObject)
{
    UNICODE_STRING deviceName;
    PDEVICE_OBJECT device = NULL;
    DeviceExtension *extension;
    NTSTATUS status;

    RtlInitUnicodeString(&deviceName, TERVIX_DEVICE_NAME);
    /* Secure open: the device's security applies to every name opened
       through it, not only to the device itself. */
    status = IoCreateDevice(driverObject, sizeof(DeviceExtension), &deviceName,
                            FILE_DEVICE_UNKNOWN, FILE_DEVICE_SECURE_OPEN, FALSE, &device);
    if (!NT_SUCCESS(status)) {
        return status;
    }
    device->Flags |= DO_BUFFERED_IO;

    extension = (DeviceExtension *)device->DeviceExtension;
    extension->deviceObject = device;
    extension->deviceName = deviceName;
    RtlInitUnicodeString(&extension->linkName, TERVIX_LINK_NAME);

    status = IoCreateSymbolicLink(&extension->linkName, &extension->deviceName);
    if (!NT_SUCCESS(status)) {
        status = IoCreateSymbolicLink(&extension->linkName, &extension->deviceName);
        if (!NT_SUCCESS(status)) {
            IoDeleteDevice(device);
            return status;
        }
    }
    return STATUS_SUCCESS;
}

VOID NTAPI DriverUnload(PDRIVER_OBJECT driverObject)
{
    PDEVICE_OBJECT device = driverObject->DeviceObject;
    while (device != NULL) {
        PDEVICE_OBJECT next = device->NextDevice;
        DeviceExtension *extension = (DeviceExtension *)device->DeviceExtension;
        IoDeleteSymbolicLink(&extension->linkName);
        IoDeleteDevice(device);
        device = next;
    }
}
