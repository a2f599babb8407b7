// The graphics library's own state words: one word per render state (by render-state number),
// the texture-stage states, and the dirty bits of the groups it applies before the next draw.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/symbols/platform.h"

namespace GfxRenderState {
inline constexpr uint32_t kAlphaTestEnable = 60;
inline constexpr uint32_t kBlendEnable = 59;
inline constexpr uint32_t kBlendSource = 62;
inline constexpr uint32_t kBlendDestination = 63;
inline constexpr uint32_t kFogEnable = 92;
inline constexpr uint32_t kDeferred103 = 103;
inline constexpr uint32_t kFogColour = 138;
inline constexpr uint32_t kFillMode = 139;
inline constexpr uint32_t kDepthBufferMode = 143;  // 0 off, 1 on, 2 w-buffer
inline constexpr uint32_t kCullMode = 147;         // 0 none, else the winding culled (0x900, 0x901)
inline constexpr uint32_t kOcclusionCull = 161;
inline constexpr uint32_t kControl = 165;
inline constexpr uint32_t kCount = 166;
}  // namespace GfxRenderState

// The texture-stage states: 4 stages of 32 words.
namespace GfxStageState {
inline constexpr uint32_t kColourOperation = 12;
inline constexpr uint32_t kAlphaOperation = 16;
inline constexpr uint32_t kWordsPerStage = 32;
}  // namespace GfxStageState

// Where the library keeps word `word` of stage `stage`'s texture-stage states.
inline uint32_t gfx_stage_state_address(uint32_t stage, uint32_t word) {
  return guest_data::Gfx_TextureStageStates + 4 * (stage * GfxStageState::kWordsPerStage + word);
}

// Bits of the library's dirty-flags word.
namespace GfxDirty {
inline constexpr uint32_t kCombiners = 0x800;
inline constexpr uint32_t kDeferred103 = 0x3000;
inline constexpr uint32_t kFog = 0x2000;
}  // namespace GfxDirty

// NV2A methods the state stand-ins push.
namespace Nv2aState {
inline constexpr uint32_t kZStencilClearValue = 0x1D8C;
inline constexpr uint32_t kColourClearValue = 0x1D90;
inline constexpr uint32_t kClearSurface = 0x1D94;  // the clear flags: 0x01 depth, 0x02 stencil,
                                                   // 0x10 to 0x80 red, green, blue, alpha
inline constexpr uint32_t kClearRectHorizontal = 0x1D98;    // x2 << 16 | x1, inclusive
inline constexpr uint32_t kClearRectVertical = 0x1D9C;      // y2 << 16 | y1
inline constexpr uint32_t kClearWholeSurface = 0x0FFF0000;  // 0 to 4095: the surface clips it
inline constexpr uint32_t kAlphaTestEnable = 0x0300;
inline constexpr uint32_t kBlendEnable = 0x0304;
inline constexpr uint32_t kBlendSource = 0x0344;
inline constexpr uint32_t kBlendDestination = 0x0348;
inline constexpr uint32_t kFogColour = 0x02A8;
inline constexpr uint32_t kCullFaceEnable = 0x0308;
inline constexpr uint32_t kDepthTestEnable = 0x030C;
inline constexpr uint32_t kCullFace = 0x039C;
inline constexpr uint32_t kFrontFace = 0x03A0;
inline constexpr uint32_t kCullBack = 0x0405;
inline constexpr uint32_t kFrontPolygonMode = 0x038C;  // 0x1B00 points, 0x1B01 lines, 0x1B02 solid
inline constexpr uint32_t kBackPolygonMode = 0x0390;
inline constexpr uint32_t kWindingFlip = 0x1;  // 0x900 clockwise, 0x901 counter-clockwise
inline constexpr uint32_t kConstantLoad = 0x1EA4;   // the first constant register of an upload
inline constexpr uint32_t kConstantUpload = 0x0B80;  // 16 methods, each the next constant word
inline constexpr uint32_t kConstantUploadMethods = 16;
}  // namespace Nv2aState

