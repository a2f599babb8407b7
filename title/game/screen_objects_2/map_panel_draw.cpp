// The map panel's drawing and panning: the dark background (and frame), the current area's sheets
// laid out in world coordinates through the view transform, the revealed cells, the default
// picture of an area without a map, the edge shading, and the stick panning clamped to the base
// picture.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/core/pad_manager.h"
#include "title/game/scene_setters/resource_handle.h"
#include "title/game/screen_objects_2/map_panel.h"
#include "title/game/screen_objects_2/map_tables.h"
#include "title/game/screen_objects_2/screen_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

// Whether the sheet belongs to the current area (key B -1 stands for any).
bool draw_sheet_is_current(uint32_t sheet) {
  // Key A has no wildcard: a sheet with key B -1 but another key A is still refused.
  if (ld32(sheet + MapSheet::kKeyA) != ld32(guest_data::AreaFlagTable + AreaFlagTable::kCurrentKeyA)) return false;
  int32_t b = lds32(sheet + MapSheet::kKeyB);
  return b == MapSheet::kAnyKeyB ||
         static_cast<uint32_t>(b) == ld32(guest_data::AreaFlagTable + AreaFlagTable::kCurrentKeyB);
}

// The first base-picture sheet of the current area, or 0.
uint32_t draw_base_sheet() {
  for (int32_t i = 0; i < lds32(guest_data::MapSheetTableCount); ++i) {
    uint32_t sheet = map_sheet_entry(i);
    // Table order decides between several base sheets: one with key B -1 that stands before an
    // exact match is the one returned.
    if (draw_sheet_is_current(sheet) && lds32(sheet + MapSheet::kKind) == MapSheet::kKindBase) return sheet;
  }
  return 0;
}

// The picture record of a sheet, or 0 when its package or the record is missing.
uint32_t draw_sheet_picture(GuestContext& c, uint32_t ret_package, uint32_t ret_record, uint32_t sheet) {
  // The package key leads to a package and the picture id to a record inside it. The second lookup
  // is skipped when the first gives 0, so a zero package is never passed as its object.
  c.icall_std(ret_package, guest_addr::SortedKeyTable_FindMember36, ld32(sheet + MapSheet::kPackageKey));
  uint32_t package = c.g_eax;
  if (package == 0) return 0;
  c.icall_this(ret_record, guest_addr::Package_FindRecord196, package, ld32(sheet + MapSheet::kPictureId));
  return c.g_eax;
}

// Selects the sheet's picture on the target for the following quads.
void draw_select_picture(GuestContext& c, uint32_t ret_find, uint32_t ret_query, uint32_t target, uint32_t sheet) {
  // This is a different lookup from the one in draw_sheet_picture, and its result goes on
  // untested. The callers here first run draw_sheet_picture and stop when it returns 0.
  c.icall_cdecl(ret_find, guest_addr::SortedKeyTable_Find, ld32(sheet + MapSheet::kPackageKey));
  c.icall_this(ret_query, guest_addr::SceneObject_QueryPackageEntry, target, c.g_eax,
               ld32(sheet + MapSheet::kPictureId), 0u, 0u);
}

// The world rectangle the whole picture of a sheet covers, its edges as the x87 leaves them (no
// step stores them).
struct PictureWorldRect {
  // World z runs against screen y, so top holds the larger z of an upright sheet; MapPanel_StepPan
  // takes bottom as its minimum z.
  double left, right, top, bottom;
};

