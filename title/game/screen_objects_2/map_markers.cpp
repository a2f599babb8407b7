// The map panel's markers: a square clipped to the panel and a rotated square at a world point,
// the markers of the current area's progress records (visited ones blinking grey) and the arrow
// of the player.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/game_state/small_object.h"
#include "title/game/screen_objects_2/map_panel.h"
#include "title/game/screen_objects_2/map_tables.h"
#include "title/game/screen_objects_2/screen_record.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

// The screen point of a world point: the view transform about the panel's centre.
struct MarkerPoint {
  // Kept as doubles, so that the marker's edges are computed from the unrounded point and narrowed
  // only at the end.
  double sx, sy;
};

MarkerPoint markers_screen_point(GuestContext& c, uint32_t self, uint32_t rect, double x, double z) {
  // The shift halves a non-negative size downwards: x 100 with width 400 gives the centre 300, and
  // width 401 gives the same.
  int32_t cx = lds32(rect + ViewRect::kX) + (lds32(rect + ViewRect::kWidth) >> 1);
  int32_t cy = lds32(rect + ViewRect::kY) + (lds32(rect + ViewRect::kHeight) >> 1);
  return {map_screen_x(c, self, cx, x), map_screen_y(c, self, cy, z)};
}

// The picture width of a picture record (0 without an image header).
uint32_t markers_picture_width(uint32_t record) {
  uint32_t image = ld32(record + MapSheet::kRecordImage);
  return image != 0 ? ld16(image + MapSheet::kImageWidth) : 0u;
}

}  // namespace

// (x, z, colour, halfSize, target): a square about the world point, clipped to the panel.
GUEST_FUNCTION(0x1AF4D0, MapPanel_DrawClippedMarker) {
  uint32_t self = c.g_ecx;
  double x = c.arg_f32(0);
  double z = c.arg_f32(1);
  uint32_t colour = c.arg(2);
  double half = c.arg_f32(3);
  uint32_t target = c.arg(4);
  {
    // The block closes before c.ret, so the lifetime of the scratch rectangle and quad ends before
    // the arguments are popped.
    GuestLocal r(c, ViewRect::kSize);
    GuestLocal quad(c, FrontQuad::kSize);
    c.icall_this(site(1), guest_addr::ScreenObject_GetRect, self, r.addr());
    MarkerPoint p = markers_screen_point(c, self, r.addr(), x, z);
    // The edges are formed at the precision the control word selects and only then narrowed to
    // float. A point at (320, 220) with half size 5 gives 315 to 325 across and 215 to 225 down.
    c.icall_cdecl(
        site(2), guest_addr::ScreenSpriteRect_Clip, r.addr(), quad.addr(),
        static_cast<float>(c.fprec_sub(p.sx, half)), static_cast<float>(c.fprec_add(p.sx, half)),
        static_cast<float>(c.fprec_sub(p.sy, half)), static_cast<float>(c.fprec_add(p.sy, half)));
    // Zero means that part of the square is visible. The clip call has to come first, because it
    // fills in the quad's placement; only the colour is added here before the quad goes to the
    // target.
    if (c.g_eax == 0) {
      c.icall_this(site(3), guest_addr::TintRamp_ModulateColour, self + ScreenRecord::kTint,
                   quad + FrontQuad::kColour, colour);
      c.vcall(site(4), target, MapQuads::kTargetSlotQuad, quad.addr());
    }
  }
  c.ret(20);
}