// A rectangle of the clear and of the scissor: {x1, y1, x2, y2}, the second corner exclusive.
namespace GfxClearRect {
inline constexpr uint32_t kX1 = 0;
inline constexpr uint32_t kY1 = 4;
inline constexpr uint32_t kX2 = 8;
inline constexpr uint32_t kY2 = 12;
inline constexpr uint32_t kSize = 16;
}  // namespace GfxClearRect

// The library's device object (guest_data::Gfx_DevicePointer holds its address): the pushbuffer
// the method writers fill. Put is the address the next word goes to; writes stop at the limit,
// past which one word stays free for the jump back to the start.
// The rest is the library's own bookkeeping of the device: the pushbuffer's size, the
// presentation interval, the NV2A surface format word of the frame buffers, the memory blocks of
// the colour and depth buffers, and the records of the three frame surfaces (GfxSurface::kSize
// each): the back buffer, the front buffer (shown) and the depth-stencil surface.
namespace GfxDevice {
inline constexpr uint32_t kPushPut = 0x0;
inline constexpr uint32_t kPushLimit = 0x4;
inline constexpr uint32_t kPushStart = 0x8;
inline constexpr uint32_t kPushBytes = 0xC;
inline constexpr uint32_t kPresentInterval = 0x10;
inline constexpr uint32_t kColourBlock = 0x14;
inline constexpr uint32_t kDepthBlock = 0x18;
inline constexpr uint32_t kBackSurface = 0x20;
inline constexpr uint32_t kFrontSurface = 0x38;
inline constexpr uint32_t kDepthSurface = 0x50;
inline constexpr uint32_t kLastFlip = 0x68;  // put position after the last flip (physical; 0: none)
inline constexpr uint32_t kSize = 0x6C;
}  // namespace GfxDevice

// The NV2A's pushbuffer registers in the register window, and the jump word of the pushbuffer.
namespace Nv2aPushbuffer {
inline constexpr uint32_t kDmaPutRegister = 0xFD800040;  // physical address of the put position
inline constexpr uint32_t kDmaGetRegister = 0xFD800044;  // how far the GPU has read
inline constexpr uint32_t kPhysicalMask = 0x7FFFFFFF;
inline constexpr uint32_t kJump = 0x20000000;  // | physical target
inline constexpr uint32_t kJumpTargetMask = 0x1FFFFFFC;
inline constexpr uint32_t kWaitMs = 1;  // the sleep between looks at the GPU's progress
// One method of one data word in the pushbuffer: its header, then the word.
inline constexpr uint32_t kHeader = 0;
inline constexpr uint32_t kValue = 4;
inline constexpr uint32_t kOneWordMethodSize = 8;
}  // namespace Nv2aPushbuffer

// A GPU register (or another word another thread changes, such as the count of vertical blanks
// the interrupt routine keeps), shared with the GPU's device thread while the title runs: read
// afresh each time, and written after the memory it covers (DMA_PUT after the words it publishes).
inline uint32_t gfx_register_load(uint32_t address) {
  return __atomic_load_n(reinterpret_cast<uint32_t*>(guest_ptr(address)), __ATOMIC_ACQUIRE);
}

inline void gfx_register_store(uint32_t address, uint32_t value) {
  __atomic_store_n(reinterpret_cast<uint32_t*>(guest_ptr(address)), value, __ATOMIC_RELEASE);
}

// The pushbuffer starting over: a jump to the start of the device's pushbuffer is written at
// `put`, DMA_PUT is pointed at the start, and the writer sleeps (each sleep returning to `ret`)
// until the GPU has read up to it. Returns the start, the next put position.
inline uint32_t gfx_push_wrap(GuestContext& c, uint32_t ret, uint32_t device, uint32_t put) {
  uint32_t start = ld32(device + GfxDevice::kPushStart);
  uint32_t start_physical = start & Nv2aPushbuffer::kPhysicalMask;
  st32(put, Nv2aPushbuffer::kJump | (start_physical & Nv2aPushbuffer::kJumpTargetMask));
  gfx_register_store(Nv2aPushbuffer::kDmaPutRegister, start_physical);
  while (gfx_register_load(Nv2aPushbuffer::kDmaGetRegister) != start_physical)
    c.icall_std(ret, guest_addr::Xapi_Sleep, Nv2aPushbuffer::kWaitMs);
  return start;
}
