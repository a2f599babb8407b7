// Stand-ins for the graphics library's device: its creation (the device object with its
// pushbuffer, the frame buffers and their surfaces, the GPU's DMA registers pointed at the buffer
// and the vertical-blank interrupt), reset, release and the frame's presentation; the render
// target and the surface description; the vertical-blank callback and wait.
//
// The library's own choices: a pushbuffer of 512 KB when none was asked for; frame buffers kept
// linear (R5G6B5 or A8R8G8B8 colour, D24S8 or D16 depth) in page-aligned contiguous memory, rows
// padded to 64 bytes; two colour buffers exchanged at every presentation.
#include "title/platform/gfx_device.h"

#include "runtime/core/guest.h"
#include "runtime/core/kernel_imports.h"
#include "title/platform/gfx_buffers.h"
#include "title/platform/gfx_resources.h"
#include "title/platform/gfx_state.h"
#include "title/platform/gfx_texture_stage.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kDefaultPushBufferBytes = 512u << 10;
constexpr uint32_t kSmallestPushBufferBytes = 4096;
constexpr uint32_t kPageAlign = 4096;
constexpr uint32_t kDeviceAlign = 16;
constexpr uint32_t kOutOfMemory = 0x8007000E;
constexpr uint32_t kInvalidCall = 0x8876086C;
// How long the device waits for the GPU to take up a new pushbuffer, and the longest wait for a
// vertical blank, in 1 ms sleeps: a runtime without a GPU thread or a vblank source must not hang
// the title.
constexpr uint32_t kGpuStartSleeps = 200;
constexpr uint32_t kVerticalBlankSleeps = 100;

uint32_t frame_surfaces() { return unplaced_datum(guest_unplaced_data::Gfx_FrameSurfaces); }
uint32_t vertical_blank() { return unplaced_datum(guest_unplaced_data::Gfx_VerticalBlank); }

// A frame surface record over `data` (physical): one reference (the device's), kind surface,
// memory not its own (the device gives the buffers back).
void frame_surface_fill(uint32_t surface, uint32_t width, uint32_t height, uint32_t format,
                        uint32_t data, uint32_t pitch) {
  gfx_fill_texture_header(surface, width, height, 1, format, data, pitch);
  st32(surface + GfxBufferHeader::kCommon, (GfxCommon::kKindSurface << GfxCommon::kKindShift) | 1);
  st32(surface + GfxSurface::kParent, 0);
}

// Points the GPU's colour and depth surfaces at these records (depth 0: none): the clip of the
// colour surface's size, the format word, both pitches and both offsets.
void bind_surfaces(GuestContext& c, uint32_t ret, uint32_t colour, uint32_t depth) {
  GfxLevel level = gfx_texture_level(colour, 0);
  uint32_t format = gfx_format_number(colour);
  uint32_t code = Nv2aSurface::kColourA8R8G8B8;
  if (format == GfxFrameFormat::kR5G6B5 || format == GfxFrameFormat::kLinearR5G6B5)
    code = Nv2aSurface::kColourR5G6B5;
  else if (format == GfxFrameFormat::kX8R8G8B8 || format == GfxFrameFormat::kLinearX8R8G8B8)
    code = Nv2aSurface::kColourX8R8G8B8;
  else if (gfx_format_bits(format) == 8)
    code = Nv2aSurface::kColourB8;
  uint32_t depth_code = Nv2aSurface::kDepthZ24S8;
  uint32_t depth_pitch = 0;
  uint32_t depth_data = 0;
  if (depth != 0) {
    uint32_t depth_format = gfx_format_number(depth);
    if (depth_format == GfxFrameFormat::kD16 || depth_format == GfxFrameFormat::kLinearD16)
      depth_code = Nv2aSurface::kDepthZ16;
    depth_pitch = gfx_texture_level(depth, 0).pitch;
    depth_data = ld32(depth + GfxBufferHeader::kData);
  }
  uint32_t word = code | depth_code << Nv2aSurface::kDepthShift;
  if (gfx_format_is_linear(format))
    word |= Nv2aSurface::kLayoutPitch;
  else
    word |= Nv2aSurface::kLayoutSwizzle | gfx_log2_floor(level.width) << Nv2aSurface::kLogWidthShift |
            gfx_log2_floor(level.height) << Nv2aSurface::kLogHeightShift;
  gfx_push_method(c, ret, Nv2aSurface::kClipHorizontal, level.width << Nv2aSurface::kClipSizeShift);
  gfx_push_method(c, ret, Nv2aSurface::kClipVertical, level.height << Nv2aSurface::kClipSizeShift);
  gfx_push_method(c, ret, Nv2aSurface::kFormat, word);
  gfx_push_method(c, ret, Nv2aSurface::kPitch,
              level.pitch | depth_pitch << Nv2aSurface::kDepthPitchShift);
  gfx_push_method(c, ret, Nv2aSurface::kColourOffset, ld32(colour + GfxBufferHeader::kData));
  gfx_push_method(c, ret, Nv2aSurface::kDepthOffset, depth_data);
}

