/*
 * Appends lines to a log file whose path sits in a static buffer, with its byte length kept beside
 * it. LogPrintf formats and passes the text to LogWriteLine, which opens, writes and closes
 * through OpenLogFile. No lock guards the path and its length, so SetLogFilePath must not overlap
 * a logging call.
 */
#include "log_file.h"

#include <stdarg.h>

/* The kernel's bounded formatter (ntoskrnl exports it). */
int __cdecl _vsnprintf(char *buffer, size_t count, const char *format, va_list arguments);

static WCHAR g_logPath[LOG_FILE_PATH_MAX] = DEFAULT_LOG_FILE_PATH;
static USHORT g_logPathBytes = sizeof(DEFAULT_LOG_FILE_PATH) - sizeof(WCHAR);

void SetLogFilePath(const WCHAR *path, USHORT lengthInBytes)
{
    USHORT i;
    /* At most 518 bytes, 259 characters, are taken, which leaves room for the zero; otherwise the
       earlier path stays. */
    if (lengthInBytes == 0 || lengthInBytes >= sizeof(g_logPath)) {
        return;
    }
    for (i = 0; i < lengthInBytes / sizeof(WCHAR); i++) {
        g_logPath[i] = path[i];
    }
    g_logPath[i] = 0;
    g_logPathBytes = (USHORT)(i * sizeof(WCHAR));
}

static NTSTATUS OpenLogFile(HANDLE *file, ACCESS_MASK access, ULONG share, ULONG disposition)
{
    UNICODE_STRING name;
    OBJECT_ATTRIBUTES attributes;
    IO_STATUS_BLOCK ioStatus;

    name.Buffer = g_logPath;
    name.Length = g_logPathBytes;
    name.MaximumLength = sizeof(g_logPath);
    InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE, NULL,
                               NULL);
    /* FILE_SYNCHRONOUS_IO_NONALERT requires SYNCHRONIZE access; it makes ZwWriteFile finish before
       the caller's stack buffers go away. */
    return ZwCreateFile(file, access | SYNCHRONIZE, &attributes, &ioStatus, NULL,
                        FILE_ATTRIBUTE_NORMAL, share, disposition,
                        FILE_SYNCHRONOUS_IO_NONALERT | FILE_NON_DIRECTORY_FILE, NULL, 0);
}

int LogWriteLine(const char *text)
{
    char line[LOG_BUFFER_SIZE];
    HANDLE file;
    IO_STATUS_BLOCK ioStatus;
    LARGE_INTEGER endOfFile;
    ULONG length = 0;

    /* One open that appends to what is there or creates the file; an
       existing log is never replaced. */
    if (!NT_SUCCESS(OpenLogFile(&file, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                FILE_OPEN_IF))) {
        return 0;
    }
    /* Three bytes are kept back for CR, LF and the zero, so at most 1021 bytes of text are taken. */
    while (text[length] != '\0' && length < LOG_BUFFER_SIZE - 3) {
        line[length] = text[length];
        length++;
    }
    line[length++] = '\r';
    line[length++] = '\n';
    line[length] = '\0';

    /* This special offset makes ZwWriteFile write at the current end of the file. */
    endOfFile.HighPart = -1;
    endOfFile.LowPart = FILE_WRITE_TO_END_OF_FILE;
    ZwWriteFile(file, NULL, NULL, NULL, &ioStatus, line, length, &endOfFile, NULL);
    ZwClose(file);
    return 0;
}

int LogPrintf(const char *format, ...)
{
    char text[LOG_BUFFER_SIZE];
    va_list arguments;

    va_start(arguments, format);
    /* _vsnprintf leaves no terminator when it cuts; keep the last byte for it. */
    if (_vsnprintf(text, LOG_BUFFER_SIZE - 1, format, arguments) < 0) {
        text[LOG_BUFFER_SIZE - 1] = '\0';
    }
    va_end(arguments);
    text[LOG_BUFFER_SIZE - 1] = '\0';
    return LogWriteLine(text);
}

NTSTATUS ClearLogFile(void)
{
    HANDLE file;
    /* The open itself empties the file, so closing is all that remains. Sharing only reads makes
       it fail while a log line holds the file open for appending. */
    NTSTATUS status = OpenLogFile(&file, GENERIC_WRITE, FILE_SHARE_READ, FILE_OVERWRITE);
    if (NT_SUCCESS(status)) {
        ZwClose(file);
    }
    return status;
}
