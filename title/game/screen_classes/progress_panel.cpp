// The progress panel item's activation and the byte getters of the game-progress record that
// the grid table refers to.
#include "runtime/core/guest.h"
#include "title/game/screen_classes/progress_panel.h"
#include "title/game/screen_classes/screen_item.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_screen_classes.h"

namespace {

// AL = the byte of the record in ECX; the upper bytes of EAX stay.
void progress_get_byte(GuestContext& c, uint32_t offset) {
  c.set_al(static_cast<uint8_t>(ld8(c.g_ecx + offset)));
  c.ret(0);
}

}  // namespace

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
    st32(self + ProgressPanelItem::kSubId, 0xFFFFFFFFu);
  }
  c.icall_this(site(1), guest_addr::ClearField112, self);
  c.ret(0);
}
