// The creators of the spin-pair holder, the seeking shot and the second model-record class, the
// model-record base constructor, and the small objects of the same stretch: the keyed small object
// B and the package-holding small object, with the stretch's constant getters. The creators run
// inside the compiler's exception frame in the title; no document gives its handler, so the frame
// stays out.
#include "title/game/objects_2/model_record.h"

#include "runtime/core/guest.h"
#include "title/game/game_state/small_object.h"
#include "title/game/objects_2/objects_2.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"

namespace {

// Allocates size bytes, runs base_ctor on the block and installs vtable. When MemAlloc answers 0
// both later steps are skipped and 0 is returned. base_ctor gets no argument besides this. Nothing
// but the table word is written after it, so a class whose own fields need starting values must
// set them elsewhere.
uint32_t model_record_create(GuestContext& c, GuestSite site, uint32_t size, uint32_t base_ctor, uint32_t vtable) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), base_ctor, block);
    // Comes after the base constructor, so that a table installed by that constructor cannot
    // replace this one.
    st32(block, vtable);
  }
  return block;
}

// Ends a guest function that takes no stack arguments: the value goes to EAX and nothing is
// popped.
void model_record_answer(GuestContext& c, uint32_t value) {
  c.g_eax = value;
  c.ret(0);
}

// (key220, word140, word144, key224), pops 16; EAX = this.
void model_record_construct_keyed(GuestContext& c, GuestSite site, uint32_t vtable) {
  // The this pointer and the arguments are read before the inner call, which is free to change the
  // guest registers.
  uint32_t self = c.g_ecx;
  uint32_t key1 = c.arg(0), word1 = c.arg(1), word2 = c.arg(2), key2 = c.arg(3);
  c.icall_this(site(1), guest_addr::SmallObject_ctor, self);
  // For example (0x010000EC, 2, 6, 9) puts 0x010000EC at +220, 2 at +140, 6 at +144 and 9 at +224.
  st32(self + SmallObject::kPackageKey, key1);
  st32(self + SmallObject::kNumberB, word2);
  st32(self, vtable);
  st32(self + SmallObject::kSectionKey, key2);
  st32(self + SmallObject::kNumberA, word1);
  c.g_eax = self;
  c.ret(16);
}

// Gives back package A, then package B. The value ret marks the first call and ret + 1 the second,
// so a caller uses up two site numbers: Update passes site(3) and goes on with site(5). The
// holding byte is neither tested nor changed here; that is left to the caller.
void package_small_release(GuestContext& c, uint32_t ret) {
  c.icall_this(ret, guest_addr::AssetRefManager_ReleasePackage, guest_data::AssetRefManager, PackageSmallObject::kPackageA);
  c.icall_this(ret + 1, guest_addr::AssetRefManager_ReleasePackage, guest_data::AssetRefManager, PackageSmallObject::kPackageB);
}

// TestProgressFlag on the release flag into a word that starts at 0.
bool package_small_flag_set(GuestContext& c, uint32_t ret) {
  // The answer comes back through a guest address, so the word has to live in guest memory. It is
  // cleared first so that a call that writes nothing counts as a flag that is not set.
  GuestLocal f(c, 4);
  st32(f.addr(), 0);
  c.icall_this(ret, guest_addr::TestProgressFlag, guest_data::ProgressFlags, PackageSmallObject::kReleaseFlag, f.addr());
  return ld32(f.addr()) != 0;
}

}  // namespace

// Runs the GameObject constructor, installs this class's table and gives the fields their empty
// values: -1 for identifiers and the nearest index, 0 for state, mask, hit count and hit timer.
// ModelRecordObjectB_Create builds on it and then swaps the table.
GUEST_FUNCTION(0x49270, ModelRecordObject_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  st32(self, guest_data::ModelRecordObject_vtable);
  // The hit timer's last clock starts at the current game time instead of whatever the memory
  // held.
  st32(self + ModelRecordGameObject::kStamp, ld32(guest_data::GameClock));
  st32(self + ModelRecordGameObject::kNearest, 0xFFFFFFFFu);
  // Eight words, +1020 to +1048: the seven identifiers and the progress flag. The variant at +1024
  // is among them, so it reads -1 until a record is copied in.
  guest_fill32(self + ModelRecordGameObject::kIds, 0xFFFFFFFFu, ModelRecordGameObject::kIdWords);
  // A halfword store; the two bytes at +1054 are not touched.
  st16(self + ModelRecordGameObject::kChildMask, 0);
  st32(self + ModelRecordGameObject::kHitCount, 0);
  st32(self + ModelRecordGameObject::kState, 0);
  st32(self + ModelRecordGameObject::kHitTimer, 0);
  st8(self + ModelRecordGameObject::kNoSave, 0);
  c.g_eax = self;
  c.ret(0);
}

