// The guest-function table of every translated title function, generated at build time from the
// title sources (see generate_table.cmake). The program installs it with dispatch_set_table.
#pragma once

#include <cstddef>

#include "runtime/core/dispatch.h"

extern const DispatchEntry guest_function_table[];
extern const size_t guest_function_count;
