// The zone control small object's construction and its entry into a mode: the two lists of typed
// objects switched over, the nodes loaded for mode 1, the character placed at the mode's entry
// point and that point reported. Beside them, the constant getters of the classes of this stretch.
// The creator runs inside the compiler's exception frame in the title; no document gives its
// handler, so the frame stays out.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/game_state/small_object.h"
#include "title/game/object_core/resource_node.h"
#include "title/game/objects_2/objects_2.h"
#include "title/game/objects_2/reactive_mover.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"

namespace {

namespace ZC = ZoneControlSmallObject;

// Shared ending of the constant getters: the value goes to EAX and no argument bytes are popped.
// The caller decides whether that value is an address or a word loaded from one.
void zone_getter_answer(GuestContext& c, uint32_t value) {
  c.g_eax = value;
  c.ret(0);
}

// Picks the value that PlaceCharacterAtEntry searches the node table for. Mode 2 has no case of
// its own, so it shares kEntryOther with unknown modes such as 4 or 0xFFFFFFFF.
uint32_t zone_entry_point(uint32_t mode) {
  switch (mode) {
    case 0:
      return ZC::kEntryMode0;
    case ZC::kModeLoadNodes:
      return ZC::kEntryMode1;
    case ZC::kModeAlsoListA3:
      return ZC::kEntryMode3;
    default:
      return ZC::kEntryOther;
  }
}

}  // namespace

// EAX = the new object, or 0.
GUEST_FUNCTION(0x50D90, ZoneControl_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, ZC::kSize, 0u);
  uint32_t block = c.g_eax;
  // A failed allocation skips the constructor and the vtable store, and the 0 in block becomes the
  // answer.
  if (block != 0) {
    c.icall_this(site(2), guest_addr::SmallObject_ctor, block);
    st32(block, guest_data::ZoneControlSmallObject_vtable);
  }
  c.g_eax = block;
  c.ret(0);
}

// (key1, word140, word144, key2), pops 16; EAX = this.
GUEST_FUNCTION(0x50D50, ZoneControl_Setup) {
  uint32_t self = c.g_ecx;
  // The constructor runs first on storage the caller supplies, so the four arguments and the
  // vtable stored after it are what remains in the object.
  c.icall_this(site(1), guest_addr::SmallObject_ctor, self);
  st32(self + SmallObject::kPackageKey, c.arg(0));
  st32(self + SmallObject::kNumberA, c.arg(1));
  st32(self + SmallObject::kNumberB, c.arg(2));
  st32(self + SmallObject::kSectionKey, c.arg(3));
  st32(self, guest_data::ZoneControlSmallObject_vtable);
  c.g_eax = self;
  c.ret(16);
}

