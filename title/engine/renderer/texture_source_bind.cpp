// Binding a package texture's source for drawing on stage 0.
#include "runtime/core/guest.h"
#include "title/engine/renderer/default_blend.h"
#include "title/engine/renderer/package_texture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/platform.h"

// this = the TextureSource part: the colour write mask (alpha only when the entry, the console and
// the renderer allow it), the record's stage-0 state 6, the palette and the current header (or the
// renderer's default texture) on stage 0. Mask, state and texture go through the state shadow.
GUEST_FUNCTION(0x232A40, TextureSource_Bind) {
  uint32_t self = c.g_ecx;
  bool allowed = true;
  uint32_t mask = TextureBind::kMaskColour;
  uint32_t renderer = ld32(guest_data::RendererObject);
  uint32_t guard = ld32(renderer + TextureBind::kRendererAlphaGuard);
  if (guard != 0 && (ld8(guard + TextureBind::kGuardByte) != 0 ||
                     (ld16(guard + TextureBind::kGuardWord) & TextureBind::kGuardWordBit) != 0)) {
    allowed = false;
  }
  uint32_t entry = ld32(self + TextureSource::kEntry);
  if (entry != 0 && (ld32(entry + TextureEntry::kFlags) & TextureEntry::kWritesAlpha) != 0) {
    uint32_t console = ld32(guest_data::CurrentConsole);
    if ((ld32(console + TextureBind::kConsoleFlags) & TextureBind::kConsoleAllowsAlpha) != 0 &&
        allowed) {
      st32(console + TextureBind::kConsoleAlphaUsed,
           ld32(console + TextureBind::kConsoleAlphaUsed) | 1u);
      mask = TextureBind::kMaskColourAlpha;
    }
  }
  if (ld32(guest_data::RenderStateShadowColourMask) != mask) {
    st32(guest_data::RenderStateShadowColourMask, mask);
    c.g_ecx = TextureBind::kColourMaskMethod;
    c.g_edx = mask;
    c.icall(site(1), guest_addr::Gfx_PushMethod);
    st32(guest_data::Gfx_RenderStates + 4 * TextureBind::kColourMaskRenderState, mask);
  }
  if (entry == 0) {
    c.ret(0);
    return;
  }
  uint32_t record = ld32(entry + TextureEntry::kRecord);
  if (record == 0) {
    c.ret(0);
    return;
  }
  uint32_t v = ld32(record + TextureRecord::kStage0State6);
  uint32_t shadow6 = guest_data::RenderStateShadow + RenderStateShadowWords::kStageStates +
                     4 * TextureBind::kStageState6;
  if (ld32(shadow6) != v) {
    st32(shadow6, v);
    st32(guest_data::Gfx_DirtyFlags, ld32(guest_data::Gfx_DirtyFlags) | TextureBind::kStage0Dirty);
    st32(guest_data::Gfx_TextureStageStates + 4 * TextureBind::kStageState6, v);
  }
  uint32_t current = ld32(self + TextureSource::kCurrent);
  uint32_t texture = current;
  if (current == 0) {
    c.icall_std(site(2), guest_addr::Gfx_SetPalette, 0u, 0u);
    c.icall_this(site(3), guest_addr::Renderer_DefaultTextureA, renderer);
    texture = c.g_eax;
  } else {
    uint32_t format = ld8(current + TextureBind::kHeaderFormatByte);
    c.icall_std(site(4), guest_addr::Gfx_SetPalette, 0u, 0u);
    if (format == PaletteBlock::kPalettizedFormat) {
      uint32_t palette = (ld32(current + GpuTextureHeader::kData) | TextureBind::kWindow) +
                         ld32(record + TextureRecord::kPaletteEnd) - PaletteBlock::kSize;
      c.icall_std(site(5), guest_addr::Gfx_SetPalette, 0u, palette);
    }
  }
  if (ld32(guest_data::RenderStateShadow) != texture) {
    st32(guest_data::RenderStateShadow, texture);
    c.icall_std(site(6), guest_addr::Gfx_SetTexture, 0u, texture);
  }
  c.ret(0);
}