// The frame buffers presentation parameters ask for: the caller names swizzled formats, the
// buffers are their linear kin.
struct FrameLayout {
  uint32_t width, height, colour_format, colour_pitch, colour_bytes;
  bool with_depth;
  uint32_t depth_format, depth_pitch, depth_bytes;
};

FrameLayout frame_layout(uint32_t params) {
  FrameLayout f{};
  f.width = ld32(params + GfxPresentParams::kBackBufferWidth);
  f.height = ld32(params + GfxPresentParams::kBackBufferHeight);
  uint32_t asked = ld32(params + GfxPresentParams::kBackBufferFormat);
  f.colour_format = GfxFrameFormat::kLinearA8R8G8B8;
  if (asked == GfxFrameFormat::kR5G6B5) f.colour_format = GfxFrameFormat::kLinearR5G6B5;
  if (asked == GfxFrameFormat::kX8R8G8B8) f.colour_format = GfxFrameFormat::kLinearX8R8G8B8;
  f.with_depth = ld32(params + GfxPresentParams::kAutoDepthStencil) != 0;
  f.depth_format = ld32(params + GfxPresentParams::kDepthStencilFormat) == GfxFrameFormat::kD16
                       ? GfxFrameFormat::kLinearD16
                       : GfxFrameFormat::kLinearD24S8;
  f.colour_pitch = gfx_level_pitch(f.colour_format, f.width);
  f.colour_bytes = gfx_level_bytes(f.colour_format, f.height, f.colour_pitch);
  f.depth_pitch = gfx_level_pitch(f.depth_format, f.width);
  f.depth_bytes = gfx_level_bytes(f.depth_format, f.height, f.depth_pitch);
  return f;
}

// Whether the device's buffers are those the layout asks for.
bool frame_buffers_match(uint32_t device, const FrameLayout& f) {
  uint32_t back = device + GfxDevice::kBackSurface;
  GfxLevel level = gfx_texture_level(back, 0);
  bool has_depth = ld32(device + GfxDevice::kDepthBlock) != 0;
  if (level.width != f.width || level.height != f.height ||
      gfx_format_number(back) != f.colour_format || has_depth != f.with_depth)
    return false;
  return !has_depth || gfx_format_number(device + GfxDevice::kDepthSurface) == f.depth_format;
}

// The device's buffer blocks and the records of its three frame surfaces over them (the back
// buffer the first half of the colour block, the front buffer the second). The records keep their
// reference counts.
void frame_buffers_fill(uint32_t device, const FrameLayout& f, uint32_t colour, uint32_t depth) {
  st32(device + GfxDevice::kColourBlock, colour);
  st32(device + GfxDevice::kDepthBlock, depth);
  const uint32_t records[3] = {device + GfxDevice::kBackSurface, device + GfxDevice::kFrontSurface,
                               device + GfxDevice::kDepthSurface};
  uint32_t refs[3];
  for (int i = 0; i < 3; ++i) refs[i] = ld32(records[i] + GfxBufferHeader::kCommon) & GfxCommon::kRefMask;
  frame_surface_fill(records[0], f.width, f.height, f.colour_format,
                     colour & GfxBufferHeader::kPhysicalMask, f.colour_pitch);
  frame_surface_fill(records[1], f.width, f.height, f.colour_format,
                     (colour + f.colour_bytes) & GfxBufferHeader::kPhysicalMask, f.colour_pitch);
  if (depth != 0)
    frame_surface_fill(records[2], f.width, f.height, f.depth_format,
                       depth & GfxBufferHeader::kPhysicalMask, f.depth_pitch);
  for (int i = 0; i < 3; ++i)
    if (refs[i] != 0)
      st32(records[i] + GfxBufferHeader::kCommon,
           (ld32(records[i] + GfxBufferHeader::kCommon) & ~GfxCommon::kRefMask) | refs[i]);
}

