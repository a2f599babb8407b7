// The shop host screen's class (construction with its confirmation dialog, creation and
// destruction) and the confirmation dialog's own small class.
#include <cstdint>

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/screen_objects_1/shop_offer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

namespace SHS = ShopHostScreen;
namespace SCD = ShopConfirmDialog;

// The dialog's construction, as the create function and the host's constructor both write it.
void shop_dialog_fields(uint32_t dialog) {
  // Both words are written after the base constructor has run, so these values are the ones that
  // remain. The caller must already have checked that the dialog address is not 0.
  st32(dialog, guest_data::ShopConfirmDialog_vtable);
  st32(dialog + SCD::kWord348, 0);
}

}  // namespace

GUEST_FUNCTION(0x1A7B00, GetClassRecord_335DD8) {
  c.g_eax = guest_data::TypeDescriptor_335DD8;
  c.ret(0);
}

// Writes the class's own table and the zero word back before handing the same object to the base
// destructor. The storage is not released here; that is left to the deleting form below.
GUEST_FUNCTION(0x1A7B30, ShopConfirmDialog_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::ShopConfirmDialog_vtable);
  st32(self + SCD::kWord348, 0);
  c.icall_this(site(1), guest_addr::ScreenBase_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0x1A7B10, ShopConfirmDialog_DeletingDestruct) {
  deleting_dtor(c, site, ShopConfirmDialog_Destruct);
}

GUEST_FUNCTION(0x1A7B50, ShopConfirmDialog_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, SCD::kSize, 0u);
  uint32_t d = c.g_eax;
  // A failed allocation skips both the constructor and the field writes, and the caller receives 0
  // in g_eax.
  if (d != 0) {
    c.icall_this(site(2), guest_addr::ScreenObject_ctor, d);
    shop_dialog_fields(d);
  }
  c.g_eax = d;
  c.ret(0);
}

// The construction runs without the compiler's exception frame: its handler's address is not
// known here.
GUEST_FUNCTION(0x1A7C50, ShopHostScreen_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ScreenItemB_Construct, self);
  // Must come before the virtual call below, which reads slot 0 through this table to obtain the
  // host's own class record.
  st32(self, guest_data::ShopHostScreen_vtable);
  st8(self + SHS::kEntered, 0);
  st8(self + SHS::kOfferFlag, 0);
  st8(self + SHS::kSwitchPending, 0);
  st32(self + SHS::kSwitchIndex, SHS::kNone);
  st32(self + SHS::kSwitchRecord, SHS::kNone);
  c.vcall(site(2), self, 0);
  // The record is copied out of g_eax at once, because the next call may overwrite that register.
  // The registry receives the address of the name inside the record, not the record itself.
  uint32_t record = c.g_eax;
  c.icall_this(site(3), guest_addr::ScreenRegistry_Add, guest_data::ScreenRegistry, self,
               record + SHS::kClassName, SHS::kRegistryValue);
  c.icall_cdecl(site(4), guest_addr::MemAlloc, SCD::kSize, 0u);
  uint32_t d = c.g_eax;
  if (d != 0) {
    c.icall_this(site(5), guest_addr::ScreenObject_ctor, d);
    shop_dialog_fields(d);
  }
  // Stored even when the allocation gave 0, so the global never keeps an older pointer and the
  // destructor's null test holds.
  st32(guest_data::ShopConfirmDialogInstance, d);
  st32(self + SHS::kItemWord, 0);
  st32(self + SHS::kActionFlags, SHS::kHostActions);
  st32(self + SHS::kInterface, guest_data::LinkedScreenItemMember_vtable);
  st32(self + SHS::kElementSet, SHS::kHostElementSet);
  // The calls above leave their own results in g_eax, so the object is put back as the
  // constructor's return value.
  c.g_eax = self;
  c.ret(0);
}

// Two allocations happen on success: the host here, then the dialog inside the constructor. If the
// first fails, nothing is constructed and g_eax stays 0.
GUEST_FUNCTION(0x1A7D30, ShopHostScreen_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, SHS::kSize, 0u);
  uint32_t p = c.g_eax;
  if (p != 0) {
    c.call_this(site(2), ShopHostScreen_Construct, p);
    c.g_eax = p;
  }
  c.ret(0);
}

GUEST_FUNCTION(0x1A4C60, ShopHostScreen_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::ShopHostScreen_vtable);
  uint32_t dialog = ld32(guest_data::ShopConfirmDialogInstance);
  if (dialog != 0) {
    // The global still points at the dialog while its destroy slot runs, and is cleared once the
    // call returns. The base destructor comes last, after the owned dialog is gone.
    c.vcall(site(1), dialog, SCD::kSlotDestroy, SCD::kDestroyArgument);
    st32(guest_data::ShopConfirmDialogInstance, 0);
  }
  c.icall_this(site(2), guest_addr::ScreenItemB_Destruct, self);
  c.ret(0);
}
