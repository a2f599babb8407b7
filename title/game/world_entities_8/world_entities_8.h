// Layouts of the eighth group of world entities: the path roller and arc hopper shells their
// creators build, the timed tally and the members of the switch family with fields of their own.
#pragma once

#include <cstdint>

// The two moving classes whose creators live here: only the fields their constructors write.
namespace RollerHopperShell {
inline constexpr uint32_t kPathRollerSize = 1072;
inline constexpr uint32_t kPathRollerSoundHead = 1020;  // sound owner list {head, tail}
inline constexpr uint32_t kPathRollerSoundTail = 1024;
inline constexpr uint32_t kArcHopperSize = 1108;
inline constexpr uint32_t kArcHopperSoundHead = 1100;
inline constexpr uint32_t kArcHopperSoundTail = 1104;
}  // namespace RollerHopperShell

// TimedTallyObject (1044 bytes over GameObject): counts messages from its linked objects against
// a time limit that the in-game screen shows.
namespace TimedTally {
inline constexpr uint32_t kPlacementFlags = 952;
inline constexpr uint32_t kState = 956;
inline constexpr uint32_t kStage = 964;
inline constexpr uint32_t kCleared1020 = 1020;
inline constexpr uint32_t kBuiltClock = 1024;     // f32 GameClock at construction
inline constexpr uint32_t kTimeLimit = 1028;      // f32 seconds
inline constexpr uint32_t kProgressFlag = 1032;   // ProgressFlagId, 0 = none
inline constexpr uint32_t kCount = 1036;          // s32
inline constexpr uint32_t kTarget = 1040;         // s32
inline constexpr uint32_t kSize = 1044;

// Placement record words.
inline constexpr uint32_t kNodeFlags = 36;
inline constexpr uint32_t kNodeTimeLimit = 52;
inline constexpr uint32_t kNodeProgressFlag = 56;

inline constexpr uint32_t kDefaultTimeLimitBits = 0x40C00000u;  // 6.0
inline constexpr uint32_t kStateCompleted = 1;
inline constexpr uint32_t kStateOpen = 2;

// Stages (+964).
inline constexpr int32_t kStageWaiting = 0;
inline constexpr int32_t kStageStarted = 1;
inline constexpr int32_t kStageCounting = 2;
inline constexpr int32_t kStageTimedOut = 3;
inline constexpr int32_t kStageReached = 4;
inline constexpr int32_t kStageDone = 5;

// Placement flags (+952).
inline constexpr uint32_t kFlagAnyMessageStarts = 0x1;
inline constexpr uint32_t kFlagChain = 0x2;
inline constexpr uint32_t kFlagSwitchLinks = 0x4;
inline constexpr uint32_t kFlagLowBits = 0x7;

// Messages.
inline constexpr uint32_t kMsgCount = 0x1;
inline constexpr uint32_t kMsgStart = 0x80;
inline constexpr uint32_t kMsgLinkOn = 0x200;
inline constexpr uint32_t kMsgLinkOff = 0x400;
inline constexpr uint32_t kMsgFailed = 0x1000;
inline constexpr uint32_t kMsgCompleted = 0x1;

inline constexpr uint32_t kEffectOn = 0x040001EAu;
inline constexpr uint32_t kEffectOff = 0x040001EBu;
inline constexpr uint32_t kLinkSlots = 6;
inline constexpr uint32_t kTimerSelector = 5;
inline constexpr uint32_t kNoFlag = 0x44000000u;

inline constexpr uint32_t kSlotBaseSetUp = 37;
inline constexpr uint32_t kSlotLinkSwitch = 120;
}  // namespace TimedTally

// Own fields of the switch family's larger members (after the 1068-byte SwitchObject base).
namespace SwitchMember {
inline constexpr uint32_t kStruck = 1068;        // byte in SwitchVariant3 and SwitchVariant5
inline constexpr uint32_t kThreshold = 1068;     // s32 in SwitchVariant9
inline constexpr uint32_t kTurnAngle = 1068;     // f32 in SwitchVariant6
inline constexpr uint32_t kTurnTarget = 1072;    // f32 in SwitchVariant6
inline constexpr uint32_t kSizeSmall = 1068;
inline constexpr uint32_t kSizeFlagged = 1072;
inline constexpr uint32_t kSizeRotary = 1076;
}  // namespace SwitchMember