// (x, z, colour, halfSize, angle, target): a square about the world point, turned by angle; it is
// not clipped.
GUEST_FUNCTION(0x1AF5A0, MapPanel_DrawRotatedMarker) {
  uint32_t self = c.g_ecx;
  double x = c.arg_f32(0);
  double z = c.arg_f32(1);
  uint32_t colour = c.arg(2);
  double half = c.arg_f32(3);
  // Carried as a raw word, so the float's bits reach the quad unchanged.
  uint32_t angle = c.arg(4);
  uint32_t target = c.arg(5);
  {
    GuestLocal r(c, ViewRect::kSize);
    GuestLocal quad(c, MapQuads::kRotatedSize);
    c.icall_this(site(1), guest_addr::ScreenObject_GetRect, self, r.addr());
    MarkerPoint p = markers_screen_point(c, self, r.addr(), x, z);
    // The edges stay unrounded until the conversions below. Narrowing them to float first could
    // lift a left edge just under 315 to 315 and move the quad by a pixel.
    double left = c.fprec_sub(p.sx, half), right = c.fprec_add(p.sx, half);
    double top = c.fprec_sub(p.sy, half), bottom = c.fprec_add(p.sy, half);
    st16(quad + FrontQuad::kX, static_cast<uint16_t>(sse_cvt_to_int32(left, 0, true)));
    st16(quad + FrontQuad::kY, static_cast<uint16_t>(sse_cvt_to_int32(top, 0, true)));
    // The width comes from the unrounded edges, not from the truncated corner: 325.75 - 314.25 =
    // 11.5 is stored as 11.
    st16(quad + FrontQuad::kWidth, static_cast<uint16_t>(sse_cvt_to_int32(c.fprec(right - left), 0, true)));
    st16(quad + FrontQuad::kHeight, static_cast<uint16_t>(sse_cvt_to_int32(c.fprec(bottom - top), 0, true)));
    stf32(quad + FrontQuad::kTexLeft, 0.0f);
    stf32(quad + FrontQuad::kTexTop, 0.0f);
    stf32(quad + FrontQuad::kTexRight, 1.0f);
    stf32(quad + FrontQuad::kTexBottom, 1.0f);
    st32(quad + MapQuads::kRotatedAngle, angle);
    stf32(quad + MapQuads::kRotatedReserved, 0.0f);
    c.icall_this(site(2), guest_addr::TintRamp_ModulateColour, self + ScreenRecord::kTint,
                 quad + FrontQuad::kColour, colour);
    // With no clip step, a square that crosses the panel's border reaches the target whole, even
    // with negative coordinates.
    c.vcall(site(3), target, MapQuads::kTargetSlotRotated, quad.addr());
  }
  c.ret(24);
}

// (target): the markers of the current area's progress records of the two map types.
GUEST_FUNCTION(0x1AF760, MapPanel_DrawObjectMarkers) {
  uint32_t self = c.g_ecx;
  uint32_t target = c.arg(0);
  c.icall_std(site(1), guest_addr::SortedKeyTable_FindMember36, MapPanel::kMarkerPackage);
  uint32_t package = c.g_eax;
  if (package == 0) {
    c.ret(4);
    return;
  }
  uint32_t key_a = ld32(guest_data::AreaFlagTable + AreaFlagTable::kCurrentKeyA);
  uint32_t key_b = ld32(guest_data::AreaFlagTable + AreaFlagTable::kCurrentKeyB);
  c.icall_this(site(2), guest_addr::GameProgress_CountEntries, guest_data::GameProgress, MapMarker::kKindMap, key_a,
               key_b, 0u, 0u);
  int32_t n = static_cast<int32_t>(c.g_eax);
  for (int32_t i = 0; i < n; ++i) {
    // The lookup must use the same kind, keys and zero arguments as the count above, since the
    // entry's fields are read directly afterwards. The keys are loaded again for each entry, so
    // the current area has to stay the same during the loop.
    c.icall_this(site(3), guest_addr::GameProgress_FindNthEntry, guest_data::GameProgress, static_cast<uint32_t>(i),
                 MapMarker::kKindMap, ld32(guest_data::AreaFlagTable + AreaFlagTable::kCurrentKeyA),
                 ld32(guest_data::AreaFlagTable + AreaFlagTable::kCurrentKeyB), 0u, 0u);
    uint32_t marker = c.g_eax;
    uint32_t type = ld32(marker + MapMarker::kType);
    if (type != MapMarker::kTypeA && type != MapMarker::kTypeB) continue;
    uint32_t picture = type == MapMarker::kTypeA ? MapPanel::kMarkerPictureA : MapPanel::kMarkerPictureB;
    c.icall_this(site(4), guest_addr::Package_FindRecord196, package, picture);
    uint32_t record = c.g_eax;
    // Kept when the picture record is missing: the marker is still drawn, with no picture selected
    // for it. A record without an image header is different, as its width 0 makes the half size 0.
    float half = MapPanel::kDefaultMarkerHalfSize;
    if (record != 0) {
      c.vcall(site(5), target, MapQuads::kTargetSlotSelect, record, 0u, 0u);
      half = static_cast<float>(c.fprec_mul(static_cast<double>(ldf32(guest_data::FloatHalf)),
                                            markers_picture_width(record)));
    }
    uint32_t colour = MapPanel::kNeutral;
    if ((ld8(marker + MapMarker::kFlags) & MapMarker::kVisited) != 0) {
      // The blink follows one bit of the counter's low byte, so the shade changes when that bit
      // flips. A marker not yet visited keeps the neutral colour.
      colour = (ld8(self + MapPanel::kCounter) & MapPanel::kBlinkBit) != 0 ? MapPanel::kVisitedDark
                                                                           : MapPanel::kVisitedLight;
    }
    // The position is passed as raw words, which the callee reads as floats, so no conversion
    // touches it.
    c.call_this(site(6), MapPanel_DrawClippedMarker, self, ld32(marker + MapMarker::kX),
                 ld32(marker + MapMarker::kZ), colour, half, target);
  }
  c.ret(4);
}

