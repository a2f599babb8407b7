// The graphics library's device: the presentation parameters it is created and reset with, the
// NV2A methods that bind the frame's surfaces and flip them, the GPU registers it arms, and the
// library's own records of the pushbuffer size, the vertical blank and the screen-space offset.
#pragma once

#include <cstdint>

// The presentation-parameters record (17 words).
namespace GfxPresentParams {
inline constexpr uint32_t kBackBufferWidth = 0;
inline constexpr uint32_t kBackBufferHeight = 4;
inline constexpr uint32_t kBackBufferFormat = 8;   // 5 R5G6B5, 6 A8R8G8B8
inline constexpr uint32_t kAutoDepthStencil = 32;  // non-zero: the device makes a depth buffer
inline constexpr uint32_t kDepthStencilFormat = 36;  // 0x2A D24S8, 0x2C D16
inline constexpr uint32_t kPresentationInterval = 48;
inline constexpr uint32_t kSize = 68;

inline constexpr uint32_t kIntervalImmediate = 0x80000000;
}  // namespace GfxPresentParams

// Format numbers of the frame buffers: the caller names swizzled formats, the library keeps its
// frame buffers linear (the GPU scans them out and renders into them row by row).
namespace GfxFrameFormat {
inline constexpr uint32_t kR5G6B5 = 0x05;
inline constexpr uint32_t kA8R8G8B8 = 0x06;
inline constexpr uint32_t kX8R8G8B8 = 0x07;
inline constexpr uint32_t kD24S8 = 0x2A;
inline constexpr uint32_t kD16 = 0x2C;
inline constexpr uint32_t kLinearR5G6B5 = 0x11;
inline constexpr uint32_t kLinearA8R8G8B8 = 0x12;
inline constexpr uint32_t kLinearX8R8G8B8 = 0x1E;
inline constexpr uint32_t kLinearD24S8 = 0x2E;
inline constexpr uint32_t kLinearD16 = 0x30;
}  // namespace GfxFrameFormat

// NV2A methods of the colour and depth surfaces, and of the flip.
namespace Nv2aSurface {
inline constexpr uint32_t kClipHorizontal = 0x0200;  // width << 16 | x
inline constexpr uint32_t kClipVertical = 0x0204;    // height << 16 | y
inline constexpr uint32_t kFormat = 0x0208;
inline constexpr uint32_t kPitch = 0x020C;        // colour pitch | depth pitch << 16
inline constexpr uint32_t kColourOffset = 0x0210;  // physical address
inline constexpr uint32_t kDepthOffset = 0x0214;   // physical address
inline constexpr int kClipSizeShift = 16;
inline constexpr int kDepthPitchShift = 16;
// The format word: colour format, depth format << 4, layout << 8 and, for a swizzled surface,
// the base-2 logarithms of width and height in bits 16-23 and 24-31.
inline constexpr uint32_t kColourR5G6B5 = 0x3;
inline constexpr uint32_t kColourX8R8G8B8 = 0x4;
inline constexpr uint32_t kColourA8R8G8B8 = 0x8;
inline constexpr uint32_t kColourB8 = 0x9;
inline constexpr uint32_t kDepthZ16 = 0x1;
inline constexpr uint32_t kDepthZ24S8 = 0x2;
inline constexpr int kDepthShift = 4;
inline constexpr uint32_t kLayoutPitch = 0x1u << 8;
inline constexpr uint32_t kLayoutSwizzle = 0x2u << 8;
inline constexpr int kLogWidthShift = 16;
inline constexpr int kLogHeightShift = 24;
}  // namespace Nv2aSurface

namespace Nv2aFlip {
inline constexpr uint32_t kNoOperation = 0x0100;
inline constexpr uint32_t kIncrementWrite = 0x012C;  // the frame just drawn is complete
inline constexpr uint32_t kStall = 0x0130;           // the GPU shows it and waits for the flip
// The no-operation word that carries the flip's pacing: 1 | interval << 5 | immediate << 8.
inline constexpr uint32_t kParameter = 0x1;
inline constexpr int kIntervalShift = 5;
inline constexpr uint32_t kIntervalMask = 0x7;
inline constexpr uint32_t kImmediate = 0x1u << 8;
}  // namespace Nv2aFlip

// The GPU's interrupt enables the device arms so that vertical blanks reach its routine.
namespace Nv2aInterrupt {
inline constexpr uint32_t kPmcEnable = 0xFD000140;      // 1: interrupts to the processor
inline constexpr uint32_t kPcrtcStatus = 0xFD600100;    // bit 0: a vertical blank is pending
inline constexpr uint32_t kPcrtcEnable = 0xFD600140;    // bit 0: vertical blanks raised
inline constexpr uint32_t kVerticalBlank = 0x1;
inline constexpr uint32_t kPmcHardware = 0x1;
inline constexpr uint32_t kGpuInterruptLevel = 3;  // the bus level the GPU interrupts on
}  // namespace Nv2aInterrupt

// The library's vertical-blank record: the routine to run at each blank (0: none), the count of
// blanks seen, and whether the interrupt routine is connected.
namespace GfxVerticalBlank {
inline constexpr uint32_t kCallback = 0;
inline constexpr uint32_t kCount = 4;
inline constexpr uint32_t kConnected = 8;
inline constexpr uint32_t kSize = 12;
}  // namespace GfxVerticalBlank

// The pushbuffer size asked for before the device is made: {size, kick-off size}.
namespace GfxPushBufferSize {
inline constexpr uint32_t kSize = 0;
inline constexpr uint32_t kKickOff = 4;
}  // namespace GfxPushBufferSize

// The kernel's interrupt object as the device hands it to the kernel.
namespace GfxKernelInterrupt {
inline constexpr uint32_t kSize = 44;
inline constexpr uint32_t kLevelSensitive = 0;
inline constexpr uint32_t kShared = 1;
// Kernel export ordinals.
inline constexpr uint32_t kHalGetInterruptVector = 44;
inline constexpr uint32_t kKeConnectInterrupt = 98;
inline constexpr uint32_t kKeInitializeInterrupt = 109;
}  // namespace GfxKernelInterrupt

// The resource type the surface description reports.
namespace GfxSurfaceType {
inline constexpr uint32_t kSurface = 1;
}  // namespace GfxSurfaceType
