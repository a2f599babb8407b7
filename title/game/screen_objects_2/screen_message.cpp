// The small message records screens pass each other: creators, the base deleting destructor and
// the class-record getters the message handlers test a record's class with.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/screen_objects_2/screen_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

// MemAlloc(size, 0); on success the table at +0 and every other word zero.
void message_create(GuestContext& c, const GuestSite& site, uint32_t size, uint32_t vtable) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t mem = c.g_eax;
  if (mem == 0) return;
  st32(mem + ScreenMessage::kVtable, vtable);
  guest_fill32(mem + ScreenMessage::kWord4, 0u, (size - ScreenMessage::kWord4) / 4);
  c.g_eax = mem;
}

}  // namespace

GUEST_FUNCTION(0x1AA490, ScreenMessage_Create) {
  message_create(c, site, ScreenMessage::kSize, guest_data::ScreenMessage_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x1AA4C0, ScreenMessageA_Create) {
  message_create(c, site, ScreenMessage::kSizeAB, guest_data::ScreenMessageA_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x1AAE10, ScreenMessageB_Create) {
  message_create(c, site, ScreenMessage::kSizeAB, guest_data::ScreenMessageB_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x1AA400, ScreenMessage_DeletingDtor) {
  deleting_dtor_vtable(c, site, guest_data::ScreenMessage_vtable);
}

GUEST_FUNCTION(0x1AA3F0, ScreenMessage_GetClass) {
  c.g_eax = guest_data::ScreenMessage_ClassRecord;
  c.ret(0);
}

GUEST_FUNCTION(0x1AA420, ScreenMessageA_GetClass) {
  c.g_eax = guest_data::ScreenMessageA_ClassRecord;
  c.ret(0);
}

GUEST_FUNCTION(0x1AA4F0, ScreenMessageB_GetClass) {
  c.g_eax = guest_data::ScreenMessageB_ClassRecord;
  c.ret(0);
}
