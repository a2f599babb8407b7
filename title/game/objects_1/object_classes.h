// The level-object classes of this library: object sizes and the fields their constructors,
// creators and destructors set. Each class's behaviour files add to these namespaces' users only
// through the names given here.
#pragma once

#include <cstdint>

// Allocation sizes of the creators.
namespace ObjectClassSizes {
inline constexpr uint32_t kPathMover = 1068;
inline constexpr uint32_t kRidePlatform = 1300;
inline constexpr uint32_t kPathShuttle = 1228;
inline constexpr uint32_t kResourceNodeVariant = 516;
inline constexpr uint32_t kSmallObject = 296;
inline constexpr uint32_t kRotatorBase = 1048;
inline constexpr uint32_t kHitSpinner = 1136;
inline constexpr uint32_t kFlipWheel = 1068;
inline constexpr uint32_t kPushWheel = 1064;
inline constexpr uint32_t kCarriedObject = 1192;
inline constexpr uint32_t kHeightPlatform = 1036;
inline constexpr uint32_t kRisingPlatform = 1204;
inline constexpr uint32_t kPistonBumper = 1240;
inline constexpr uint32_t kCycleSpinner = 1092;
inline constexpr uint32_t kPathPatroller = 1072;
inline constexpr uint32_t kTwoStateObject = 1036;
}  // namespace ObjectClassSizes

// SoundOwnerList: {first, last} of the sound items started on an object.
namespace SoundOwnerList {
inline constexpr uint32_t kFirst = 0;
inline constexpr uint32_t kLast = 4;
}  // namespace SoundOwnerList

// RotatorBase: a GameObject with a looping-sound list and a countdown timer.
namespace RotatorBase {
inline constexpr uint32_t kSounds = 1032;  // SoundOwnerList
inline constexpr uint32_t kTimer = 1040;   // CountdownTimer
}  // namespace RotatorBase

// HitSpinner: a RotatorBase with a second timer and a second sound list.
namespace HitSpinner {
inline constexpr uint32_t kTimer = 1060;    // CountdownTimer
inline constexpr uint32_t kSounds = 1124;   // SoundOwnerList
}  // namespace HitSpinner

// CycleSpinner: two timers, a sound list and a mode word.
namespace CycleSpinner {
inline constexpr uint32_t kTimerA = 1020;   // CountdownTimer
inline constexpr uint32_t kTimerB = 1028;   // CountdownTimer
inline constexpr uint32_t kWord1060 = 1060;
inline constexpr uint32_t kSounds = 1084;   // SoundOwnerList
}  // namespace CycleSpinner

// PathPatroller: an owned follower and two timers.
namespace PathPatroller {
inline constexpr uint32_t kFollower = 1028;  // PathFollowerTimed, 0 = none
inline constexpr uint32_t kTimerA = 1036;    // CountdownTimer
inline constexpr uint32_t kTimerB = 1052;    // CountdownTimer
}  // namespace PathPatroller

// The SmallObject classes with a fixed key: the fields their constructors set.
namespace KeyedArea {
inline constexpr uint32_t kProgressFlagBits = 0x440000E0u;  // the 3B class's progress flag
}  // namespace KeyedArea

// Game-object virtual slots used here.
namespace GameObjectSlots {
inline constexpr uint32_t kDeleteSelf = 0;  // an owned record's deleting destructor
}  // namespace GameObjectSlots
