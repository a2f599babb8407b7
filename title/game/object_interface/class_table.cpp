// The class-level functions of the game-object classes that lie beside the object interface:
// type-descriptor getters, creators with their jump stubs, the static-instance constructors of the
// small-object classes and the getters of class constants.
#include "runtime/core/guest.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/object_interface/small_objects.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_character_g.h"

// The creators link the compiler's exception frame while they construct; no document gives the
// handlers of these frames, so the frames stay out.

namespace {

// A small object's creator: the SmallObject base, the timed base (+336 = 0, +340 = the game
// clock), then the class's virtual table. EAX = the object, or 0 when the allocation failed.
void class_table_create_small(GuestContext& c, GuestSite site, uint32_t size, uint32_t vtable,
                              bool sound_list) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  // EAX is copied out at once, because the calls that follow may overwrite it.
  uint32_t block = c.g_eax;
  // A failed allocation skips the whole set-up and leaves 0 in EAX for the caller to test; without
  // this check the constructor would run on a null guest address.
  if (block != 0) {
    c.icall_this(site(2), guest_addr::SmallObject_ctor, block);
    small_objects_timed_base(block);
    // The table is stored after the base constructor and the timed base, so that whatever table
    // those leave behind is replaced by the one of the created class.
    st32(block, vtable);
    // The flag has to agree with the size: a true with the smaller size could clear memory beyond
    // the block.
    if (sound_list) small_objects_clear_sound_list(block);
  }
  // Puts the object's address back, since the constructor call may have replaced it in EAX.
  c.g_eax = block;
}

// A static instance's constructor (typedId, group, index, key2): EAX = the instance.
void class_table_static_ctor(GuestContext& c, GuestSite site, uint32_t vtable, bool sound_list) {
  // ECX carries the instance under the guest's member-call convention, and it is saved before the
  // first call because a callee is free to change it. Unlike the creator, this path allocates
  // nothing and has no null check, so the storage has to exist beforehand.
  uint32_t self = c.g_ecx;
  uint32_t typed_id = c.arg(0);
  uint32_t group = c.arg(1);
  uint32_t index = c.arg(2);
  uint32_t key2 = c.arg(3);
  c.icall_this(site(1), guest_addr::SmallObject_ctor, self);
  small_objects_timed_base(self);
  st32(self, vtable);
  if (sound_list) small_objects_clear_sound_list(self);
  // The four values are written after the base constructor, which could otherwise overwrite them,
  // and before the link is reset, so that routine runs on the finished fields.
  st32(self + SmallObjectFields::kTypedId, typed_id);
  st32(self + SmallObjectFields::kGroup, group);
  st32(self + SmallObjectFields::kIndex, index);
  st32(self + SmallObjectFields::kKey2, key2);
  c.icall_this(site(2), guest_addr::SmallObject_ResetLink, self);
  c.g_eax = self;
  // Four word arguments make 16 bytes, which the callee removes itself.
  c.ret(16);
}

}  // namespace


