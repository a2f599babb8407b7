// The keyed and the plain small-object variants, the class-descriptor getters and forwarding
// entries of the game-state code range, and the text renderer's print-rectangle setter.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/game_state/small_object.h"
#include "title/game/global_setup/task_methods.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"

namespace {

// The allocate-and-construct shape of the creators, with the class's vtable. The title keeps an
// exception frame around the construction whose handler no document gives; no exception reaches
// it here, so it stays out.
void create_variant(GuestContext& c, const GuestSite& site, uint32_t vtable) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, SmallObject::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::SmallObject_ctor, block);
    st32(block, vtable);
  }
  c.g_eax = block;
  c.ret(0);
}

}  // namespace

// (packageKey, firstNumber, secondNumber, sectionKey).
GUEST_FUNCTION(0x210B0, KeyedSmallObject_ctor) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::SmallObject_ctor, self);
  st32(self, guest_data::KeyedSmallObject_vtable);
  st32(self + SmallObject::kPackageKey, c.arg(0));
  st32(self + SmallObject::kNumberA, c.arg(1));
  st32(self + SmallObject::kNumberB, c.arg(2));
  st32(self + SmallObject::kSectionKey, c.arg(3));
  c.g_eax = self;
  c.ret(16);
}

GUEST_FUNCTION(0x210F0, KeyedSmallObject_Create) { create_variant(c, site, guest_data::KeyedSmallObject_vtable); }

GUEST_FUNCTION(0x21170, SmallObjectVariant2f0f20_Create) {
  create_variant(c, site, guest_data::SmallObjectVariant2f0f20_vtable);
}

GUEST_FUNCTION(0x20360, ClassDescriptorGetter20360) {
  c.g_eax = guest_data::ClassDescriptor_2F0C84;
  c.ret(0);
}

GUEST_FUNCTION(0x21090, ClassDescriptorGetter21090) {
  c.g_eax = guest_data::ClassDescriptor_2F0C94;
  c.ret(0);
}

GUEST_FUNCTION(0x20BA0, ClassDescriptorGetter20ba0) {
  c.g_eax = guest_data::ClassDescriptor_2F0CA4;
  c.ret(0);
}

GUEST_FUNCTION(0x21160, ClassDescriptorGetter21160) {
  c.g_eax = guest_data::ClassDescriptor_2F0CB4;
  c.ret(0);
}

GUEST_FUNCTION(0x21200, ClassDescriptorGetter21200) {
  c.g_eax = guest_data::ClassDescriptor_2F0CC4;
  c.ret(0);
}

// Entries of their own that continue in a base routine with the caller's frame unchanged.
GUEST_FUNCTION(0x20BB0, ForwardClearField112) { c.ijump(guest_addr::ClearField112); }

GUEST_FUNCTION(0x210A0, ForwardAcquireAssets) { c.ijump(guest_addr::TaskNode_AcquireAssets); }

GUEST_FUNCTION(0x21220, ForwardSlot7) { c.ijump(guest_addr::TaskNode_ForwardSlot7); }

GUEST_FUNCTION(0x21230, ForwardAssetsReady) { c.ijump(guest_addr::TaskNode_AssetsReady); }

// (rect): the print rectangle from the low 16 bits of each word; x and y keep their sign.
GUEST_FUNCTION(0x1FE50, TextRenderer_SetPrintRect) {
  uint32_t self = c.g_ecx;
  uint32_t rect = c.arg(0);
  st32(self + Rect16Object::kX, static_cast<uint32_t>(static_cast<int32_t>(lds16(rect + ViewRect::kX))));
  st32(self + Rect16Object::kY, static_cast<uint32_t>(static_cast<int32_t>(lds16(rect + ViewRect::kY))));
  st32(self + Rect16Object::kWidth, ld16(rect + ViewRect::kWidth));
  st32(self + Rect16Object::kHeight, ld16(rect + ViewRect::kHeight));
  c.ret(4);
}
