// Printing blocks of text one under the other through the renderer's print state: a print
// rectangle whose top moves down by each block's laid-out height.
#include "runtime/core/guest.h"
#include "title/game/scene_setters/screen_drawing.h"
#include "title/game/scene_setters/text_renderer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace {

// Lays the text out in the print rectangle (when there is one), draws it there and moves the
// rectangle's top down by the print layout's height times the print scale (16-bit wrap).
void print_block(GuestContext& c, GuestSite site, uint32_t self, uint32_t text, uint32_t layout_slot,
                 uint32_t draw_slot) {
  uint32_t rect = self + TextRenderer::kPrintRect;
  uint32_t scale_bits = ld32(self + TextRenderer::kPrintScale);
  uint32_t mode = ld32(self + TextRenderer::kPrintMode);
  if (text != 0) {
    c.vcall(site(1), self, layout_slot, text, rect, self + TextRenderer::kPrintLayout, mode,
            scale_bits, 0u);
  }
  c.vcall(site(2), self, draw_slot, text, rect, scale_bits, mode, 0u);
  int32_t h = lds16(self + TextRenderer::kPrintLayout + TextLayout::kTotalHeight);
  c.fpush(static_cast<double>(h));
  c.st(0) = c.fprec_mul(c.st(0), static_cast<double>(ldf32(self + TextRenderer::kPrintScale)));
  c.icall(site(3), guest_addr::Crt_ftol);
  uint32_t d = c.g_eax;
  uint16_t y = static_cast<uint16_t>(ld32(rect + TextRect::kY) + d);
  st32(rect + TextRect::kY, static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(y))));
}

}  // namespace

// (package ID and entry ID, both unused; colour, scale, mode): the font of the icon package's
// entry 0x07000001, the print settings, and the whole display as the print rectangle.
GUEST_FUNCTION(0x1CAB0, TextRenderer_BeginPrint) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Object_ResolvePackageEntry180, self,
               ld32(guest_data::TextIconPackage), TextRenderer::kFontEntry);
  st32(self + TextRenderer::kPrintScale, c.arg(3));
  st32(self + TextRenderer::kColour, c.arg(2));
  st32(self + TextRenderer::kPrintMode, c.arg(4));
  uint32_t renderer = ld32(guest_data::RendererObject);
  uint32_t rect = self + TextRenderer::kPrintRect;
  st32(rect + TextRect::kX, 0);
  st32(rect + TextRect::kY, 0);
  st32(rect + TextRect::kWidth, ld16(renderer + RendererDisplay::kWidth));
  st32(rect + TextRect::kHeight, ld16(renderer + RendererDisplay::kHeight));
  c.ret(20);
}

GUEST_FUNCTION(0x1CA20, TextRenderer_PrintBlock) {
  print_block(c, site, c.g_ecx, c.arg(0), TextRenderer::kSlotLayout, TextRenderer::kSlotDrawInRect);
  c.ret(4);
}

GUEST_FUNCTION(0x1C990, TextRenderer_PrintBlockAlt) {
  print_block(c, site, c.g_ecx, c.arg(0), TextRenderer::kSlotLayoutAlt,
              TextRenderer::kSlotDrawInRectAlt);
  c.ret(4);
}

// (text ID): the text the title's text container finds for it, printed as a block.
GUEST_FUNCTION(0x1DAB0, TextRenderer_PrintTextById) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::IdContainer_Resolve, guest_data::TextIdContainer, c.arg(0), 0u,
               0u);
  uint32_t text = c.g_eax;
  if (text != 0) c.call_this(site(2), TextRenderer_PrintBlock, self, text);
  c.ret(4);
}
