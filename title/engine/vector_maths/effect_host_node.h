// EffectHostNode: a rate node that carries effects (272 bytes; virtual table
// guest_data::EffectHostNode_vtable).
#pragma once

#include <cstdint>

// Fields (the scene-node fields it uses, then its own).
namespace EffectHostNode {
inline constexpr uint32_t kSize = 272;
inline constexpr uint32_t kFirstChild = 20;   // list node of the first child (child + 4)
inline constexpr uint32_t kEffectId = 28;     // typed ID of the attached effect
inline constexpr uint32_t kEffectKey = 32;    // its second key
inline constexpr uint32_t kParams = 76;       // 48-byte render-parameter record
inline constexpr uint32_t kMatrix = 136;      // matrix handed to the children
inline constexpr uint32_t kEffectList = 260;  // effect list head (item + 4), and +264
inline constexpr uint32_t kDrawn = 268;       // byte: the effect object has been drawn
}  // namespace EffectHostNode