// The sheet pairs a world rectangle with the texels it occupies; this extends the pairing to the
// full texture. Each arithmetic step goes through fprec in a fixed order, because regrouping the
// steps could change the last bit of the result.
PictureWorldRect draw_picture_world_rect(GuestContext& c, uint32_t sheet, uint32_t record) {
  uint32_t image = ld32(record + MapSheet::kRecordImage);
  // Without an image the size counts as 0. The right edge then falls back to the left one and the
  // bottom to the top, apart from rounding, so the rectangle has no area.
  double tex_w = image != 0 ? static_cast<double>(ld16(image + MapSheet::kImageWidth)) : 0.0;
  double tex_h = image != 0 ? static_cast<double>(ld16(image + MapSheet::kImageHeight)) : 0.0;
  double x_left = ldf32(sheet + MapSheet::kXLeft), x_right = ldf32(sheet + MapSheet::kXRight);
  double z_top = ldf32(sheet + MapSheet::kZTop), z_bottom = ldf32(sheet + MapSheet::kZBottom);
  double u_left = ldf32(sheet + MapSheet::kULeft), u_right = ldf32(sheet + MapSheet::kURight);
  double v_top = ldf32(sheet + MapSheet::kVTop), v_bottom = ldf32(sheet + MapSheet::kVBottom);
  // World units per texel. The texel spans are divisors and must not be zero. The z span is top
  // minus bottom because v grows downwards while z grows upwards.
  double ratio_x = c.fprec(c.fprec(x_right - x_left) / c.fprec(u_right - u_left));
  double ratio_z = c.fprec(c.fprec(z_top - z_bottom) / c.fprec(v_bottom - v_top));
  PictureWorldRect r;
  // World x 0..100 on texels 0..200 of a 256-texel picture has a ratio of 0.5: the left edge stays
  // at 0 and the right becomes 100 + (256 - 200) x 0.5 = 128. With z 0..100 on the same texels the
  // bottom becomes 0 - 56 x 0.5 = -28.
  r.left = c.fprec(x_left - c.fprec(u_left * ratio_x));
  r.right = c.fprec(x_right + c.fprec(c.fprec(tex_w - u_right) * ratio_x));
  r.top = c.fprec(z_top + c.fprec(v_top * ratio_z));
  r.bottom = c.fprec(z_bottom - c.fprec(c.fprec(tex_h - v_bottom) * ratio_z));
  return r;
}

// A colour of the panel's tint.
uint32_t draw_modulate(GuestContext& c, uint32_t ret, uint32_t self, uint32_t colour) {
  // The callee writes the colour through an address, so a guest word is set aside for it and read
  // back after the call.
  GuestLocal word(c, 4);
  c.icall_this(ret, guest_addr::TintRamp_ModulateColour, self + ScreenRecord::kTint, word.addr(), colour);
  return ld32(word.addr());
}

}  // namespace

// (sheet, target, rect by value): a dot on every revealed cell of a cell sheet.
GUEST_FUNCTION(0x1B0270, MapPanel_DrawCellGrid) {
  // Walks the cells row by row from the bottom left corner of the sheet, testing one save bit for
  // each. The rectangle argument is not read; the marker helper gets the cell's world centre
  // instead.
  uint32_t self = c.g_ecx;
  uint32_t sheet = c.arg(0);
  uint32_t target = c.arg(1);
  uint32_t first = ld32(self + MapPanel::kFirstCellBit);
  // The sentinel is tested first, so a panel without reserved cells makes no lookups. Both exits
  // must still pop all six argument words, which is 24 bytes.
  if (static_cast<int32_t>(first) == MapPanel::kNoCells || draw_sheet_picture(c, site(1), site(2), sheet) == 0) {
    c.ret(24);
    return;
  }
  // One selection serves the whole grid, since all the dots share the sheet's picture.
  draw_select_picture(c, site(3), site(4), target, sheet);
  uint32_t columns, rows;
  {
    GuestLocal size(c, 8);
    c.icall_this(site(5), guest_addr::MapSheet_GetGridSize, sheet, size.addr(), size.addr() + WordPair::kSecond);
    columns = ld32(size.addr());
    rows = ld32(size.addr() + WordPair::kSecond);
  }
  c.icall_cdecl(site(6), guest_addr::MapSheet_FirstCellBit, sheet);
  // The panel's first bit and the sheet's own first bit add up: 100 and 5 make the first cell bit
  // 105.
  uint32_t bit = first + c.g_eax;
  double half = ldf32(guest_data::FloatHalf);
  double cell_w = ldf32(sheet + MapSheet::kCellWidth), cell_d = ldf32(sheet + MapSheet::kCellDepth);
  for (int32_t row = 0; row < static_cast<int32_t>(rows); ++row) {
    // The centre is the bottom edge plus whole cells plus half a cell. With the bottom at 10 and a
    // depth of 6, row 1 lies at 10 + 6 + 3 = 19.
    double zc = c.fprec(c.fprec(ldf32(sheet + MapSheet::kZBottom) + c.fprec_mul(row, cell_d)) +
                        c.fprec(half * cell_d));
    for (int32_t column = 0; column < static_cast<int32_t>(columns); ++column) {
      double xc = c.fprec(c.fprec(ldf32(sheet + MapSheet::kXLeft) + c.fprec_mul(column, cell_w)) +
                          c.fprec(half * cell_w));
      bool set;
      {
        GuestLocal byte(c, 4);
        // Cleared before the read so that only a bit written by the stream can mark the cell as
        // revealed.
        st8(byte.addr(), 0);
        c.icall_this(site(7), guest_addr::BitStream_ReadBits, guest_data::SaveBitStream, 1u, byte.addr(), bit, 0u);
        set = ld8(byte.addr()) != 0;
      }
      if (set) {
        c.icall_this(site(8), guest_addr::MapPanel_DrawClippedMarker, self, static_cast<float>(xc),
                     static_cast<float>(zc), MapPanel::kNeutral, ld32(sheet + MapSheet::kMarkerHalfSize), target);
      }
      // Advances for hidden cells too, because a cell's bit depends on its position: with 3
      // columns, row 1 column 1 is 4 bits after the first.
      ++bit;
    }
  }
  c.ret(24);
}

