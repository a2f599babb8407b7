// Flat quads of the front end: a picture-showing object's quad filled from its layout box and
// drawn with an optional pulsing border, and the plain-texture fill and frame of a rectangle.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/screen_objects_2/screen_record.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

// The plain texture of the common package, or 0 while the package or its data is missing.
bool quad_plain_texture(GuestContext& c, const GuestSite& site, uint32_t* entry) {
  c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, FrontQuad::kCommonPackage);
  uint32_t package = c.g_eax;
  if (package == 0 || ld32(package + ScreenModel::kPackageData) == 0) return false;
  // The entry is looked up by its own id, so the package pointer serves only as a presence test.
  // On a false return *entry is left as it was.
  c.icall_cdecl(site(2), guest_addr::CommonPackage_FindEntry28, FrontQuad::kPlainTexture);
  *entry = c.g_eax;
  return true;
}

void quad_set_full_texture(uint32_t quad) {
  stf32(quad + FrontQuad::kTexLeft, 0.0f);
  stf32(quad + FrontQuad::kTexTop, 0.0f);
  stf32(quad + FrontQuad::kTexRight, 1.0f);
  stf32(quad + FrontQuad::kTexBottom, 1.0f);
}

// Keeps only the low 16 bits of each value, so callers may pass wrapped 32-bit arithmetic: -5
// arrives as 0xFFFFFFFB, is stored as 0xFFFB and reads back as -5 from the signed x field.
void quad_set_rect(uint32_t quad, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  st16(quad + FrontQuad::kX, static_cast<uint16_t>(x));
  st16(quad + FrontQuad::kY, static_cast<uint16_t>(y));
  st16(quad + FrontQuad::kWidth, static_cast<uint16_t>(w));
  st16(quad + FrontQuad::kHeight, static_cast<uint16_t>(h));
}

}  // namespace

// Fills the quad at the first argument from the object in ecx; the second argument is an optional
// texture. The size has to be stored before the position, because centring reads it back from the
// quad.
GUEST_FUNCTION(0x1ACA00, ScreenObject_GetQuad) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t texture = c.arg(1);
  uint32_t box = self + ScreenRecord::kLayout;
  c.icall_this(site(1), guest_addr::ScreenObject_GetTintColour, self, out + FrontQuad::kColour);
  // The object keeps left, right, top, bottom while the quad wants left, top, right, bottom, so a
  // single block copy would swap the middle two.
  st32(out + FrontQuad::kTexLeft, ld32(self + ScreenModel::kTexLeft));
  st32(out + FrontQuad::kTexTop, ld32(self + ScreenModel::kTexTop));
  st32(out + FrontQuad::kTexRight, ld32(self + ScreenModel::kTexRight));
  st32(out + FrontQuad::kTexBottom, ld32(self + ScreenModel::kTexBottom));
  float least = ldf32(guest_data::FloatTenThousandth);
  uint32_t header = texture != 0 ? ld32(texture + FrontQuad::kTextureHeader) : 0;
  uint32_t w;
  // A box width below the small limit counts as unset and yields to the texture's own width, or to
  // 0 when the texture has no header. Without a texture the box is measured whatever its width.
  if (texture != 0 && ldf32(box + ScreenBox::kWidth) < least) {
    w = header != 0 ? ld16(header + FrontQuad::kHeaderWidth) : 0;
  } else {
    c.icall_this(site(2), guest_addr::ScreenLayout_GetPixelWidth, box);
    w = c.g_eax;
  }
  st16(out + FrontQuad::kWidth, static_cast<uint16_t>(w));
  uint32_t h;
  if (texture != 0 && ldf32(box + ScreenBox::kHeight) < least) {
    h = header != 0 ? ld16(header + FrontQuad::kHeaderHeight) : 0;
  } else {
    c.icall_this(site(3), guest_addr::ScreenLayout_GetPixelHeight, box);
    h = c.g_eax;
  }
  st16(out + FrontQuad::kHeight, static_cast<uint16_t>(h));
  // With its own surface attached the object's quad starts at the origin, and neither the box
  // position nor the centring flags are consulted.
  if ((ld32(self + ScreenRecord::kScreenFlags) & ScreenRecord::kOwnSurfaceAttached) != 0) {
    st16(out + FrontQuad::kX, 0);
    st16(out + FrontQuad::kY, 0);
  } else {
    uint32_t box_flags = ld32(box + ScreenBox::kFlags);
    c.icall_this(site(4), guest_addr::ScreenLayout_GetPixelX, box);
    uint32_t x = c.g_eax;
    // The box position names the centre here: x 100 with width 64 gives a left edge of 68.
    if ((box_flags & ScreenBox::kCentreX) != 0) x -= ld16(out + FrontQuad::kWidth) >> 1;
    st16(out + FrontQuad::kX, static_cast<uint16_t>(x));
    c.icall_this(site(5), guest_addr::ScreenLayout_GetPixelY, box);
    uint32_t y = c.g_eax;
    if ((box_flags & ScreenBox::kCentreY) != 0) y -= ld16(out + FrontQuad::kHeight) >> 1;
    st16(out + FrontQuad::kY, static_cast<uint16_t>(y));
  }
  c.g_eax = 0;
  c.ret(8);
}

