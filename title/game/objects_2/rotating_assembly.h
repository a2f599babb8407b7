// RotatingAssemblyObject: turns its orientation towards a target at set rates and carries linked
// parts with sound lists and effect objects.
#pragma once

#include <cstdint>

namespace RotatingAssemblyObject {
inline constexpr uint32_t kTurnMode = 1020;     // s32, 1 = turning
inline constexpr uint32_t kSeenState = 1024;    // s32
inline constexpr uint32_t kRequested = 1028;    // s32, 0 on, 1 off
inline constexpr uint32_t kRates = 1032;        // Vec4, per second
inline constexpr uint32_t kYawRate = 1036;      // f32
inline constexpr uint32_t kTarget = 1048;       // Vec4
inline constexpr uint32_t kTargetYaw = 1052;    // f32
inline constexpr uint32_t kApplied = 1064;      // Vec4
inline constexpr uint32_t kYawUp = 1080;        // byte, 1 = yaw increasing
inline constexpr uint32_t kStart = 1084;        // Vec4
inline constexpr uint32_t kSounds = 1100;       // four SoundLists of 8 bytes
inline constexpr uint32_t kSoundLists = 4;
inline constexpr uint32_t kSoundListSize = 8;
inline constexpr uint32_t kEffects = 1132;      // five pointers
inline constexpr uint32_t kEffectCount = 5;
inline constexpr uint32_t kClearedWords = 13;   // the sound lists and the effect pointers
inline constexpr uint32_t kSize = 1152;
inline constexpr uint32_t kOff = 1;
inline constexpr uint32_t kEffectReleased = 0x20;  // in the effect object's flag word
inline constexpr uint32_t kMessageOn = 0;
inline constexpr uint32_t kMessageOff = 1;
inline constexpr uint32_t kMessageTurn = 2;
inline constexpr uint32_t kParts = 8;           // resource child slots carried along
inline constexpr uint32_t kSelfEffect = 1148;   // the effect at the assembly itself
inline constexpr uint32_t kEffectPackage = 0x010000E5;
inline constexpr uint32_t kEffectType = 0x04000244;
inline constexpr uint32_t kEffectFlags = 2;
inline constexpr uint32_t kStartSound = 0x1AF00607;  // once at each part
inline constexpr uint32_t kLoopSound = 0x1AF00608;   // kept on the part's sound list
inline constexpr uint32_t kNotifyOn = 1;
inline constexpr uint32_t kNotifyOff = 2;
inline constexpr uint32_t kLoopVolume = 0xFFFFFFFFu;
}  // namespace RotatingAssemblyObject