// (sheet, target, rect by value): the sheet's picture placed in world coordinates, clipped to rect.
GUEST_FUNCTION(0x1B03E0, MapPanel_DrawSheetPicture) {
  uint32_t self = c.g_ecx;
  uint32_t sheet = c.arg(0);
  uint32_t target = c.arg(1);
  // Points at the four rectangle words in the argument list itself, so the clip call reads them in
  // place.
  uint32_t rect = c.arg_addr(2);
  uint32_t record = draw_sheet_picture(c, site(1), site(2), sheet);
  if (record == 0) {
    c.ret(24);
    return;
  }
  draw_select_picture(c, site(3), site(4), target, sheet);
  PictureWorldRect w = draw_picture_world_rect(c, sheet, record);
  // The view position maps to the middle of the rectangle. An odd size is halved downwards.
  int32_t cx = lds32(rect + ViewRect::kX) + (lds32(rect + ViewRect::kWidth) >> 1);
  int32_t cy = lds32(rect + ViewRect::kY) + (lds32(rect + ViewRect::kHeight) >> 1);
  // With centre (300, 200), zoom 2 and view (50, 50), world x 0 lands at 300 + (0 - 50) x 2 = 200,
  // and world z 100 at 200 - (100 - 50) x 2 = 100. The edges become floats only after the
  // transform.
  float s_left = static_cast<float>(map_screen_x(c, self, cx, w.left));
  float s_right = static_cast<float>(map_screen_x(c, self, cx, w.right));
  float s_top = static_cast<float>(map_screen_y(c, self, cy, w.top));
  float s_bottom = static_cast<float>(map_screen_y(c, self, cy, w.bottom));
  // The quad is part of the panel object, so its contents outlast this call and the next sheet
  // reuses it. The clip takes it along with the four edges; this function itself writes only the
  // colour.
  uint32_t quad = self + FrontQuad::kObjectQuad;
  c.icall_cdecl(site(5), guest_addr::ScreenSpriteRect_Clip, rect, quad, s_left, s_right, s_top, s_bottom);
  // A zero result means that something is left to draw. The picture is then selected a second
  // time, so a visible sheet makes two selections and a clipped one makes one.
  if (c.g_eax == 0) {
    draw_select_picture(c, site(6), site(7), target, sheet);
    c.icall_this(site(8), guest_addr::TintRamp_ModulateColour, self + ScreenRecord::kTint, quad + FrontQuad::kColour,
                 MapPanel::kNeutral);
    c.vcall(site(9), target, MapQuads::kTargetSlotQuad, quad);
  }
  c.ret(24);
}

