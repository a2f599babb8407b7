// Stand-ins for the graphics library's smaller device operations the renderer calls: the
// interface request, switches the library only keeps (shader constant mode, screen-space offset,
// gamma ramp, occlusion culling, the control state), state it keeps and hands to the GPU (fill
// mode, border colour, palettes), the vertex and index bindings it keeps, the idle wait and the GPU
// callback.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/platform/gfx_buffers.h"
#include "title/platform/gfx_deferred_state.h"
#include "title/platform/gfx_state.h"
#include "title/platform/gfx_texture_stage.h"
#include "title/symbols/platform.h"

namespace {

// The library's copies: the streams' {buffer, stride}, the index binding {buffer, base vertex},
// the screen-space offset {x, y} and the gamma ramp (red, green, blue: 256 bytes each).
namespace GfxStreamBinding {
inline constexpr uint32_t kBuffer = 0;
inline constexpr uint32_t kStride = 4;
inline constexpr uint32_t kSize = 8;
inline constexpr uint32_t kCount = 16;
}  // namespace GfxStreamBinding

constexpr uint32_t kGammaRampBytes = 3 * 256;

// The GPU callback's methods: the routine and its context on the callback method, then a
// no-operation word that marks it.
namespace Nv2aCallback {
inline constexpr uint32_t kMethod = 0x1D8C;
inline constexpr uint32_t kNoOperation = 0x0100;
inline constexpr uint32_t kMarker = 6;
inline constexpr uint32_t kTwoWords = 2u << 18;
inline constexpr uint32_t kWords = 5;
// The block's words: the callback method's header, routine, context, then the marker's header
// and value.
inline constexpr uint32_t kHeader = 0;
inline constexpr uint32_t kRoutine = 4;
inline constexpr uint32_t kContext = 8;
inline constexpr uint32_t kMarkerHeader = 12;
inline constexpr uint32_t kMarkerValue = 16;
}  // namespace Nv2aCallback

void keep_render_state(uint32_t index, uint32_t value) {
  st32(guest_data::Gfx_RenderStates + 4 * index, value);
}

}  // namespace

// (word), stdcall -> 1: the library's interface object is this answer; there is nothing behind it.
GUEST_UNPLACED(Gfx_ReturnTrue) {
  c.g_eax = 1;
  c.ret(4);
}

// (mode), stdcall: how the 192 vertex-program constants are shared with the library (0x11: all
// the program's). Kept; the GPU emulation has no reserved constants.
GUEST_UNPLACED(Gfx_SetShaderConstantMode) {
  st32(unplaced_datum(guest_unplaced_data::Gfx_ShaderConstantMode), c.arg(0));
  c.ret(4);
}

// (out x, out y: f32), stdcall: the screen-space offset last set (0, 0 at first).
GUEST_UNPLACED(Gfx_GetScreenSpaceOffset) {
  uint32_t offset = unplaced_datum(guest_unplaced_data::Gfx_ScreenSpaceOffset);
  st32(c.arg(0), ld32(offset + WordPair::kFirst));
  st32(c.arg(1), ld32(offset + WordPair::kSecond));
  c.ret(8);
}

// (x, y: f32), stdcall: the screen-space offset, kept (the raw words, so the getter gives back
// exactly these).
GUEST_UNPLACED(Gfx_SetScreenSpaceOffset) {
  uint32_t offset = unplaced_datum(guest_unplaced_data::Gfx_ScreenSpaceOffset);
  st32(offset + WordPair::kFirst, c.arg(0));
  st32(offset + WordPair::kSecond, c.arg(1));
  c.ret(8);
}

// (flags, ramp: 3 x 256 bytes), stdcall: the gamma ramp, kept (the GPU emulation shows the frame
// buffer as it is).
GUEST_UNPLACED(Gfx_SetGammaRamp) {
  guest_copy(unplaced_datum(guest_unplaced_data::Gfx_GammaRamp), c.arg(1), kGammaRampBytes);
  c.ret(8);
}

// (mode: 0x1B00 points, 0x1B01 lines, 0x1B02 solid), stdcall: kept as its render state and given
// to the GPU for front and back faces.
GUEST_UNPLACED(Gfx_SetFillMode) {
  uint32_t mode = c.arg(0);
  keep_render_state(GfxRenderState::kFillMode, mode);
  gfx_push_method(c, site(1), Nv2aState::kFrontPolygonMode, mode);
  gfx_push_method(c, site(2), Nv2aState::kBackPolygonMode, mode);
  c.ret(4);
}

