// Contact queries: a set of collision shapes placed by one matrix, the world's mesh instances they
// may reach, and the contacts found with them.
#pragma once

#include <cstdint>

// ContactQuery: 328 bytes, built on the caller's stack for one query.
namespace ContactQuery {
inline constexpr uint32_t kInstances = 0x0;          // the shared instance list
inline constexpr uint32_t kInstanceCount = 0x4;
inline constexpr uint32_t kInstanceCapacity = 0x8;
inline constexpr uint32_t kContacts = 0xC;           // the shared contact list
inline constexpr uint32_t kContactCount = 0x10;
inline constexpr uint32_t kContactCapacity = 0x14;
inline constexpr uint32_t kCentre = 0x18;            // the world bounding sphere
inline constexpr uint32_t kRadius = 0x28;
inline constexpr uint32_t kInstanceMatrix = 0x34;
inline constexpr uint32_t kInstanceInverse = 0x74;
inline constexpr uint32_t kPlacementInverse = 0xB4;
inline constexpr uint32_t kShapes = 0xF4;            // 64-byte shape records
inline constexpr uint32_t kPlacement = 0xFC;
inline constexpr uint32_t kFilter1 = 0x13C;
inline constexpr uint32_t kFilter2 = 0x140;
inline constexpr uint32_t kShapeCount = 0x144;       // byte
inline constexpr uint32_t kFlags = 0x145;            // byte
inline constexpr uint32_t kSize = 328;
inline constexpr uint32_t kInstanceLimit = 64;
inline constexpr uint32_t kContactLimit = 512;
inline constexpr uint8_t kInversesReady = 0x1;
inline constexpr uint32_t kMatrixSize = 64;
}  // namespace ContactQuery

// QueryInstance: 80 bytes of the shared instance list.
namespace QueryInstance {
inline constexpr uint32_t kMatrix = 0x0;
inline constexpr uint32_t kTranslation = 0x30;  // the matrix's fourth row
inline constexpr uint32_t kCollision = 0x40;    // the mesh
inline constexpr uint32_t kSecond = 0x44;       // the vertex source, may be 0
inline constexpr uint32_t kKeyWord = 0x48;
inline constexpr uint32_t kKey = 0x4C;     // s16
inline constexpr uint32_t kFlags = 0x4E;   // byte
inline constexpr uint32_t kSize = 80;
inline constexpr uint8_t kGeneralInverse = 0x2;
// The key pair that no instance has before the first.
inline constexpr uint32_t kNoKeyWord = 0;
inline constexpr int32_t kNoKey = -2;
}  // namespace QueryInstance
