// The declared interfaces of the title's functions, by guest address and by name, generated from
// the symbol lists (title/symbols/interfaces.cpp in the build tree) and registered with the test
// fixture, whose fakes answer as the routine they stand for is declared to. Kept apart from the
// fixture's header so that the generated source compiles without the test framework.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/core/guest_checks.h"

struct GuestIfaceRow {
  uint32_t guest;  // 0 for a function without a guest address
  const char* name;
  GuestIface iface;
};

struct GuestIfaceRegistrar {
  // `placed` sorted by guest address, `unplaced` by name (strcmp order).
  GuestIfaceRegistrar(const GuestIfaceRow* placed, size_t placed_count,
                      const GuestIfaceRow* unplaced, size_t unplaced_count);
};

// The declared interface of the routine at `guest` (or of that name), null when none is declared
// or no table is linked.
const GuestIfaceRow* guest_iface_at(uint32_t guest);
const GuestIfaceRow* guest_iface_named(const char* name);
