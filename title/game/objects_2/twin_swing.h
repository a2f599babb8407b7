// TwinSwingObject: a placed object that swings two attached parts in mirror image, rebounding at
// its stop, pausing, and swinging back; it knocks the active character back once per swing.
#pragma once

#include <cstdint>

namespace TwinSwingObject {
inline constexpr uint32_t kPart1 = 1020;
inline constexpr uint32_t kPart2 = 1024;
inline constexpr uint32_t kPause = 1028;     // f32
inline constexpr uint32_t kFlags = 1032;
inline constexpr uint32_t kKnocked = 1036;   // byte
inline constexpr uint32_t kSpeed = 1040;     // f32
inline constexpr uint32_t kAngle = 1044;     // f32
inline constexpr uint32_t kRest = 1048;      // f32
inline constexpr uint32_t kBrake = 1052;     // f32
inline constexpr uint32_t kSize = 1056;
inline constexpr uint32_t kSwinging = 0x1;
inline constexpr uint32_t kBack = 0x2;
inline constexpr uint32_t kPart1Id = 0x0200013F;
inline constexpr uint32_t kPart2Id = 0x02000140;
inline constexpr uint8_t kPartTransformFlags = 3;
inline constexpr uint32_t kPartTransformByte = 124;
inline constexpr uint32_t kPauseBits = 0x42F00000;  // 120.0
inline constexpr uint32_t kStartSound = 0x1AF0014D;
inline constexpr uint32_t kReboundSound = 0x1AF0014E;
inline constexpr uint32_t kAttachPoint = 0x1000000E;
// The second word of the attachment visit, which only reaches its shape inspection (it keeps
// nothing); the visit removes both words.
inline constexpr uint32_t kVisitValue = 0;
inline constexpr uint32_t kContactFlags = 60;
inline constexpr uint32_t kTouched = 0x2;
}  // namespace TwinSwingObject
