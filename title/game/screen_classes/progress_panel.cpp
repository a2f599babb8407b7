// The progress panel item's activation and the byte getters of the game-progress record that
// the grid table refers to.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/screen_classes/progress_panel.h"
#include "title/game/screen_classes/screen_item.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

// AL = the byte of the record in ECX; the upper bytes of EAX stay.
void progress_get_byte(GuestContext& c, uint32_t offset) {
  // Callers may test only AL: what the upper bytes hold is whatever the caller left in EAX.
  c.set_al(static_cast<uint8_t>(ld8(c.g_ecx + offset)));
  c.ret(0);
}

}  // namespace

// A grid row can name a getter only by its address, with the record in ECX and no offset argument,
// so each byte needs a function of its own.
GUEST_FUNCTION(0x1B42B0, GameProgress_GetByte19) { progress_get_byte(c, ProgressRecordBytes::kByte19); }
GUEST_FUNCTION(0x1B42C0, GameProgress_GetByte23) { progress_get_byte(c, ProgressRecordBytes::kByte23); }
GUEST_FUNCTION(0x1B42D0, GameProgress_GetByte27) { progress_get_byte(c, ProgressRecordBytes::kByte27); }
GUEST_FUNCTION(0x1B42E0, GameProgress_GetByte31) { progress_get_byte(c, ProgressRecordBytes::kByte31); }
GUEST_FUNCTION(0x1B42F0, GameProgress_GetByte35) { progress_get_byte(c, ProgressRecordBytes::kByte35); }

// The grid element shows the progress model without a sub-item; the model element drops its
// sub-item when its record asks for it.
GUEST_FUNCTION(0x1B4380, ProgressPanelItem_Activate) {
  uint32_t self = c.g_ecx;
  uint32_t record = ld32(self + ProgressPanelItem::kRecord);
  uint32_t id = ld32(record + ScreenElementRecord::kElementId);
  if (id == ProgressPanelItem::kGridElement) {
    st32(self + ProgressPanelItem::kAssetId, ProgressPanelItem::kGridAsset);
    st32(self + ProgressPanelItem::kItemKey, ProgressPanelItem::kGridItemKey);
    st32(self + ProgressPanelItem::kSubId, 0xFFFFFFFFu);
  } else if (id == ProgressPanelItem::kModelElement &&
             (ld16(record + ScreenElementRecord::kElementFlags) & ProgressPanelItem::kModelFlag) != 0) {
    // Only the sub-item id is replaced here; asset and item key keep their values, unlike in the
    // grid branch.
    st32(self + ProgressPanelItem::kSubId, 0xFFFFFFFFu);
  }
  c.icall_this(site(1), guest_addr::ClearField112, self);
  c.ret(0);
}

namespace {

// The cursor moves of the five-column grid; cell 13 spans the last two columns of the third row.
int32_t progress_move_left(int32_t c) {
  // The rows hold cells 0 to 4, 5 to 9 and 10 to 13, and a sideways move wraps within its row:
  // left from 5 gives 9, and left from 10 gives 13. Neither sideways move touches the wide memory,
  // so cell 13 entered from the side keeps the column stored earlier.
  if (c <= 4) return c > 0 ? c - 1 : 4;
  if (c <= 9) return c > 5 ? c - 1 : 9;
  return c > 10 ? c - 1 : 13;
}

int32_t progress_move_right(int32_t c) {
  if (c <= 4) return c < 4 ? c + 1 : 0;
  if (c <= 9) return c < 9 ? c + 1 : 5;
  return c < 13 ? c + 1 : 10;
}

// Cell 13 stands for columns 3 and 4, and wide tells which one the cursor came by (1 for column
// 4), so that a vertical move leaves by the same column. From 8 the sum is 13 and wide becomes 0;
// the next move gives 18 - 15 = 3. From 9 it is 14 - 15 = -1, which becomes 13 with wide 1; the
// next move starts at 14 and gives 19 - 15 = 4.
int32_t progress_move_down(int32_t c, uint32_t& wide) {
  if (c == 13 && wide == 1) c = 14;
  c += 5;
  if (c > 13) c -= 15;
  if (c == 13) wide = 0;
  if (c < 0) {
    c = 13;
    wide = 1;
  }
  return c;
}

// The mirror of the move down. From 3, -2 + 15 = 13 with wide 0, and the next move up gives 8.
// From 4, -1 + 15 = 14, which becomes 13 with wide 1, and the next move up gives 9. Landing on any
// other cell leaves wide as it was.
int32_t progress_move_up(int32_t c, uint32_t& wide) {
  if (c == 13 && wide == 1) c = 14;
  c -= 5;
  if (c < 0) c += 15;
  if (c == 13) wide = 0;
  if (c > 13) {
    c = 13;
    wide = 1;
  }
  return c;
}

}  // namespace

