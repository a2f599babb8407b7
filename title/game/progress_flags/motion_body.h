// The 432-byte motion body that moves a scene object with gravity, speed limits and contact
// resets, and keeps the contact shape and the contact results of its collision step. Its base is
// the engine's motion body (vtable 0x2F0AB0); the fields are named here under MotionBody432 so as
// not to mix with the base class's own layout.
#pragma once

#include <cstdint>

namespace MotionBody432 {
inline constexpr uint32_t kVtable = 0;
inline constexpr uint32_t kScene = 4;        // the scene object moved
inline constexpr uint32_t kFlags = 8;        // u16
inline constexpr uint32_t kContact = 10;     // u16, set by the contact classification
inline constexpr uint32_t kPosCopy = 76;     // Vec4: the scene object's position
inline constexpr uint32_t kVecCopy = 92;     // Vec4: the scene object's vector +216
inline constexpr uint32_t kSpeed = 124;      // float, vertical
inline constexpr uint32_t kGravity = 128;    // float
inline constexpr uint32_t kFactor132 = 132;  // float
inline constexpr uint32_t kPrevContact = 142;  // u16
inline constexpr uint32_t kMove = 144;       // Vec4: translation of this step
inline constexpr uint32_t kTurn = 160;       // Vec4: addition to the vector +216
inline constexpr uint32_t kMove2 = 176;      // Vec4: second translation
inline constexpr uint32_t kTurn2 = 192;      // Vec4: second addition
inline constexpr uint32_t kSpecialNormal = 208;  // Vec4
inline constexpr uint32_t kTouchPoint = 224;     // Vec4
inline constexpr uint32_t kVec240 = 240;
inline constexpr uint32_t kFloorNormal = 256;  // Vec4
inline constexpr uint32_t kVec272 = 272;
inline constexpr uint32_t kWallNormal = 288;   // Vec4
inline constexpr uint32_t kContactPoint = 304;  // Vec4
inline constexpr uint32_t kRecordedPos = 320;   // Vec4
inline constexpr uint32_t kSteps = 336;         // s32
inline constexpr uint32_t kWord340 = 340;
inline constexpr uint32_t kFloorSurfaces = 344;
inline constexpr uint32_t kFacingSurfaces = 348;
inline constexpr uint32_t kShapeVector = 352;   // Vec4
inline constexpr uint32_t kShapeRadius = 368;   // float (kind sphere) / segment vector (kind segment)
inline constexpr uint32_t kShapeSegRadius = 384;  // float
inline constexpr uint32_t kShapeKind = 412;     // s32: 0 sphere, 1 segment
inline constexpr uint32_t kCorrection = 416;    // Vec4
inline constexpr uint32_t kSize = 432;

inline constexpr uint32_t kFlagHoldSpeed = 0x1;
inline constexpr uint32_t kFlagFree = 0x2;
inline constexpr uint32_t kFlagSecondPairA = 0x400;
inline constexpr uint32_t kFlagSecondPairB = 0x8000;
inline constexpr uint32_t kContactFloor = 0x1;
inline constexpr uint32_t kContactFlaggedFloor = 0x400;

inline constexpr uint32_t kGravityBits = 0x3EB33333u;    // 0.35
inline constexpr uint32_t kFactor132Bits = 0x3F7AE148u;  // 0.98
inline constexpr uint32_t kShapeRadiusBits = 0x3F8CCCCDu;  // 1.1
inline constexpr float kResetSpeed = -6.0f;
inline constexpr float kFlaggedResetSpeed = -3.0f;

inline constexpr uint32_t kShapePointId = 0x10000004u;
inline constexpr uint32_t kShapeQueryFlags = 4;  // the record stays in the attachment's frame
inline constexpr uint32_t kShapeKindSphere = 1;  // the answering volume's kind byte
inline constexpr uint32_t kShapeKindSegment = 3;
}  // namespace MotionBody432

// The volume record an attachment writes for the shape query (48 bytes; kind byte at +47), and
// the two buffers it is read into.
namespace MotionShapeRecord {
inline constexpr uint32_t kKind = 47;
inline constexpr uint32_t kSize = 48;
inline constexpr uint32_t kSphereSize = 20;   // Vec4 + the word +32
inline constexpr uint32_t kSphereRadius = 16;
inline constexpr uint32_t kSegmentSize = 36;  // start Vec4, segment Vec4, radius
inline constexpr uint32_t kSegmentVector = 16;
inline constexpr uint32_t kSegmentRadius = 32;
}  // namespace MotionShapeRecord

// The scene object fields the body copies.
namespace MotionScene {
inline constexpr uint32_t kPosition = 200;  // Vec4
inline constexpr uint32_t kVector = 216;    // Vec4
}  // namespace MotionScene