// Type-descriptor getters: EAX = the class's TypeDescriptor.
GUEST_FUNCTION(0x6EE10, GameObject1188_GetTypeDescriptor) {
  // The constant is the descriptor's guest address, and it goes into EAX as it stands, with no
  // memory read. The getters below follow the same pattern, so a caller can identify a class by
  // comparing addresses.
  c.g_eax = guest_data::GameObject1188_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x6F0B0, SmallObjectBC48_GetTypeDescriptor) {
  c.g_eax = guest_data::SmallObjectBC48_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x6F250, SmallObjectBD88_GetTypeDescriptor) {
  c.g_eax = guest_data::SmallObjectBD88_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x6F520, SmallObjectBEC8_GetTypeDescriptor) {
  c.g_eax = guest_data::SmallObjectBEC8_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x6F7C0, PathSteeredObject_GetTypeDescriptor) {
  c.g_eax = guest_data::PathSteeredObject_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x6F9E0, GroupSpawner_GetTypeDescriptor) {
  c.g_eax = guest_data::GroupSpawner_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x70570, RoutedCreature_GetTypeDescriptor) {
  c.g_eax = guest_data::RoutedCreature_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x734A0, SpawnerBase_GetTypeDescriptor) {
  c.g_eax = guest_data::SpawnerBase_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x734E0, TimedCreatureBase_GetTypeDescriptor) {
  c.g_eax = guest_data::TimedCreatureBase_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x73560, PathWalker_GetTypeDescriptor) {
  c.g_eax = guest_data::PathWalker_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x735E0, ModelSpawner_GetTypeDescriptor) {
  c.g_eax = guest_data::ModelSpawner_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x739F0, SmallObjectD068_GetTypeDescriptor) {
  c.g_eax = guest_data::SmallObjectD068_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x73B80, SmallObjectD1A8_GetTypeDescriptor) {
  c.g_eax = guest_data::SmallObjectD1A8_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x73CE0, SmallObjectD2E8_GetTypeDescriptor) {
  c.g_eax = guest_data::SmallObjectD2E8_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x74440, ProximitySpawner_GetTypeDescriptor) {
  c.g_eax = guest_data::ProximitySpawner_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x74660, SmallObjectD638_GetTypeDescriptor) {
  c.g_eax = guest_data::SmallObjectD638_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x75750, BobbingSpawner_GetTypeDescriptor) {
  c.g_eax = guest_data::BobbingSpawner_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x75760, AnimationKeyedSpawner_GetTypeDescriptor) {
  c.g_eax = guest_data::AnimationKeyedSpawner_TypeDescriptor;
  c.ret(0);
}

// GameObjectDB58 has a descriptor of its own, although its creator further down lays the object
// out with the size and offsets of AnimationKeyedSpawner.
GUEST_FUNCTION(0x75810, GameObjectDB58_GetTypeDescriptor) {
  c.g_eax = guest_data::GameObjectDB58_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x75960, SmallObjectDD98_GetTypeDescriptor) {
  c.g_eax = guest_data::SmallObjectDD98_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x75B00, SmallObjectDED8_GetTypeDescriptor) {
  c.g_eax = guest_data::SmallObjectDED8_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x75C80, SmallObjectE018_GetTypeDescriptor) {
  c.g_eax = guest_data::SmallObjectE018_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x76100, SmallObjectE158_GetTypeDescriptor) {
  c.g_eax = guest_data::SmallObjectE158_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x76AE0, AnimatedPathObject_GetTypeDescriptor) {
  c.g_eax = guest_data::AnimatedPathObject_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x76B80, ObjectSceneE590_GetTypeDescriptor) {
  c.g_eax = guest_data::ObjectSceneE590_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x76B70, ObjectSceneE590_GetTypeDescriptorB) {
  c.g_eax = guest_data::ObjectSceneE590_TypeDescriptorB;
  c.ret(0);
}

// Small-object classes: creators and static-instance constructors.
GUEST_FUNCTION(0x6F150, SmallObjectBC48_Create) {
  // The creator and the static constructor of a class must name the same table and the same
  // sound-list flag; otherwise heap objects and static instances of the class would behave
  // differently. The creator takes no arguments, hence ret(0).
  class_table_create_small(c, site, SmallObjectFields::kSize, guest_data::SmallObjectBC48_vtable, false);
  c.ret(0);
}

// The helper already ends the guest call with its own ret(16), so no ret follows here, whereas the
// creator's helper leaves the ret to its caller.
GUEST_FUNCTION(0x6F0C0, SmallObject30bc48_ctor) { class_table_static_ctor(c, site, guest_data::SmallObjectBC48_vtable, false); }

GUEST_FUNCTION(0x6F2F0, SmallObjectBD88_Create) {
  class_table_create_small(c, site, SmallObjectFields::kSize, guest_data::SmallObjectBD88_vtable, false);
  c.ret(0);
}

GUEST_FUNCTION(0x6F260, SmallObject30bd88_ctor) { class_table_static_ctor(c, site, guest_data::SmallObjectBD88_vtable, false); }