// (mode, flags, out), pops 12.
GUEST_FUNCTION(0x4FB20, ZoneControl_EnterMode) {
  uint32_t self = c.g_ecx;
  uint32_t mode = c.arg(0);
  uint32_t flags = c.arg(1);
  uint32_t out = c.arg(2);
  // Both lists are first applied with 0, whatever the mode, so nothing depends on which mode was
  // active before. The branches below then apply 1 to the lists this mode wants: A for mode 1, B
  // for the others, and A as well for modes 2 and 3.
  c.icall_std(site(1), guest_addr::ApplyToObjectsInIdList, guest_data::ZoneControlIdListA, 0u);
  c.icall_std(site(2), guest_addr::ApplyToObjectsInIdList, guest_data::ZoneControlIdListB, 0u);
  if (mode == ZC::kModeLoadNodes) {
    c.icall_std(site(3), guest_addr::ApplyToObjectsInIdList, guest_data::ZoneControlIdListA, 1u);
    if ((flags & ZC::kLoadFlagsMask) != 0) {
      // The highest of the three low bits decides and the lower ones are ignored: flags 5 gives 3,
      // flags 3 gives 2, flags 1 gives 1. Flags 8 lies outside the mask and loads nothing.
      uint32_t count = (flags & 4) != 0 ? 3 : (flags & 2) != 0 ? 2 : 1;
      c.icall_this(site(4), guest_addr::SmallObject_LoadMatchingNodes, self, ZC::kLoadKey1, Objects2::kAnySecondKey,
                   count);
    }
  } else {
    if (mode == ZC::kModeAlsoListA || mode == ZC::kModeAlsoListA3) {
      c.icall_std(site(5), guest_addr::ApplyToObjectsInIdList, guest_data::ZoneControlIdListA, 1u);
    }
    c.icall_std(site(6), guest_addr::ApplyToObjectsInIdList, guest_data::ZoneControlIdListB, 1u);
  }
  // Has to come before the lookup below, because it sets the record words and the lookup reads
  // word 0 of the record.
  c.icall_this(site(7), guest_addr::SmallObject_PlaceCharacterAtEntry, self, zone_entry_point(mode));
  c.icall_this(site(8), guest_addr::SmallObject_GetMember240, self);
  // Kept in a local because the next call puts its own answer in EAX. Without a table, or without
  // a node in it, out is not written, so the caller's earlier contents stay there.
  uint32_t table = c.g_eax;
  if (table != 0) {
    c.icall_this(site(9), guest_addr::SmallObject_GetRecordWord0, self);
    // Searches with the record's word, not with the entry value chosen from the mode above.
    c.icall_this(site(10), guest_addr::NodeTable_FindKind3, table, c.g_eax);
    uint32_t node = c.g_eax;
    if (node != 0) {
      uint32_t p = node + ResourceNode::kPosition;
      st32(out + Vec4::kX, ld32(p + Vec4::kX));
      st32(out + Vec4::kY, ld32(p + Vec4::kY));
      st32(out + Vec4::kZ, ld32(p + Vec4::kZ));
      // Integer 0 has the same bits as 0.0f, so w reads as zero whatever the node holds there.
      st32(out + Vec4::kW, 0);
    }
  }
  c.ret(12);
}

GUEST_FUNCTION(0x50D00, GetTypeDescriptor_2FE544) {
  // The type descriptor getters answer the address of the descriptor itself and read no guest
  // memory for it.
  zone_getter_answer(c, guest_data::ZoneControlSmallObject_TypeDescriptor);
}
GUEST_FUNCTION(0x50E00, GetTypeDescriptor_2FE554) { zone_getter_answer(c, guest_data::ReactiveMoverObject_TypeDescriptor); }
GUEST_FUNCTION(0x50E90, GetTypeDescriptor_2FE564) { zone_getter_answer(c, guest_data::TypeDescriptor2FE564); }
GUEST_FUNCTION(0x50EA0, GetTypeDescriptor_2FE574) { zone_getter_answer(c, guest_data::TypeDescriptor2FE574); }
GUEST_FUNCTION(0x50EB0, GetTypeDescriptor_2FE590) { zone_getter_answer(c, guest_data::TypeDescriptor2FE590); }
GUEST_FUNCTION(0x50EC0, GetTypeDescriptor_2FE5A0) { zone_getter_answer(c, guest_data::TypeDescriptor2FE5A0); }
GUEST_FUNCTION(0x50F30, GetTypeDescriptor_2FE5B0) {
  zone_getter_answer(c, guest_data::RotatingAssemblyObject_TypeDescriptor);
}
GUEST_FUNCTION(0x50D10, GetClassStaticRecord_349004) { zone_getter_answer(c, guest_data::ClassStaticRecord349004); }
// Unlike the record getter above, this one and the next load the word on each call, so a later
// change to it shows in the answer.
GUEST_FUNCTION(0x50D30, GetClassStaticWord_348FFC) { zone_getter_answer(c, ld32(guest_data::ClassStaticWord348FFC)); }
GUEST_FUNCTION(0x50D40, GetClassStaticWord_349000) { zone_getter_answer(c, ld32(guest_data::ClassStaticWord349000)); }

// ST0 = the class's float.
GUEST_FUNCTION(0x50D20, GetClassStaticFloat_2F0D9C) {
  // The float goes onto the x87 stack, where the caller has to pop it; EAX is not set.
  c.fpush(x87_load_f32(guest_data::Float_2F0D9C));
  c.ret(0);
}
