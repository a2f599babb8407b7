// Small game-object routines beside the progress record and the motion body: the trajectory
// record, the surface records of collision meshes and the game-object fields the methods use.
#pragma once

#include <cstdint>

// Trajectory: 56 bytes, no vtable.
namespace Trajectory {
inline constexpr uint32_t kWord0 = 0;
inline constexpr uint32_t kStart = 4;      // Vec4
inline constexpr uint32_t kVelocity = 20;  // Vec4
inline constexpr uint32_t kAccelY = 36;    // float
inline constexpr uint32_t kWordCount = 13;  // the words Trajectory_Set stores from +4
inline constexpr uint32_t kSize = 56;
}  // namespace Trajectory

// The chunked surface records of a mesh's package: 80-byte records, 64 to a chunk.
namespace SurfaceRecords {
inline constexpr uint32_t kPackageSection = 36;  // package word: its section
inline constexpr uint32_t kSectionTable = 72;    // section word: the chunk table
inline constexpr uint32_t kTableChunks = 8;      // table word: the chunk array
inline constexpr uint32_t kChunkShift = 6;
inline constexpr uint32_t kChunkMask = 63;
inline constexpr uint32_t kRecordSize = 80;
inline constexpr uint32_t kRecordObject = 16;
inline constexpr uint32_t kObjectFlags = 20;
}  // namespace SurfaceRecords

// The game-object fields the small methods use.
namespace SmallRoutineObject {
inline constexpr uint32_t kScene = 4;
inline constexpr uint32_t kModelItem = 1020;
inline constexpr uint32_t kState = 1036;
inline constexpr uint32_t kForwardSlot = 121;
inline constexpr uint32_t kSkipState = 3;
inline constexpr uint32_t kModelMode = 1;
inline constexpr uint32_t kRecordWord12 = 12;  // of the record GameObject_SetModelModeIfMatch gets
}  // namespace SmallRoutineObject

// The scene-object fields written here.
namespace SmallRoutineScene {
inline constexpr uint32_t kMatrixValid = 126;  // byte
inline constexpr uint32_t kPosition = 200;     // Vec4
inline constexpr uint32_t kVector = 216;       // Vec4
inline constexpr uint32_t kMotion = 328;       // the motion record
inline constexpr uint32_t kMotionField128 = 128;
}  // namespace SmallRoutineScene

namespace EmitterPair {
inline constexpr uint32_t kPackageKey = 0x01000040u;
inline constexpr uint32_t kFirst = 0x19000005u;
inline constexpr uint32_t kSecond = 0x19000006u;
inline constexpr uint32_t kFirstValue = 1;
inline constexpr uint32_t kSecondValue = 2;
inline constexpr uint32_t kLast = 20;
}  // namespace EmitterPair

namespace FlagFilter {
inline constexpr uint32_t kAccept = 0x801;
inline constexpr uint32_t kReject = 1u << 21;
}  // namespace FlagFilter
