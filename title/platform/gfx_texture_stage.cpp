// Stand-in for the graphics library's stage texture binder: the library keeps the texture of each
// stage, counts in each texture's header the stages it is bound to, and points the stage's NV2A
// methods at the texture's texels (or turns the stage off).
#include "title/platform/gfx_texture_stage.h"

#include "runtime/core/guest.h"
#include "title/platform/gfx_buffers.h"
#include "title/platform/gfx_state.h"
#include "title/symbols/platform.h"

namespace {

void texture_stage_push(GuestContext& c, GuestSite site, int n, uint32_t stage, uint32_t method,
                        uint32_t value) {
  gfx_push_method(c, site(n), Nv2aTexture::kStage + stage * Nv2aTexture::kStageStride + method,
                  value);
}

// The bind count lives between the resource kind and the library's flags: it saturates at both
// ends rather than carry into them.
void texture_bind_count_add(uint32_t texture, bool bind) {
  uint32_t common = ld32(texture + GfxBufferHeader::kCommon);
  uint32_t count = common & GfxTextureHeader::kBindCountMask;
  if (bind && count != GfxTextureHeader::kBindCountMask)
    common += GfxTextureHeader::kBindCountUnit;
  else if (!bind && count != 0)
    common -= GfxTextureHeader::kBindCountUnit;
  st32(texture + GfxBufferHeader::kCommon, common);
}

}  // namespace

// (stage, texture or 0), stdcall: the stage's texture is replaced; the old one loses the bind
// and the new one gains it. A texture points the stage at its data and format (a linear one also
// gives its pitch and size) and enables the stage up to its last level; no texture disables it.
// Stages beyond the fourth do not exist: nothing is changed.
GUEST_FUNCTION(0x286A90, Gfx_SetTexture) {
  uint32_t stage = c.arg(0);
  uint32_t texture = c.arg(1);
  if (stage >= Nv2aTexture::kStages) {
    c.ret(8);
    return;
  }
  uint32_t slot = unplaced_datum(guest_unplaced_data::Gfx_StageTextures) + 4 * stage;
  uint32_t old = ld32(slot);
  if (texture != 0) texture_bind_count_add(texture, true);
  if (old != 0) texture_bind_count_add(old, false);
  st32(slot, texture);
  // Whether the stage samples a texture belongs to the combiner program of the next draw.
  if ((old == 0) != (texture == 0))
    st32(guest_data::Gfx_DirtyFlags, ld32(guest_data::Gfx_DirtyFlags) | GfxDirty::kCombiners);
  if (texture == 0) {
    texture_stage_push(c, site, 1, stage, Nv2aTexture::kControl0, 0);
    texture_stage_push(c, site, 2, stage, Nv2aTexture::kOffset, 0);
    c.ret(8);
    return;
  }
  uint32_t format = ld32(texture + GfxTextureHeader::kFormat);
  uint32_t size = ld32(texture + GfxTextureHeader::kSizeWord);
  texture_stage_push(c, site, 3, stage, Nv2aTexture::kOffset,
                     ld32(texture + GfxBufferHeader::kData));
  texture_stage_push(c, site, 4, stage, Nv2aTexture::kFormat, format);
  if (size != 0) {
    uint32_t width = (size & GfxTextureSizeWord::kWidthMask) + 1;
    uint32_t height =
        ((size >> GfxTextureSizeWord::kHeightShift) & GfxTextureSizeWord::kHeightMask) + 1;
    uint32_t pitch =
        ((size >> GfxTextureSizeWord::kPitchShift) + 1) * GfxTextureSizeWord::kPitchUnit;
    texture_stage_push(c, site, 5, stage, Nv2aTexture::kControl1,
                       pitch << Nv2aTexture::kPitchShift);
    texture_stage_push(c, site, 6, stage, Nv2aTexture::kImageRect,
                       (width << Nv2aTexture::kWidthShift) | height);
  }
  uint32_t levels = (format >> Nv2aTexture::kFormatLevelsShift) & Nv2aTexture::kFormatLevelsMask;
  uint32_t last_level = levels != 0 ? levels - 1 : 0;
  texture_stage_push(c, site, 7, stage, Nv2aTexture::kControl0,
                     Nv2aTexture::kControl0Enable | (last_level << Nv2aTexture::kMaxLodShift));
  c.ret(8);
}