// Past the base constructor only the table is set; the class's own fields up to +1220 get no
// values here.
GUEST_FUNCTION(0x493A0, SpinPairHolderObject_Create) {
  model_record_answer(c, model_record_create(c, site, SpinPairHolderObject::kSize, guest_addr::GameObject_Construct,
                                             guest_data::SpinPairHolderObject_vtable));
}
// A second guest address that runs the same creator.
GUEST_ENTRY(0x49410, SpinPairHolderObject_Create_Entry49410, SpinPairHolderObject_Create);

GUEST_FUNCTION(0x49420, SeekingShotObject_Create) {
  model_record_answer(c, model_record_create(c, site, SeekingShotObject::kSize, guest_addr::GameObject_Construct,
                                             guest_data::SeekingShotObject_vtable));
}
GUEST_ENTRY(0x49490, SeekingShotObject_Create_Entry49490, SeekingShotObject_Create);

// Follows the same steps as model_record_create, but its base constructor is the function above,
// called directly and not through a guest address.
GUEST_FUNCTION(0x494A0, ModelRecordObjectB_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, ModelRecordGameObject::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.call_this(site(2), ModelRecordObject_Construct, block);
    // Replaces the ModelRecordObject table that the constructor has just written.
    st32(block, guest_data::ModelRecordObjectB_vtable);
  }
  model_record_answer(c, block);
}
GUEST_ENTRY(0x49510, ModelRecordObjectB_Create_Entry49510, ModelRecordObjectB_Create);

// Leaves the keys and numbers as SmallObject_ctor sets them; KeyedSmallObjectB_ConstructKeyed is
// the form that takes them as arguments.
GUEST_FUNCTION(0x471D0, KeyedSmallObjectB_Create) {
  model_record_answer(c, model_record_create(c, site, SmallObject::kSize, guest_addr::SmallObject_ctor,
                                             guest_data::KeyedSmallObjectB_vtable));
}

GUEST_FUNCTION(0x47190, KeyedSmallObjectB_ConstructKeyed) {
  model_record_construct_keyed(c, site, guest_data::KeyedSmallObjectB_vtable);
}

// The holding byte at +296 lies just past the SmallObject part and is not written here;
// PackageSmallObject_AcquirePackages gives it its value.
GUEST_FUNCTION(0x49300, PackageSmallObject_Create) {
  model_record_answer(c, model_record_create(c, site, PackageSmallObject::kSize, guest_addr::SmallObject_ctor,
                                             guest_data::PackageSmallObject_vtable));
}

GUEST_FUNCTION(0x49230, PackageSmallObject_ConstructKeyed) {
  model_record_construct_keyed(c, site, guest_data::PackageSmallObject_vtable);
}

// Takes both packages unless the release flag is already set, and notes in the holding byte
// whether this object has them. Update and ReleasePackages go by that byte, so it must agree with
// the references taken.
GUEST_FUNCTION(0x47240, PackageSmallObject_AcquirePackages) {
  uint32_t self = c.g_ecx;
  // Cleared before the test, so a flag that is already set leaves the object holding nothing,
  // whatever the byte was before.
  st8(self + PackageSmallObject::kHolding, 0);
  if (!package_small_flag_set(c, site(1))) {
    c.icall_this(site(2), guest_addr::AssetRefManager_AcquirePackage, guest_data::AssetRefManager, PackageSmallObject::kPackageA);
    c.icall_this(site(3), guest_addr::AssetRefManager_AcquirePackage, guest_data::AssetRefManager, PackageSmallObject::kPackageB);
    st8(self + PackageSmallObject::kHolding, 1);
  }
  // Runs on both paths, with or without packages.
  c.icall_this(site(4), guest_addr::SetFlags188And92, self);
  c.ret(0);
}

