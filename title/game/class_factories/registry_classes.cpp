// Type-descriptor getters, creators and one-line methods of further classes: plain game objects,
// the phased object, the hit-and-drop object, three effect objects, a method that always succeeds
// and the twenty-five-state object's entry into state 3 or 4.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/class_factories/phased_object.h"
#include "title/game/object_core/game_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_5.h"

namespace {

namespace RegistryClasses {
// Allocation size shared by the three effect creators, which differ only in the vtable they store.
inline constexpr uint32_t kEffectSize = 644;
// The twenty-five-state object's fields that its state entry touches.
inline constexpr uint32_t kStageWord = 1028;
// A single byte, cleared on each state entry whichever state is chosen.
inline constexpr uint32_t kEntryByte = 1296;
inline constexpr uint32_t kFirstStage = 1;
inline constexpr uint32_t kState3 = 3;
inline constexpr uint32_t kState4 = 4;
}  // namespace RegistryClasses

// The creators' frame: MemAlloc(size, 0) under the exception frame of `handler`, construct(block)
// unless the heap had no block. EAX = block or 0.
template <class Construct>
void create_framed(GuestContext& c, GuestSite site, uint32_t handler, uint32_t size, Construct construct) {
  // The frame is linked before the allocation, so both the allocation and the construction run
  // with `handler` at the head of the exception chain.
  uint32_t eh = guest_eh_link(c, handler);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  // Kept in a local because the constructor calls below may leave anything in EAX.
  uint32_t block = c.g_eax;
  // Marks the frame as holding a block while `construct` runs. It is set for a failed allocation
  // as well, which does no harm because the frame is unlinked right after.
  guest_eh_set_state(eh, 0);
  if (block != 0) construct(block);
  // Runs on both paths; skipping it for a null block would leave the chain pointing into a stack
  // frame that is gone.
  guest_eh_unlink(c, eh);
  c.g_eax = block;
  c.ret(0);
}

// Ends a guest call that takes no stack arguments. Callers must use it last, since it performs the
// return itself.
void answer(GuestContext& c, uint32_t value) {
  c.g_eax = value;
  c.ret(0);
}

}  // namespace

// This getter and the five after it answer a constant address and read nothing from the object, so
// they work with any `this`, even 0.
GUEST_FUNCTION(0xAF0F0, GetTypeDescriptor_3168a4) { answer(c, guest_data::TypeDescriptor_3168A4); }
GUEST_FUNCTION(0xAFD60, GetTypeDescriptor_3188fc) { answer(c, guest_data::TypeDescriptor_3188FC); }
GUEST_FUNCTION(0xAFD70, GetTypeDescriptor_31890c) { answer(c, guest_data::TypeDescriptor_31890C); }
GUEST_FUNCTION(0xAFD80, GetTypeDescriptor_3170e4) { answer(c, guest_data::TypeDescriptor_3170E4); }
GUEST_FUNCTION(0xAFF20, GetTypeDescriptor_3170c4) { answer(c, guest_data::TypeDescriptor_3170C4); }
GUEST_FUNCTION(0xB00C0, GetTypeDescriptor_3170d4) { answer(c, guest_data::TypeDescriptor_3170D4); }

// The lambda runs only for a nonzero block. The class's vtable is stored after the base
// constructor, so it replaces whatever that left in the first word.
GUEST_FUNCTION(0xAF100, CreateGameObject_316ad0) {
  create_framed(c, site, guest_addr::CreateGameObject_316ad0_Unwind, GameObject::kSize, [&](uint32_t b) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, b);
    st32(b, guest_data::GameObject_316ad0_vtable);
  });
}

// No c.ret here: the creator's own return ends the guest call, and a second one would pop a
// further stack word.
GUEST_FUNCTION(0xAF170, CreateGameObject_316ad0_Stub) { CreateGameObject_316ad0(); }

// Shares its unwind handler with CreateGameObject_316ad0; the two differ only in the vtable.
GUEST_FUNCTION(0xAF180, CreateGameObject_316ea0) {
  create_framed(c, site, guest_addr::CreateGameObject_316ad0_Unwind, GameObject::kSize, [&](uint32_t b) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, b);
    st32(b, guest_data::GameObject_316ea0_vtable);
  });
}

