// The rolling body: a simulated sphere with steering, contacts and a swept step (the fields its
// construction, parameters and rise speed use).
#pragma once

#include <cstdint>

// RollingBody (348 bytes) over the engine node class.
namespace RollingBody {
inline constexpr uint32_t kOwner = 4;
inline constexpr uint32_t kDisplacement = 12;  // Vec4; +12..+59 cleared by the constructor
inline constexpr uint32_t kClearedWords = 12;
inline constexpr uint32_t kSecondAccumulator = 28;  // Vec4
inline constexpr uint32_t kThirdAccumulator = 44;   // Vec4
inline constexpr uint32_t kShapeObject = 68;
inline constexpr uint32_t kAcceleration = 72;    // Vec4
inline constexpr uint32_t kPosition = 88;        // Vec4
inline constexpr uint32_t kPreviousPosition = 104;
inline constexpr uint32_t kVelocity = 120;       // Vec4
inline constexpr uint32_t kContactNormal = 136;  // Vec4
inline constexpr uint32_t kSteeringAccel = 152;  // Vec4
inline constexpr uint32_t kOrientation = 168;    // Quat
inline constexpr uint32_t kSpin = 184;           // Quat
inline constexpr uint32_t kSteeringSpin = 200;   // Quat
inline constexpr uint32_t kPendingRise = 216;    // float
inline constexpr uint32_t kSpinBrake = 220;      // float
inline constexpr uint32_t kRiseLimit = 224;      // float
inline constexpr uint32_t kParams = 228;         // RollingBodyParams, ten words
inline constexpr uint32_t kShapeCentre = 268;    // Vec4 of the embedded sphere shape
inline constexpr uint32_t kShapeSize = 284;
inline constexpr uint32_t kShapeKind = 328;
inline constexpr uint32_t kStepAccumulator = 332;
inline constexpr uint32_t kStepRate = 336;       // 1 after construction
inline constexpr uint32_t kFlags = 340;          // byte, cleared with its word
inline constexpr uint32_t kBrakePending = 344;   // byte
inline constexpr uint32_t kSteeringEnabled = 345;  // byte
inline constexpr uint32_t kInContact = 346;      // byte
inline constexpr uint32_t kSlotRiseNotify = 18;  // virtual slot called when a rise speed is set
inline constexpr uint32_t kSlotContact = 8;      // (the heaviest ContactSample)
inline constexpr uint32_t kSlotGround = 18;      // no argument: a contact with level ground
inline constexpr uint32_t kHoldAcceleration = 8;  // u16: non-zero keeps the acceleration out
inline constexpr uint32_t kSlotResolve = 17;     // (ContactSet*): the contact resolution
inline constexpr uint8_t kFlagKeepOwner = 0x1;
inline constexpr uint8_t kFlagScaleDisplacement = 0x2;
inline constexpr uint8_t kFlagHoldDisplacement = 0x4;
inline constexpr uint8_t kIdentityOrder = 4;     // the Euler order the identity rotations are built with
}  // namespace RollingBody

// The contact list a rolling body's step gathers, and its samples.
namespace ContactSet {
inline constexpr uint32_t kSamples = 12;  // ContactSample array
inline constexpr uint32_t kCount = 16;    // u32
}  // namespace ContactSet

// What the step adds to a contact query for a body with a shape object, and the shape object.
namespace RollingBodyQuery {
inline constexpr uint32_t kShapeObject = 44;
inline constexpr uint32_t kShapeWord = 48;
inline constexpr uint32_t kPreparePasses = 4;  // refinement passes of the bounds computation
inline constexpr uint32_t kShapePackage = 28;  // in the shape object
inline constexpr uint32_t kShapeId = 32;
inline constexpr uint32_t kShapeMatrix = 136;
inline constexpr uint32_t kRootTable = 100;    // IdTable in the package's data root
inline constexpr uint32_t kEntrySize = 20;
inline constexpr uint32_t kEntryObject = 12;
inline constexpr uint32_t kSlotGather = 11;    // (set, 0, 1, 0)
}  // namespace RollingBodyQuery

// The scene node that shows a body.
namespace RollingBodyOwner {
inline constexpr uint32_t kMatrixValid = 126;  // byte
inline constexpr uint32_t kPosition = 200;     // Vec4
inline constexpr uint32_t kRotation = 216;     // Quat
}  // namespace RollingBodyOwner

namespace ContactSample {
inline constexpr uint32_t kBodyPoint = 16;    // Vec4
inline constexpr uint32_t kSurfacePoint = 32;  // Vec4
inline constexpr uint32_t kWeight = 56;        // float, the penetration depth
inline constexpr uint32_t kFlags = 63;         // byte
inline constexpr uint8_t kIgnored = 0x8;
inline constexpr uint32_t kSize = 68;
}  // namespace ContactSample

// RollingBodyParams: ten words, stored at +228 and partly rewritten in place.
namespace RollingBodyParams {
inline constexpr uint32_t kRadius = 0;
inline constexpr uint32_t kGravity = 4;
inline constexpr uint32_t kMass = 8;
inline constexpr uint32_t kRestitution = 12;    // stored as the bounce factor: + 1
inline constexpr uint32_t kFriction = 16;       // stored as min(half x friction, half)
inline constexpr uint32_t kRollDamping = 20;    // stored as the roll factor: (1 - d) / radius^2
inline constexpr uint32_t kSteeringSpin = 24;   // stored scaled
inline constexpr uint32_t kSpinLimit = 28;
inline constexpr uint32_t kSteeringScale = 32;
inline constexpr uint32_t kSpeedLimit = 36;     // stored scaled
inline constexpr uint32_t kWords = 10;
}  // namespace RollingBodyParams

// The fields of the node base that a body pair copies, and the scene object that carries a body.
namespace RollingBodyPairFields {
inline constexpr uint32_t kCollisionGroup = 60;  // u16
inline constexpr uint32_t kFlags62 = 62;  // u16
inline constexpr uint32_t kOwnerBody = 328;      // in the owning scene object: its RollingBody
inline constexpr uint32_t kOwnerTransform = 136;  // in the owning scene node: its Matrix4
inline constexpr uint32_t kSlotDescriptor = 2;
inline constexpr uint32_t kSlotTakeVelocity = 15;  // (Vec4*)
inline constexpr uint16_t kKeptFlags = 0x2;
inline constexpr uint32_t kBodySize = 348;
}  // namespace RollingBodyPairFields

// BodyPair: the two-sided record of a pair collision test; side n's fields at the given stride.
namespace BodyPair {
inline constexpr uint32_t kPosition = 0;  // Vec4 per side
inline constexpr uint32_t kNormal = 32;   // Vec4
inline constexpr uint32_t kOwner = 80;    // per side
inline constexpr uint32_t kShape = 88;    // per side
inline constexpr uint32_t kTransform = 96;  // per side
inline constexpr uint32_t kRadius = 168;  // per side
inline constexpr uint32_t kFloat176 = 176;  // per side
inline constexpr uint32_t kDepth = 216;
inline constexpr uint32_t kCollisionGroup = 220;  // u16 per side: the body's collision group
inline constexpr uint32_t kFlags = 224;    // u16 per side
inline constexpr uint32_t kFilled = 228;   // byte per side
inline constexpr uint32_t kSide = 232;     // byte
}  // namespace BodyPair
