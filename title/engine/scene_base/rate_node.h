// RateNode: the scene node that the engine's item classes derive from (260 bytes; virtual table
// guest_data::RateNode_vtable): a rate kept per tick, a value kept in ticks and the pooled flag.
#pragma once

#include <cstdint>

namespace RateNode {
inline constexpr uint32_t kSize = 260;
inline constexpr uint32_t kRate = 248;    // float: rate per tick
inline constexpr uint32_t kTicks = 252;   // float: value in ticks
inline constexpr uint32_t kPooled = 256;  // byte: 1 while the node lives in the pool
inline constexpr uint32_t kSlotForward = 8;
}  // namespace RateNode

// Sizes the allocate-and-construct functions of the derived classes allocate.
namespace RateNodeClassSize {
inline constexpr uint32_t kSoundNode = 288;
inline constexpr uint32_t kLightNode = 280;
inline constexpr uint32_t kModelItem = 328;
inline constexpr uint32_t kPackageBase = 816;
}  // namespace RateNodeClassSize
