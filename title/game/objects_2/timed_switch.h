// TimedSwitchSet: a game object that runs a timed challenge over the six timed switches of its
// resource slots, with a countdown on the status display.
#pragma once

#include <cstdint>

namespace TimedSwitchSet {
inline constexpr uint32_t kModeWord = 1020;   // bits 0-1 mode, bits 2-7 the switch bits of slots 0..5
inline constexpr uint32_t kCountdown = 1024;  // s32
inline constexpr uint32_t kFlag = 1028;       // ProgressFlagId, 0 = none
inline constexpr uint32_t kNextShown = 1032;
inline constexpr uint32_t kNextOff = 1036;
inline constexpr uint32_t kInterval = 1040;   // f32
inline constexpr uint32_t kSize = 1044;
inline constexpr uint32_t kModeMask = 3;
inline constexpr uint32_t kKeepMask = 0xFC;
inline constexpr uint32_t kIdle = 0;
inline constexpr uint32_t kShowing = 1;
inline constexpr uint32_t kCounting = 2;
inline constexpr uint32_t kSwitchingOff = 3;
inline constexpr uint32_t kCompleted = 0xFF;  // the word OR 3 once all six are set
inline constexpr uint32_t kSlots = 6;
inline constexpr uint32_t kFirstBit = 2;
inline constexpr uint32_t kDefaultCountdown = 90;
inline constexpr uint32_t kFirstSound = 0x1AF004F7;
inline constexpr uint32_t kEffectPackage = 0x01000038;
inline constexpr uint32_t kEffect = 0x04000150;
inline constexpr uint32_t kSlotSpawn = 118;
inline constexpr uint32_t kListenerSlot = 6;
inline constexpr uint32_t kAbandonFlags = 3;
inline constexpr uint32_t kRecordSeconds = 52;  // f32 of the record
inline constexpr uint32_t kRecordFlag = 56;
inline constexpr uint32_t kSwitchSerial = 8;
}  // namespace TimedSwitchSet

// The status display fields the challenge writes.
namespace TimedSwitchDisplay {
inline constexpr uint32_t kTime = 568;      // f32
inline constexpr uint32_t kShown = 584;     // byte
inline constexpr uint32_t kCount = 600;
inline constexpr uint32_t kTotal = 604;
inline constexpr uint32_t kStyle = 608;
inline constexpr uint32_t kStyleValue = 7;
}  // namespace TimedSwitchDisplay

// TimedSwitch: one of the six switches of a TimedSwitchSet, with a model variant per state and an
// effect per change.
namespace TimedSwitch {
inline constexpr uint32_t kSet = 1020;        // serial ID of the owning set, 0 = none
inline constexpr uint32_t kVariantOff = 1024;
inline constexpr uint32_t kVariantOn = 1028;
inline constexpr uint32_t kEffectShow = 1032;
inline constexpr uint32_t kEffectHide = 1036;
inline constexpr uint32_t kState = 1040;      // 0 hidden, 1 off, 2 on
inline constexpr uint32_t kSize = 1044;
inline constexpr uint32_t kDefaultVariantOff = 0x0200019A;
inline constexpr uint32_t kDefaultVariantOn = 0x0200019B;
inline constexpr uint32_t kDefaultEffectShow = 0x040001EA;
inline constexpr uint32_t kDefaultEffectHide = 0x040001EB;
inline constexpr uint32_t kNoVariant = 0x02000000;
inline constexpr uint32_t kNoEffect = 0x04000000;
inline constexpr uint32_t kModelType = 0x01000055;
inline constexpr uint32_t kEffectPackage = 0x01000038;
inline constexpr uint8_t kMaskBits = 0x88;
inline constexpr uint32_t kItemFlags = 16;      // byte of the model item
inline constexpr uint32_t kItemWorldValid = 126;
inline constexpr uint32_t kSlotItemInit = 6;
// The record fields.
inline constexpr uint32_t kRecordEffectShow = 60;
inline constexpr uint32_t kRecordEffectHide = 64;
inline constexpr uint32_t kRecordVariantOff = 68;
inline constexpr uint32_t kRecordVariantOn = 72;
}  // namespace TimedSwitch
