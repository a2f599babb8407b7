// Fields the area guard and area shooter set-ups and the shooter's rating use.
#pragma once

#include <cstdint>

namespace AreaObjectFields {
inline constexpr uint32_t kModelVariant = 852;
inline constexpr uint32_t kModelType = 856;
inline constexpr uint32_t kFlags952 = 952;
inline constexpr uint32_t kBehaviourFlags = 1220;
inline constexpr uint32_t kRegion = 1224;      // AssetRefB, owned
inline constexpr uint32_t kSpawnValue = 1228;  // f32 (guard)
inline constexpr uint32_t kAlertDelay = 1232;  // f32 (guard)
inline constexpr uint32_t kItemIdSlots = 400;  // the model item's slot-owning object
inline constexpr float kDefaultSpawnValue = 100.0f;
inline constexpr float kDefaultAlertDelay = 2.0f;
inline constexpr uint32_t kFloatMaxBits = 0x7F7FFFFF;  // 3.4028235e38
inline constexpr uint32_t kGuardFlags = 0x11;
inline constexpr uint32_t kShooterFlags = 0x8FF;
inline constexpr uint32_t kGuardBehaviourFlag = 0x1000;
inline constexpr uint32_t kShooterBehaviourFlag = 0x4;
inline constexpr uint32_t kShooterRefusedA = 0x80;
inline constexpr uint32_t kShooterRefusedB = 0x20000;
}  // namespace AreaObjectFields

namespace AreaResource {
inline constexpr uint32_t kFlags = 36;
inline constexpr uint32_t kRegionId = 52;
inline constexpr uint32_t kSecondId = 56;  // shooter: circle list; guard: the spawn value
inline constexpr uint32_t kDelay = 60;     // guard: the alert delay
}  // namespace AreaResource
