// ProximityTrigger: a registered object (612 bytes) that fires a screen message and a progress
// flag when the controlled character comes near, and finishes on a flag or a countdown.
#pragma once

#include <cstdint>

namespace ProximityTrigger {
inline constexpr uint32_t kResult = 552;
inline constexpr uint32_t kOptions = 556;
inline constexpr uint32_t kMessage = 560;
inline constexpr uint32_t kFireFlag = 564;
inline constexpr uint32_t kDoneFlag = 568;
inline constexpr uint32_t kNeedFlag = 572;
inline constexpr uint32_t kInner = 576;        // f32, squared by the set-up
inline constexpr uint32_t kOuter = 580;        // f32, squared by the set-up
inline constexpr uint32_t kLength = 584;       // f32
inline constexpr uint32_t kMargin = 588;       // f32
inline constexpr uint32_t kLateStart = 592;    // f32: length - margin
inline constexpr uint32_t kCountdown = 596;    // CountdownTimer
inline constexpr uint32_t kFinished = 604;
inline constexpr uint32_t kFired = 608;        // byte
inline constexpr uint32_t kSize = 612;
inline constexpr uint32_t kNoFlag = 0x44000000u;
inline constexpr uint32_t kOptionFinish = 0x1;
inline constexpr uint32_t kOptionSaved = 0x100;
inline constexpr uint32_t kOptionGroup9 = 0x40;
// The placement record's fields.
inline constexpr uint32_t kRecordOptions = 36;
inline constexpr uint32_t kRecordMessage = 52;
inline constexpr uint32_t kRecordFireFlag = 56;
inline constexpr uint32_t kRecordDoneFlag = 60;
inline constexpr uint32_t kRecordInner = 64;
inline constexpr uint32_t kRecordOuter = 68;
inline constexpr uint32_t kRecordLength = 72;
inline constexpr uint32_t kRecordMargin = 76;
inline constexpr uint32_t kRecordNeedFlag = 80;
// The screen's message member.
inline constexpr uint32_t kScreenMember = 396;
}  // namespace ProximityTrigger
