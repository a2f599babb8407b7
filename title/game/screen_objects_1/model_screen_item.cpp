// The model screen item: plays entries of its model resource with a value kept in two
// alternating slots, picks idle variants, and owns a listener that writes events back into it.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/screen_objects_1/model_screen_item.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"

namespace MSI = ModelScreenItem;
namespace MSL = ModelScreenListener;

GUEST_FUNCTION(0x1A4E40, ModelScreenItem_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ScreenItemA_Construct, self);
  st32(self, guest_data::ModelScreenItem_vtable);
  c.icall_this(site(2), guest_addr::ObjectParamBlock_ctor, self + MSI::kParams);
  c.icall_cdecl(site(3), guest_addr::MemAlloc, MSL::kSize, 0u);
  uint32_t listener = c.g_eax;
  if (listener != 0) {
    c.icall_this(site(4), guest_addr::EngineObject_Construct, listener);
    st32(listener, guest_data::ModelScreenListener_vtable);
    st32(listener + MSL::kOwner, 0);
  }
  st32(self + MSI::kListener, listener);
  st32(self + MSI::kLastVariant, MSI::kNoVariant);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x1A5ED0, ModelScreenItem_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, MSI::kSize, 0u);
  uint32_t p = c.g_eax;
  if (p != 0) {
    c.call_this(site(2), ModelScreenItem_Construct, p);
    p = c.g_eax;
  }
  c.g_eax = p;
  c.ret(0);
}

GUEST_FUNCTION(0x1A4B10, ModelScreenItem_Destruct) {
  st32(c.g_ecx, guest_data::ModelScreenItem_vtable);
  c.ijump(guest_addr::ScreenItemA_Destruct);
}

GUEST_FUNCTION(0x1A4EE0, ModelScreenItem_DeletingDestruct) { deleting_dtor(c, site, ModelScreenItem_Destruct); }

GUEST_FUNCTION(0x1A5000, ModelScreenItem_Reset) {
  uint32_t self = c.g_ecx;
  st32(self + MSI::kResource, 0);
  stf32(self + MSI::kSlotA, 0.0f);
  stf32(self + MSI::kSlotB, 0.0f);
  st32(self + MSI::kEntry, 0);
  st32(self + MSI::kSlotBCurrent, 0);
  st32(self + MSI::kParameter, 0);
  st32(self + MSI::kResourceId, MSI::kResourceIdValue);
  st32(self + MSI::kResourceId2, MSI::kResourceId2Value);
  uint32_t listener = ld32(self + MSI::kListener);
  if (listener != 0) st32(listener + MSL::kOwner, self);
  c.g_ecx = self;
  c.ijump(guest_addr::ClearField112);
}

GUEST_FUNCTION(0x1A4B20, ModelScreenItem_GetCurrentValue) {
  uint32_t self = c.g_ecx;
  c.fpush(ldf32(self + (ld32(self + MSI::kSlotBCurrent) != 0 ? MSI::kSlotB : MSI::kSlotA)));
  c.ret(0);
}

// Plays an entry of the model with the value in the slot that becomes current; AL = 0 without a
// resource object.
GUEST_FUNCTION(0x1A4F60, ModelScreenItem_PlayEntry) {
  uint32_t self = c.g_ecx;
  uint32_t entry = c.arg(0);
  uint32_t value = c.arg(1);
  st32(self + MSI::kParameter, c.arg(2));
  uint32_t extra = c.arg(3);
  uint32_t resource = ld32(self + MSI::kResource);
  if (resource == 0) {
    c.set_al(0);
    c.ret(16);
    return;
  }
  c.icall_this(site(1), guest_addr::ResourceObj_SelectEntry140, resource, ld32(self + MSI::kEntry), entry, extra);
  bool slot_b = ld32(self + MSI::kSlotBCurrent) == 0;
  st32(self + MSI::kSlotBCurrent, slot_b ? 1 : 0);
  st32(self + MSI::kEntry, entry);
  uint32_t slot = self + (slot_b ? MSI::kSlotB : MSI::kSlotA);
  st32(slot, value);
  uint32_t p = ld32(resource + ModelResourceView::kTarget);
  if (p != 0 && p != ModelResourceView::kTargetBase)
    st32(p - ModelResourceView::kTargetBase + ModelResourceView::kValuePointer, slot);
  c.set_al(1);
  c.ret(16);
}

// Draws a variant index different from the last one, after a random number of discarded draws.
// With fewer than two variants every draw is 0: the draw that ends the discarded ones is then
// taken even when it repeats the last index (the title would draw for ever).
GUEST_FUNCTION(0x1A4F00, ModelScreenItem_PickVariant) {
  uint32_t self = c.g_ecx;
  uint32_t count = c.arg(0);
  c.icall_this(site(1), guest_addr::Random_Int, guest_data::GameRandomSeed);
  uint32_t tries = c.g_eax % MSI::kTriesModulus;
  uint32_t last = ld32(self + MSI::kLastVariant);
  uint32_t draw = 0;
  for (uint32_t n = 1;; ++n) {
    c.icall_this(site(2), guest_addr::Random_Int, guest_data::GameRandomSeed);
    draw = count != 0 ? c.g_eax % count : 0;
    if (n > tries && (draw != last || count <= 1)) break;
  }
  st32(self + MSI::kLastVariant, draw);
  c.g_eax = draw;
  c.ret(4);
}

GUEST_FUNCTION(0x1A4D80, ModelScreenListener_OnNotify) {
  uint32_t self = c.g_ecx;
  uint32_t owner = ld32(self + MSL::kOwner);
  if (owner != 0) st32(owner + MSI::kEvent, ld32(c.arg(0) + ModelNotification::kValue));
  c.g_eax = 0;
  c.ret(8);
}

GUEST_FUNCTION(0x1A4DC0, ModelScreenListener_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::ModelScreenListener_vtable);
  st32(self + MSL::kOwner, 0);
  c.ijump(guest_addr::EngineObject_Destruct);
}

GUEST_FUNCTION(0x1A4DA0, ModelScreenListener_DeletingDestruct) {
  deleting_dtor(c, site, ModelScreenListener_Destruct);
}
