// Constructors, type getters, creators and the deleting destructor of the leaf item classes
// whose methods live elsewhere in this library.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/screen_classes/screen_item.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_screen_classes.h"

namespace {

// The screen item construction, then the class's vtable.
uint32_t leaf_construct(GuestContext& c, GuestSite site, int at, uint32_t self, uint32_t vtable) {
  // The base construction has to run first: it stores a vtable of its own, which the next line
  // replaces with that of the class. at is the number of this call site within the calling
  // function.
  c.icall_this(site(at), guest_addr::ScreenItemA_Construct, self);
  st32(self, vtable);
  return self;
}

// Form for constructors without fields of their own: the object arrives in ecx and goes back in
// eax, with no stack arguments to remove.
void leaf_constructor(GuestContext& c, GuestSite site, uint32_t vtable) {
  c.g_eax = leaf_construct(c, site, 1, c.g_ecx, vtable);
  c.ret(0);
}

// The answer is a fixed descriptor address, so the object in ecx is not looked at.
void leaf_type(GuestContext& c, uint32_t descriptor) {
  c.g_eax = descriptor;
  c.ret(0);
}

}  // namespace

GUEST_FUNCTION(0x1B38E0, ProgressPanelItem_Construct) {
  leaf_constructor(c, site, guest_data::ProgressPanelItem_vtable);
}
GUEST_FUNCTION(0x1B3910, ViewerBrowseItem16_Construct) {
  leaf_constructor(c, site, guest_data::ViewerBrowseItem16_vtable);
}
GUEST_FUNCTION(0x1B3940, ViewerBrowseItem12_Construct) {
  leaf_constructor(c, site, guest_data::ViewerBrowseItem12_vtable);
}
GUEST_FUNCTION(0x1B3970, ModelViewerItem_Construct) {
  leaf_constructor(c, site, guest_data::ModelViewerItem_vtable);
}
GUEST_FUNCTION(0x1B39A0, RecordTableItem_Construct) {
  leaf_constructor(c, site, guest_data::RecordTableItem_vtable);
}

GUEST_FUNCTION(0x1B4240, KindSelectorItem_Construct) {
  uint32_t self = leaf_construct(c, site, 1, c.g_ecx, guest_data::KindSelectorItem_vtable);
  // This class has a word beyond the shared item part, and it is cleared here because the shared
  // construction is not relied on to do so.
  st32(self + ScreenLeafItems::kKindSelectorRow, 0);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x1B3900, ProgressPanelItem_GetType) { leaf_type(c, guest_data::ProgressPanelItem_TypeDescriptor); }
GUEST_FUNCTION(0x1B3930, ViewerBrowseItem16_GetType) {
  leaf_type(c, guest_data::ViewerBrowseItem16_TypeDescriptor);
}
GUEST_FUNCTION(0x1B3960, ViewerBrowseItem12_GetType) {
  leaf_type(c, guest_data::ViewerBrowseItem12_TypeDescriptor);
}
GUEST_FUNCTION(0x1B3990, ModelViewerItem_GetType) { leaf_type(c, guest_data::ModelViewerItem_TypeDescriptor); }
GUEST_FUNCTION(0x1B39C0, RecordTableItem_GetType) { leaf_type(c, guest_data::RecordTableItem_TypeDescriptor); }
GUEST_FUNCTION(0x1B3620, TypeDescriptorGet_336814) { leaf_type(c, guest_data::ClassDescriptor_336814); }
GUEST_FUNCTION(0x1B4300, TypeDescriptorGet_336C98) { leaf_type(c, guest_data::ClassDescriptor_336C98); }

// MemAlloc and the construction inline; the object or 0.
GUEST_FUNCTION(0x1B4310, ProgressPanelItem_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, ScreenLeafItems::kProgressPanelSize, 0u);
  // Taken out of eax at once, since the construction call may overwrite that register.
  uint32_t obj = c.g_eax;
  if (obj != 0) leaf_construct(c, site, 2, obj, guest_data::ProgressPanelItem_vtable);
  c.g_eax = obj;
  c.ret(0);
}

// Repeats KindSelectorItem_Construct on fresh memory, so a field added there has to be set here
// too. A failed allocation skips both writes and returns 0.
GUEST_FUNCTION(0x1B4EB0, KindSelectorItem_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, ScreenLeafItems::kKindSelectorSize, 0u);
  uint32_t obj = c.g_eax;
  if (obj != 0) {
    leaf_construct(c, site, 2, obj, guest_data::KindSelectorItem_vtable);
    st32(obj + ScreenLeafItems::kKindSelectorRow, 0);
  }
  c.g_eax = obj;
  c.ret(0);
}

// The jump stub into the screen item destruction.
GUEST_FUNCTION(0x1B4F50, KindSelectorItem_DestructStub) { c.ijump(guest_addr::ScreenItemA_Destruct); }

// The class has no destruction of its own. The shared helper gets the stub, which jumps on to the
// screen item destruction with the object still in ecx.
GUEST_FUNCTION(0x1B4F30, KindSelectorItem_DeletingDtor) {
  deleting_dtor(c, site, KindSelectorItem_DestructStub);
}