GUEST_FUNCTION(0xAF1F0, CreateGameObject_316ea0_Stub) { CreateGameObject_316ea0(); }

// Here the vtable goes in before the parameter block is built. The countdown and phase fields at
// 1020 to 1033 are not set in this function; PhasedObject_ResetBlock is what zeroes them.
GUEST_FUNCTION(0xAF7C0, CreatePhasedObject_2fd968) {
  create_framed(c, site, guest_addr::CreatePhasedObject_2fd968_Unwind, PhasedBlock::kSize, [&](uint32_t b) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, b);
    st32(b, guest_data::PhasedObject_2fd968_vtable);
    c.icall_this(site(3), guest_addr::ObjectParamBlock_ctor, b + PhasedBlock::kParamBlock);
  });
}

// Extends the phased layout: the parameter block sits at the same offset, and the object's own
// words start at 1180, where a phased object ends.
GUEST_FUNCTION(0xAFCD0, CreateHitDropObject_30d968) {
  create_framed(c, site, guest_addr::CreateHitDropObject_30d968_Unwind, HitDropObject::kSize, [&](uint32_t b) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, b);
    c.icall_this(site(3), guest_addr::ObjectParamBlock_ctor, b + PhasedBlock::kParamBlock);
    // These four are the only words of its own that the creator clears; a field added to the
    // layout needs its own store here.
    st32(b + HitDropObject::kSaved, 0);
    st32(b + HitDropObject::kProgressFlag, 0);
    st32(b + HitDropObject::kDropId, 0);
    st32(b + HitDropObject::kOptions, 0);
    // Stored last, so until then the object carries whatever the base constructor put in its first
    // word.
    st32(b, guest_data::AnimationKeyedSpawner_vtable);
  });
}

// Built on DefaultNode_ctor and not on GameObject_Construct, so the GameObject field offsets do
// not apply to these 644-byte blocks.
GUEST_FUNCTION(0xB02A0, CreateEffectObject_3171a0) {
  create_framed(c, site, guest_addr::CreateEffectObject_Unwind, RegistryClasses::kEffectSize, [&](uint32_t b) {
    c.icall_this(site(2), guest_addr::DefaultNode_ctor, b);
    st32(b, guest_data::EffectObject_3171a0_vtable);
  });
}

GUEST_FUNCTION(0xB0310, CreateEffectObject_3171d4) {
  create_framed(c, site, guest_addr::CreateEffectObject_Unwind, RegistryClasses::kEffectSize, [&](uint32_t b) {
    c.icall_this(site(2), guest_addr::DefaultNode_ctor, b);
    st32(b, guest_data::EffectObject_3171d4_vtable);
  });
}

GUEST_FUNCTION(0xB0380, CreateEffectObject_317208) {
  create_framed(c, site, guest_addr::CreateEffectObject_Unwind, RegistryClasses::kEffectSize, [&](uint32_t b) {
    c.icall_this(site(2), guest_addr::DefaultNode_ctor, b);
    st32(b, guest_data::EffectObject_317208_vtable);
  });
}

// The base destructor chain through its jump stub, then the block freed on flags bit 0.
GUEST_FUNCTION(0xAFF00, EffectObject_DeletingDestructor) { deleting_dtor(c, site, guest_addr::EntityE9_Destruct); }

// A step that always succeeds: one word ignored, EAX = 1.
GUEST_FUNCTION(0xB03F0, ReturnOne) {
  c.g_eax = 1;
  // The callee pops the ignored word; returning with 0 would leave the caller's stack 4 bytes off.
  c.ret(4);
}

// Stage 1 leads to state 3 and every other value to state 4, including 0 and 0xFFFFFFFF, since the
// whole word is compared. The stage itself is left as it was, and the chosen state is also the
// answer in EAX.
GUEST_FUNCTION(0xB0400, TwentyFiveStateObject_EnterState3Or4) {
  uint32_t self = c.g_ecx;
  uint32_t state = ld32(self + RegistryClasses::kStageWord) == RegistryClasses::kFirstStage ? RegistryClasses::kState3
                                                                                             : RegistryClasses::kState4;
  st8(self + RegistryClasses::kEntryByte, 0);
  st32(self + GameObject::kBehaviourState, state);
  c.g_eax = state;
  c.ret(0);
}
