// The record pool: 100 records of spawned piece groups, the words the pool's frame step writes for
// the pieces, and the description a caller fills to add a group.
#pragma once

#include <cstdint>

// PoolRecord: one group of pieces (96 bytes).
namespace PiecePoolRecord {
inline constexpr uint32_t kEntity = 0;          // the PoolPieceEntity showing the group, or 0
inline constexpr uint32_t kPoint = 4;           // Vec4 spawn point
inline constexpr uint32_t kSecondPoint = 20;    // Vec4
inline constexpr uint32_t kFarSq = 36;          // f32
inline constexpr uint32_t kNearSq = 40;         // f32
inline constexpr uint32_t kRingBase = 44;       // f32
inline constexpr uint32_t kRingScatter = 48;    // f32
inline constexpr uint32_t kStartScatter = 52;   // f32
inline constexpr uint32_t kHeight = 56;         // f32
inline constexpr uint32_t kStartAngle = 60;     // f32
inline constexpr uint32_t kAngleRange = 64;     // f32
inline constexpr uint32_t kDelayStep = 68;      // u32, low 16 bits used
inline constexpr uint32_t kSavedSeed = 72;
inline constexpr uint32_t kStamp = 76;
inline constexpr uint32_t kStartMask = 80;      // u16
inline constexpr uint32_t kRemovedMask = 82;    // u16
inline constexpr uint32_t kKindMasks = 84;      // u16 x 4
inline constexpr uint32_t kFlags = 92;          // u16
inline constexpr uint32_t kPieceCount = 94;     // byte
inline constexpr uint32_t kState = 95;          // byte, PoolSlotState
inline constexpr uint32_t kSize = 96;

inline constexpr uint32_t kKinds = 4;
inline constexpr uint32_t kEmptyStamp = 0x7FFFFFFF;
inline constexpr uint32_t kInitialSeed = 2389;

// Flags (+92).
inline constexpr uint16_t kDelayByIndex = 0x02;
inline constexpr uint16_t kNeverPark = 0x10;
inline constexpr uint16_t kUseSecondPoint = 0x40;
inline constexpr uint16_t kDoubleDistances = 0x80;
}  // namespace PiecePoolRecord

namespace PoolSlotState {
inline constexpr uint8_t kFree = 1;
inline constexpr uint8_t kLive = 2;
inline constexpr uint8_t kParked = 4;
}  // namespace PoolSlotState

// RecordPool: the global pool.
namespace PieceRecordPool {
inline constexpr uint32_t kRecords = 0;
inline constexpr uint32_t kRecordCount = 100;
inline constexpr uint32_t kLivePieces = 9600;
inline constexpr uint32_t kWord9604 = 9604;
inline constexpr uint32_t kRowCursor = 9608;
inline constexpr uint32_t kRadius = 9612;          // f32: character reach
inline constexpr uint32_t kForcedRadius = 9616;    // f32: character reach of a forced choice
inline constexpr uint32_t kKindPairA = 9620;       // f32
inline constexpr uint32_t kKindPairB = 9624;       // f32: shrink distance of a homing piece
inline constexpr uint32_t kCharacterPoint = 9628;  // Vec4
inline constexpr uint32_t kLinkedReach = 9644;     // f32
inline constexpr uint32_t kForcedLinkedReach = 9648;  // f32
inline constexpr uint32_t kReachA = 9652;          // f32
inline constexpr uint32_t kReachB = 9656;          // f32
}  // namespace PieceRecordPool

// PoolRecordDesc: what a caller fills on its stack for RecordPool_Add.
namespace PoolRecordDesc {
inline constexpr uint32_t kPoint = 0;
inline constexpr uint32_t kSecondPoint = 16;
inline constexpr uint32_t kHeight = 32;
inline constexpr uint32_t kStartScatter = 36;
inline constexpr uint32_t kRingBase = 40;
inline constexpr uint32_t kRingScatter = 44;
inline constexpr uint32_t kStartAngle = 48;
inline constexpr uint32_t kAngleRange = 52;
inline constexpr uint32_t kDelayStep = 56;
inline constexpr uint32_t kKindId = 60;
inline constexpr uint32_t kValue = 64;   // u16
inline constexpr uint32_t kFlags = 66;   // u16
inline constexpr uint32_t kSize = 68;
}  // namespace PoolRecordDesc

// TrailPointList: 20 recent points of a piece taker and their count (324 bytes).
namespace TrailPointList {
inline constexpr uint32_t kPoints = 0;    // Vec4 each: x, y, z, heading
inline constexpr uint32_t kCount = 320;
inline constexpr uint32_t kCapacity = 20;
inline constexpr uint32_t kUseLinkedObject = 4;  // flag choosing LinkedObjectTrail
inline constexpr uint32_t kCharacterFlag = 1;
}  // namespace TrailPointList

// The linked object beside the active character (LinkedObjectWord).
namespace PieceLinkedObject {
inline constexpr uint32_t kMode = 1188;   // s32; 7 counts as absent
inline constexpr int32_t kAbsentMode = 7;
}  // namespace PieceLinkedObject

// The CameraOwner's current camera and the camera's view point, as the piece code reads them.
namespace PieceCamera {
inline constexpr uint32_t kOwnerCamera = 1208;  // CameraOwner: current Camera or 0
inline constexpr uint32_t kViewPoint = 644;     // Camera: Vec4
}  // namespace PieceCamera

// Point list asset: a count and a self-relative offset to its 40-byte points.
namespace PiecePointList {
inline constexpr uint32_t kCount = 72;          // s32
inline constexpr uint32_t kPoints = 76;         // self-relative offset
inline constexpr uint32_t kPointSize = 40;      // x, y, z at +0, +4, +8
}  // namespace PiecePointList

// PieceCountTable: nine fixed splits {count worth 1, 5, 25, 100; total value}.
namespace PieceCountRow {
inline constexpr uint32_t kCounts = 0;   // four bytes
inline constexpr uint32_t kTotal = 4;    // u32
inline constexpr uint32_t kSize = 8;
inline constexpr uint32_t kNone = 0xFFFF;
}  // namespace PieceCountRow

// The five split counts on the caller's stack.
namespace PieceSplitCounts {
inline constexpr uint32_t kOnes = 0;
inline constexpr uint32_t kFives = 1;
inline constexpr uint32_t kTwentyFives = 2;
inline constexpr uint32_t kHundreds = 3;
inline constexpr uint32_t kTotal = 4;
inline constexpr uint32_t kSize = 5;
}  // namespace PieceSplitCounts

// The active character as the pool's frame step reads it.
namespace PieceCharacter {
inline constexpr uint32_t kKind = 1352;          // u32, kinds 0..8 handled
inline constexpr uint32_t kKindCount = 9;
inline constexpr uint32_t kModelKind = 6;        // V from the scene object's model record
inline constexpr uint32_t kModelRecord = 328;    // scene object: the model record
inline constexpr uint32_t kModelVector = 120;    // model record: f32 x, y, z
inline constexpr uint32_t kOffsetOutSize = 64;   // what Character_GetOffsetPosition writes
}  // namespace PieceCharacter
