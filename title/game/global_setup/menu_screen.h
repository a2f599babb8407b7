// The menu screens and their item screens: the fields that their holders fill in.
#pragma once

#include <cstdint>

// MenuScreen: the parameters its holder copies in on every instantiation.
namespace MenuScreen {
inline constexpr uint32_t kLayoutWidth = 204;   // f32
inline constexpr uint32_t kLayoutHeight = 208;  // f32
inline constexpr uint32_t kStyle = 224;         // s32
inline constexpr uint32_t kItems = 372;         // array of 72-byte item holders
inline constexpr uint32_t kItemCount = 376;     // s32
}  // namespace MenuScreen

// The item screens of a menu: their menu and the holder's item flags.
namespace MenuItemScreen {
inline constexpr uint32_t kMenu = 744;
inline constexpr uint32_t kItemFlags = 748;
inline constexpr uint32_t kTakeSettingsSlot = 45;  // (holder): takes its settings from the holder
}  // namespace MenuItemScreen
