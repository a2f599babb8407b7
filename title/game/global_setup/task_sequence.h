// TaskSequence: a task that plays the tasks of a table of holders one after the other as its
// children; IntroSequence runs the start-up table with a pause between steps.
#pragma once

#include <cstdint>

namespace TaskSequence {
inline constexpr uint32_t kState = 120;    // s32: 0 invalid, 1 running, 2 switching
inline constexpr uint32_t kIndex = 124;    // s32: the current step's entry, -1 before the first
inline constexpr uint32_t kCurrent = 128;  // the current task (a child)
inline constexpr uint32_t kNext = 132;     // the next task (a child waiting to take over)
inline constexpr uint32_t kTable = 136;    // 8-byte entries, word 0 a TaskHolder
inline constexpr uint32_t kCount = 140;    // s32
inline constexpr uint32_t kOptions = 144;  // bit 0: stay when the last task has ended
inline constexpr uint32_t kSize = 148;

inline constexpr uint32_t kEntrySize = 8;
inline constexpr int32_t kStateInvalid = 0;
inline constexpr int32_t kStateRunning = 1;
inline constexpr int32_t kStateSwitching = 2;
inline constexpr uint32_t kOptionStay = 1;
}  // namespace TaskSequence

namespace IntroSequence {
inline constexpr uint32_t kPause = 148;  // s32 frames
inline constexpr uint32_t kSize = 152;
inline constexpr int32_t kPauseFrames = 30;
inline constexpr int32_t kSteps = 3;
}  // namespace IntroSequence