// Whether the GPU has yet to read up to `position` (physical) of the pushbuffer: the position lies
// after DMA_GET and not after DMA_PUT, in the ring's order (past the buffer's end the GPU goes on
// at its start).
bool gpu_yet_to_read(uint32_t position) {
  uint32_t get = gfx_register_load(Nv2aPushbuffer::kDmaGetRegister);
  uint32_t put = gfx_register_load(Nv2aPushbuffer::kDmaPutRegister);
  if (get <= put) return get < position && position <= put;
  return position > get || position <= put;
}

// Connects the vertical-blank routine to the GPU's interrupt once, through the kernel, and turns
// the GPU's vertical-blank interrupt on.
void connect_vertical_blank(GuestContext& c, GuestSite site) {
  uint32_t record = vertical_blank();
  if (ld32(record + GfxVerticalBlank::kConnected) == 0) {
    uint32_t init_slot = kernel_import_slot(GfxKernelInterrupt::kKeInitializeInterrupt);
    uint32_t connect_slot = kernel_import_slot(GfxKernelInterrupt::kKeConnectInterrupt);
    if (init_slot == 0 || connect_slot == 0) return;
    uint32_t vector = Nv2aInterrupt::kGpuInterruptLevel;
    uint32_t irql = Nv2aInterrupt::kGpuInterruptLevel;
    uint32_t vector_slot = kernel_import_slot(GfxKernelInterrupt::kHalGetInterruptVector);
    if (vector_slot != 0) {
      GuestLocal level(c, 4);
      st32(level.addr(), irql);
      c.icall_std(site(20), ld32(vector_slot), Nv2aInterrupt::kGpuInterruptLevel, level.addr());
      vector = c.g_eax;
      irql = ld8(level.addr());
    }
    uint32_t object = unplaced_datum(guest_unplaced_data::Gfx_InterruptObject);
    c.icall_std(site(21), ld32(init_slot), object,
                unplaced_guest_address(guest_unplaced::Gfx_VerticalBlankInterrupt), 0u, vector,
                irql, GfxKernelInterrupt::kLevelSensitive, GfxKernelInterrupt::kShared);
    c.icall_std(site(22), ld32(connect_slot), object);
    st32(record + GfxVerticalBlank::kConnected, 1);
  }
  gfx_register_store(Nv2aInterrupt::kPcrtcEnable,
                     gfx_register_load(Nv2aInterrupt::kPcrtcEnable) | Nv2aInterrupt::kVerticalBlank);
  gfx_register_store(Nv2aInterrupt::kPmcEnable, Nv2aInterrupt::kPmcHardware);
}

}  // namespace

// (size, kick-off size), stdcall: the pushbuffer size the next device is made with. The GPU is
// told of every method as it is written, so the kick-off size is only kept.
GUEST_UNPLACED(Gfx_SetPushBufferSize) {
  uint32_t record = unplaced_datum(guest_unplaced_data::Gfx_PushBufferSize);
  st32(record + GfxPushBufferSize::kSize, c.arg(0));
  st32(record + GfxPushBufferSize::kKickOff, c.arg(1));
  c.ret(8);
}