GUEST_FUNCTION(0x6F5C0, SmallObjectBEC8_Create) {
  class_table_create_small(c, site, SmallObjectFields::kSize, guest_data::SmallObjectBEC8_vtable, false);
  c.ret(0);
}

GUEST_FUNCTION(0x6F530, SmallObject30bec8_ctor) { class_table_static_ctor(c, site, guest_data::SmallObjectBEC8_vtable, false); }

GUEST_FUNCTION(0x73A90, SmallObjectD068_Create) {
  class_table_create_small(c, site, SmallObjectFields::kSize, guest_data::SmallObjectD068_vtable, false);
  c.ret(0);
}

GUEST_FUNCTION(0x73A00, SmallObject30d068_ctor) { class_table_static_ctor(c, site, guest_data::SmallObjectD068_vtable, false); }

GUEST_FUNCTION(0x73C20, SmallObjectD1A8_Create) {
  class_table_create_small(c, site, SmallObjectFields::kSize, guest_data::SmallObjectD1A8_vtable, false);
  c.ret(0);
}

GUEST_FUNCTION(0x73B90, SmallObject30d1a8_ctor) { class_table_static_ctor(c, site, guest_data::SmallObjectD1A8_vtable, false); }

GUEST_FUNCTION(0x73D80, SmallObjectD2E8_Create) {
  class_table_create_small(c, site, SmallObjectFields::kSize, guest_data::SmallObjectD2E8_vtable, false);
  c.ret(0);
}

GUEST_FUNCTION(0x73CF0, SmallObject30d2e8_ctor) { class_table_static_ctor(c, site, guest_data::SmallObjectD2E8_vtable, false); }

GUEST_FUNCTION(0x74700, SmallObjectD638_Create) {
  class_table_create_small(c, site, SmallObjectFields::kSize, guest_data::SmallObjectD638_vtable, false);
  c.ret(0);
}

GUEST_FUNCTION(0x74670, SmallObject30d638_ctor) { class_table_static_ctor(c, site, guest_data::SmallObjectD638_vtable, false); }

GUEST_FUNCTION(0x75A10, SmallObjectDD98_Create) {
  class_table_create_small(c, site, SmallObjectFields::kSize, guest_data::SmallObjectDD98_vtable, false);
  c.ret(0);
}

GUEST_FUNCTION(0x75980, SmallObject30dd98_ctor) { class_table_static_ctor(c, site, guest_data::SmallObjectDD98_vtable, false); }

GUEST_FUNCTION(0x75BC0, SmallObjectDED8_Create) {
  class_table_create_small(c, site, SmallObjectFields::kSize, guest_data::SmallObjectDED8_vtable, false);
  c.ret(0);
}

GUEST_FUNCTION(0x75B30, SmallObject30ded8_ctor) { class_table_static_ctor(c, site, guest_data::SmallObjectDED8_vtable, false); }

GUEST_FUNCTION(0x75D40, SmallObjectE018_Create) {
  class_table_create_small(c, site, SmallObjectFields::kSize, guest_data::SmallObjectE018_vtable, false);
  c.ret(0);
}

GUEST_FUNCTION(0x75CB0, SmallObject30e018_ctor) { class_table_static_ctor(c, site, guest_data::SmallObjectE018_vtable, false); }

// Among the small-object creators here, this is the one that asks for the larger size and clears
// the sound list; size and flag have to change together.
GUEST_FUNCTION(0x761F0, SmallObjectE158_Create) {
  class_table_create_small(c, site, SmallObjectFields::kSizeWithSoundList, guest_data::SmallObjectE158_vtable, true);
  c.ret(0);
}

// The static instance has its sound list cleared too, so its storage must be as large as
// kSizeWithSoundList, although nothing is allocated at this point.
GUEST_FUNCTION(0x76130, SmallObject30e158_ctor) { class_table_static_ctor(c, site, guest_data::SmallObjectE158_vtable, true); }

