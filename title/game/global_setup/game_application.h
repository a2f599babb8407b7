// The title's application class, the renderer and pad manager subclasses it creates and the heap
// callback it registers.
#pragma once

#include <cstdint>

namespace GameApplication {
inline constexpr uint32_t kName = 4;       // RefString
inline constexpr uint32_t kExit = 8;       // set to 1 when the front end asks for it
inline constexpr uint32_t kTextSlot = 28;  // byte
inline constexpr uint32_t kScreenSize = 420;
inline constexpr uint32_t kCameraOwnerSize = 1364;
inline constexpr uint32_t kRendererSize = 2436;
inline constexpr uint32_t kPadManagerSize = 3268;
inline constexpr uint32_t kRendererInitSlot = 1;
inline constexpr uint32_t kSubmitDisplaySlot = 2;
inline constexpr uint32_t kScreenDeleteSlot = 28;
inline constexpr uint32_t kGameStateWord128 = 128;
}  // namespace GameApplication

// The display record SubmitDisplayRecord builds on its stack.
namespace DisplayRecord {
inline constexpr uint32_t kHalves = 0;  // eight u16: 640, 480, 32, 640, 480, 32, 24, 1
inline constexpr uint32_t kHalfCount = 8;
inline constexpr uint32_t kWord16 = 16;  // 0
inline constexpr uint32_t kByte20 = 20;  // 1; +21..+23 not written
inline constexpr uint32_t kSize = 24;
}  // namespace DisplayRecord
