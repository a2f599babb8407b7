// The dynamics world: the bodies it steps, its two lists of 64-byte constraint records and the
// step parameters; the world body and rigid body records; the swept proxy of a moving body.
// The rigid body's fields shared with the physics routines are in float_routines/rigid_body.h.
#pragma once

#include <cstdint>

// PtrArray (16 bytes): a growable array {capacity, growth step, count, elements}. The world's
// body list, its ConstraintLists and a body group's member list have this layout.
namespace PtrArray {
inline constexpr uint32_t kCapacity = 0x0;
inline constexpr uint32_t kGrowBy = 0x4;
inline constexpr uint32_t kCount = 0x8;
inline constexpr uint32_t kEntries = 0xC;
inline constexpr uint32_t kSize = 16;
}  // namespace PtrArray

// DynamicsWorld: held by the asset manager; no virtual table.
namespace DynamicsWorld {
inline constexpr uint32_t kBodies = 0x0;        // PtrArray of body pointers
inline constexpr uint32_t kRecords = 0x10;      // PtrArray of 64-byte records, kept
inline constexpr uint32_t kStepRecords = 0x20;  // PtrArray of 64-byte records, one sub-step
inline constexpr uint32_t kWakeThreshold = 0x30;
inline constexpr uint32_t kMaxStep = 0x34;
inline constexpr uint32_t kPasses = 0x38;       // solver passes per sub-step
inline constexpr uint32_t kFlags = 0x3C;        // bit 0: the asset manager leaves it alone
}  // namespace DynamicsWorld

// The kinds of a constraint record (its kind word is ConstraintRecord::kKind) and the body
// fields of a kind-3 record (kinds 0 to 2 name their bodies at ConstraintRecord::kBodyA / kBodyB).
namespace ConstraintKind {
inline constexpr uint32_t kJoint = 0;
inline constexpr uint32_t kAngularLimit = 1;
inline constexpr uint32_t kBodyContact = 2;  // handled by the body at kBodyA (slot 26)
inline constexpr uint32_t kPairContact = 3;
inline constexpr uint32_t kCount = 4;
inline constexpr uint32_t kPairFirst = 0x0;
inline constexpr uint32_t kPairSecond = 0x4;
}  // namespace ConstraintKind

// WorldBody (84 bytes): the base of every body the world steps.
namespace WorldBody {
inline constexpr uint32_t kSceneObject = 0x4;  // owner SceneNode, 0 = none
inline constexpr uint32_t kFlags = 0x8;        // low byte of the base's flag word
inline constexpr uint32_t kLinked = 0x44;
inline constexpr uint32_t kPlacement = 0x48;
inline constexpr uint32_t kWorld = 0x4C;
inline constexpr uint32_t kActive = 0x50;    // byte
inline constexpr uint32_t kPostStep = 0x51;  // byte: slot 20 is called
inline constexpr uint32_t kSize = 84;
inline constexpr uint8_t kExcluded = 0x20;   // flag bit: none of the world's passes

// Virtual slots.
inline constexpr uint32_t kSlotGetType = 2;
inline constexpr uint32_t kSlotStepA = 17;
inline constexpr uint32_t kSlotStepC = 18;
inline constexpr uint32_t kSlotStepB = 19;
inline constexpr uint32_t kSlotPostStep = 20;
inline constexpr uint32_t kSlotGetProxy = 22;
inline constexpr uint32_t kSlotResolveContact = 26;
}  // namespace WorldBody

// The RigidBody fields that float_routines/rigid_body.h does not name.
namespace RigidBodyExtra {
inline constexpr uint32_t kReserved132 = 0x84;  // eight floats +132 .. +160
inline constexpr uint32_t kReservedWords = 8;
inline constexpr uint32_t kProxy = 0xA4;       // SweptProxy, owned
inline constexpr uint32_t kDisplay = 0xA8;     // display SceneNode, 0 = none
inline constexpr uint32_t kImpactDamping = 0xB8;
inline constexpr uint32_t kField188 = 0xBC;
inline constexpr uint32_t kField200 = 0xC8;
inline constexpr uint32_t kBodyFlags = 0xD4;
inline constexpr uint32_t kSize = 216;
}  // namespace RigidBodyExtra

// SweptProxy: a moving body's collision shapes and the sweep of its current step.
namespace SweptProxy {
inline constexpr uint32_t kCentre = 0x0;        // Vec4, world space
inline constexpr uint32_t kOffset = 0x10;       // Vec4, body space
inline constexpr uint32_t kDisplacement = 0x20; // Vec4
inline constexpr uint32_t kRotation = 0x30;     // axis x, y, z and angle
inline constexpr uint32_t kOriented = 0x40;     // owning OrientedBody or 0
inline constexpr uint32_t kBody = 0x44;         // owning body when kOriented is 0
inline constexpr uint32_t kImpactTable = 0x48;  // owned FrameDriverTable or 0
inline constexpr uint32_t kShapes = 0x4C;       // owned 64-byte shape records
inline constexpr uint32_t kDepths = 0x50;       // owned float per shape
inline constexpr uint32_t kShapeCount = 0x54;
inline constexpr uint32_t kSubSteps = 0x58;     // s32
inline constexpr uint32_t kContactLimit = 0x5C;
inline constexpr uint32_t kRadius = 0x60;
inline constexpr uint32_t kStepUnit = 0x64;
inline constexpr uint32_t kRotationLever = 0x68;
}  // namespace SweptProxy

