// The glow passes: the frame reduced, blurred down a chain of level textures, summed and added
// back over the screen.
#pragma once

#include <cstdint>

// Members of the screen-pass object used by the glow.
namespace GlowTextures {
inline constexpr uint32_t kLevels = 0x90;   // count textures, level i (W/4 >> i) x (H/4 >> i)
inline constexpr uint32_t kReduced = 0xB8;  // (W/4) x (H/4)
inline constexpr uint32_t kSum = 0xBC;      // (W/2) x (H/2)
inline constexpr uint32_t kFormat = 0x12;   // 32-bit A8R8G8B8, linear
inline constexpr uint32_t kUsage = 1;
}  // namespace GlowTextures

namespace GlowPass {
inline constexpr uint32_t kReduceFlags = 0x402;  // pixel shader of the quad, extent from arguments
inline constexpr uint32_t kSumFlags = 0x802;     // grey level, extent from arguments
inline constexpr uint32_t kAdditive = 0x10;
inline constexpr uint32_t kColourArgument = 0x1000;
inline constexpr uint32_t kOpaque = 0xFF000000;
inline constexpr uint32_t kConsoleColour = 0x130;  // CurrentConsole: the tint of the final pass
inline constexpr uint32_t kScreenWidth = 640;
inline constexpr uint32_t kScreenHeight = 480;
inline constexpr uint32_t kReducedBlurShift = 2;
}  // namespace GlowPass

// The glow's own frame on the guest stack from the reduced screen's level on, as its second
// entry finds it: the routine's return address and its count argument lie above it.
namespace GlowFrame {
inline constexpr uint32_t kSelf = 0;    // the screen-pass object
inline constexpr uint32_t kDepth = 4;   // the depth surface saved on entry
inline constexpr uint32_t kColour = 8;  // the render target saved on entry
inline constexpr uint32_t kSize = 12;
inline constexpr uint32_t kCount = kSize + 4;  // the routine's argument
}  // namespace GlowFrame
