// The title's main routine, the application object's run (start-up stages, frame loop, shut-down
// stages, relaunch) and the engine application class between the base class (Application,
// title/engine/core/app_stages.h) and the game's own.
#pragma once

#include <cstdint>

#include "runtime/core/title_idle.h"
#include "title/platform/xapi_save.h"  // LaunchData

// EngineApplication: Application (104 bytes), then these fields.
namespace EngineApplication {
inline constexpr uint32_t kGraphicsInterface = 104;  // handle of the graphics interface, 0 = none
inline constexpr uint32_t kTicksPerFrame60 = 112;    // s32: counter ticks per 1/60 s
inline constexpr uint32_t kSize = 116;

inline constexpr uint32_t kFramesPerSecond = 60;  // the divisor of the counter frequency
// The USB device table of the platform start-up: {device type, maximum} per class.
inline constexpr uint32_t kUsbDeviceClasses = 2;
inline constexpr uint32_t kMaxGamepads = 4;
inline constexpr uint32_t kMaxMemoryUnits = 8;
}  // namespace EngineApplication

// One class of the USB device table the platform start-up hands on: {device type, maximum}.
namespace UsbDeviceClass {
inline constexpr uint32_t kType = 0;
inline constexpr uint32_t kMaximum = 4;
inline constexpr uint32_t kSize = 8;
}  // namespace UsbDeviceClass

// LaunchDateTime: 7 bytes, the local date and time as game code reads it.
namespace LaunchDateTime {
inline constexpr uint32_t kYear = 0;  // u16
inline constexpr uint32_t kMonth = 2;
inline constexpr uint32_t kDay = 3;
inline constexpr uint32_t kHour = 4;
inline constexpr uint32_t kMinute = 5;
inline constexpr uint32_t kSecond = 6;
inline constexpr uint32_t kSize = 7;
}  // namespace LaunchDateTime

// SystemTime: the system library's local time, eight u16 fields.
namespace SystemTime {
inline constexpr uint32_t kYear = 0;
inline constexpr uint32_t kMonth = 2;
inline constexpr uint32_t kDayOfWeek = 4;
inline constexpr uint32_t kDay = 6;
inline constexpr uint32_t kHour = 8;
inline constexpr uint32_t kMinute = 10;
inline constexpr uint32_t kSecond = 12;
inline constexpr uint32_t kMilliseconds = 14;
inline constexpr uint32_t kSize = 16;
}  // namespace SystemTime

