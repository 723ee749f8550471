/*
 * Builds the path of the service key's Parameters subkey, opens it and passes two optional values
 * on, the log path and the server key modulus. Both reads share one stack buffer, so each value is
 * handed over before the next query overwrites it. Any early return leaves the settings as they
 * were.
 */
#include "log_file.h"
#include "server_public_key.h"
#include "tervix_device.h"

#define PARAMETERS_SUFFIX L"\\Parameters"
#define SETTINGS_KEY_PATH_MAX 300
#define SETTING_VALUE_MAX 600

/* Reads one value of the open key into `value`; returns its type, or
   REG_NONE when it is missing or too long. */
static ULONG QuerySetting(HANDLE key, const WCHAR *name, UCHAR *buffer, ULONG bufferSize,
                          PKEY_VALUE_PARTIAL_INFORMATION *value)
{
    UNICODE_STRING valueName;
    ULONG resultLength = 0;

    RtlInitUnicodeString(&valueName, name);
    /* A value too long for the buffer gives STATUS_BUFFER_OVERFLOW, a warning that NT_SUCCESS
       rejects, so a cut value is never used. */
    if (!NT_SUCCESS(ZwQueryValueKey(key, &valueName, KeyValuePartialInformation, buffer,
                                    bufferSize, &resultLength))) {
        return REG_NONE;
    }
    *value = (PKEY_VALUE_PARTIAL_INFORMATION)buffer;
    return (*value)->Type;
}

void LoadDriverSettings(PUNICODE_STRING registryPath)
{
    WCHAR path[SETTINGS_KEY_PATH_MAX];
    /* An array of ULONG, not bytes, so the information structure laid over it is aligned. */
    ULONG buffer[SETTING_VALUE_MAX / sizeof(ULONG)];
    UNICODE_STRING keyName;
    OBJECT_ATTRIBUTES attributes;
    PKEY_VALUE_PARTIAL_INFORMATION value = NULL;
    HANDLE key;
    USHORT i, length;

    if (registryPath == NULL || registryPath->Buffer == NULL) {
        return;
    }
    length = registryPath->Length / sizeof(WCHAR);
    /* The suffix counts 12 characters with its terminator, so a registry path of up to 288
       characters fits. */
    if (length + sizeof(PARAMETERS_SUFFIX) / sizeof(WCHAR) > SETTINGS_KEY_PATH_MAX) {
        return;
    }
    for (i = 0; i < length; i++) {
        path[i] = registryPath->Buffer[i];
    }
    /* Copies the terminator too, which RtlInitUnicodeString needs to find the end. */
    for (i = 0; i < sizeof(PARAMETERS_SUFFIX) / sizeof(WCHAR); i++) {
        path[length + i] = PARAMETERS_SUFFIX[i];
    }
    RtlInitUnicodeString(&keyName, path);
    InitializeObjectAttributes(&attributes, &keyName, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE,
                               NULL, NULL);
    if (!NT_SUCCESS(ZwOpenKey(&key, KEY_READ, &attributes))) {
        return; /* no parameters: the defaults apply */
    }

    if (QuerySetting(key, L"LogFile", (UCHAR *)buffer, sizeof(buffer), &value) == REG_SZ) {
        const WCHAR *text = (const WCHAR *)value->Data;
        USHORT bytes = 0;
        /* Registry strings need not end in a zero, so DataLength bounds the scan; with 5 bytes it
           stops at 4. */
        while (bytes + sizeof(WCHAR) <= value->DataLength && text[bytes / sizeof(WCHAR)] != 0) {
            bytes += sizeof(WCHAR);
        }
        SetLogFilePath(text, bytes);
    }
    if (QuerySetting(key, L"ServerPublicKey", (UCHAR *)buffer, sizeof(buffer), &value) ==
        REG_BINARY) {
        /* Refused unless it is a 1024-bit odd modulus; the built-in one stays then. */
        SetServerPublicKeyModulus(value->Data, value->DataLength);
    }
    ZwClose(key);
}
