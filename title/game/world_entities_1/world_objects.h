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

// Fields of the world objects that the shared methods write beyond the GameObject base names.
namespace SharedWorldObject {
inline constexpr uint32_t kVolumeWord = 788;     // u16
inline constexpr uint32_t kVolumeByteA = 790;
inline constexpr uint32_t kVolumeByteB = 791;
inline constexpr uint32_t kVolumeSize = 792;     // three f32
inline constexpr uint32_t kVolumeOrigin = 804;   // x, y, z f32
inline constexpr uint32_t kVolumeFlags = 848;    // byte
inline constexpr uint32_t kWord1168 = 1168;
inline constexpr uint32_t kWord1172 = 1172;
inline constexpr uint32_t kWord1176 = 1176;
inline constexpr uint32_t kProgressFlag = 1164;
inline constexpr uint32_t kTune1188 = 1188;      // f32
inline constexpr uint32_t kTune1192 = 1192;      // f32
inline constexpr uint32_t kTune1196 = 1196;      // f32
inline constexpr uint32_t kModelCount = 1200;    // f32
inline constexpr uint32_t kDoneByte = 1204;
// +952 bits.
inline constexpr uint32_t kNoPulse = 0x40;
inline constexpr uint32_t kBit800 = 0x800;
inline constexpr uint32_t kInGroup2 = 0x4000;
inline constexpr uint32_t kGroupGate = 0x100;
inline constexpr uint32_t kSavedDone = 0x1000;
inline constexpr uint32_t kGroup2Mask = 2;
}  // namespace SharedWorldObject

// The value record a world object hands to the record pool (68 bytes).
namespace ValueRecord {
inline constexpr uint32_t kPosition = 0;
inline constexpr uint32_t kTarget = 16;
inline constexpr uint32_t kValue127 = 32;   // f32
inline constexpr uint32_t kHalf = 36;       // f32
inline constexpr uint32_t kValue128 = 40;   // f32
inline constexpr uint32_t kValue129 = 44;   // f32
inline constexpr uint32_t kHeading = 48;
inline constexpr uint32_t kRange = 52;
inline constexpr uint32_t kReserved = 56;
inline constexpr uint32_t kId = 60;
inline constexpr uint32_t kValue = 64;      // u16
inline constexpr uint32_t kFlags = 66;      // u16
inline constexpr uint32_t kSize = 68;
}  // namespace ValueRecord

// The record that a new model item's virtual slot 24 answers.
namespace ModelCountRecord {
inline constexpr uint32_t kCount = 4;
}  // namespace ModelCountRecord

// The point record that GameObject_ApplyPointRecord reads through the pointer's word +24.
namespace AppliedPoint {
inline constexpr uint32_t kRecord = 24;
inline constexpr uint32_t kDrop = 4;     // f32
inline constexpr uint32_t kWord12 = 12;
}  // namespace AppliedPoint

// The resource-node word that GameObject_GetNodeWord68 answers.
namespace WorldObjectNode {
inline constexpr uint32_t kWord68 = 68;
}  // namespace WorldObjectNode