// (sheet, target, rect by value): one sheet, once the base picture is available.
GUEST_FUNCTION(0x1B05D0, MapPanel_DrawSheet) {
  uint32_t self = c.g_ecx;
  uint32_t sheet = c.arg(0);
  uint32_t target = c.arg(1);
  uint32_t rect = c.arg_addr(2);
  // Binding is asked for again with every sheet, and a zero result leaves the whole sheet undrawn,
  // whatever its kind. Sheets thus wait for the base picture even when their own picture is
  // present.
  c.icall_this(site(1), guest_addr::ResourceHandle_Bind, self + MapPanel::kBasePicture);
  if (c.g_eax != 0) {
    int32_t kind = lds32(sheet + MapSheet::kKind);
    uint32_t x = ld32(rect + ViewRect::kX), y = ld32(rect + ViewRect::kY);
    uint32_t w = ld32(rect + ViewRect::kWidth), h = ld32(rect + ViewRect::kHeight);
    if (kind == MapSheet::kKindCells) {
      // The dots only while the panel is opaque enough.
      c.icall_this(site(2), guest_addr::TintRamp_GetFactor, self + ScreenRecord::kTint, 3u);
      // The factor comes back on the x87 stack and must be popped even when the grid is not drawn.
      double opacity = c.fpop();
      // The comparison is strict: an opacity equal to the threshold still hides the dots.
      if (opacity > static_cast<double>(ldf32(guest_data::Float_30E270))) {
        c.call_this(site(3), MapPanel_DrawCellGrid, self, sheet, target, x, y, w, h);
      }
    } else if (kind == MapSheet::kKindBase || kind == MapSheet::kKindPicture) {
      // Base and picture sheets share one path; a kind outside these three draws nothing.
      c.call_this(site(4), MapPanel_DrawSheetPicture, self, sheet, target, x, y, w, h);
    }
  }
  c.ret(24);
}

// Keeps the current area's base picture (or the default picture) loaded.
GUEST_FUNCTION(0x1AF6C0, MapPanel_SelectBasePicture) {
  uint32_t self = c.g_ecx;
  uint32_t sheet = draw_base_sheet();
  // Package and picture fall back together, so the handle gets either both keys of the sheet or
  // both defaults.
  uint32_t package = sheet != 0 ? ld32(sheet + MapSheet::kPackageKey) : MapPanel::kDefaultPackage;
  uint32_t picture = sheet != 0 ? ld32(sheet + MapSheet::kPictureId) : MapPanel::kDefaultPicture;
  c.icall_this(site(1), guest_addr::ResourceHandle_Assign, self + MapPanel::kBasePicture, package, picture);
  c.ret(0);
}