// (adapter, device type, window, flags, presentation parameters, out device), stdcall -> 0 with
// the device in the out word and in Gfx_DevicePointer, or 0x8007000E (out word 0) when memory for
// it cannot be had. The device gets its pushbuffer (the size asked for, rounded down to whole
// methods), two colour buffers of the back-buffer size and format and, when asked, a depth buffer;
// the back buffer is the render target. DMA_PUT is pointed at the pushbuffer's start and the
// device waits (briefly) for the GPU to take it up, so none of the first methods is missed; then
// the surfaces are bound and the vertical-blank interrupt is connected. A device that exists
// already is answered again.
GUEST_UNPLACED(Gfx_CreateDevice) {
  uint32_t params = c.arg(4);
  uint32_t out = c.arg(5);
  uint32_t existing = ld32(guest_data::Gfx_DevicePointer);
  if (existing != 0) {
    st32(out, existing);
    c.g_eax = 0;
    c.ret(24);
    return;
  }
  const FrameLayout f = frame_layout(params);
  uint32_t push_bytes =
      ld32(unplaced_datum(guest_unplaced_data::Gfx_PushBufferSize) + GfxPushBufferSize::kSize);
  if (push_bytes == 0) push_bytes = kDefaultPushBufferBytes;
  if (push_bytes < kSmallestPushBufferBytes) push_bytes = kSmallestPushBufferBytes;
  push_bytes &= ~(Nv2aPushbuffer::kOneWordMethodSize - 1);

  uint32_t device = gfx_alloc_physical(c, site(1), GfxDevice::kSize, kDeviceAlign);
  uint32_t push = device != 0 ? gfx_alloc_physical(c, site(2), push_bytes, kPageAlign) : 0;
  uint32_t colour = push != 0 && f.colour_bytes != 0
                        ? gfx_alloc_physical(c, site(3), 2 * f.colour_bytes, kPageAlign)
                        : 0;
  uint32_t depth = colour != 0 && f.with_depth && f.depth_bytes != 0
                       ? gfx_alloc_physical(c, site(4), f.depth_bytes, kPageAlign)
                       : 0;
  if (colour == 0 || (f.with_depth && depth == 0)) {
    gfx_free_physical(c, site(5), colour);
    gfx_free_physical(c, site(5), push);
    gfx_free_physical(c, site(5), device);
    st32(out, 0);
    c.g_eax = kOutOfMemory;
    c.ret(24);
    return;
  }
  guest_fill(device, 0, GfxDevice::kSize);
  st32(device + GfxDevice::kPushPut, push);
  st32(device + GfxDevice::kPushStart, push);
  // One method's room past the limit: the jump back to the start always fits.
  st32(device + GfxDevice::kPushLimit, push + push_bytes - Nv2aPushbuffer::kOneWordMethodSize);
  st32(device + GfxDevice::kPushBytes, push_bytes);
  st32(device + GfxDevice::kPresentInterval, ld32(params + GfxPresentParams::kPresentationInterval));
  uint32_t back = device + GfxDevice::kBackSurface;
  uint32_t depth_surface = depth != 0 ? device + GfxDevice::kDepthSurface : 0;
  frame_buffers_fill(device, f, colour, depth);
  uint32_t frames = frame_surfaces();
  st32(frames + GfxFrameSurfaces::kBackBuffer, back);
  st32(frames + GfxFrameSurfaces::kRenderTarget, back);
  st32(frames + GfxFrameSurfaces::kDepthSurface, depth_surface);
  gfx_add_reference(back);
  gfx_add_reference(depth_surface);

  uint32_t start = push & Nv2aPushbuffer::kPhysicalMask;
  gfx_register_store(Nv2aPushbuffer::kDmaPutRegister, start);
  for (uint32_t i = 0; i < kGpuStartSleeps &&
                       gfx_register_load(Nv2aPushbuffer::kDmaGetRegister) != start;
       ++i)
    c.icall_std(site(6), guest_addr::Xapi_Sleep, Nv2aPushbuffer::kWaitMs);
  st32(guest_data::Gfx_DevicePointer, device);
  bind_surfaces(c, site(7), back, depth_surface);
  connect_vertical_blank(c, site);
  st32(out, device);
  c.g_eax = 0;
  c.ret(24);
}

// (presentation parameters), stdcall -> 0, or 0x8876086C without a device. The device takes the
// new presentation interval; when the parameters ask for other buffers (size, formats, depth or
// none), it waits until the GPU is idle and changes them, the surface records staying the same
// (so references the title holds stay good), and the back buffer with the depth buffer (if any)
// become the targets again; when memory for them cannot be had it keeps the old ones and answers
// 0x8007000E.
GUEST_UNPLACED(Gfx_Reset) {
  uint32_t params = c.arg(0);
  uint32_t device = ld32(guest_data::Gfx_DevicePointer);
  if (device == 0) {
    c.g_eax = kInvalidCall;
    c.ret(4);
    return;
  }
  st32(device + GfxDevice::kPresentInterval,
       ld32(params + GfxPresentParams::kPresentationInterval));
  const FrameLayout f = frame_layout(params);
  uint32_t result = 0;
  if (!frame_buffers_match(device, f)) {
    c.icall_std(site(1), guest_addr::Gfx_BlockUntilNotBusy, 0u);
    uint32_t colour = f.colour_bytes != 0
                          ? gfx_alloc_physical(c, site(2), 2 * f.colour_bytes, kPageAlign)
                          : 0;
    uint32_t depth = colour != 0 && f.with_depth && f.depth_bytes != 0
                         ? gfx_alloc_physical(c, site(3), f.depth_bytes, kPageAlign)
                         : 0;
    if (colour == 0 || (f.with_depth && depth == 0)) {
      gfx_free_physical(c, site(4), colour);
      result = kOutOfMemory;
    } else {
      gfx_free_physical(c, site(4), ld32(device + GfxDevice::kDepthBlock));
      gfx_free_physical(c, site(4), ld32(device + GfxDevice::kColourBlock));
      frame_buffers_fill(device, f, colour, depth);
      c.call_std(site(5), Gfx_SetRenderTarget, device + GfxDevice::kBackSurface,
                 depth != 0 ? device + GfxDevice::kDepthSurface : 0u);
    }
  }
  c.g_eax = result;
  c.ret(4);
}

