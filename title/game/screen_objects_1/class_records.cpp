// Small methods among the in-game display's: two class-record getters, the element record's
// flag reader and the overlay console's destructor.
#include "runtime/core/guest.h"
#include "title/game/screen_objects_1/screen_group.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_screen_objects_1.h"

GUEST_FUNCTION(0x19E190, GetClassRecord_335974) {
  c.g_eax = guest_data::TypeDescriptor_335974;
  c.ret(0);
}

GUEST_FUNCTION(0x19E1A0, GetClassRecord_335984) {
  c.g_eax = guest_data::TypeDescriptor_335984;
  c.ret(0);
}

// The 16-bit flags of the element record, 0 without a record.
GUEST_FUNCTION(0x19E170, ScreenItem_GetRecordFlags) {
  uint32_t record = ld32(c.g_ecx + HudElement::kRecord);
  c.g_eax = record == 0 ? 0 : ld16(record + ElementRecordView::kFlags);
  c.ret(0);
}

GUEST_FUNCTION(0x19F8C0, OverlayConsole_Destruct) {
  st32(c.g_ecx, guest_data::OverlayConsole_vtable);
  c.ijump(guest_addr::Object2f0400_dtor);
}
