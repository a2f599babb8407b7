// Framed panels: a rectangle drawn as up to fourteen sprites (corners at their own size, edges
// tiled along their side, a stretched centre, and in two decorated styles a top ornament with its
// own corner and edge segments), each handed to the target as one quad.
#include "title/game/scene_setters/framed_panel.h"

#include "runtime/core/guest.h"
#include "title/engine/data_packages/data_package.h"
#include "title/game/scene_setters/screen_owner.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/platform.h"

namespace {

// Slot of the target's method table, called once with 0 before the first sprite is bound.
inline constexpr uint32_t kSlotBeginPanel = 38;
// Passed along when a sprite is bound. The pieces that ask for repeating are those whose far
// texture coordinate can exceed 1.
inline constexpr uint32_t kTileNone = 0;
inline constexpr uint32_t kTileRepeat = 1;

// A record of 0 makes the caller skip the piece. A record without an image keeps size 0 and is
// still drawn.
struct PanelSprite {
  uint32_t record = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};

// Holds what the pieces of one panel share, above all a single quad that is reused for each of
// them. A field that a piece does not set keeps the value of the piece drawn before, so the
// drawing order is part of the layout.
struct PanelDrawer {
  GuestContext& c;
  GuestSite site;
  uint32_t target;
  uint32_t package;
  uint32_t set;
  uint32_t quad;
  uint32_t n = 0;

  // Numbers the guest calls in the order they happen. The caller starts n at 1 because its package
  // lookup used site 1, so the first find gets 2; skipped pieces use up no numbers for drawing.
  uint32_t next() { return site(++n); }

  // The slot is a byte offset into the sprite set. The ID stored there is looked up in the
  // package, and the record comes back in the result register.
  PanelSprite find(uint32_t slot) {
    c.icall_this(next(), guest_addr::Package_FindRecord196, package, ld32(set + slot));
    PanelSprite s;
    s.record = c.g_eax;
    if (s.record != 0) {
      uint32_t image = ld32(s.record + SpriteRecord::kImage);
      if (image != 0) {
        s.width = ld16(image + SpriteImage::kWidth);
        s.height = ld16(image + SpriteImage::kHeight);
      }
    }
    return s;
  }
  // The quad has 16-bit fields, so just the low half of each coordinate is stored; a negative one
  // keeps its two's complement form.
  void at(int32_t x, int32_t y) {
    st16(quad + ScreenQuad::kX, static_cast<uint16_t>(x));
    st16(quad + ScreenQuad::kY, static_cast<uint16_t>(y));
  }
  void size(int32_t w, int32_t h) {
    st16(quad + ScreenQuad::kWidth, static_cast<uint16_t>(w));
    st16(quad + ScreenQuad::kHeight, static_cast<uint16_t>(h));
  }
  // Leaves the height as it was, for strips that take it over from the piece drawn before them.
  void width(int32_t w) { st16(quad + ScreenQuad::kWidth, static_cast<uint16_t>(w)); }
  // Sets the far texture corner only. The near one is put at 0, 0 once per panel, so u and v are
  // directly the number of repeats.
  void coords(float u, float v) {
    stf32(quad + ScreenQuad::kU1, u);
    stf32(quad + ScreenQuad::kV1, v);
  }
  // The sprite has to be bound first, as the quad call names no sprite of its own.
  void draw(const PanelSprite& s, uint32_t tile) {
    c.vcall(next(), target, ScreenOwner::kSlotBindSprite, s.record, 0u, tile);
    c.vcall(next(), target, ScreenOwner::kSlotDrawQuad, quad);
  }
  // The repeat count of a length over a sprite dimension: at least 1. (A sprite without an image,
  // or of size 0, would divide by zero in the title; it counts as 1 here.)
  static float tiles(int32_t length, uint32_t dimension) {
    uint32_t d = dimension & 0xFFFFu;
    // Whole copies only: a length of 100 over a 32-pixel sprite gives 3, each stretched to about
    // 33 pixels, and a length of 20 gives 0, which is raised to 1.
    uint32_t count = d == 0 ? 1 : (static_cast<uint32_t>(length) & 0xFFFFu) / d;
    if (count < 1) count = 1;
    return static_cast<float>(count);
  }
  // Goes through the C runtime's conversion, which takes its operand from the x87 stack and cuts
  // toward zero: 75.75 gives 75. It uses up one call site number.
  int32_t truncate(double v) {
    c.fpush(v);
    c.icall(next(), guest_addr::Crt_ftol);
    return static_cast<int32_t>(c.g_eax);
  }
};

}  // namespace

