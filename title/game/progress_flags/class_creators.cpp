// The creators of the small classes (allocate, construct the base, store the class's vtable,
// inside the compiler's exception frame), their jump entries and the type-descriptor getters.
#include "title/game/progress_flags/class_creators.h"

#include "runtime/core/guest.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"

namespace {

// MemAlloc(size, 0); on success the base constructor and (when given) the vtable. EAX = the
// object or 0.
void small_class_create(GuestContext& c, GuestSite site, uint32_t unwind, uint32_t size, uint32_t ctor, uint32_t vtable) {
  // The frame is linked before the allocation, so both outcomes of MemAlloc must reach the
  // guest_eh_unlink below. Returning early from here would leave this frame at the head of the
  // exception chain.
  uint32_t eh = guest_eh_link(c, unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t object = 0;
  // A failed allocation skips the constructor and the vtable store. The object stays 0, and that
  // is what the caller gets.
  if (c.g_eax != 0) {
    // State 0 covers the span in which the block exists but its constructor has not finished. It
    // is set only after the null test, so a failed allocation never enters it.
    guest_eh_set_state(eh, 0);
    // The block address is saved because the constructor call can overwrite EAX.
    uint32_t block = c.g_eax;
    c.icall_this(site(2), ctor, block);
    // The vtable goes in after the constructor, since a base constructor that writes the first
    // word would otherwise replace it.
    if (vtable != 0) {
      st32(block, vtable);
      object = block;
    } else {
      // Without a vtable the result is whatever the constructor left in EAX, not the saved block,
      // so a constructor used this way must return its object there.
      object = c.g_eax;
    }
  }
  guest_eh_unlink(c, eh);
  c.g_eax = object;
}

}  // namespace

// Allocates 1020 bytes. The GameObject_Construct call sets up the base, then the first word is
// overwritten with this class's vtable.
GUEST_FUNCTION(0x0C8560, CreateGameObject3182F0) {
  small_class_create(c, site, guest_addr::SmallClassCreate_Unwind, SmallClassSize::kGameObject3182F0,
                     guest_addr::GameObject_Construct, guest_data::GameObject3182F0_vtable);
  c.ret(0);
}

// Has no c.ret of its own, because the creator it calls already performs the return. A second one
// here would return twice for one call.
GUEST_FUNCTION(0x0C85D0, CreateGameObject3182F0_Jump) { CreateGameObject3182F0(); }

// Passes 0 as the vtable, so the first word stays as Character_Construct left it and the
// constructor's EAX becomes the result.
GUEST_FUNCTION(0x0C85E0, Character_Create) {
  small_class_create(c, site, guest_addr::SmallClassCreate_Unwind, SmallClassSize::kCharacter,
                     guest_addr::Character_Construct, 0);
  c.ret(0);
}

// Uses the same constructor as CreateGameObject3182F0 but a block 20 bytes larger, 1040 against
// 1020. Size and vtable belong together and must be changed as a pair.
GUEST_FUNCTION(0x0C8640, CreateGameObject318718) {
  small_class_create(c, site, guest_addr::SmallClassCreate_Unwind, SmallClassSize::kGameObject318718,
                     guest_addr::GameObject_Construct, guest_data::GameObject318718_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x0C86B0, CreateGameObject318718_Jump) { CreateGameObject318718(); }

// The 552 in the size and vtable constants is the block's byte count, while the function name
// carries a different number.
GUEST_FUNCTION(0x0C86C0, CreateRegisteredObject318270) {
  small_class_create(c, site, guest_addr::SmallClassCreate_Unwind, SmallClassSize::kRegisteredObject552,
                     guest_addr::RegisteredObject_Construct, guest_data::RegisteredObject552_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x0C8730, CreateRegisteredObject318270_Jump) { CreateRegisteredObject318270(); }

// The eight effect node creators from here on differ only in the vtable. They share the 644-byte
// size, DefaultNode_ctor and an unwind handler separate from the one the creators above use.
GUEST_FUNCTION(0x0C9AD0, CreateEffectNode317138) {
  small_class_create(c, site, guest_addr::EffectNodeCreate_Unwind, SmallClassSize::kEffectNode644,
                     guest_addr::DefaultNode_ctor, guest_data::EffectNode317138_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x0CA180, CreateEffectNode31716C) {
  small_class_create(c, site, guest_addr::EffectNodeCreate_Unwind, SmallClassSize::kEffectNode644,
                     guest_addr::DefaultNode_ctor, guest_data::EffectNode31716C_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x0CA1F0, CreateEffectNode318A50) {
  small_class_create(c, site, guest_addr::EffectNodeCreate_Unwind, SmallClassSize::kEffectNode644,
                     guest_addr::DefaultNode_ctor, guest_data::EffectNode318A50_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x0CA260, CreateEffectNode318A84) {
  small_class_create(c, site, guest_addr::EffectNodeCreate_Unwind, SmallClassSize::kEffectNode644,
                     guest_addr::DefaultNode_ctor, guest_data::EffectNode318A84_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x0CA2D0, CreateEffectNode318AB8) {
  small_class_create(c, site, guest_addr::EffectNodeCreate_Unwind, SmallClassSize::kEffectNode644,
                     guest_addr::DefaultNode_ctor, guest_data::EffectNode318AB8_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x0CA340, CreateEffectNode318AEC) {
  small_class_create(c, site, guest_addr::EffectNodeCreate_Unwind, SmallClassSize::kEffectNode644,
                     guest_addr::DefaultNode_ctor, guest_data::EffectNode318AEC_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x0CA3B0, CreateEffectNode318B20) {
  small_class_create(c, site, guest_addr::EffectNodeCreate_Unwind, SmallClassSize::kEffectNode644,
                     guest_addr::DefaultNode_ctor, guest_data::EffectNode318B20_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x0CA420, CreateEffectNode318B54) {
  small_class_create(c, site, guest_addr::EffectNodeCreate_Unwind, SmallClassSize::kEffectNode644,
                     guest_addr::DefaultNode_ctor, guest_data::EffectNode318B54_vtable);
  c.ret(0);
}

// The seven getters load a constant into EAX. They read no guest memory and ignore ECX, so they
// work without an object.
GUEST_FUNCTION(0x0C8550, GetTypeDescriptor_31818C) {
  c.g_eax = guest_data::TypeDescriptor_31818C;
  c.ret(0);
}

GUEST_FUNCTION(0x0C9000, GetTypeDescriptor_31891C) {
  c.g_eax = guest_data::TypeDescriptor_31891C;
  c.ret(0);
}

GUEST_FUNCTION(0x0C91D0, GetTypeDescriptor_31892C) {
  c.g_eax = guest_data::TypeDescriptor_31892C;
  c.ret(0);
}

GUEST_FUNCTION(0x0C91E0, GetTypeDescriptor_31893C) {
  c.g_eax = guest_data::TypeDescriptor_31893C;
  c.ret(0);
}

GUEST_FUNCTION(0x0C92A0, GetTypeDescriptor_31894C) {
  c.g_eax = guest_data::TypeDescriptor_31894C;
  c.ret(0);
}

GUEST_FUNCTION(0x0C9340, GetTypeDescriptor_31895C) {
  c.g_eax = guest_data::TypeDescriptor_31895C;
  c.ret(0);
}

GUEST_FUNCTION(0x0C9610, GetTypeDescriptor_31896C) {
  c.g_eax = guest_data::TypeDescriptor_31896C;
  c.ret(0);
}
