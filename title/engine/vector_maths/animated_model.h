// The animated model: a scene node that owns a model instance loaded from a data package, three
// animation slots of tracks and a list of attached effects. Record layouts of the model, its slots
// and the package records its binding reads.
#pragma once

#include <cstdint>

// AnimSlot (32 bytes).
namespace AnimSlot {
inline constexpr uint32_t kSize = 32;
inline constexpr uint32_t kHead = 0;
inline constexpr uint32_t kTail = 4;
inline constexpr uint32_t kFlags = 8;    // u16
inline constexpr uint32_t kMode = 10;    // byte
inline constexpr uint32_t kWeight = 12;  // float
inline constexpr uint32_t kMasks = 16;   // four u32 bone masks
}  // namespace AnimSlot

// AnimatedModel (396 bytes; virtual table guest_data::AnimatedModel_vtable). The scene-node fields
// it uses come first.
namespace AnimatedModel {
inline constexpr uint32_t kSize = 396;
inline constexpr uint32_t kFirstChild = 20;    // list node of the first child (child + 4)
inline constexpr uint32_t kPackageRef = 28;    // PackageRef {package, ID, generation, entry}
inline constexpr uint32_t kBounds = 44;        // bounding box of the node
inline constexpr uint32_t kRenderParams = 76;  // 48-byte render-parameter record
inline constexpr uint32_t kWorldMatrix = 136;  // Matrix4
inline constexpr uint32_t kRate = 248;         // float
inline constexpr uint32_t kInstance = 260;     // guest pointer to the ModelInstance
inline constexpr uint32_t kWord264 = 264;
inline constexpr uint32_t kLevelTable = 268;       // 24-byte level entries
inline constexpr uint32_t kEffects = 272;          // {head, tail} of attached effects
inline constexpr uint32_t kSlotsInUse = 280;       // byte
inline constexpr uint32_t kDrawAttachments = 281;  // byte
inline constexpr uint32_t kLevelCount = 282;       // byte
inline constexpr uint32_t kLevel = 283;            // byte
inline constexpr uint32_t kSlots = 284;            // three AnimSlot records
inline constexpr uint32_t kSlotTotal = 3;
inline constexpr uint32_t kWord380 = 380;
inline constexpr uint32_t kWord384 = 384;
inline constexpr uint32_t kWord388 = 388;
inline constexpr uint32_t kOwnedBlock = 392;  // title-heap block freed by the destructor

// The AnimSlot record i of the model at self.
inline constexpr uint32_t slot(uint32_t self, uint32_t i) {
  return self + kSlots + AnimSlot::kSize * i;
}
}  // namespace AnimatedModel

// ModelInstance (332 bytes): the fields the animated model reads and writes.
namespace ModelInstance {
inline constexpr uint32_t kSize = 332;
inline constexpr uint32_t kOwner = 4;
inline constexpr uint32_t kPassBits = 15;      // byte: draw-pass enable bits; bit 3: a source set
inline constexpr uint32_t kElementCount = 44;  // s32, element records; passed to the pose merge
inline constexpr uint32_t kStateRecord = 60;  // record whose byte +4 holds the state bits
inline constexpr uint32_t kSourceRef = 132;   // PackageRef of the instance's source
inline constexpr uint32_t kFlagSourceSet = 0x08;
// The state record's bits: the pose modifiers stop (0x80) or release (0x10).
inline constexpr uint32_t kStateBits = 4;
inline constexpr uint32_t kStateStop = 0x80;
inline constexpr uint32_t kStateRelease = 0x10;
}  // namespace ModelInstance
