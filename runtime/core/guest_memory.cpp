/*
 * Defines the base pointer that guest accesses add to their addresses.
 */
#include "runtime/core/guest_memory.h"

uint8_t* guest_base = nullptr;
