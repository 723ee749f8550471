/*
 * Stores the last installed check and calls it on request.
 */
#include "anti_cheat_hook.h"

static AntiCheatCheck g_antiCheatCheck;

void InstallAntiCheatCheck(AntiCheatCheck check)
{
    /* Null removes the check. */
    g_antiCheatCheck = check;
}

ULONG RunAntiCheatCheck(void)
{
    AntiCheatCheck check = g_antiCheatCheck;
    return check != NULL ? check() : ANTI_CHEAT_NOT_PRESENT;
}