// Gives the packages back if the holding byte says they were taken. The byte itself is not
// changed.
GUEST_FUNCTION(0x472A0, PackageSmallObject_ReleasePackages) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ResetGameStateMember132, self);
  if (ld8(self + PackageSmallObject::kHolding) != 0) package_small_release(c, site(2));
  c.ret(0);
}

// Lets the packages go early, once three things are true together: they are held, the release flag
// is set, and no object with the keeper key is found. The base update follows on every path.
GUEST_FUNCTION(0x47490, PackageSmallObject_Update) {
  uint32_t self = c.g_ecx;
  // The byte is tested first, so the flag is no longer queried once the packages have been given
  // back.
  if (ld8(self + PackageSmallObject::kHolding) != 0 && package_small_flag_set(c, site(1))) {
    // A keeper that is found only postpones the release; the search is repeated at the next
    // update.
    c.icall_this(site(2), guest_addr::AssetManager_FindObjectByKeys, guest_data::AssetManager, PackageSmallObject::kKeeperKey,
                 Objects2::kAnySecondKey, 0u, 0u);
    if (c.g_eax == 0) {
      package_small_release(c, site(3));
      // Keeps the next update from releasing the same packages again.
      st8(self + PackageSmallObject::kHolding, 0);
    }
  }
  c.icall_this(site(5), guest_addr::SmallObject_Update23120, self);
  c.ret(0);
}

// Answers 2 itself after the call, so the result does not depend on what ReturnTwo leaves in EAX.
GUEST_FUNCTION(0x472E0, ReturnTwoWrapper) {
  c.icall(site(1), guest_addr::ReturnTwo);
  model_record_answer(c, 2);
}

// Stores the flag identifier 0x4400011A at +292 and leaves EAX as it was.
GUEST_FUNCTION(0x49550, SetFlagIdField292) {
  st32(c.g_ecx + PackageSmallObject::kFlagField, PackageSmallObject::kFlagId);
  c.ret(0);
}

// The descriptor and record getters answer with the address itself and do not read the object in
// ECX.
GUEST_FUNCTION(0x47510, GetTypeDescriptor_2FBFC4) { model_record_answer(c, guest_data::TypeDescriptor2FBFC4); }
GUEST_FUNCTION(0x491F0, GetTypeDescriptor_2FBFB4) { model_record_answer(c, guest_data::TypeDescriptor2FBFB4); }
GUEST_FUNCTION(0x492F0, StagedBreakable_GetDescriptor) { model_record_answer(c, guest_data::TypeDescriptor327850); }
GUEST_FUNCTION(0x49370, GetTypeDescriptor_2FBFD4) { model_record_answer(c, guest_data::TypeDescriptor2FBFD4); }
GUEST_FUNCTION(0x49380, GetTypeDescriptor_2FBFE4) { model_record_answer(c, guest_data::TypeDescriptor2FBFE4); }
GUEST_FUNCTION(0x49390, GetTypeDescriptor_2FBFF4) { model_record_answer(c, guest_data::TypeDescriptor2FBFF4); }
GUEST_FUNCTION(0x49520, GetTypeDescriptor_2FCB54) { model_record_answer(c, guest_data::TypeDescriptor2FCB54); }
GUEST_FUNCTION(0x49200, GetClassStaticRecord_348FA0) { model_record_answer(c, guest_data::ClassStaticRecord348FA0); }
GUEST_FUNCTION(0x49560, GetClassStaticRecord_348FB8) { model_record_answer(c, guest_data::ClassStaticRecord348FB8); }
// The four word getters load the static at call time, so they answer with its current contents,
// not its address.
GUEST_FUNCTION(0x49210, GetClassStaticWord_348F98) { model_record_answer(c, ld32(guest_data::ClassStaticWord348F98)); }
GUEST_FUNCTION(0x49220, GetClassStaticWord_348F9C) { model_record_answer(c, ld32(guest_data::ClassStaticWord348F9C)); }
GUEST_FUNCTION(0x49530, GetClassStaticWord_348FB0) { model_record_answer(c, ld32(guest_data::ClassStaticWord348FB0)); }
GUEST_FUNCTION(0x49540, GetClassStaticWord_348FB4) { model_record_answer(c, ld32(guest_data::ClassStaticWord348FB4)); }

