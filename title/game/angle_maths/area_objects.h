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
inline constexpr uint32_t kShooterRefusedB = 1u << 17;
}  // namespace AreaObjectFields

namespace AreaResource {
inline constexpr uint32_t kFlags = 36;
inline constexpr uint32_t kRegionId = 52;
inline constexpr uint32_t kSecondId = 56;  // shooter: circle list; guard: the spawn value
inline constexpr uint32_t kDelay = 60;     // guard: the alert delay
}  // namespace AreaResource

// The behaviour fields the two area steps read and write.
namespace AreaStepFields {
inline constexpr uint32_t kEvent = 588;
inline constexpr uint32_t kFlags608 = 608;       // byte; bit 3 runs slot 71
inline constexpr uint32_t kAlertTimer = 936;     // CountdownTimer
inline constexpr uint32_t kTurning = 0x1;        // +952 bit 0
inline constexpr uint32_t kState = 956;
inline constexpr uint32_t kCameraRecord = 1020;  // ObjectParamBlock member
inline constexpr uint32_t kStateParam = 1212;    // f32
inline constexpr uint32_t kReturnState = 1216;
inline constexpr uint32_t kFireArmed = 0x2;      // +1220 bit
inline constexpr uint32_t kEventStart = 0x16000001;
inline constexpr uint32_t kEventLoopEnd = 0x16000008;
inline constexpr uint32_t kEventAnimationEnd = 0x16000004;
inline constexpr uint32_t kEventLeave = 0x16000017;
inline constexpr uint32_t kEventFinish = 0x16000020;
inline constexpr uint32_t kEventFire = 0x16000023;
inline constexpr uint32_t kAlertState = 13;
inline constexpr uint32_t kSpawnPointMessage = 0x1000000D;
inline constexpr uint32_t kFirePointMessage = 0x10000040;
inline constexpr uint32_t kGuardSpawnItem = 0x020000B6;
inline constexpr uint32_t kFireItem = 0x020000BA;
inline constexpr uint32_t kFirePackage = 0x010000A6;
inline constexpr uint32_t kFireType = 0x0400016D;
inline constexpr uint32_t kFireFlags = 0x19E8;
inline constexpr uint32_t kFireAngleBits = 0x3E20D97C;  // 0.15707964
inline constexpr uint32_t kSlot71 = 71;
inline constexpr uint32_t kSlot34 = 34;
inline constexpr uint32_t kSlot124 = 124;
inline constexpr uint32_t kGuardStates = 8;     // states 9 to 16
inline constexpr uint32_t kGuardFirstState = 9;
inline constexpr uint32_t kShooterStates = 17;  // states 0 to 16
}  // namespace AreaStepFields

// The spawn record the guard hands to the projectile spawner, and the shooter's entity record.
namespace AreaSpawnRecord {
inline constexpr uint32_t kScene = 0;
inline constexpr uint32_t kPoint = 4;
inline constexpr uint32_t kWord20 = 20;
inline constexpr uint32_t kValue = 40;
inline constexpr uint32_t kType = 44;
inline constexpr uint32_t kItem = 48;
inline constexpr uint32_t kSize = 52;
}  // namespace AreaSpawnRecord

namespace AreaFireRecord {
inline constexpr uint32_t kScene = 0;
inline constexpr uint32_t kPoint = 4;
inline constexpr uint32_t kSpeed = 20;     // 50.0
inline constexpr uint32_t kTarget = 24;    // Vec4
inline constexpr uint32_t kPackageA = 40;
inline constexpr uint32_t kItem = 44;
inline constexpr uint32_t kPackageB = 48;
inline constexpr uint32_t kType = 52;
inline constexpr uint32_t kFloat68 = 68;   // 0.3
inline constexpr uint32_t kAngle = 72;
inline constexpr uint32_t kSerial = 76;
inline constexpr uint32_t kSize = 80;
}  // namespace AreaFireRecord

// The transform record the attachment query fills (position first).
namespace AreaPointBuffer {
inline constexpr uint32_t kSize = 48;
}  // namespace AreaPointBuffer