// The grid element brightens the selected icon and fades the others, and moves the cursor;
// every element then runs the keyframe step.
GUEST_FUNCTION(0x1B4640, ProgressPanelItem_Step) {
  uint32_t self = c.g_ecx;
  uint32_t record = ld32(self + ProgressPanelItem::kRecord);
  if (ld32(record + ScreenElementRecord::kElementId) == ProgressPanelItem::kGridElement) {
    const double s = static_cast<double>(ldf32(guest_data::Float_2F3880));
    const float upper = ldf32(guest_data::Float_2EEC70);
    const float lower = ldf32(guest_data::FloatZero);
    const double rate = static_cast<double>(ldf32(guest_data::BaseOverFrameRate));
    // Read before the pad is handled, so a cursor move made in this step changes the highlights
    // from the next step on.
    int32_t selected = lds32(self + ProgressPanelItem::kSelected);
    uint32_t scene = ld32(self + ProgressPanelItem::kScene);
    // The node at position i in the scene's list is treated as cell i, so the list order has to
    // match the order of the table rows.
    uint32_t link = scene != 0 ? ld32(scene + ProgressPanelItem::kSceneFirstNode) : 0;
    // Only the fourteen cells have a highlight slot; further nodes would write past the item.
    for (int32_t i = 0; link != 0 && i < ProgressPanelItem::kCells; ++i) {
      uint32_t node = link - ProgressPanelItem::kNodeLink;
      uint32_t slot = self + ProgressPanelItem::kHighlights + 4 * static_cast<uint32_t>(i);
      float h = ldf32(slot);
      if (i == selected) {
        // The selected cell's value climbs by s and jumps back to the restart value once past the
        // upper limit, so it keeps cycling; the other cells sink by s and stop at 0. The limits
        // are compared after narrowing to float, the form that is stored.
        h = static_cast<float>(c.fprec(static_cast<double>(h) + s));
        if (h > upper) h = ProgressPanelItem::kHighlightRestart;
      } else {
        h = static_cast<float>(c.fprec(static_cast<double>(h) - s));
        if (h < lower) h = 0.0f;
      }
      stf32(slot, h);
      float x = ldf32(node + ProgressPanelItem::kNodeX);
      // The amount is added to the value already in the node, so it builds up from step to step
      // and stops changing once the cell's highlight has faded to 0.
      float y = static_cast<float>(
          c.fprec(static_cast<double>(ldf32(node + ProgressPanelItem::kNodeY)) + c.fprec(static_cast<double>(h) * rate)));
      float z = ldf32(node + ProgressPanelItem::kNodeZ);
      uint32_t w = ld32(node + ProgressPanelItem::kNodeW);
      stf32(node + ProgressPanelItem::kNodeX, x);
      stf32(node + ProgressPanelItem::kNodeY, y);
      stf32(node + ProgressPanelItem::kNodeZ, z);
      st32(node + ProgressPanelItem::kNodeW, w);
      st8(node + ProgressPanelItem::kNodeDirty, 0);
      link = ld32(node + ProgressPanelItem::kNodeNext);
    }

    // In order: left, right, down, up. The directions are tested one by one and the cursor is
    // reloaded each time, so two can act in one step: left and down from cell 7 go to 6 and then
    // to 11.
    const uint32_t masks[] = {0x44, 0x88, 0x22, 0x11};
    int n = 1;
    for (uint32_t mask : masks) {
      c.icall_cdecl(site(n++), guest_addr::Input_TakeNewlyPressed, mask, 1u);
      if (c.g_eax == 0) continue;
      c.icall_cdecl(site(n++), guest_addr::Sound_Start, ProgressPanelItem::kMoveSound);
      int32_t cur = lds32(self + ProgressPanelItem::kSelected);
      uint32_t wide = ld8(self + ProgressPanelItem::kWideMemory);
      if (mask == 0x44) cur = progress_move_left(cur);
      if (mask == 0x88) cur = progress_move_right(cur);
      if (mask == 0x22) cur = progress_move_down(cur, wide);
      if (mask == 0x11) cur = progress_move_up(cur, wide);
      // The moves keep the cursor within 0 to 13, which the table lookup for the caption below
      // depends on.
      st32(self + ProgressPanelItem::kSelected, static_cast<uint32_t>(cur));
      st8(self + ProgressPanelItem::kWideMemory, wide);
      c.icall_this(site(n++), guest_addr::ScreenItemB_FindElementByKey, ld32(self + ProgressPanelItem::kGroup),
                   ProgressPanelItem::kTextElement);
      uint32_t text = c.g_eax;
      if (text != 0) {
        c.icall_this(site(n++), guest_addr::ScreenObject_SetWord652, text,
                     ld32(guest_data::ProgressPanelGridTable + static_cast<uint32_t>(cur) * ProgressGridRow::kSize +
                          ProgressGridRow::kTextId));
      }
    }
  }
  // The calls above may have changed ECX, so the item is put back before the jump.
  // ScreenItem_Animate then returns straight to this function's caller, and its result becomes the
  // step's.
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenItem_Animate);
}

