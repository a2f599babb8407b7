// Piece: one collectable piece of a world entity (156 bytes, no virtual table): a two-word list
// node of its owner's piece list, its main and marker items, its own matrix and its motion values.
#pragma once

#include <cstdint>

namespace Piece {
inline constexpr uint32_t kPrev = 0;            // list links {previous, next}
inline constexpr uint32_t kNext = 4;
inline constexpr uint32_t kMainItem = 8;        // owned scene item, deleted through slot 0
inline constexpr uint32_t kMarkerItem = 12;     // owned scene item, or 0
inline constexpr uint32_t kMatrix = 16;         // Matrix4; its translation row is the position
inline constexpr uint32_t kPosition = 64;       // x, y, z, w
inline constexpr uint32_t kGoal = 80;           // Vec4: rest point, or the taker's point
inline constexpr uint32_t kLaunch = 96;         // Vec4: launch point / last queried goal
inline constexpr uint32_t kFlightCountdown = 108;  // f32: fourth float of the launch point
inline constexpr uint32_t kVelocityX = 112;
inline constexpr uint32_t kVelocityZ = 116;
inline constexpr uint32_t kSpeed = 120;         // horizontal speed, slide factor of the fall step
inline constexpr uint32_t kVelocityY = 124;
inline constexpr uint32_t kSpin = 128;          // spin angle about y
inline constexpr uint32_t kMarkerHeight = 132;
inline constexpr uint32_t kIndex = 136;         // byte: index within the owner
inline constexpr uint32_t kTaker = 137;         // byte: PieceTaker
inline constexpr uint32_t kState = 138;         // byte: PieceState
inline constexpr uint32_t kValueClass = 139;    // byte: value class, or trail point index
inline constexpr uint32_t kSpawnDelay = 140;    // u16
inline constexpr uint32_t kFlagsA = 142;        // byte
inline constexpr uint32_t kFlagsB = 143;        // byte
inline constexpr uint32_t kSpinStep = 144;
inline constexpr uint32_t kGravity = 148;
inline constexpr uint32_t kFallLimit = 152;
inline constexpr uint32_t kSize = 156;

inline constexpr uint8_t kNoValueClass = 0xFF;
inline constexpr uint32_t kSlotDeletingDtor = 0;

// Flags A (+142).
inline constexpr uint8_t kSpinFrozen = 0x01;
inline constexpr uint8_t kKeepGoalHeight = 0x02;
inline constexpr uint8_t kNoGoalProbe = 0x04;
inline constexpr uint8_t kProbeGoal = 0x08;
inline constexpr uint8_t kSliding = 0x10;
inline constexpr uint8_t kLaunched = 0x20;
inline constexpr uint8_t kAtRest = 0x40;
inline constexpr uint8_t kEager = 0x80;
// Flags B (+143).
inline constexpr uint8_t kAboveGoal = 0x01;
inline constexpr uint8_t kSpawnAtRest = 0x02;
inline constexpr uint8_t kNoMarker = 0x04;
inline constexpr uint8_t kFrameCountFlight = 0x08;
inline constexpr uint8_t kOddPhase = 0x10;
}  // namespace Piece

// Piece +137.
namespace PieceTaker {
inline constexpr uint8_t kNone = 0;
inline constexpr uint8_t kCharacter = 1;
inline constexpr uint8_t kLinkedObject = 2;
}  // namespace PieceTaker

// Piece +138.
namespace PieceState {
inline constexpr uint8_t kWaiting = 0;
inline constexpr uint8_t kLaunched = 1;
inline constexpr uint8_t kFlying = 2;
inline constexpr uint8_t kBouncing = 3;
inline constexpr uint8_t kResting = 4;
inline constexpr uint8_t kHoming = 5;
}  // namespace PieceState

// The segment query record that Segment_CastForDistance builds on its stack (196 bytes).
namespace PieceSegmentCast {
inline constexpr uint32_t kFraction = 144;   // f32: fraction of the delta at the hit
inline constexpr uint32_t kWord156 = 156;
inline constexpr uint32_t kHit = 192;        // byte
inline constexpr uint32_t kByte193 = 193;
inline constexpr uint32_t kSize = 196;
}  // namespace PieceSegmentCast

// The piece kinds: typed IDs of the main item's model (the item's +32), worth 1, 5, 25 and 100.
namespace PieceKind {
inline constexpr uint32_t kItemTypeId = 32;  // item field holding the model's typed ID
inline constexpr uint32_t kFirst = 0x02000027;
inline constexpr uint32_t kHundred = 0x0200002A;
inline constexpr uint32_t kCount = 4;
inline constexpr uint32_t kMarker = 0x02000116;
}  // namespace PieceKind

// PieceRenderer: the 320-byte ModelItem that draws an owner's pieces.
namespace PieceRenderer {
inline constexpr uint32_t kParams = 76;      // the item's own 48-byte render parameters
inline constexpr uint32_t kPieceList = 308;  // the owner's piece list {head, tail}
inline constexpr uint32_t kNearSq = 312;     // f32
inline constexpr uint32_t kFarSq = 316;      // f32
inline constexpr uint32_t kSize = 320;
inline constexpr uint32_t kSlotDraw = 5;     // of the items it draws
}  // namespace PieceRenderer

// Flag bits of the 16-bit word at Piece::kFlagsA that the pool's piece builder sets.
namespace PieceWordFlags {
inline constexpr uint16_t kNoStartPoint = 0x200;
}  // namespace PieceWordFlags

// Item fields that the piece code writes beyond the scene node's.
namespace PieceItem {
inline constexpr uint8_t kMainMode = 20;      // the item mode byte (SceneNode::kTransformFlags)
inline constexpr uint8_t kMarkerMode = 1;
inline constexpr uint32_t kItemRecordKey = 0x0100000D;
}  // namespace PieceItem

// The result bits of Piece_Step.
namespace PieceStepResult {
inline constexpr uint32_t kCollected = 1;
inline constexpr uint32_t kNoItem = 2;
inline constexpr uint32_t kFallMark = 4;
}  // namespace PieceStepResult