// Class constants of the small-object classes: two words, a block and floats.
GUEST_FUNCTION(0x6EF40, SmallObjectBC48_GetWord0) {
  // The word is read from guest memory at the time of the call, so the caller gets its current
  // contents and not its address.
  c.g_eax = ld32(guest_data::SmallObjectBC48_Word0);
  c.ret(0);
}

GUEST_FUNCTION(0x6EF50, SmallObjectBC48_GetWord1) {
  c.g_eax = ld32(guest_data::SmallObjectBC48_Word1);
  c.ret(0);
}

GUEST_FUNCTION(0x6EF60, SmallObjectBC48_GetBlock) {
  // Here the address itself is the result: the caller receives a pointer into guest data and reads
  // the block from there. An ld32 would hand over the block's first word as if it were that
  // pointer.
  c.g_eax = guest_data::SmallObjectBC48_Block;
  c.ret(0);
}

GUEST_FUNCTION(0x6F1E0, SmallObjectBD88_GetWord0) {
  c.g_eax = ld32(guest_data::SmallObjectBD88_Word0);
  c.ret(0);
}

GUEST_FUNCTION(0x6F1F0, SmallObjectBD88_GetWord1) {
  c.g_eax = ld32(guest_data::SmallObjectBD88_Word1);
  c.ret(0);
}

GUEST_FUNCTION(0x6F200, SmallObjectBD88_GetBlock) {
  c.g_eax = guest_data::SmallObjectBD88_Block;
  c.ret(0);
}

GUEST_FUNCTION(0x6F380, SmallObjectBEC8_GetWord0) {
  c.g_eax = ld32(guest_data::SmallObjectBEC8_Word0);
  c.ret(0);
}

GUEST_FUNCTION(0x6F390, SmallObjectBEC8_GetWord1) {
  c.g_eax = ld32(guest_data::SmallObjectBEC8_Word1);
  c.ret(0);
}

GUEST_FUNCTION(0x6F3A0, SmallObjectBEC8_GetBlock) {
  c.g_eax = guest_data::SmallObjectBEC8_Block;
  c.ret(0);
}

GUEST_FUNCTION(0x73920, SmallObjectD068_GetWord0) {
  c.g_eax = ld32(guest_data::SmallObjectD068_Word0);
  c.ret(0);
}

GUEST_FUNCTION(0x73930, SmallObjectD068_GetWord1) {
  c.g_eax = ld32(guest_data::SmallObjectD068_Word1);
  c.ret(0);
}

GUEST_FUNCTION(0x73940, SmallObjectD068_GetBlock) {
  c.g_eax = guest_data::SmallObjectD068_Block;
  c.ret(0);
}

GUEST_FUNCTION(0x73B20, SmallObjectD1A8_GetWord0) {
  c.g_eax = ld32(guest_data::SmallObjectD1A8_Word0);
  c.ret(0);
}

GUEST_FUNCTION(0x73B30, SmallObjectD1A8_GetWord1) {
  c.g_eax = ld32(guest_data::SmallObjectD1A8_Word1);
  c.ret(0);
}

GUEST_FUNCTION(0x73B40, SmallObjectD1A8_GetBlock) {
  c.g_eax = guest_data::SmallObjectD1A8_Block;
  c.ret(0);
}

GUEST_FUNCTION(0x73CB0, SmallObjectD2E8_GetWord0) {
  c.g_eax = ld32(guest_data::SmallObjectD2E8_Word0);
  c.ret(0);
}

GUEST_FUNCTION(0x73CC0, SmallObjectD2E8_GetWord1) {
  c.g_eax = ld32(guest_data::SmallObjectD2E8_Word1);
  c.ret(0);
}

GUEST_FUNCTION(0x73CD0, SmallObjectD2E8_GetBlock) {
  c.g_eax = guest_data::SmallObjectD2E8_Block;
  c.ret(0);
}

