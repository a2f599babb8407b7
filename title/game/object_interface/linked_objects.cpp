// Linked objects: the object a game object's scene object links at +328 (one the caller gives,
// one of the title's creators makes, or one made for a slot code and placed at the attachment
// point 0x10000004), its flag bits, and the two converters from codes and flag bits to slots.
#include "runtime/core/guest.h"
#include "title/common/case_rank.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"

namespace {

constexpr uint8_t kNoSlot = 0xFF;
constexpr uint32_t kCodeCases = 9;          // slots 0 to 7 and "none", in the order of the bodies
constexpr uint32_t kHighestCode = 128;
constexpr uint32_t kHighByteMask = 0xFF00;

uint32_t linked_object_of(uint32_t object) {
  return ld32(ld32(object + RegisteredObject::kSceneObject) + SceneObject::kLinkB);
}

// The slot of a one-byte code (1 to 128) from the title's byte table and jump table; -1 when the
// table word names no body of the routine.
int32_t linked_slot_case(uint8_t code, uint32_t& target) {
  uint32_t index = ld8(guest_data::LinkSlotFromCode_CaseIndex + code);
  target = ld32(guest_data::LinkSlotFromCode_JumpTable + 4 * index);
  return routine_case_rank(guest_data::LinkSlotFromCode_JumpTable, kCodeCases,
                           guest_addr::LinkSlotFromCode, guest_data::LinkSlotFromCode_JumpTable,
                           target);
}

}  // namespace

// (object): links the object, or a new one of the default creator when it is 0; EAX = it.
GUEST_FUNCTION(0x77C30, GameObject_LinkObject) {
  uint32_t self = c.g_ecx;
  uint32_t object = c.arg(0);
  if (object == 0) {
    c.icall_cdecl(site(1), ld32(guest_data::LinkedObjectDefaultCreator));
    object = c.g_eax;
  }
  c.icall_this(site(2), guest_addr::SceneObject_SetLink328,
               ld32(self + RegisteredObject::kSceneObject), object);
  c.g_eax = object;
  c.ret(4);
}

GUEST_FUNCTION(0x77C60, GameObject_ResetLinkedObject) {
  uint32_t linked = linked_object_of(c.g_ecx);
  if (linked != 0) {
    st8(linked + LinkedObject::kFlags, ld8(linked + LinkedObject::kFlags) | LinkedObject::kFlagReset);
    st32(linked + LinkedObject::kWord128, 0);
    st32(linked + LinkedObject::kWord124, 0);
  }
  c.ret(0);
}

// (mask)
GUEST_FUNCTION(0x77C80, GameObject_SetLinkedWordBits) {
  uint32_t linked = linked_object_of(c.g_ecx);
  if (linked != 0) {
    st16(linked + LinkedObject::kFlags,
         ld16(linked + LinkedObject::kFlags) | static_cast<uint16_t>(c.arg(0)));
  }
  c.ret(4);
}

// (mask)
GUEST_FUNCTION(0x77CA0, GameObject_ClearLinkedWordBits) {
  uint32_t linked = linked_object_of(c.g_ecx);
  if (linked != 0) {
    st16(linked + LinkedObject::kFlags,
         ld16(linked + LinkedObject::kFlags) & static_cast<uint16_t>(~c.arg(0)));
  }
  c.ret(4);
}

// (code): AL = the slot 0 to 7 of a one-byte code, 0xFF for none.
GUEST_FUNCTION(0x77CC0, LinkSlotFromCode) {
  uint8_t code = static_cast<uint8_t>(c.arg(0));
  if (static_cast<uint32_t>(code) - 1 > kHighestCode - 1) {
    c.set_al(kNoSlot);
    c.ret(4);
    return;
  }
  uint32_t target;
  int32_t rank = linked_slot_case(code, target);
  if (rank < 0) {
    c.ijump(target, 4);
    return;
  }
  c.set_al(rank < 8 ? static_cast<uint8_t>(rank) : kNoSlot);
  c.ret(4);
}

// (flag): AL = the slot of the single bit set in flag & 0xFF00, 0xFF for none or several.
GUEST_FUNCTION(0x77DB0, SlotFromHighByteFlag) {
  uint32_t f = c.arg(0) & kHighByteMask;
  uint8_t slot = kNoSlot;
  for (uint8_t i = 0; i < 8; ++i) {
    if (f == (0x100u << i)) slot = i;
  }
  c.set_al(slot);
  c.ret(4);
}

// (code, mode): EAX = 1 when the code has no slot, 0 when the creator made nothing (the link is
// cleared), 2 when the new object is linked and placed at point 0x10000004.
GUEST_FUNCTION(0x77E30, GameObject_CreateLinkedObject) {
  uint32_t self = c.g_ecx;
  uint32_t code = c.arg(0);
  uint8_t mode = static_cast<uint8_t>(c.arg(1));
  c.call_std(site(1), LinkSlotFromCode, code);
  uint8_t slot = c.al();
  if (slot == kNoSlot) {
    c.g_eax = 1;
    c.ret(8);
    return;
  }
  uint32_t creator = mode == 0 ? guest_data::LinkedObjectDefaultCreator
                               : guest_data::LinkedObjectModeCreator;
  c.icall_cdecl(site(2), ld32(creator));
  uint32_t object = c.g_eax;
  c.icall_this(site(3), guest_addr::SceneObject_SetLink328,
               ld32(self + RegisteredObject::kSceneObject), object);
  if (object == 0) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  st8(object + LinkedObject::kFlags,
      ld8(object + LinkedObject::kFlags) | LinkedObject::kFlagMadeForSlot);
  st16(object + LinkedObject::kSlot, slot);
  c.icall_this(site(4), guest_addr::MotionBody_QueryShape, object, LinkedObject::kPlaceQueryFlags);
  c.g_eax = 2;
  c.ret(8);
}
