// The NPC's companion display: a game object standing where the NPC stands that grows in and
// shrinks out and owns a render view bound to its own scene object.
#pragma once

#include <cstdint>

// NpcCompanionDisplay (2336 bytes over GameObject).
namespace NpcCompanionDisplay {
inline constexpr uint32_t kMode = 1020;
inline constexpr uint32_t kTypeId = 1024;
inline constexpr uint32_t kVariantId = 1028;
inline constexpr uint32_t kView = 1032;        // NpcCompanionView
inline constexpr uint32_t kDistance = 2324;    // f32
inline constexpr uint32_t kNpc = 2328;         // serial ID of the NPC
inline constexpr uint32_t kScale = 2332;       // f32
inline constexpr uint32_t kSize = 2336;

inline constexpr uint32_t kRetired = 0x1;
inline constexpr uint32_t kFollow = 0x2;
inline constexpr uint32_t kCameraRelative = 0x4;
inline constexpr uint32_t kShrinking = 0x40000000u;
inline constexpr uint32_t kGrowing = 0x80000000u;
inline constexpr uint32_t kScaleStates = 0x3FFFFFFFu;

inline constexpr float kDefaultDistance = 4.0f;
inline constexpr float kSmallScale = 0.05f;
inline constexpr uint32_t kViewKey = 0x06000094u;
inline constexpr uint32_t kMarkerPoint = 0x10000027u;
inline constexpr uint32_t kDistancePoint = 0x1000002Eu;
inline constexpr uint32_t kDistanceQueryFlags = 0x44;
inline constexpr uint32_t kMarkerQueryFlags = 0x4;
inline constexpr uint32_t kFactoryKey41 = 0x41000153u;
inline constexpr uint32_t kFactoryKey42 = 0x42000001u;
inline constexpr uint32_t kSlotShow = 120;
inline constexpr uint32_t kQueryRecordSize = 48;
inline constexpr uint32_t kNpcBearing = 1040;  // of the NPC
}  // namespace NpcCompanionDisplay

// The view member's words this class writes (offsets from the member).
namespace NpcCompanionView {
inline constexpr uint32_t kWord120 = 120;
inline constexpr uint32_t kWidth = 1232;
inline constexpr uint32_t kHeight = 1236;
inline constexpr uint32_t kRect = 1240;        // ViewRect
inline constexpr uint32_t kDepth = 1264;       // f32
inline constexpr uint32_t kVector = 1276;      // Vec4
inline constexpr uint32_t kPictureSize = 128;
inline constexpr uint32_t kConstructWord = 0x800000F0u;
inline constexpr uint32_t kSetupWord = 0x80000000u;
}  // namespace NpcCompanionView

// The camera the camera-relative angle reads.
namespace CompanionCamera {
inline constexpr uint32_t kOwnerCamera = 1208;
}  // namespace CompanionCamera
