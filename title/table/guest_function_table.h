// The guest-function table of every translated title function, generated at build time from the
// title sources (see guest_symbols.py). The program installs it with dispatch_set_table.
#pragma once

#include <cstddef>

#include "runtime/core/dispatch.h"

extern const DispatchEntry guest_function_table[];
extern const size_t guest_function_count;

// Translated functions that no document gives a guest address: called by name only, never
// through the table. Listed by the start-up report.
extern const char* const guest_unplaced_functions[];
extern const size_t guest_unplaced_count;
// The same functions with their host functions, sorted by name: installed with
// dispatch_set_unplaced, so that calls by name between libraries find them.
extern const UnplacedEntry guest_unplaced_table[];

// The unplaced functions that a word of the loaded image's virtual tables binds (the slot list's
// rows of unplaced functions in placed tables): entered with dispatch_bind_image once the image is
// loaded.
extern const ImageBinding guest_image_bindings[];
extern const size_t guest_image_binding_count;