// Continues in the renderer's slot 43 with the object's quad in place of the argument.
GUEST_FUNCTION(0x1ACB30, ScreenObject_DrawQuad) {
  uint32_t self = c.g_ecx;
  uint32_t renderer = c.arg(0);
  uint32_t quad = self + FrontQuad::kObjectQuad;
  if ((ld32(self + ScreenRecord::kScreenFlags) & ScreenRecord::kFadeRises) != 0) {
    // The border grows by one pixel every two counts and falls back to none after 32: counter 31
    // gives 15, counter 32 gives 0.
    uint32_t k = static_cast<uint32_t>(lds32(self + ScreenRecord::kCounter) >> 1) &
                 FrontQuad::kPulseMask;
    // Moving the corner by k and adding 2k to the size keeps the centre fixed. The result is
    // written into the object's own quad, so the quad must be refilled before the next draw or the
    // growth adds up.
    quad_set_rect(quad, ld16(quad + FrontQuad::kX) - k, ld16(quad + FrontQuad::kY) - k,
                  ld16(quad + FrontQuad::kWidth) + 2 * k, ld16(quad + FrontQuad::kHeight) + 2 * k);
  }
  st32(c.arg_addr(0), quad);
  c.g_ecx = renderer;
  // A jump rather than a call: the slot returns straight to this function's caller, with its own
  // answer in eax. The 4 is the size of the one stack argument to remove.
  c.ijump(ld32(ld32(renderer) + 4 * FrontQuad::kSlotDraw), 4);
}

GUEST_FUNCTION(0x1ACE60, ScreenQuad_DrawFill) {
  uint32_t renderer = c.arg(0);
  uint32_t rect = c.arg(1);
  uint32_t colour = c.arg(2);
  uint32_t entry = 0;
  if (quad_plain_texture(c, site, &entry)) {
    // One static quad serves every fill. Colour, rectangle and texture corners are all rewritten,
    // so nothing carries over from the previous call.
    uint32_t quad = guest_data::ScreenQuad_FillQuad;
    st32(quad + FrontQuad::kColour, colour);
    quad_set_rect(quad, ld32(rect + ViewRect::kX), ld32(rect + ViewRect::kY),
                  ld32(rect + ViewRect::kWidth), ld32(rect + ViewRect::kHeight));
    quad_set_full_texture(quad);
    c.vcall(site(3), renderer, FrontQuad::kSlotSelectTexture, entry, 0u, 0u);
    c.vcall(site(4), renderer, FrontQuad::kSlotDraw, quad);
  }
  c.ret(0);
}

// Draws up to four bars of thickness t inside the rectangle, reusing one static quad and changing
// only the fields that differ from bar to bar.
GUEST_FUNCTION(0x1ACCC0, ScreenQuad_DrawFrame) {
  uint32_t renderer = c.arg(0);
  uint32_t rect = c.arg(1);
  uint32_t colour = c.arg(2);
  uint32_t t = c.arg(3) & 0xFFFF;
  uint32_t flags = c.arg(4);
  uint32_t entry = 0;
  if (quad_plain_texture(c, site, &entry)) {
    uint32_t quad = guest_data::ScreenQuad_FrameQuad;
    uint32_t l = ld16(rect + ViewRect::kX);
    uint32_t top = ld16(rect + ViewRect::kY);
    uint32_t w = ld16(rect + ViewRect::kWidth);
    uint32_t h = ld16(rect + ViewRect::kHeight);
    c.vcall(site(3), renderer, FrontQuad::kSlotSelectTexture, entry, 0u, 0u);
    st32(quad + FrontQuad::kColour, colour);
    quad_set_full_texture(quad);
    quad_set_rect(quad, l, top, w, t);
    if (w != 0 && (flags & FrontQuad::kTop) != 0) {
      c.vcall(site(4), renderer, FrontQuad::kSlotDraw, quad);
    }
    // Only y changes; x, width and thickness remain from the top bar, which is why that rectangle
    // is set even when the top is not drawn. For top 20, height 50 and t 4, y becomes 66.
    st16(quad + FrontQuad::kY, static_cast<uint16_t>(top + (h - t)));
    if (w != 0 && (flags & FrontQuad::kBottom) != 0) {
      c.vcall(site(5), renderer, FrontQuad::kSlotDraw, quad);
    }
    uint32_t side_y = top + t;
    uint32_t side_h = h - 2 * t;
    // By default the sides leave t free at both ends: y 24, height 42 in the same example.
    // Stretching with a top bar but no bottom one gives y 24, height 46; without a top bar, y 20,
    // height 46.
    if ((flags & FrontQuad::kStretchSides) != 0) {
      bool has_top = (flags & FrontQuad::kTop) != 0;
      bool has_bottom = (flags & FrontQuad::kBottom) != 0;
      if (has_top && !has_bottom) {
        side_h = h - t;
      } else if (!has_top) {
        side_y = top;
        side_h = h - t;
      }
    }
    quad_set_rect(quad, l, side_y, t, side_h);
    if ((h & 0xFFFF) != 0) {
      if ((flags & FrontQuad::kLeft) != 0) c.vcall(site(6), renderer, FrontQuad::kSlotDraw, quad);
      // Must follow the left bar's draw, since it moves the same quad to the right edge.
      st16(quad + FrontQuad::kX, static_cast<uint16_t>(l + (w - t)));
      if ((flags & FrontQuad::kRight) != 0) {
        c.vcall(site(7), renderer, FrontQuad::kSlotDraw, quad);
      }
    }
  }
  c.ret(0);
}