// (target): the player's arrow, when the panel shows the world the player is in.
GUEST_FUNCTION(0x1B0680, MapPanel_DrawPlayerArrow) {
  uint32_t self = c.g_ecx;
  uint32_t target = c.arg(0);
  c.icall_this(site(1), guest_addr::FindSmallObjectByKeys, guest_data::SmallObjectRegistry,
               ld32(guest_data::AreaFlagTable + AreaFlagTable::kCurrentKeyA),
               ld32(guest_data::AreaFlagTable + AreaFlagTable::kCurrentKeyB));
  // A current area without an object counts as world 0, so the arrow can still appear when the
  // progress object's current world is 0 as well.
  uint32_t shown = c.g_eax != 0 ? ld32(c.g_eax + SmallObject::kNumberA) : 0u;
  c.icall_this(site(2), guest_addr::GameProgress_GetCurrentWord140, guest_data::GameProgress);
  if (shown != c.g_eax || ld32(guest_data::ActiveCharacter) == 0) {
    c.ret(4);
    return;
  }
  c.icall_std(site(3), guest_addr::SortedKeyTable_FindMember36, MapPanel::kMarkerPackage);
  uint32_t package = c.g_eax;
  uint32_t record = 0;
  // A missing package leaves record at 0, so it takes the same exit below as a missing picture.
  if (package != 0) {
    c.icall_this(site(4), guest_addr::Package_FindRecord196, package, MapPanel::kArrowPicture);
    record = c.g_eax;
  }
  uint32_t scene = ld32(guest_data::ActiveCharacterSceneObject);
  if (record == 0 || scene == 0) {
    c.ret(4);
    return;
  }
  uint32_t x = ld32(scene + MapCharacterScene::kX);
  uint32_t z = ld32(scene + MapCharacterScene::kZ);
  double heading = ldf32(scene + MapCharacterScene::kHeading);
  double width = markers_picture_width(record);
  c.vcall(site(5), target, MapQuads::kTargetSlotSelect, record, 0u, 0u);
  // Half the picture's width plus a margin: a picture 16 wide gives 0.5 x 16 + 4 = 12, a square of
  // 24.
  float half = static_cast<float>(
      c.fprec(c.fprec_mul(static_cast<double>(ldf32(guest_data::FloatHalf)), width) +
              static_cast<double>(ldf32(guest_data::FloatFour))));
  // The heading is widened to double and the offset added before the single rounding to float that
  // the callee receives.
  float angle = static_cast<float>(c.fprec(heading + static_cast<double>(ldf32(guest_data::FloatPi))));
  c.call_this(site(6), MapPanel_DrawRotatedMarker, self, x, z, MapPanel::kNeutral, half, angle, target);
  c.ret(4);
}
