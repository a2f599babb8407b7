// Layout of the pose state of the record being drawn: the deformation data a posed instance is
// skinned and morphed with.
#pragma once

#include <cstdint>

// PoseState, the record the current-pose word (guest_data::PartDrawRecord) points at while a posed
// part of a model is drawn: the model's 20-byte draw record of that part, which the model's part
// drawing fills and names before the part draws.
namespace PoseState {
inline constexpr uint32_t kMorphState = 0;      // the part's list record (MorphState), 0 for none
inline constexpr uint32_t kSkeleton = 4;        // the model (SkinModel)
inline constexpr uint32_t kMeshBindings = 8;    // self-relative offsets by pose binding index
inline constexpr uint32_t kSkinDataIndex = 12;  // u32: the part's number in the model's walk
inline constexpr uint32_t kVariantIndex = 16;   // u32: the model's current variant
inline constexpr uint32_t kSize = 20;
}  // namespace PoseState

// MorphState: the part list record a pose points at (MeshPartList); its channel index selects the
// active morph set.
namespace MorphState {
inline constexpr uint32_t kMorphSetIndex = 16;  // s32, negative: no morph set
}  // namespace MorphState
