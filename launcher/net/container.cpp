/*
 * Gives sinks a default that returns 0 for any position.
 */
#include "container.h"

std::int64_t Container::SetPosition(std::int64_t) { return 0; }
