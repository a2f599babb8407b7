// World objects of the later classes: the triggered switch Entity322A70, the level gauge
// Entity322C58, and the records their methods hand on.
#pragma once

#include <cstdint>

// Entity322A70: armed until a qualifying interaction fires it once (1056 bytes).
namespace Entity322A70 {
inline constexpr uint32_t kStateBits = 956;     // bit 1 armed, bit 0 triggered
inline constexpr uint32_t kSpawnParam = 1020;
inline constexpr uint32_t kPackageA = 1024;
inline constexpr uint32_t kPackageB = 1028;
inline constexpr uint32_t kSpawned = 1032;
inline constexpr uint32_t kTypeRecord = 1036;
inline constexpr uint32_t kPulse = 1040;        // f32
inline constexpr uint32_t kRise = 1044;         // f32
inline constexpr uint32_t kFall = 1048;         // f32
inline constexpr uint32_t kSize = 1056;
inline constexpr uint32_t kArmed = 2;
inline constexpr uint32_t kTriggered = 1;
inline constexpr uint32_t kDefaultPackageA = 0x0200022Fu;
inline constexpr uint32_t kDefaultPackageB = 0x0200022Eu;
inline constexpr uint32_t kRateBits = 0x3BA3D70Au;  // 0.005
}  // namespace Entity322A70

// Their placement data in the resource node.
namespace SwitchNode {
inline constexpr uint32_t kRise = 52;       // f32
inline constexpr uint32_t kFall = 56;       // f32
inline constexpr uint32_t kPackageA = 68;
inline constexpr uint32_t kPackageB = 72;
inline constexpr uint32_t kSpawnParam = 76;
}  // namespace SwitchNode

// Entity322C58: a level between 0 and 1 raised by interactions and decaying (1196 bytes).
namespace Entity322C58 {
inline constexpr uint32_t kWord1028 = 1028;
inline constexpr uint32_t kWord1032 = 1032;
inline constexpr uint32_t kParams = 1036;       // ObjectParamBlock
inline constexpr uint32_t kLevelCopy = 1180;    // f32
inline constexpr uint32_t kLevel = 1184;        // f32
inline constexpr uint32_t kStep = 1188;         // f32
inline constexpr uint32_t kDecay = 1192;        // f32
inline constexpr uint32_t kSize = 1196;
inline constexpr uint32_t kStepBits = 0x3E19999Au;   // 0.15
inline constexpr uint32_t kDecayBits = 0x3BA3D70Au;  // 0.005
inline constexpr uint32_t kModelVariant = 0x0200002Cu;
}  // namespace Entity322C58

// The interaction record handed to the interaction methods.
namespace InteractionRecord {
inline constexpr uint32_t kResult = 60;
inline constexpr uint32_t kCategory = 64;
}  // namespace InteractionRecord

// The model parameter pair these objects send: {0x48000003, value}.
namespace ModelParamPair {
inline constexpr uint32_t kKey = 0x48000003u;
inline constexpr uint32_t kListCapacity = 10;
inline constexpr uint32_t kAllMessages = 0xFFFFFFFFu;
}  // namespace ModelParamPair
