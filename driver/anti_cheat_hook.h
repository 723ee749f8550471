#ifndef TERVIX_DRIVER_ANTI_CHEAT_HOOK_H
#define TERVIX_DRIVER_ANTI_CHEAT_HOOK_H

/* Command 803 runs the game's anti-cheat check, which is not part of this
   driver: whoever provides it installs it here. */

#include <ntddk.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef ULONG (*AntiCheatCheck)(void);

/* Without an installed check the command's result word. */
#define ANTI_CHEAT_NOT_PRESENT 0u

void InstallAntiCheatCheck(AntiCheatCheck check);
ULONG RunAntiCheatCheck(void);

#ifdef __cplusplus
}
#endif

#endif