// OrientedBody (328 bytes): a RigidBody with an orientation; its inverse inertia, orientation,
// previous orientation and angular velocity are named in float_routines/rigid_body.h.
namespace OrientedBodyFields {
inline constexpr uint32_t kAngularDamping = 0x13C;
inline constexpr uint32_t kField320 = 0x140;
inline constexpr uint32_t kField324 = 0x144;
inline constexpr uint32_t kSize = 328;
}  // namespace OrientedBodyFields

// OrientedBodyExt (384 bytes): motion sums since the last rest sample; the sample ring and its
// clock are the SleepMonitor at RigidBody::kMonitor.
namespace OrientedBodyExt {
inline constexpr uint32_t kMotionSum = 0x148;    // Vec4
inline constexpr uint32_t kRotationSum = 0x158;  // Vec4, axis x angle
inline constexpr uint32_t kClearedWords = 9;     // +328 .. +360
inline constexpr uint32_t kSumWords = 8;
inline constexpr uint32_t kSize = 384;
inline constexpr uint32_t kSlotSetActive = 21;
}  // namespace OrientedBodyExt

// BodyGroup (120 bytes): a WorldBody with a member list and a bounding sphere.
namespace BodyGroupFields {
inline constexpr uint32_t kMembers = 0x54;  // PtrArray of body pointers
inline constexpr uint32_t kSphereCentre = 0x64;
inline constexpr uint32_t kSphereRadius = 0x74;
inline constexpr uint32_t kSize = 120;
inline constexpr uint32_t kMemberGrowBy = 4;
}  // namespace BodyGroupFields

// OwningBodyGroup (164 bytes): a BodyGroup owning a counted object array and a block.
namespace OwningBodyGroup {
inline constexpr uint32_t kObjects = 0x78;
inline constexpr uint32_t kWord128 = 0x80;
inline constexpr uint32_t kWord136 = 0x88;
inline constexpr uint32_t kBlock = 0x8C;
inline constexpr uint32_t kWord160 = 0xA0;
inline constexpr uint32_t kSize = 164;
inline constexpr uint32_t kSlotArrayDelete = 3;
inline constexpr uint32_t kArrayDeleteFlags = 3;
}  // namespace OwningBodyGroup

// The flags of the array-deleting destructors.
namespace DeleteFlags {
inline constexpr uint32_t kFree = 1;
inline constexpr uint32_t kArray = 2;
}  // namespace DeleteFlags

// The WorldBody's collision words from the base class.
namespace BodyGroups {
inline constexpr uint32_t kGroup = 0x3C;   // u16, 0 = meets every group
inline constexpr uint32_t kWord62 = 0x3E;  // u16
}  // namespace BodyGroups

// The BodyPairRecord fields that float_routines/contact.h (ContactRecord) does not name; per
// participant k at the offset plus k times the stride.
namespace BodyPairFields {
inline constexpr uint32_t kOwner = 0x50;        // u32, stride 4
inline constexpr uint32_t kOwnerMatrix = 0x60;  // u32: the owner's +136, stride 4
inline constexpr uint32_t kGroup = 0xDC;        // u16, stride 2
inline constexpr uint32_t kWord62 = 0xE0;       // u16, stride 2
inline constexpr uint32_t kHalfStride = 2;
}  // namespace BodyPairFields

// The scene object that owns a collision body keeps it here.
namespace CollisionOwner {
inline constexpr uint32_t kBody = 0x148;
}  // namespace CollisionOwner

// A body's placement record (+72): the package and typed ID of its placed object, and the
// placement transform.
namespace BodyPlacement {
inline constexpr uint32_t kPackage = 0x1C;
inline constexpr uint32_t kId = 0x20;
inline constexpr uint32_t kMatrix = 0x88;
}  // namespace BodyPlacement

// The model table of a package's data root: an IdTable of 20-byte entries whose word +12 is an
// object.
namespace PackageModels {
inline constexpr uint32_t kTable = 0x64;
inline constexpr uint32_t kEntries = 0x68;  // s32 offset from the field, 0 = none
inline constexpr uint32_t kEntrySize = 20;
inline constexpr uint32_t kEntryObject = 0xC;
}  // namespace PackageModels

// The ItemPool fields of the scene step (the rest are ContactQuery's).
namespace ScenePool {
inline constexpr uint32_t kPlacementCleared = 0x30;
inline constexpr uint32_t kSlotFillQuery = 23;
inline constexpr uint32_t kSlotPrepareStep = 25;
inline constexpr uint32_t kSlotObjectQuery = 11;
inline constexpr uint32_t kFillMode = 2;
inline constexpr uint32_t kFitIterations = 2;
}  // namespace ScenePool
