// Shared by the path routines of the point-list query record.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"

// The straight-line length between the points at a and b over x, y and z, or the zero constant
// when the squared length is below it.
double point_list_segment_length(GuestContext& c, uint32_t a, uint32_t b);
