// Registers a library's generated guest-function table with the test fixture. Included by the
// generated table sources that test programs link; kept apart from the fixture's header so that
// those sources compile without the test framework.
#pragma once

#include <cstddef>

#include "runtime/core/dispatch.h"

struct GuestTableRegistrar {
  GuestTableRegistrar(const DispatchEntry* entries, size_t count);
  // The library's functions without a guest address, by name.
  GuestTableRegistrar(const UnplacedEntry* entries, size_t count);
};