// target, angle: the grid and the model element place their own camera; every other element
// takes the screen object's view set-up. The debug text the view's debug bits ask for produces
// no output and is left out.
GUEST_FUNCTION(0x1B43E0, ProgressPanelItem_SetUpView) {
  uint32_t self = c.g_ecx;
  uint32_t target = c.arg(0);
  uint32_t record = ld32(self + ProgressPanelItem::kRecord);
  uint32_t id = ld32(record + ScreenElementRecord::kElementId);
  bool model = id == ProgressPanelItem::kModelElement &&
               (ld16(record + ScreenElementRecord::kElementFlags) & ProgressPanelItem::kModelFlag) != 0;
  // Nothing has been called yet, so ECX and both arguments reach the base function untouched.
  // Either way out removes the same 8 bytes of arguments.
  if (id != ProgressPanelItem::kGridElement && !model) {
    c.ijump(guest_addr::ScreenObject_SetUpView, 8);
    return;
  }
  const uint32_t view = target + ProgressPanelView::kView;
  // The centre is the integer size times the loaded factor: with 0.5, a width of 640 gives 320.
  const double half = static_cast<double>(ldf32(guest_data::FloatHalf));
  stf32(target + ProgressPanelView::kTargetCentreX,
        static_cast<float>(c.fprec_mul(
            static_cast<double>(lds32(target + ProgressPanelView::kTargetWidth)), half)));
  stf32(target + ProgressPanelView::kTargetCentreY,
        static_cast<float>(c.fprec_mul(
            static_cast<double>(lds32(target + ProgressPanelView::kTargetHeight)), half)));
  st32(view + ProgressPanelView::kCentreX, ld32(target + ProgressPanelView::kTargetCentreX));
  st32(view + ProgressPanelView::kCentreY, ld32(target + ProgressPanelView::kTargetCentreY));
  {
    // The callee takes a guest address, so the rectangle is copied to a guest local; the block
    // ends that local before the virtual call.
    GuestLocal rect(c, ViewRect::kSize, 4);
    guest_copy(rect.addr(), target + ProgressPanelView::kTargetRect, ViewRect::kSize);
    c.icall_this(site(1), guest_addr::View_SetViewportFromIntRect, view, rect.addr(), 0.1f);
  }
  stf32(view + ProgressPanelView::kNear, 0.7f);
  stf32(view + ProgressPanelView::kFar, 300.0f);
  st16(view + ProgressPanelView::kWordA, ld16(target + ProgressPanelView::kTargetRect + ViewRect::kWidth));
  st16(view + ProgressPanelView::kWordB, ld16(target + ProgressPanelView::kTargetRect + ViewRect::kHeight));
  st8(view + ProgressPanelView::kByte, 0);
  for (uint32_t field : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) stf32(view + ProgressPanelView::kLookAt + field, 0.0f);
  // The look-at point is the origin, so the camera stands 245 units away for the model and 70 for
  // the grid, both between the near value 0.7 and the far value 300. Moving it further back than
  // 300 would put the origin beyond the far value.
  stf32(view + ProgressPanelView::kCamera + Vec4::kZ, id == ProgressPanelItem::kModelElement ? -245.0f : -70.0f);
  stf32(view + ProgressPanelView::kCamera + Vec4::kX, 0.0f);
  stf32(view + ProgressPanelView::kCamera + Vec4::kY, 0.0f);
  stf32(view + ProgressPanelView::kCamera + Vec4::kW, 0.0f);
  // Made last, when the view fields set above are all in place.
  c.vcall(site(2), view, ProgressPanelView::kSlotApply);
  c.ret(8);
}