// () -> 0: waits until the GPU has run every method, forgets the frame surfaces and the
// vertical-blank routine, and gives back the device's memory; Gfx_DevicePointer becomes 0.
// Nothing happens without a device.
GUEST_UNPLACED(Gfx_ReleaseDevice) {
  uint32_t device = ld32(guest_data::Gfx_DevicePointer);
  if (device != 0) {
    c.icall_std(site(1), guest_addr::Gfx_BlockUntilNotBusy, 0u);
    st32(guest_data::Gfx_DevicePointer, 0);
    guest_fill32(frame_surfaces(), 0u, GfxFrameSurfaces::kSize / 4);
    st32(vertical_blank() + GfxVerticalBlank::kCallback, 0);
    gfx_free_physical(c, site(2), ld32(device + GfxDevice::kDepthBlock));
    gfx_free_physical(c, site(2), ld32(device + GfxDevice::kColourBlock));
    gfx_free_physical(c, site(2), ld32(device + GfxDevice::kPushStart));
    gfx_free_physical(c, site(2), device);
  }
  c.g_eax = 0;
  c.ret(0);
}

// (flags; 0 is the default presentation), stdcall -> 0: the frame drawn so far is shown. The
// flip's pacing (the presentation interval, or immediate) goes in a no-operation word, then the
// GPU is told the frame is complete and flips to it; the two colour buffers change places, so the
// back buffer (and the render target, when that is the back buffer) is the other buffer from then
// on. The title may draw one frame ahead of the GPU, no more: before it returns, the swap waits
// (sleeping between looks) until the GPU has read past the previous swap's flip, so frames come
// at the pace the GPU shows them and the picture never lags the title by more than a frame.
// Without a device nothing happens.
GUEST_UNPLACED(Gfx_Swap) {
  uint32_t device = ld32(guest_data::Gfx_DevicePointer);
  if (device == 0) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  uint32_t interval = ld32(device + GfxDevice::kPresentInterval);
  uint32_t parameter = Nv2aFlip::kParameter;
  if (interval == GfxPresentParams::kIntervalImmediate) {
    parameter |= Nv2aFlip::kImmediate;
  } else {
    if (interval > Nv2aFlip::kIntervalMask) interval = Nv2aFlip::kIntervalMask;
    parameter |= interval << Nv2aFlip::kIntervalShift;
  }
  gfx_push_method(c, site(1), Nv2aFlip::kNoOperation, parameter);
  gfx_push_method(c, site(2), Nv2aFlip::kIncrementWrite, 0);
  gfx_push_method(c, site(3), Nv2aFlip::kStall, 0);
  const uint32_t flipped = ld32(device + GfxDevice::kPushPut) & Nv2aPushbuffer::kPhysicalMask;
  uint32_t back = device + GfxDevice::kBackSurface;
  uint32_t front = device + GfxDevice::kFrontSurface;
  uint32_t shown = ld32(back + GfxBufferHeader::kData);
  st32(back + GfxBufferHeader::kData, ld32(front + GfxBufferHeader::kData));
  st32(front + GfxBufferHeader::kData, shown);
  if (ld32(frame_surfaces() + GfxFrameSurfaces::kRenderTarget) == back)
    gfx_push_method(c, site(4), Nv2aSurface::kColourOffset, ld32(back + GfxBufferHeader::kData));
  const uint32_t previous = ld32(device + GfxDevice::kLastFlip);
  st32(device + GfxDevice::kLastFlip, flipped);
  while (previous != 0 && gpu_yet_to_read(previous))
    c.icall_std(site(5), guest_addr::Xapi_Sleep, Nv2aPushbuffer::kWaitMs);
  c.g_eax = 0;
  c.ret(4);
}

