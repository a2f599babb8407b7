// Character A's radar overlay: the screen-object slots it keeps and the screen-object fields it
// sets.
#pragma once

#include <cstdint>

// Character A's overlay slots.
namespace CharacterARadar {
inline constexpr uint32_t kAimMarker = 4892;   // screen object of the turret's aim marker, or 0
inline constexpr uint32_t kBlipSlots = 4896;   // 10 x screen object, slot k shows radar entry k
inline constexpr uint32_t kBackground = 4936;  // screen object of the radar panel
inline constexpr uint32_t kBlipCount = 10;
}  // namespace CharacterARadar

// The fields of an overlay screen object the radar sets.
namespace RadarScreenObject {
inline constexpr uint32_t kFlags = 60;       // 0x08 made, 0x10 coloured, 0x40 hidden
inline constexpr uint32_t kNodeState = 88;   // i32
inline constexpr uint32_t kWord92 = 92;      // i32
inline constexpr uint32_t kX = 204;          // f32, in the 1280 x 960 screen space
inline constexpr uint32_t kY = 208;          // f32
inline constexpr uint32_t kWord216 = 216;    // f32
inline constexpr uint32_t kWord220 = 220;    // f32
inline constexpr uint32_t kPlacement = 224;  // i32, 3 once placed
inline constexpr uint32_t kColour = 296;     // ScreenColourRecord: +0 blend weight, +4, +8 words
inline constexpr uint32_t kColourWord300 = 300;
inline constexpr uint32_t kColourWord304 = 304;
inline constexpr uint32_t kComponents = 312; // 4 x f32; the fourth is the opacity
inline constexpr uint32_t kOpacity = 324;    // f32
inline constexpr uint32_t kSize = 728;
inline constexpr uint32_t kFlagMade = 0x08;
inline constexpr uint32_t kFlagColoured = 0x10;
inline constexpr uint32_t kFlagHidden = 0x40;
inline constexpr uint32_t kSlotClose = 5;
inline constexpr uint32_t kSlotRefresh = 21;
inline constexpr uint32_t kSlotRelease = 28;
inline constexpr uint32_t kOpacityComponent = 3;
inline constexpr uint32_t kClosedState = 4;
}  // namespace RadarScreenObject

// The current camera's position and look-at point, as the overlays read them.
namespace OverlayCamera {
inline constexpr uint32_t kPosition = 644;  // 4 x f32
inline constexpr uint32_t kLookAt = 660;    // 4 x f32
}  // namespace OverlayCamera

// The record a flagged object's linked object fills with its aim point and radius (48 bytes).
namespace ViewRayRecord {
inline constexpr uint32_t kPoint = 0;    // 4 x f32
inline constexpr uint32_t kRadius = 32;  // f32
inline constexpr uint32_t kSize = 48;
}  // namespace ViewRayRecord