// (target): background, the current area's sheets and markers (or the default picture with its
// message), the edge shading, then the children.
GUEST_FUNCTION(0x1B0830, MapPanel_Draw) {
  uint32_t self = c.g_ecx;
  uint32_t target = c.arg(0);
  {
    GuestLocal r(c, ViewRect::kSize);
    c.icall_this(site(1), guest_addr::ScreenObject_GetRect, self, r.addr());
    int32_t x = lds32(r + ViewRect::kX), y = lds32(r + ViewRect::kY);
    int32_t w = lds32(r + ViewRect::kWidth), h = lds32(r + ViewRect::kHeight);
    // A framed panel shrinks in steps from the same outer rectangle. For 400 x 300 at (100, 50)
    // the frame starts at (116, 66), the first fill at (104, 54) and the map area at (108, 58),
    // with twice the inset taken off each size.
    if ((ld32(self + ScreenRecord::kScreenFlags) & MapPanel::kFramed) != 0) {
      int32_t f = MapPanel::kFrameInset;
      c.icall_this(site(2), guest_addr::ScreenObject_DrawFrame, target, static_cast<uint32_t>(x + f),
                   static_cast<uint32_t>(y + f), static_cast<uint32_t>(w - 2 * f), static_cast<uint32_t>(h - 2 * f), 1u,
                   0u, MapPanel::kNeutral, 0u);
      uint32_t shade = draw_modulate(c, site(3), self, MapPanel::kShade);
      int32_t b = MapPanel::kBorderInset;
      st32(r + ViewRect::kX, static_cast<uint32_t>(x + b));
      st32(r + ViewRect::kY, static_cast<uint32_t>(y + b));
      st32(r + ViewRect::kWidth, static_cast<uint32_t>(w - 2 * b));
      st32(r + ViewRect::kHeight, static_cast<uint32_t>(h - 2 * b));
      c.icall_this(site(4), guest_addr::ScreenObject_FillRect, target, r.addr(), shade);
      // From here x, y, w and h mean the map area. The second fill, the sheets and the edge
      // shading all use them, so they must agree.
      int32_t m = MapPanel::kMapInset;
      x += m;
      y += m;
      w -= 2 * m;
      h -= 2 * m;
    }
    // The framed branch left the border rectangle in r, so it is rewritten before the second fill.
    st32(r + ViewRect::kX, static_cast<uint32_t>(x));
    st32(r + ViewRect::kY, static_cast<uint32_t>(y));
    st32(r + ViewRect::kWidth, static_cast<uint32_t>(w));
    st32(r + ViewRect::kHeight, static_cast<uint32_t>(h));
    uint32_t background = draw_modulate(c, site(5), self, MapPanel::kShade);
    c.icall_this(site(6), guest_addr::ScreenObject_FillRect, target, r.addr(), background);

    int32_t drawn = 0;
    for (int32_t i = 0; i < lds32(guest_data::MapSheetTableCount); ++i) {
      uint32_t sheet = map_sheet_entry(i);
      if (!draw_sheet_is_current(sheet)) continue;
      c.call_this(site(7), MapPanel_DrawSheet, self, sheet, target, static_cast<uint32_t>(x),
                  static_cast<uint32_t>(y), static_cast<uint32_t>(w), static_cast<uint32_t>(h));
      // Counts the sheets that belong to the area, not those that put something on the screen.
      // While the base picture is still unbound, the markers and the arrow are drawn and the
      // default picture is not.
      ++drawn;
    }
    if (drawn > 0) {
      c.icall_this(site(8), guest_addr::MapPanel_DrawObjectMarkers, self, target);
      c.icall_this(site(9), guest_addr::MapPanel_DrawPlayerArrow, self, target);
    } else {
      // An area without a map: the default picture over the whole panel, with its message.
      uint32_t colour = draw_modulate(c, site(10), self, MapPanel::kNeutral);
      GuestLocal full(c, ViewRect::kSize);
      // The rectangle is fetched again because x, y, w and h may have been inset; this picture
      // covers the frame's area too.
      c.icall_this(site(11), guest_addr::ScreenObject_GetRect, self, full.addr());
      GuestLocal quad(c, MapQuads::kPictureSize);
      st32(quad + FrontQuad::kColour, colour);
      // The quad holds its place and size as 16-bit values, so the upper halves of the rectangle's
      // words are dropped.
      st16(quad + FrontQuad::kX, static_cast<uint16_t>(ld32(full + ViewRect::kX)));
      st16(quad + FrontQuad::kY, static_cast<uint16_t>(ld32(full + ViewRect::kY)));
      st16(quad + FrontQuad::kWidth, static_cast<uint16_t>(ld32(full + ViewRect::kWidth)));
      st16(quad + FrontQuad::kHeight, static_cast<uint16_t>(ld32(full + ViewRect::kHeight)));
      // Texture coordinates 0 to 1 show the entire picture, stretched to the panel's size.
      stf32(quad + FrontQuad::kTexLeft, 0.0f);
      stf32(quad + FrontQuad::kTexTop, 0.0f);
      stf32(quad + FrontQuad::kTexRight, 1.0f);
      stf32(quad + FrontQuad::kTexBottom, 1.0f);
      st32(quad + MapQuads::kPictureId, MapPanel::kDefaultPicture);
      st32(quad + MapQuads::kPicturePackageKey, MapPanel::kDefaultPackage);
      c.icall_cdecl(site(12), guest_addr::SortedKeyTable_Find, MapPanel::kDefaultPackage);
      st32(quad + MapQuads::kPicturePackage, c.g_eax);
      c.icall_this(site(13), guest_addr::SpriteQuad_Draw, quad.addr(), target);
      c.icall_this(site(14), guest_addr::TextRenderer_BeginPrint, target, MapPanel::kMarkerPackage, MapPanel::kFontId,
                   colour, MapPanel::kTextScale, MapPanel::kTextFormat);
      // The text box must be in the target before the print call, which is given only the text id.
      guest_copy(target + MapQuads::kTargetTextBox, full.addr(), ViewRect::kSize);
      c.icall_this(site(15), guest_addr::TextRenderer_PrintTextById, target, MapPanel::kNoMapText);
    }
    // Drawn after the sheets and markers so that the shading lies over them at the edges of the
    // map area.
    uint32_t edge = draw_modulate(c, site(16), self, MapPanel::kShade);
    c.icall_this(site(17), guest_addr::ScreenObject_DrawGradientFrame, target, static_cast<uint32_t>(x),
                 static_cast<uint32_t>(y), static_cast<uint32_t>(w), static_cast<uint32_t>(h), edge, 0u,
                 MapPanel::kShadeSteps, MapPanel::kShadeEdges);
  }
  // The sheets above were bound with the handle as it stood before this call.
  c.call_this(site(18), MapPanel_SelectBasePicture, self);
  c.icall_this(site(19), guest_addr::TaskNode_UpdateChildren, self, target);
  c.ret(4);
}