// (colour surface or 0, depth surface or 0), stdcall -> 0: the surfaces the following draws and
// clears go to (a colour of 0 keeps the current one; a depth of 0 draws without depth). The
// library holds a reference on each while it is set.
GUEST_FUNCTION(0x286550, Gfx_SetRenderTarget) {
  uint32_t frames = frame_surfaces();
  uint32_t colour = c.arg(0);
  uint32_t depth = c.arg(1);
  uint32_t old_colour = ld32(frames + GfxFrameSurfaces::kRenderTarget);
  uint32_t old_depth = ld32(frames + GfxFrameSurfaces::kDepthSurface);
  if (colour == 0) colour = old_colour;
  gfx_add_reference(colour);
  gfx_add_reference(depth);
  st32(frames + GfxFrameSurfaces::kRenderTarget, colour);
  st32(frames + GfxFrameSurfaces::kDepthSurface, depth);
  if (old_colour != 0) c.icall_std(site(1), guest_addr::Gfx_Release, old_colour);
  if (old_depth != 0) c.icall_std(site(2), guest_addr::Gfx_Release, old_depth);
  if (colour != 0) bind_surfaces(c, site(3), colour, depth);
  c.g_eax = 0;
  c.ret(8);
}

// (surface, out description), stdcall -> 0: the surface's format number, type (surface), bytes,
// width and height in the 28-byte record; usage and multisample 0.
GUEST_FUNCTION(0x288F70, Gfx_GetSurfaceDesc) {
  uint32_t surface = c.arg(0);
  uint32_t desc = c.arg(1);
  guest_fill32(desc, 0u, GfxLevelDesc::kSize / 4);
  if (surface != 0) {
    GfxLevel level = gfx_texture_level(surface, 0);
    uint32_t format = gfx_format_number(surface);
    st32(desc + GfxLevelDesc::kFormat, format);
    st32(desc + GfxLevelDesc::kType, GfxSurfaceType::kSurface);
    st32(desc + GfxLevelDesc::kBytes, gfx_level_bytes(format, level.height, level.pitch));
    st32(desc + GfxLevelDesc::kWidth, level.width);
    st32(desc + GfxLevelDesc::kHeight, level.height);
  }
  c.g_eax = 0;
  c.ret(8);
}

// (routine or 0), stdcall: the routine run (cdecl, no arguments) at every vertical blank.
GUEST_UNPLACED(Gfx_SetVerticalBlankCallback) {
  st32(vertical_blank() + GfxVerticalBlank::kCallback, c.arg(0));
  c.ret(4);
}

// (): returns after the next vertical blank. Without a device or a connected vertical-blank
// interrupt it returns at once, and it gives up after about 100 ms without one.
GUEST_UNPLACED(Gfx_BlockUntilVerticalBlank) {
  uint32_t record = vertical_blank();
  if (ld32(guest_data::Gfx_DevicePointer) != 0 &&
      ld32(record + GfxVerticalBlank::kConnected) != 0) {
    uint32_t seen = gfx_register_load(record + GfxVerticalBlank::kCount);
    for (uint32_t i = 0; i < kVerticalBlankSleeps; ++i) {
      c.icall_std(site(1), guest_addr::Xapi_Sleep, Nv2aPushbuffer::kWaitMs);
      if (gfx_register_load(record + GfxVerticalBlank::kCount) != seen) break;
    }
  }
  c.ret(0);
}

// The GPU's interrupt routine (interrupt object, context), stdcall: a pending vertical blank is
// counted and the vertical-blank routine runs; EAX = 1 when it was a vertical blank of a live
// device, else 0 (not this routine's interrupt).
GUEST_UNPLACED(Gfx_VerticalBlankInterrupt) {
  uint32_t record = vertical_blank();
  if (ld32(guest_data::Gfx_DevicePointer) == 0 ||
      (gfx_register_load(Nv2aInterrupt::kPcrtcStatus) & Nv2aInterrupt::kVerticalBlank) == 0) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  __atomic_fetch_add(reinterpret_cast<uint32_t*>(guest_ptr(record + GfxVerticalBlank::kCount)), 1u,
                     __ATOMIC_ACQ_REL);
  uint32_t routine = ld32(record + GfxVerticalBlank::kCallback);
  if (routine != 0) c.icall_cdecl(site(1), routine);
  c.g_eax = 1;
  c.ret(8);
}