GUEST_FUNCTION(0x744E0, SmallObjectD638_GetWord0) {
  c.g_eax = ld32(guest_data::SmallObjectD638_Word0);
  c.ret(0);
}

GUEST_FUNCTION(0x744F0, SmallObjectD638_GetWord1) {
  c.g_eax = ld32(guest_data::SmallObjectD638_Word1);
  c.ret(0);
}

GUEST_FUNCTION(0x74500, SmallObjectD638_GetBlock) {
  c.g_eax = guest_data::SmallObjectD638_Block;
  c.ret(0);
}

GUEST_FUNCTION(0x758C0, SmallObjectDD98_GetWord0) {
  c.g_eax = ld32(guest_data::SmallObjectDD98_Word0);
  c.ret(0);
}

GUEST_FUNCTION(0x758D0, SmallObjectDD98_GetWord1) {
  c.g_eax = ld32(guest_data::SmallObjectDD98_Word1);
  c.ret(0);
}

GUEST_FUNCTION(0x758E0, SmallObjectDD98_GetBlock) {
  c.g_eax = guest_data::SmallObjectDD98_Block;
  c.ret(0);
}

GUEST_FUNCTION(0x75970, SmallObjectDD98_GetFloat0) {
  // A float result travels on the x87 stack, in ST(0), so EAX is left alone. The value is widened
  // from single precision on loading, and the caller has to take it off the stack.
  c.fpush(x87_load_f32(guest_data::BodyImpulseLimit));
  c.ret(0);
}

GUEST_FUNCTION(0x75AA0, SmallObjectDED8_GetWord0) {
  c.g_eax = ld32(guest_data::SmallObjectDED8_Word0);
  c.ret(0);
}

GUEST_FUNCTION(0x75AB0, SmallObjectDED8_GetWord1) {
  c.g_eax = ld32(guest_data::SmallObjectDED8_Word1);
  c.ret(0);
}

GUEST_FUNCTION(0x75AC0, SmallObjectDED8_GetBlock) {
  c.g_eax = guest_data::SmallObjectDED8_Block;
  c.ret(0);
}

GUEST_FUNCTION(0x75B10, SmallObjectDED8_GetFloat0) {
  // BobbingSpawnerTest sets this same constant as the span of the random countdown. Both uses read
  // one guest address, so a new value there changes this class as well.
  c.fpush(x87_load_f32(guest_data::Float_2F0A9C));
  c.ret(0);
}

GUEST_FUNCTION(0x75B20, SmallObjectDED8_GetFloat1) {
  c.fpush(x87_load_f32(guest_data::Float_307ECC));
  c.ret(0);
}

GUEST_FUNCTION(0x75C50, SmallObjectE018_GetWord0) {
  c.g_eax = ld32(guest_data::SmallObjectE018_Word0);
  c.ret(0);
}

GUEST_FUNCTION(0x75C60, SmallObjectE018_GetWord1) {
  c.g_eax = ld32(guest_data::SmallObjectE018_Word1);
  c.ret(0);
}

GUEST_FUNCTION(0x75C70, SmallObjectE018_GetBlock) {
  c.g_eax = guest_data::SmallObjectE018_Block;
  c.ret(0);
}

GUEST_FUNCTION(0x75C90, SmallObjectE018_GetFloat0) {
  c.fpush(x87_load_f32(guest_data::Float_308C0C));
  c.ret(0);
}

GUEST_FUNCTION(0x75CA0, SmallObjectE018_GetFloat1) {
  c.fpush(x87_load_f32(guest_data::Float_2F1A44));
  c.ret(0);
}

GUEST_FUNCTION(0x75DD0, SmallObjectE158_GetWord0) {
  c.g_eax = ld32(guest_data::SmallObjectE158_Word0);
  c.ret(0);
}

GUEST_FUNCTION(0x75DE0, SmallObjectE158_GetWord1) {
  c.g_eax = ld32(guest_data::SmallObjectE158_Word1);
  c.ret(0);
}

GUEST_FUNCTION(0x75DF0, SmallObjectE158_GetBlock) {
  c.g_eax = guest_data::SmallObjectE158_Block;
  c.ret(0);
}