// EAX = 2, or -1 when bit 1 of +956 is set or there is no scene object.
GUEST_FUNCTION(0x48130, ModelRecordObject_InitFromRecord) {
  // Works in two stages. If there is a placement record, its fields are copied into the object and
  // the closest 68-byte entry may be marked. Then, with or without a record, the flags are set and
  // the model is attached from the values now in the object.
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // Tested before the first write, so a refused object stays unchanged.
  if ((ld8(self + ModelRecordGameObject::kState) & ModelPlacementRecord::kRefused) != 0 || scene == 0) {
    c.g_eax = 0xFFFFFFFFu;
    return c.ret(0);
  }
  uint32_t record = ld32(self + RegisteredObject::kResourceNode);
  if (record != 0) {
    // Kept in the object because the tests below read it from there, including the slot 37 test,
    // which also runs without a record.
    st32(self + ModelPlacementRecord::kFlagWord, ld32(record + ModelPlacementRecord::kFlags));
    st32(self + GameObject::kQueryFlags, ld32(record + ModelPlacementRecord::kQueryFlags));
    // Copies record +52 to +72 into +1020 to +1040. The second word becomes the model variant at
    // +1024; the seventh identifier at +1044 is not written and keeps its earlier value.
    for (uint32_t i = 0; i < ModelPlacementRecord::kIdCount; ++i) {
      st32(self + ModelRecordGameObject::kIds + 4 * i, ld32(record + ModelPlacementRecord::kIds + 4 * i));
    }
    st32(self + ModelPlacementRecord::kFlagField, ModelPlacementRecord::kFlagBase);
    st16(self + ModelRecordGameObject::kChildMask, ld16(record + ModelPlacementRecord::kChildMask));
    if ((ld32(self + ModelPlacementRecord::kFlagWord) & ModelPlacementRecord::kFindRecord) != 0) {
      c.icall_this(site(1), guest_addr::ResourceNode_GetData, record);
      uint32_t data = c.g_eax;
      if (data != 0) {
        // Passes the address of the scene object's position, not its value; the answer is an index
        // into the 68-byte records.
        c.icall_this(site(2), guest_addr::Section_FindClosestRecord68, data, scene + SceneObjectApi::kPosition);
        uint32_t k = c.g_eax;
        // Stored before the lookup, so the index is kept even when no entry is found for it.
        st32(self + ModelRecordGameObject::kNearest, k);
        c.icall_this(site(3), guest_addr::AssetManager_FindIn68Table, guest_data::AssetManager, k);
        uint32_t e = c.g_eax;
        if (e != 0) {
          uint8_t b = ld8(e + ModelPlacementRecord::kEntryFlags);
          // Bit 0 of the entry becomes the opposite of "state is non-zero", and the other bits
          // stay. State 0 turns 0x80 into 0x81; state 5 turns 0x81 into 0x80. The state is read as
          // 16 bits here, while the refusal test looks at its low byte.
          st8(e + ModelPlacementRecord::kEntryFlags, ld16(self + ModelRecordGameObject::kState) != 0 ? (b & ~1u) : (b | 1u));
        }
      }
    }
  }
  // Either bit of 0x300 is enough: 0x110 and 0x200 both lead to the call, 0x10 does not.
  if ((ld32(self + ModelPlacementRecord::kFlagWord) & ModelPlacementRecord::kNeedsSlot37) != 0) {
    c.vcall(site(4), self, Objects2::kSlotSetFlags37, 0u, 0u);
  }
  c.icall_this(site(5), guest_addr::GameObject_SetFlags, self, 0u);
  // Must come after the copy, since the variant passed here is the record's second identifier.
  c.icall_this(site(6), guest_addr::GameObject_AttachModelResource, self, ld32(self + ModelPlacementRecord::kVariant), 0u, 0u,
               0u, 1u);
  // The group mask is set only if a model was attached; the function answers 2 in both cases.
  if (c.g_eax != 0) {
    c.icall_this(site(7), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, Objects2::kGroupMaskShown);
  }
  c.g_eax = 2;
  c.ret(0);
}

// EAX = 2 (continues in ReturnTwo).
GUEST_FUNCTION(0x48110, Object_PlayIdPairAndUnlink884) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_RemoveEmitterPair19, self);
  c.icall_this(site(2), guest_addr::ListNode_Unlink, self + GameObject::kGroupLink);
  // A jump, so ReturnTwo returns straight to this function's caller and supplies its EAX.
  c.ijump(guest_addr::ReturnTwo);
}
