#include "secure_wipe.h"

#include <string.h>

void SecureWipe(void *data, size_t length)
{
    memset(data, 0, length);
    /* The compiler must assume this reads the range, so the zero stores above
       are never removed as dead, even for a buffer that is about to go out of
       scope or be freed. */
    __asm__ __volatile__("" : : "r"(data) : "memory");
}