// (x, y, width, height, expand, mode, colour, sprite set or 0 for the default)
GUEST_FUNCTION(0x1CBA0, ScreenObject_DrawFrame) {
  uint32_t target = c.g_ecx;
  int32_t x = static_cast<int32_t>(c.arg(0)), y = static_cast<int32_t>(c.arg(1));
  int32_t w = static_cast<int32_t>(c.arg(2)), h = static_cast<int32_t>(c.arg(3));
  uint32_t expand = c.arg(4) & 0xFFu;
  int32_t mode = static_cast<int32_t>(c.arg(5));
  uint32_t colour = c.arg(6);
  uint32_t set = c.arg(7);
  c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, FrameSpriteSet::kPackageKey);
  uint32_t file = c.g_eax;
  uint32_t package = file != 0 ? ld32(file + PackageFile::kDataPackage) : 0;
  // Without the package nothing is drawn, but the eight arguments still have to be popped.
  if (package == 0) {
    c.ret(32);
    return;
  }
  if (set == 0) set = guest_data::DefaultFrameSpriteSet;
  {
    // The inner braces end the life of this guest-side quad before the function's final return.
    GuestLocal quad(c, ScreenQuad::kSize);
    guest_fill(quad.addr(), 0, ScreenQuad::kSize);
    PanelDrawer d{c, site, target, package, set, quad.addr(), 1};
    // This sprite sets the corner size for the entire layout, also in mode 1, where a different
    // top left sprite is drawn. If it is missing, no part of the panel appears.
    PanelSprite corner = d.find(FrameSpriteSet::kTopLeft);
    if (corner.record != 0) {
      int32_t cw = static_cast<int32_t>(corner.width), ch = static_cast<int32_t>(corner.height);
      // With expand set, the rectangle is the inner area and the frame goes around it: 100 x 50 at
      // (20, 20) with 8 x 8 corners becomes 116 x 66 at (12, 12), and the centre again covers the
      // given area.
      if (expand != 0) {
        x -= cw;
        y -= ch;
        w += 2 * cw;
        h += 2 * ch;
      }
      c.vcall(d.next(), target, kSlotBeginPanel, 0u);
      // Colour and near texture corner are stored once here and hold for all the pieces, since no
      // helper changes them.
      st32(quad + ScreenQuad::kColour, colour);
      stf32(quad + ScreenQuad::kU0, 0.0f);
      stf32(quad + ScreenQuad::kV0, 0.0f);
      d.coords(1.0f, 1.0f);
      // The ornament styles' free top length and its share K before the ornament.
      auto top_free = [&](float* free, float* left) {
        *free = static_cast<float>(static_cast<double>(w - 2 * cw));
        // Mode 2 comes through here too, so its gap has the width of this sprite, not of the
        // ornament it draws. With w 200, corners of 16 and an ornament of 40, free is 200 - 32 -
        // 40 = 128.
        PanelSprite orn = d.find(FrameSpriteSet::kOrnamentMode1);
        if (orn.record != 0) {
          *free = static_cast<float>(
              c.fprec_sub(static_cast<double>(*free), static_cast<double>(orn.width)));
        }
        *left = static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::FloatQuarter)) *
                                           static_cast<double>(*free)));
      };
      // The mode affects only the top row. A value other than 0, 1 or 2 draws no top row, but the
      // sides, bottom and centre still follow.
      if (mode == 0) {
        PanelSprite s = d.find(FrameSpriteSet::kTopLeft);
        if (s.record) {
          d.at(x, y);
          d.size(static_cast<int32_t>(s.width), static_cast<int32_t>(s.height));
          d.coords(1.0f, 1.0f);
          d.draw(s, kTileNone);
        }
        s = d.find(FrameSpriteSet::kTop);
        if (s.record) {
          int32_t len = w - 2 * cw;
          d.at(x + cw, y);
          // The height carries over from the corner just drawn.
          d.width(len);
          d.coords(PanelDrawer::tiles(len, s.width), 1.0f);
          d.draw(s, kTileRepeat);
        }
        s = d.find(FrameSpriteSet::kTopRight);
        if (s.record) {
          // Placed by the width of the top left corner, so a right corner of another width would
          // not end at the panel's edge.
          d.at(x + w - cw, y);
          d.size(static_cast<int32_t>(s.width), static_cast<int32_t>(s.height));
          d.coords(1.0f, 1.0f);
          d.draw(s, kTileNone);
        }
      } else if (mode == 1) {
        PanelSprite s = d.find(FrameSpriteSet::kTopLeftMode1);
        if (s.record) {
          d.at(x, y);
          d.size(static_cast<int32_t>(s.width), static_cast<int32_t>(s.height));
          d.draw(s, kTileNone);
        }
        s = d.find(FrameSpriteSet::kTopRight);
        if (s.record) {
          d.at(x + w - cw, y);
          // Size and texture coordinates come from the top left piece, so this corner has to be
          // drawn before the tiled strips change them.
          d.draw(s, kTileNone);
        }
        float free = 0, left = 0;
        top_free(&free, &left);
        // The run before the ornament is cut to whole pixels, and the ornament's position below is
        // built on the cut value.
        int32_t left_w = d.truncate(static_cast<double>(left));
        s = d.find(FrameSpriteSet::kTopSegment);
        if (s.record) {
          d.at(x + cw, y);
          d.size(left_w, static_cast<int32_t>(s.height));
          d.coords(PanelDrawer::tiles(left_w, s.width), 1.0f);
          d.draw(s, kTileRepeat);
        }
        s = d.find(FrameSpriteSet::kOrnamentMode1);
        if (s.record) {
          d.at(left_w + cw + x, y);
          d.size(static_cast<int32_t>(s.width), static_cast<int32_t>(s.height));
          d.coords(1.0f, 1.0f);
          d.draw(s, kTileNone);
        }
        // free - left is an x87 step: at single precision it rounds before the truncation.
        int32_t right_w =
            d.truncate(c.fprec_sub(static_cast<double>(free), static_cast<double>(left)));
        s = d.find(FrameSpriteSet::kTop);
        if (s.record) {
          // Positioned from the right corner backwards. If free is 101 and left 25.25, the runs
          // are 25 and 75 wide, and the spare pixel falls between the ornament and this run.
          d.at(x + w - cw - right_w, y);
          d.width(right_w);
          d.coords(PanelDrawer::tiles(right_w, s.width), 1.0f);
          d.draw(s, kTileRepeat);
        }
      } else if (mode == 2) {
        PanelSprite s = d.find(FrameSpriteSet::kTopLeft);
        if (s.record) {
          d.at(x, y);
          d.size(static_cast<int32_t>(s.width), static_cast<int32_t>(s.height));
          d.draw(s, kTileNone);
        }
        s = d.find(FrameSpriteSet::kTopRightMode2);
        if (s.record) {
          d.at(x + w - cw, y);
          d.draw(s, kTileNone);
        }
        float free = 0, left = 0;
        top_free(&free, &left);
        // Mode 2 swaps the two shares: the remainder of the free length goes before the ornament
        // and left goes after it.
        int32_t left_part =
            d.truncate(c.fprec_sub(static_cast<double>(free), static_cast<double>(left)));
        s = d.find(FrameSpriteSet::kTop);
        if (s.record) {
          d.at(x + cw, y);
          // The height is still that of the top left corner, because the right corner set no size.
          d.width(left_part);
          d.coords(PanelDrawer::tiles(left_part, s.width), 1.0f);
          d.draw(s, kTileRepeat);
        }
        s = d.find(FrameSpriteSet::kOrnamentMode2);
        if (s.record) {
          d.at(left_part + cw + x, y);
          d.size(static_cast<int32_t>(s.width), static_cast<int32_t>(s.height));
          d.coords(1.0f, 1.0f);
          d.draw(s, kTileNone);
        }
        int32_t right_part = d.truncate(static_cast<double>(left));
        s = d.find(FrameSpriteSet::kTopSegment);
        if (s.record) {
          // Anchored to the right corner like the last run of mode 1, so a pixel lost in cutting
          // lies next to the ornament.
          d.at(x + w - right_part - cw, y);
          d.size(right_part, static_cast<int32_t>(s.height));
          d.coords(PanelDrawer::tiles(right_part, s.width), 1.0f);
          d.draw(s, kTileRepeat);
        }
      }
      PanelSprite s = d.find(FrameSpriteSet::kBottomRight);
      if (s.record) {
        d.at(x + w - cw, y + h - ch);
        d.size(static_cast<int32_t>(s.width), static_cast<int32_t>(s.height));
        // The top strips may have left a repeat count in the quad, so the coordinates go back to a
        // single copy.
        d.coords(1.0f, 1.0f);
        d.draw(s, kTileNone);
      }
      s = d.find(FrameSpriteSet::kBottomLeft);
      if (s.record) {
        d.at(x, y + h - ch);
        d.size(static_cast<int32_t>(s.width), static_cast<int32_t>(s.height));
        d.coords(1.0f, 1.0f);
        d.draw(s, kTileNone);
      }
      s = d.find(FrameSpriteSet::kBottom);
      if (s.record) {
        int32_t len = w - 2 * cw;
        d.at(x + cw, y + h - ch);
        // Takes its height from the bottom left corner, which is why that corner is drawn first.
        d.width(len);
        d.coords(PanelDrawer::tiles(len, s.width), 1.0f);
        d.draw(s, kTileRepeat);
      }
      for (uint32_t side : {FrameSpriteSet::kLeft, FrameSpriteSet::kRight}) {
        s = d.find(side);
        if (s.record) {
          int32_t len = h - 2 * ch;
          d.at(side == FrameSpriteSet::kLeft ? x : x + w - cw, y + ch);
          // The sides are forced to the corner's width whatever their own is, and repeat
          // downwards, so the count is in v and uses the sprite's height.
          d.size(cw, len);
          d.coords(1.0f, PanelDrawer::tiles(len, s.height));
          d.draw(s, kTileRepeat);
        }
      }
      s = d.find(FrameSpriteSet::kCentre);
      if (s.record) {
        d.at(x + cw, y + ch);
        // One copy is stretched over what the corners leave free, with no repeating.
        d.size(w - 2 * cw, h - 2 * ch);
        d.coords(1.0f, 1.0f);
        d.draw(s, kTileNone);
      }
    }
  }
  c.ret(32);
}
