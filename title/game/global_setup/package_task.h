// PackageTask: a small task bound to a data package by key; DefaultFovView: a view with a
// 45-degree angle; the title application's message handler.
#pragma once

#include <cstdint>

namespace PackageTask {
inline constexpr uint32_t kWord120 = 120;
inline constexpr uint32_t kWord124 = 124;
inline constexpr uint32_t kRecord = 128;  // a record whose first word is a typed ID
inline constexpr uint32_t kKey = 132;     // the package key, -1 after construction
inline constexpr uint32_t kWord136 = 136;
inline constexpr uint32_t kPackage = 140;  // the package found for the key
inline constexpr uint32_t kSize = 144;
inline constexpr uint32_t kHandOverSlot = 14;
}  // namespace PackageTask

namespace DefaultFovView {
inline constexpr uint32_t kAngle = 1032;  // f32, 45.0
}  // namespace DefaultFovView

// The title application: its exit word and its argument list.
namespace TitleApp {
inline constexpr uint32_t kExit = 8;        // 2 = relaunch
inline constexpr uint32_t kArguments = 12;  // StringArray
inline constexpr uint32_t kExitRelaunch = 2;
inline constexpr uint32_t kMessageQuery = 0x10001;
inline constexpr uint32_t kMessageRelaunchDropSwitch = 0x10002;
inline constexpr uint32_t kMessageRelaunch = 0x10003;
}  // namespace TitleApp

// The renderer object's rectangle {x, y, w, h}.
namespace RendererRect {
inline constexpr uint32_t kRect = 56;
}  // namespace RendererRect
