// FrontEndRoot: the task at the top of the front-end tree, owner of the front-end screen, the
// game-start task and the intro sequence.
#pragma once

#include <cstdint>

namespace FrontEndRoot {
inline constexpr uint32_t kWord120 = 120;
inline constexpr uint32_t kScreen = 124;     // the owned FrontEndScreen
inline constexpr uint32_t kGameStart = 128;  // the owned GameStartTask
inline constexpr uint32_t kIntro = 132;      // the owned intro sequence
inline constexpr uint32_t kWord136 = 136;
inline constexpr uint32_t kWord140 = 140;  // -1 after construction
inline constexpr uint32_t kSize = 144;

inline constexpr uint32_t kOwnedDeleteSlot = 28;  // (1): the owned tasks' destruction
// The SettingsBlock bytes that choose what the screen shows first.
inline constexpr uint32_t kSettingsLoadSettings = 70;
inline constexpr uint32_t kSettingsSkipIntro = 71;
}  // namespace FrontEndRoot
