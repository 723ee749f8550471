#include "anti_cheat_hook.h"
#include "caller_memory_guard.h"
#include "driver_texts.h"
#include "log_file.h"
#include "secure_wipe.h"
#include "session_cipher.h"
#include "tervix_device.h"

/* Addresses in the record are the caller's 32-bit addresses. */
static void *CallerAddress(ULONG address)
{
    return (void *)(ULONG_PTR)address;
}

typedef struct RecordRead {
    ULONG recordAddress;
    CommandRecord record; /* the one copy used from here on */
} RecordRead;

static NTSTATUS ReadCommandRecord(void *argument)
{
    RecordRead *read = (RecordRead *)argument;
    const void *record = CallerAddress(read->recordAddress);
    ProbeForRead((PVOID)record, sizeof(CommandRecord), 1);
    RtlCopyMemory(&read->record, record, sizeof(CommandRecord));
    return STATUS_SUCCESS;
}

typedef struct CipherCommand {
    const CommandRecord *record;
    LONG result;
    HandshakeScratch scratch; /* outside the guarded frame: wiped after a fault too */
} CipherCommand;

/* Checks every range the cipher will touch, from one copy of the header,
   then runs the cipher; all of it under the guard. */
static NTSTATUS RunCipherCommand(void *argument)
{
    CipherCommand *command = (CipherCommand *)argument;
    CipherContext *context = (CipherContext *)CallerAddress(command->record->argument1);
    uint8_t *message = (uint8_t *)CallerAddress(command->record->argument2);
    uint8_t *output = (uint8_t *)CallerAddress(command->record->argument3);
    MessageHeader header;
    MessageRanges ranges;
    BOOLEAN encrypt = command->record->command == CMD_ENCRYPT;

    ProbeForWrite(context, sizeof(CipherContext), 1);
    ProbeForRead(message, MESSAGE_HEADER_LENGTH, 1);
    header = ReadMessageHeader(message);
    ranges = encrypt ? EncryptMessageRanges(header) : DecryptMessageRanges(header);
    if (ranges.messageWritten) {
        ProbeForWrite(message, ranges.messageLength, 1);
    } else {
        ProbeForRead(message, ranges.messageLength, 1);
    }
    if (ranges.outputLength != 0) {
        ProbeForWrite(output, ranges.outputLength, 1);
    }
    command->result = encrypt ? EncryptMessageWithHeader(context, header, message, output,
                                                         &command->scratch)
                              : DecryptMessageWithHeader(context, header, message);
    return STATUS_SUCCESS;
}

NTSTATUS OnDeviceControl(PVOID systemBuffer, ULONG inputLength, ULONG outputLength,
                         ULONG_PTR *information)
{
    RecordRead read;
    ULONG result;
    NTSTATUS status;

    DbgPrint(TEXT_COMMAND_HANDLING);
    *information = 0;
    if (systemBuffer == NULL || inputLength < sizeof(ULONG) || outputLength < sizeof(ULONG)) {
        return TOO_SHORT_REQUEST_STATUS;
    }
    read.recordAddress = *(const ULONG *)systemBuffer;
    status = RunGuarded(ReadCommandRecord, &read);
    if (!NT_SUCCESS(status)) {
        return status;
    }

    switch (read.record.command) {
    case CMD_ENCRYPT:
    case CMD_DECRYPT: {
        CipherCommand command;
        command.record = &read.record;
        command.result = CIPHER_NOT_ENABLED_OR_FAILED;
        status = RunGuarded(RunCipherCommand, &command);
        /* A handshake wipes its key material when it returns; one abandoned by
           a fault in the caller's memory leaves it here. */
        SecureWipe(&command.scratch, sizeof(command.scratch));
        if (!NT_SUCCESS(status)) {
            return status;
        }
        result = (ULONG)command.result;
        break;
    }
    case CMD_ANTI_CHEAT_CHECK:
        result = RunAntiCheatCheck();
        break;
    case CMD_CLEAR_LOG:
        status = ClearLogFile();
        if (!NT_SUCCESS(status)) {
            DbgPrint(TEXT_CLEAR_LOG_FAILED, status);
        }
        result = CLEAR_LOG_RESULT;
        break;
    case CMD_GET_CALLER_PROCESS:
        result = (ULONG)(ULONG_PTR)IoGetCurrentProcess();
        break;
    default:
        LogPrintf(TEXT_UNKNOWN_COMMAND, (int)read.record.command);
        result = UNKNOWN_COMMAND_RESULT;
        break;
    }

    *(ULONG *)systemBuffer = result;
    *information = sizeof(ULONG);
    return STATUS_SUCCESS;
}
