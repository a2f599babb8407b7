// Shared between the allocator's sources only.
#pragma once

#include <cstdint>

// Resets the arena; pass 1 of its placement avoids [image_start, image_end) when avoid_image.
void contig_reset(uint32_t image_start, uint32_t image_end, bool avoid_image);
