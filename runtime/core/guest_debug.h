// The title's debug output: strings it sends through the console's debug-print service.
#pragma once

#include <cstdint>

// Called by translated code where the title raises the debug-service request (type from guest
// EAX, argument from guest ECX). Type 1 prints the counted string at guest address `argument`
// ({u16 length; u16 maximum length; u32 guest address of the characters}) as a "[GUEST]" line on
// standard error; other types print one line saying they were ignored.
void guest_debug_service(uint32_t type, uint32_t argument);
