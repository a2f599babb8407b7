// The scratch stack: a 16 KB arena of 16-byte granules handed out last-in-first-out by bumping
// one top pointer (guest_data::ScratchArenaTop); each caller keeps a mark per block.
#pragma once

#include <cstdint>

#include "title/engine/float_classes_b/model_instance.h"

// The mark's fields are ScratchMark (float_classes_b/model_instance.h): kBlock (0 = holds no
// block) and kBytes (the size rounded to 16).

namespace ScratchArena {
inline constexpr int32_t kGranules = 1024;
inline constexpr uint32_t kGranuleShift = 4;
inline constexpr uint32_t kGranule = 16;
}  // namespace ScratchArena