// (value), stdcall: occlusion culling, kept as its render state.
GUEST_UNPLACED(Gfx_SetOcclusionCull) {
  keep_render_state(GfxRenderState::kOcclusionCull, c.arg(0));
  c.ret(4);
}

// (value), stdcall: the library's control state (render state 165), kept.
GUEST_UNPLACED(Gfx_SetControlState) {
  keep_render_state(GfxRenderState::kControl, c.arg(0));
  c.ret(4);
}

// (stage, colour ARGB), stdcall: kept as the stage's border-colour word and given to the stage's
// sampler. Stages beyond the fourth do not exist: nothing changes.
GUEST_UNPLACED(Gfx_SetTextureBorderColor) {
  uint32_t stage = c.arg(0);
  uint32_t colour = c.arg(1);
  if (stage < Nv2aTexture::kStages) {
    st32(gfx_stage_state_address(stage, GfxStageWord::kBorderColour), colour);
    gfx_push_method(c, site(1),
               Nv2aTexture::kStage + stage * Nv2aTexture::kStageStride + Nv2aTexture::kBorderColour,
               colour);
  }
  c.ret(8);
}

// (stage, palette or 0), stdcall: the stage's palette, kept; a palette points the stage at its
// 256-entry colour table (the palette's data word). Stages beyond the fourth: nothing changes.
GUEST_FUNCTION(0x286C40, Gfx_SetPalette) {
  uint32_t stage = c.arg(0);
  uint32_t palette = c.arg(1);
  if (stage < Nv2aTexture::kStages) {
    st32(unplaced_datum(guest_unplaced_data::Gfx_StagePalettes) + 4 * stage, palette);
    if (palette != 0)
      gfx_push_method(c, site(1),
                 Nv2aTexture::kStage + stage * Nv2aTexture::kStageStride + Nv2aTexture::kPalette,
                 ld32(palette + GfxBufferHeader::kData));
  }
  c.ret(8);
}

// (stream, buffer or 0, stride), stdcall: the stream's binding, kept for the draws that read it.
// Streams beyond the sixteenth do not exist: nothing changes.
GUEST_FUNCTION(0x285900, Gfx_SetStreamSource) {
  uint32_t stream = c.arg(0);
  if (stream < GfxStreamBinding::kCount) {
    uint32_t at = unplaced_datum(guest_unplaced_data::Gfx_Streams) + stream * GfxStreamBinding::kSize;
    st32(at + GfxStreamBinding::kBuffer, c.arg(1));
    st32(at + GfxStreamBinding::kStride, c.arg(2));
  }
  c.ret(12);
}

// (index buffer or 0, base vertex), stdcall: the index binding, kept for the indexed draws.
GUEST_FUNCTION(0x286CD0, Gfx_SetIndices) {
  uint32_t at = unplaced_datum(guest_unplaced_data::Gfx_Indices);
  st32(at + GfxIndexBinding::kBuffer, c.arg(0));
  st32(at + GfxIndexBinding::kBaseVertex, c.arg(1));
  c.ret(8);
}

// (): returns once the GPU has run every method queued so far.
GUEST_UNPLACED(Gfx_BlockUntilIdle) {
  c.icall_std(site(1), guest_addr::Gfx_BlockUntilNotBusy, 0u);
  c.ret(0);
}

// (kind, routine, context), stdcall: the callback's methods go into the pushbuffer (the routine
// and context on method 0x1D8C, then a no-operation word 6). The emulated GPU runs no title code,
// so the routine (cdecl, the context as its argument) is run here, once its methods are queued.
// Without a device nothing is queued and the routine still runs.
GUEST_UNPLACED(Gfx_InsertCallback) {
  uint32_t routine = c.arg(1);
  uint32_t context = c.arg(2);
  c.icall_std(site(1), guest_addr::Gfx_BeginPush, Nv2aCallback::kWords);
  uint32_t at = c.g_eax;
  if (at != 0) {
    st32(at + Nv2aCallback::kHeader, Nv2aCallback::kTwoWords | Nv2aCallback::kMethod);
    st32(at + Nv2aCallback::kRoutine, routine);
    st32(at + Nv2aCallback::kContext, context);
    st32(at + Nv2aCallback::kMarkerHeader,
         Nv2aVertexArray::kOneWordHeader | Nv2aCallback::kNoOperation);
    st32(at + Nv2aCallback::kMarkerValue, Nv2aCallback::kMarker);
    c.icall_std(site(2), guest_addr::Gfx_EndPush, at + 4 * Nv2aCallback::kWords);
  }
  if (routine != 0) c.icall_cdecl(site(3), routine, context);
  c.ret(12);
}

