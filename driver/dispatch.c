#include "caller_memory_guard.h"
#include "driver_texts.h"
#include "tervix_device.h"

NTSTATUS NTAPI DispatchIrp(PDEVICE_OBJECT deviceObject, PIRP irp)
{
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    NTSTATUS status = STATUS_SUCCESS;
    (void)deviceObject;

    irp->IoStatus.Status = STATUS_SUCCESS;
    irp->IoStatus.Information = 0;
    if (stack->MajorFunction == IRP_MJ_DEVICE_CONTROL) {
        DbgPrint(TEXT_DEVICE_CONTROL_RECEIVED);
        if (stack->Parameters.DeviceIoControl.IoControlCode == IOCTL_DRIVER_COMMAND) {
            ULONG_PTR information = 0;
            DbgPrint(TEXT_DRIVER_COMMAND_RECEIVED);
            status = OnDeviceControl(irp->AssociatedIrp.SystemBuffer,
                                     stack->Parameters.DeviceIoControl.InputBufferLength,
                                     stack->Parameters.DeviceIoControl.OutputBufferLength,
                                     &information);
            irp->IoStatus.Status = status;
            irp->IoStatus.Information = NT_SUCCESS(status) ? information : 0;
        }
    }
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    /* The request's own outcome, so a rejected request is not reported as
       success to the caller. */
    return status;
}
