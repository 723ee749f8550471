#ifndef TERVIX_DRIVER_LOG_FILE_H
#define TERVIX_DRIVER_LOG_FILE_H

/* The driver's plain-text log: one line per call, each with its own open,
   write and close, so the file is complete after every line. */

#include <ntddk.h>

#ifdef __cplusplus
extern "C" {
#endif

#define LOG_BUFFER_SIZE 1024
/* Opened in the global namespace so a caller's own drive letters cannot
   redirect the driver's writes. */
#define DEFAULT_LOG_FILE_PATH L"\\GLOBAL??\\C:\\Game.log"
#define LOG_FILE_PATH_MAX 260

/* Replaces the log file's kernel path (from the driver's parameters). */
void SetLogFilePath(const WCHAR *path, USHORT lengthInBytes);

/* printf-style; the text is cut to fit 1023 bytes. Returns 0. */
int LogPrintf(const char *format, ...);
/* Appends the text and CR LF; a line is at most 1023 bytes. Returns 0 whether
   or not the line was written. */
int LogWriteLine(const char *text);
/* Cuts an existing log file to length 0; fails when there is none. */
NTSTATUS ClearLogFile(void);

#ifdef __cplusplus
}
#endif

#endif
