// The game-object classes that hold pieces, beyond the GameObject base (1020 bytes).
#pragma once

#include <cstdint>

// SinglePieceEntity: one embedded piece (1184 bytes).
namespace SinglePieceEntity {
inline constexpr uint32_t kListHead = 1020;
inline constexpr uint32_t kListTail = 1024;
inline constexpr uint32_t kPiece = 1028;        // embedded Piece
inline constexpr uint32_t kMainItem = 1036;     // the piece's +8
inline constexpr uint32_t kMarkerItem = 1040;   // the piece's +12
inline constexpr uint32_t kPieceTaker = 1165;   // the piece's +137
inline constexpr uint32_t kSize = 1184;
}  // namespace SinglePieceEntity

// PointListPieceEntity: heap pieces on the points of a point list (1040 bytes).
namespace PointListPieceEntity {
inline constexpr uint32_t kListHead = 1020;
inline constexpr uint32_t kListTail = 1024;
inline constexpr uint32_t kTakenMask = 1028;
inline constexpr uint32_t kRadius = 1032;       // f32
inline constexpr uint32_t kMargin = 1036;       // f32
inline constexpr uint32_t kSize = 1040;
}  // namespace PointListPieceEntity

// PoolPieceEntity: the entity of one record of the record pool (1036 bytes).
namespace PoolPieceEntity {
inline constexpr uint32_t kRecord = 1020;       // PoolRecord
inline constexpr uint32_t kListHead = 1024;
inline constexpr uint32_t kListTail = 1028;
inline constexpr uint32_t kMode = 1032;         // byte: built while the character was in state 17/18
inline constexpr uint32_t kSkipDistance = 1033; // byte
inline constexpr uint32_t kIdle = 1034;         // byte
inline constexpr uint32_t kSize = 1036;
}  // namespace PoolPieceEntity

// Words of the GameObject base that these classes use.
namespace PieceEntityBase {
inline constexpr uint32_t kDoneFlags = 952;     // bit 0: done
inline constexpr uint32_t kDone = 1;
inline constexpr uint32_t kSlotUpdateBody = 41;
}  // namespace PieceEntityBase
