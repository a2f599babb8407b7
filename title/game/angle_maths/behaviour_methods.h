// The behaviour-object fields the state-16 and hit methods use.
#pragma once

#include <cstdint>

namespace BehaviourMethodFields {
inline constexpr uint32_t kEvent = 588;
inline constexpr uint32_t kExitFlags = 952;   // bit 17: exited after a hit
inline constexpr uint32_t kState = 956;
inline constexpr uint32_t kStateParam = 1212; // f32
inline constexpr uint32_t kState16 = 16;
inline constexpr uint32_t kState16Animation = 0x09000073;
inline constexpr uint32_t kExitedAfterHit = 1u << 17;
}  // namespace BehaviourMethodFields

namespace BehaviourHitRecord {
inline constexpr uint32_t kFlags = 64;
}  // namespace BehaviourHitRecord
