// The screen view's transform update: the view, orientation, projection, screen and
// symmetric-depth matrices handed to the renderer's fixed slots, with the depth clip range and the
// viewport constants of the vertex programs.
#pragma once

#include <cstdint>

// Where the update writes in the renderer object and its neighbours.
namespace ScreenViewOutputs {
inline constexpr uint32_t kRendererViewDirection = 0x944;  // Vec4 after the renderer's eye
inline constexpr uint32_t kScreenPassEye = 0;              // three f32 of the screen-pass object
inline constexpr uint32_t kScreenPassTarget = 12;          // three f32
inline constexpr uint32_t kEyeTargetBytes = 12;
inline constexpr uint32_t kRendererNotifySlot = 8;
// The renderer's dirty bytes (guest_data::RendererStateBytes + n).
inline constexpr uint32_t kScreenDirty = 1;
inline constexpr uint32_t kSymmetricDirty = 2;
inline constexpr uint32_t kViewDirty = 4;
}  // namespace ScreenViewOutputs

// guest_data::ProjectionDepthValues: the projection scale and the two depth values.
namespace ProjectionDepthValues {
inline constexpr uint32_t kScale = 0;
inline constexpr uint32_t kNearDepth = 4;  // K + Az
inline constexpr uint32_t kFarDepth = 8;   // Bz - K
}  // namespace ProjectionDepthValues

// The vertex program constants the viewport loads, and the depth clip call's fixed arguments.
namespace ScreenViewConstants {
inline constexpr uint32_t kUnitRegister = 168;
inline constexpr uint32_t kScaleRegister = 58;
inline constexpr uint32_t kOffsetRegister = 59;
inline constexpr uint32_t kFarClipBits = 0x4B7FFFFF;  // 16777215.0
inline constexpr uint32_t kClipMode = 1;
}  // namespace ScreenViewConstants