GUEST_FUNCTION(0x76110, SmallObjectE158_GetFloat0) {
  c.fpush(x87_load_f32(guest_data::PanCentreSectorStart));
  c.ret(0);
}

GUEST_FUNCTION(0x76120, SmallObjectE158_GetFloat1) {
  c.fpush(x87_load_f32(guest_data::Float_309D9C));
  c.ret(0);
}

// Game-object classes: creators (MemAlloc, the base constructor, member blocks and defaults, the
// class's virtual table) and their jump stubs.
namespace {

// MemAlloc(size); on success the base GameObject, then `finish` on the block. EAX = the block.
template <typename Finish>
void class_table_create_game_object(GuestContext& c, GuestSite site, uint32_t size,
                                    uint32_t base_ctor, Finish finish) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    // The base constructor is a parameter because the creators below use three:
    // GameObject_Construct, AnimatedGameObjectBase_Construct and RegisteredObjectScene_Construct.
    // It runs with the block in ECX.
    c.icall_this(site(2), base_ctor, block);
    // finish runs second, so the member blocks, defaults and table of the class are laid over a
    // constructed base; the other way round the base could overwrite them. It is skipped after a
    // failed allocation, so the lambdas may write to the block without a check of their own.
    finish(block);
  }
  c.g_eax = block;
}

}  // namespace

// The size and the parameter block are the same as in GameObjectB9F0_Create; the two creators
// differ in the table they store at the end.
GUEST_FUNCTION(0x6EE20, GameObjectB7E8_Create) {
  class_table_create_game_object(c, site, ClassSizes::kGameObject1188,
                                 guest_addr::GameObject_Construct, [&](uint32_t block) {
    // Call site 3 continues the numbering, since the helper has taken 1 and 2 for the allocation
    // and the base constructor; a repeated number would make two calls share one site.
    c.icall_this(site(3), guest_addr::ObjectParamBlock_ctor, block + ClassSizes::kParamBlockAt1020);
    st32(block, guest_data::GameObjectB7E8_vtable);
  });
  c.ret(0);
}
// A second guest address for the creator: a call to 0x6EEA0 reaches the same code as one to
// 0x6EE20, with the same result in EAX.
GUEST_ENTRY(0x6EEA0, GameObjectB7E8_Create_Entry6EEA0, GameObjectB7E8_Create);

GUEST_FUNCTION(0x6EEB0, GameObjectB9F0_Create) {
  class_table_create_game_object(c, site, ClassSizes::kGameObject1188,
                                 guest_addr::GameObject_Construct, [&](uint32_t block) {
    c.icall_this(site(3), guest_addr::ObjectParamBlock_ctor, block + ClassSizes::kParamBlockAt1020);
    st32(block, guest_data::GameObjectB9F0_vtable);
  });
  c.ret(0);
}
GUEST_ENTRY(0x6EF30, GameObjectB9F0_Create_Entry6EF30, GameObjectB9F0_Create);

GUEST_FUNCTION(0x75790, BobbingSpawner_Create) {
  class_table_create_game_object(c, site, ClassSizes::kBobbingSpawner,
                                 guest_addr::GameObject_Construct, [&](uint32_t block) {
    // This creator gives no field of the class a default. BobbingSpawner_Setup zeroes the words at
    // +1020, +1028 and +1032 later, so code must not rely on them between creation and a
    // successful Setup.
    st32(block, guest_data::BobbingSpawner_vtable);
  });
  c.ret(0);
}
GUEST_ENTRY(0x75800, BobbingSpawner_Create_Entry75800, BobbingSpawner_Create);

