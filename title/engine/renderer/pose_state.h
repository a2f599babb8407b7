// Layout of the pose state of the record being drawn: the deformation data a posed instance is
// skinned and morphed with.
#pragma once

#include <cstdint>

// PoseState, the record the current-pose word points at while a posed record is drawn. The image
// gives no offsets for it: this layout is the project's own, the fields in the order in which
// they lie.
namespace PoseState {
inline constexpr uint32_t kMorphState = 0;      // the morph state record, 0 for none
inline constexpr uint32_t kSkeleton = 4;        // the animated skeleton object
inline constexpr uint32_t kMeshBindings = 8;    // self-relative offsets by pose binding index
inline constexpr uint32_t kSkinDataIndex = 12;  // u32
inline constexpr uint32_t kVariantIndex = 16;   // u32
inline constexpr uint32_t kSize = 20;
}  // namespace PoseState

// MorphState: the record that selects a pose's active morph set. Its layout is the project's own.
namespace MorphState {
inline constexpr uint32_t kMorphSetIndex = 0;  // s32, negative: no morph set
}  // namespace MorphState
