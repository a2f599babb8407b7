// The screen-host SmallObject (308 bytes, vtable 0x2F2498's class), its linked screen item and the
// picture surface it shows.
#pragma once

#include <cstdint>

namespace ScreenHostSmallObject {
inline constexpr uint32_t kScene = 120;      // SmallObject base: scene object with the keyed array
inline constexpr uint32_t kItem = 296;       // LinkedScreenItem, or 0
inline constexpr uint32_t kEntry = 300;      // registry entry named at preparation, or 0
inline constexpr uint32_t kPicture = 304;    // PictureSurface, or 0
inline constexpr uint32_t kPictureSize = 1292;
}  // namespace ScreenHostSmallObject

namespace LinkedScreenItem {
inline constexpr uint32_t kFlags = 60;       // flag word; byte bit 0 checked by the update
inline constexpr uint32_t kState = 88;
inline constexpr uint32_t kLinked = 92;
inline constexpr uint32_t kWord348 = 348;
inline constexpr uint32_t kMember = 356;     // the embedded member's vtable
inline constexpr uint32_t kTypedId = 364;
inline constexpr uint32_t kMode = 384;
inline constexpr uint32_t kSource = 388;
inline constexpr uint32_t kSize = 396;
inline constexpr uint32_t kModeIdle = 19;
inline constexpr uint32_t kId = 0x61000045u;
inline constexpr uint32_t kStateLinked = 4;
inline constexpr uint32_t kSlotHide = 4;
inline constexpr uint32_t kFlagReleased = 8;
}  // namespace LinkedScreenItem

namespace PictureSurface {
inline constexpr uint32_t kWord120 = 120;
inline constexpr uint32_t kSurface = 1224;
inline constexpr uint32_t kHanded = 1228;
inline constexpr uint32_t kWidth = 1232;
inline constexpr uint32_t kHeight = 1236;
inline constexpr uint32_t kRect = 1240;
inline constexpr uint32_t kSurfaceSize = 512;
inline constexpr uint32_t kRectWidth = 640;
inline constexpr uint32_t kRectHeight = 480;
inline constexpr uint32_t kWord120Built = 0x800000F0u;
inline constexpr uint32_t kWord120Ready = 0x80000000u;
inline constexpr uint32_t kKey = 0x06000094u;
}  // namespace PictureSurface

// The overlay screen object whose ramp fades the picture.
namespace PictureFade {
inline constexpr uint32_t kRamp = 624;
inline constexpr uint32_t kRateBits = 0x3D4CCCCDu;   // 0.05
inline constexpr float kRate = 0.05f;
}  // namespace PictureFade