GUEST_FUNCTION(0x75820, GameObjectDB58_Create) {
  class_table_create_game_object(c, site, AnimationKeyedSpawner::kSize,
                                 guest_addr::GameObject_Construct, [&](uint32_t block) {
    c.icall_this(site(3), guest_addr::ObjectParamBlock_ctor,
                 block + AnimationKeyedSpawner::kParamBlock);
    // These four words get their zeros after the parameter block is built and before the table is
    // stored. A word added to the class needs a default of its own here, because this lambda
    // clears no others.
    st32(block + AnimationKeyedSpawner::kWord1216, 0);
    st32(block + AnimationKeyedSpawner::kWord1180, 0);
    st32(block + AnimationKeyedSpawner::kWord1184, 0);
    st32(block + AnimationKeyedSpawner::kWord1188, 0);
    st32(block, guest_data::GameObjectDB58_vtable);
  });
  c.ret(0);
}
GUEST_ENTRY(0x758B0, GameObjectDB58_Create_Entry758B0, GameObjectDB58_Create);

GUEST_FUNCTION(0x76AF0, AnimatedPathObject_Create) {
  // This class rests on the animated base, so AnimatedGameObjectBase_Construct takes the place of
  // GameObject_Construct. Pairing the table with the plain base would leave out whatever set-up
  // the animated one adds.
  class_table_create_game_object(c, site, ClassSizes::kAnimatedPathObject,
                                 guest_addr::AnimatedGameObjectBase_Construct, [&](uint32_t block) {
    st32(block, guest_data::AnimatedPathObject_vtable);
  });
  c.ret(0);
}
GUEST_ENTRY(0x76B60, AnimatedPathObject_Create_Entry76B60, AnimatedPathObject_Create);

GUEST_FUNCTION(0x76BA0, ObjectSceneE590_Create) {
  class_table_create_game_object(c, site, ObjectSceneE590::kSize,
                                 guest_addr::RegisteredObjectScene_Construct, [&](uint32_t block) {
    // The words at +380 and +384 are the last two of the 388-byte object: 384 + 4 = 388. Both lie
    // inside the block because kSize is what was allocated above.
    st32(block + ObjectSceneE590::kWord384, ObjectSceneE590::kDefaultWord384);
    st32(block + ObjectSceneE590::kWord380, 0);
    st32(block, guest_data::RegisteredObjectSceneB_vtable);
  });
  c.ret(0);
}

// EAX = 388, the object's size.
GUEST_FUNCTION(0x76B90, ObjectSceneE590_GetSize) {
  // The same constant sizes the allocation in ObjectSceneE590_Create, so the reported size and the
  // real block stay equal when it changes.
  c.g_eax = ObjectSceneE590::kSize;
  c.ret(0);
}

// The destructor of ObjectSceneE590: the RegisteredObjectScene destructor.
GUEST_FUNCTION(0x76C20, RegisteredObjectSceneEx_DestructAlias) {
  // A jump, not a call: ECX and the stack stay as the caller left them, and the target returns
  // straight to that caller. That is why no ret follows.
  c.ijump(guest_addr::RegisteredObjectScene_Destruct);
}

// The exit-time destructor part of the static small objects: the TaskNode destructor part.
GUEST_FUNCTION(0x6F510, TaskNode_DestructJump) { c.ijump(guest_addr::TaskNode_dtor); }

// (unused): bit 28 of the flag word +1208.
GUEST_FUNCTION(0x75770, AnimationKeyedSpawner_SetFlag1208Bit28) {
  uint32_t self = c.g_ecx;
  // The word is read, combined and written back so that its other 31 bits survive: 0x00000005
  // becomes 0x10000005.
  st32(self + AnimationKeyedSpawner::kFlags,
       ld32(self + AnimationKeyedSpawner::kFlags) | AnimationKeyedSpawner::kFlagBit28);
  // One argument word is removed although the body never reads it; ret(0) would leave the caller's
  // stack four bytes off.
  c.ret(4);
}

GUEST_FUNCTION(0x75780, AnimationKeyedSpawner_JumpToRecreateModel) {
  // The object in ECX passes through untouched, so the target works on the same object, and the
  // target's own ret decides how many argument bytes are removed.
  c.ijump(guest_addr::Object_RecreateModelAndReset);
}
