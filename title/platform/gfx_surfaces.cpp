// Stand-ins for the graphics library's surface routines: the frame's surfaces, the surface of a
// texture level, the lock of a level for the CPU and the release of a reference. Surfaces and
// textures are records in contiguous memory, made and locked without methods.
#include "runtime/core/guest.h"
#include "title/platform/gfx_buffers.h"
#include "title/platform/gfx_resources.h"
#include "title/platform/gfx_texture_stage.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kSurfaceAlign = 16;
constexpr uint32_t kContiguousWindow = ~GfxBufferHeader::kPhysicalMask;

uint32_t frame_surface(uint32_t which) {
  return ld32(unplaced_datum(guest_unplaced_data::Gfx_FrameSurfaces) + which);
}

// The frame query's answer: the surface with a reference added, or 0 when there is none.
void answer_frame_surface(GuestContext& c, uint32_t which) {
  uint32_t surface = frame_surface(which);
  if (surface != 0) gfx_add_reference(surface);
  c.g_eax = surface;
}

// Drops one reference; at the last, a record the library allocated itself (and no stage holds)
// gives back its memory, and a surface its reference on the texture. Answers the count left.
uint32_t release(GuestContext& c, GuestSite site, uint32_t object) {
  uint32_t common = ld32(object + GfxBufferHeader::kCommon);
  uint32_t refs = common & GfxCommon::kRefMask;
  if (refs == 0) return 0;
  --refs;
  st32(object + GfxBufferHeader::kCommon, common - 1);
  if (refs != 0 || (common & GfxCommon::kOwnMemory) == 0 ||
      (common & GfxTextureHeader::kBindCountMask) != 0)
    return refs;
  uint32_t kind = (common >> GfxCommon::kKindShift) & GfxCommon::kKindMask;
  if (kind == GfxCommon::kKindSurface) {
    uint32_t parent = ld32(object + GfxSurface::kParent);
    if (parent != 0) release(c, site, parent);
  }
  gfx_free_physical(c, site(1), object);
  return 0;
}

}  // namespace

// (index), stdcall -> the back buffer with a reference added (the device keeps one).
GUEST_FUNCTION(0x2867D0, Gfx_GetBackBuffer) {
  answer_frame_surface(c, GfxFrameSurfaces::kBackBuffer);
  c.ret(4);
}

// () -> the current render target with a reference added.
GUEST_FUNCTION(0x286820, Gfx_GetRenderTarget) {
  answer_frame_surface(c, GfxFrameSurfaces::kRenderTarget);
  c.ret(0);
}

// () -> the current depth-stencil surface with a reference added, 0 when none is set.
GUEST_FUNCTION(0x286840, Gfx_GetDepthStencilSurface) {
  answer_frame_surface(c, GfxFrameSurfaces::kDepthSurface);
  c.ret(0);
}

// (texture, level), stdcall -> a new surface over that level's texels with one reference; it
// holds a reference on the texture until it goes. 0 for a level the texture does not have or
// without memory.
GUEST_FUNCTION(0x287E40, Gfx_GetSurfaceLevel) {
  uint32_t texture = c.arg(0);
  uint32_t surface = 0;
  GfxLevel level{false, 0, 0, 0, 0};
  if (texture != 0) level = gfx_texture_level(texture, c.arg(1));
  if (level.exists) {
    surface = gfx_alloc_physical(c, site(1), GfxSurface::kSize, kSurfaceAlign);
  }
  if (surface != 0) {
    uint32_t format = gfx_format_number(texture);
    gfx_fill_texture_header(surface, level.width, level.height, 1, format,
                            ld32(texture + GfxBufferHeader::kData) + level.offset, level.pitch);
    st32(surface + GfxBufferHeader::kCommon, (GfxCommon::kKindSurface << GfxCommon::kKindShift) |
                                                 GfxCommon::kOwnMemory | 1);
    st32(surface + GfxSurface::kParent, texture);
    gfx_add_reference(texture);
  }
  c.g_eax = surface;
  c.ret(8);
}

// (texture, level, out description), stdcall -> 0: the level's format number, byte size, width
// and height in the 28-byte record, its other words 0. A level the texture does not have gives a
// record of zeros.
GUEST_FUNCTION(0x287E30, Gfx_GetLevelDesc) {
  uint32_t texture = c.arg(0);
  uint32_t desc = c.arg(2);
  GfxLevel level{false, 0, 0, 0, 0};
  if (texture != 0) level = gfx_texture_level(texture, c.arg(1));
  guest_fill32(desc, 0u, GfxLevelDesc::kSize / 4);
  if (level.exists) {
    uint32_t format = gfx_format_number(texture);
    st32(desc + GfxLevelDesc::kFormat, format);
    st32(desc + GfxLevelDesc::kBytes, gfx_level_bytes(format, level.height, level.pitch));
    st32(desc + GfxLevelDesc::kWidth, level.width);
    st32(desc + GfxLevelDesc::kHeight, level.height);
  }
  c.g_eax = 0;
  c.ret(12);
}

// (texture, level, out {pitch, texels}, rect, flags), stdcall -> 0: the level's pitch and the
// address of its texels in the contiguous window. Unless the flags say the GPU's pending work
// does not touch the texels, it first waits until the GPU is idle. A level the texture does not
// have answers {0, 0}. The rectangle is not applied: the whole level is locked.
GUEST_FUNCTION(0x287E90, Gfx_LockTextureRect) {
  uint32_t texture = c.arg(0);
  uint32_t out = c.arg(2);
  uint32_t flags = c.arg(4);
  GfxLevel level = gfx_texture_level(texture, c.arg(1));
  if (level.exists && (flags & GfxLockedRect::kNoOverwrite) == 0)
    c.icall_std(site(1), guest_addr::Gfx_BlockUntilNotBusy, texture);
  st32(out + GfxLockedRect::kPitch, level.exists ? level.pitch : 0);
  st32(out + GfxLockedRect::kTexels,
       level.exists ? (ld32(texture + GfxBufferHeader::kData) + level.offset) | kContiguousWindow
                    : 0);
  c.g_eax = 0;
  c.ret(20);
}

// (object), stdcall -> the references left. 0 is not an object: nothing happens.
GUEST_FUNCTION(0x288D50, Gfx_Release) {
  uint32_t object = c.arg(0);
  c.g_eax = object != 0 ? release(c, site, object) : 0;
  c.ret(4);
}