// The stick pans the view; the view stays over the base picture of the current area.
GUEST_FUNCTION(0x1B0010, MapPanel_StepPan) {
  uint32_t self = c.g_ecx;
  st32(guest_data::ScreenInputStamp, ld32(guest_data::ItemModeCounter));
  uint32_t pad = ld32(guest_data::PadManagerObject);
  // The analog records lie one after another, and the active pad's index picks the one to read.
  uint32_t record = pad + PadManagerBase::kAnalog + ld8(guest_data::ActivePadIndex) * PadAnalogRecord::kSize;
  double sx = ldf32(record + PadAnalogRecord::kLeftX);
  double sy = ldf32(record + PadAnalogRecord::kLeftY);
  double dead = ldf32(guest_data::FloatHundredth);
  double speed = ldf32(guest_data::FloatTen);
  // Strictly greater, so a deflection equal to the dead zone does not pan. The axes are tested
  // apart, and one can move while the other rests.
  if (std::fabs(sx) > dead) {
    // Dividing by the zoom keeps the speed on the screen the same at any zoom. A stick at 0.5 with
    // speed 10 and zoom 2 moves 2.5 world units, which is 5 pixels.
    double step = c.fprec(c.fprec(sx * speed) / ldf32(self + MapPanel::kZoom));
    stf32(self + MapPanel::kViewX, static_cast<float>(c.fprec(ldf32(self + MapPanel::kViewX) + step)));
  }
  if (std::fabs(sy) > dead) {
    double step = c.fprec(c.fprec(sy * speed) / ldf32(self + MapPanel::kZoom));
    // Subtracted because a positive stick value moves the view towards smaller z.
    stf32(self + MapPanel::kViewZ, static_cast<float>(c.fprec(ldf32(self + MapPanel::kViewZ) - step)));
  }
  // The pan has already been stored here, so without a base sheet or its picture the view moves
  // without limits.
  uint32_t sheet = draw_base_sheet();
  if (sheet == 0) {
    c.ret(0);
    return;
  }
  uint32_t picture = draw_sheet_picture(c, site(1), site(2), sheet);
  if (picture == 0) {
    c.ret(0);
    return;
  }
  int32_t w, h;
  {
    GuestLocal r(c, ViewRect::kSize);
    // This is the full panel rectangle, without the insets a framed panel applies when drawing.
    c.icall_this(site(3), guest_addr::ScreenObject_GetRect, self, r.addr());
    w = lds32(r + ViewRect::kWidth);
    h = lds32(r + ViewRect::kHeight);
  }
  PictureWorldRect world = draw_picture_world_rect(c, sheet, picture);
  double half = ldf32(guest_data::FloatHalf), one = ldf32(guest_data::FloatOne);
  double zoom = ldf32(self + MapPanel::kZoom);
  // Half of the visible span in world units: 40 pixels at zoom 2 give 0.5 x 40 / 2 = 10.
  double half_x = c.fprec(c.fprec(c.fprec_mul(half, w) * one) / zoom);
  double half_z = c.fprec(c.fprec(c.fprec_mul(half, h) * one) / zoom);
  // Keeping the centre half a span inside the edges keeps the picture under the whole panel:
  // 0..128 with a half span of 10 leaves 10..118.
  double min_x = c.fprec(world.left + half_x), max_x = c.fprec(world.right - half_x);
  double min_z = c.fprec(world.bottom + half_z), max_z = c.fprec(world.top - half_z);
  // The minimum is applied before the maximum and the view is read again in between. When the
  // picture is narrower than the panel the limits cross, and the maximum decides.
  if (ldf32(self + MapPanel::kViewX) < min_x) stf32(self + MapPanel::kViewX, static_cast<float>(min_x));
  if (ldf32(self + MapPanel::kViewX) > max_x) stf32(self + MapPanel::kViewX, static_cast<float>(max_x));
  if (ldf32(self + MapPanel::kViewZ) < min_z) stf32(self + MapPanel::kViewZ, static_cast<float>(min_z));
  if (ldf32(self + MapPanel::kViewZ) > max_z) stf32(self + MapPanel::kViewZ, static_cast<float>(max_z));
  c.ret(0);
}
