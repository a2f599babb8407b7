// The animated model's construction, destruction and binding to package data.
#include "title/engine/vector_maths/animated_model.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/engine/lists/lists.h"
#include "title/engine/vector_maths/package_tables.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_progress_flags.h"

namespace {

uint32_t typed_id_class(uint32_t id) { return (id >> 24) & 0x7Fu; }

// The slot record's constructor values: empty track list, no flags, mode 1, weight 1.0, all
// bone masks set.
void anim_slot_construct(uint32_t slot) {
  st32(slot + AnimSlot::kHead, 0);
  st32(slot + AnimSlot::kTail, 0);
  st16(slot + AnimSlot::kFlags, 0);
  st8(slot + AnimSlot::kMode, 1);
  st32(slot + AnimSlot::kWeight, ld32(guest_data::FloatOne));
  guest_fill32(slot + AnimSlot::kMasks, 0xFFFFFFFFu, 4);
}

void fail_al(GuestContext& c, uint32_t pops) {
  c.set_al(0);
  c.ret(pops);
}

// The destructor body (the steps of AnimatedModel_Destroy), which the deleting destructor runs
// inline: the effects released, the model unloaded, the block at +392 freed (even when 0).
DELETING_DTOR_BODY(animated_model_dtor, AnimatedModel_DeletingDtor) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::AnimatedModel_vtable);
  c.icall_this(site(1), guest_addr::EffectList_ReleaseAll, self + AnimatedModel::kEffects);
  c.icall_this(site(2), guest_addr::AnimatedModel_Reset, self);
  c.icall_cdecl(site(3), guest_addr::MemFree, ld32(self + AnimatedModel::kOwnedBlock));
  c.icall_this(site(4), guest_addr::EffectList_ReleaseIfAny, self + AnimatedModel::kEffects);
  c.icall_this(site(5), guest_addr::RateNode_dtor, self);
  c.ret(0);
}

}  // namespace

// this: an uninitialised 396-byte block. EAX = this.
GUEST_FUNCTION(0x1FD2F0, AnimatedModel_ctor) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::RateNode_ctor, self);
  st32(self, guest_data::AnimatedModel_vtable);
  st32(self + AnimatedModel::kEffects + List::kHead, 0);
  st32(self + AnimatedModel::kEffects + List::kTail, 0);
  for (uint32_t i = 0; i < AnimatedModel::kSlotTotal; ++i)
    anim_slot_construct(self + AnimatedModel::kSlots + AnimSlot::kSize * i);
  st32(self + AnimatedModel::kWord380, 0);
  st32(self + AnimatedModel::kWord388, 0);
  st32(self + AnimatedModel::kOwnedBlock, 0);
  st32(self + AnimatedModel::kWord384, 4);
  st32(self + AnimatedModel::kInstance, 0);
  st32(self + AnimatedModel::kWord264, 0);
  st32(self + AnimatedModel::kRate, ld32(guest_data::FloatOne));
  st32(self + AnimatedModel::kLevelTable, 0);
  st8(self + AnimatedModel::kLevelCount, 0);
  st8(self + AnimatedModel::kLevel, 0);
  st8(self + AnimatedModel::kDrawAttachments, 0);
  st8(self + AnimatedModel::kSlotsInUse, 1);
  for (uint32_t i = 0; i < AnimatedModel::kSlotTotal; ++i)
    st8(self + AnimatedModel::kSlots + AnimSlot::kSize * i + AnimSlot::kMode, 2);
  c.g_eax = self;
  c.ret(0);
}

// EAX = a new AnimatedModel from the title heap, or 0.
GUEST_FUNCTION(0x1FD3A0, AnimatedModel_New) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, AnimatedModel::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  c.call_this(site(2), AnimatedModel_ctor, block);
  c.ret(0);
}

// Virtual slot 0: (flags). Pops 4, EAX = this.
GUEST_FUNCTION(0x1FC5A0, AnimatedModel_DeletingDtor) {
  deleting_dtor(c, site, animated_model_dtor);
}

GUEST_FUNCTION(0x1FD3C0, AnimatedModel_TypeRecordA) {
  c.g_eax = guest_data::AnimatedModel_RecordA;
  c.ret(0);
}

GUEST_FUNCTION(0x1FD3D0, AnimatedModel_TypeRecordB) {
  c.g_eax = guest_data::AnimatedModel_RecordB;
  c.ret(0);
}

// (source PackageRef*, model {package, ID}*). Pops 8, AL = 1 on success. Unloads the object, loads
// a new model instance for the model pair, points it at its source, and starts the source ID on
// slot 0.
GUEST_FUNCTION(0x1FC600, AnimatedModel_Bind) {
  uint32_t self = c.g_ecx;
  uint32_t source = c.arg(0);
  uint32_t model = c.arg(1);
  bool ok = false;
  {
    GuestLocal pairs(c, 2 * WordPair::kSize);  // A {package, ID}, then B
    uint32_t a = pairs.addr();
    uint32_t b = pairs + WordPair::kSize;
    do {
      c.icall_this(site(1), guest_addr::AnimatedModel_Reset, self);
      uint32_t package = ld32(model);
      uint32_t id = ld32(model + WordPair::kSecond);
      st32(a, package);
      st32(a + WordPair::kSecond, id);
      if (package == 0) break;
      uint32_t root = ld32(package + DataPackage::kRoot);
      if (root == 0) break;
      if (typed_id_class(id) != ResourceEntry::kClassModel) {
        c.icall_this(site(2), guest_addr::DataPackage_FindEntry32, root, id);
        uint32_t e32 = c.g_eax;
        if (e32 == 0) break;
        c.icall_this(site(3), guest_addr::DataPackage_FindEntry28, root,
                     ld32(e32 + ResourceEntry::kEntry28));
        uint32_t e28 = c.g_eax;
        if (e28 == 0) break;
        st32(a + WordPair::kSecond, ld32(e28 + ResourceEntry::kEntry28Model));
      }
      c.icall_cdecl(site(4), guest_addr::MemAlloc, ModelInstance::kSize, 0u);
      uint32_t p = c.g_eax;
      if (p == 0) break;
      c.icall_this(site(5), guest_addr::ModelInstance_ctor, p);
      p = c.g_eax;
      if (p == 0) break;
      c.icall_this(site(6), guest_addr::ModelRig_Init, p, a);
      if (c.al() == 0) break;
      st32(self + AnimatedModel::kInstance, p);
      st32(p + ModelInstance::kOwner, self);
      st8(self + AnimatedModel::kLevelCount, 0);
      st32(self + AnimatedModel::kLevelTable, 0);
      st8(self + AnimatedModel::kLevel, 0);
      st32(p + ModelInstance::kStateRecord, 0);

      package = ld32(model);
      id = ld32(model + WordPair::kSecond);
      st32(b, package);
      st32(b + WordPair::kSecond, id);
      if (typed_id_class(id) != ResourceEntry::kClassModel) {
        if (package == 0) break;
        root = ld32(package + DataPackage::kRoot);
        if (root == 0) break;
        c.icall_this(site(7), guest_addr::DataPackage_FindEntry32, root, id);
        if (c.g_eax == 0) break;
        st32(b + WordPair::kSecond, ld32(c.g_eax + ResourceEntry::kEntry28));
      }
      // The instance takes B as its source: its PackageRef at +132, bit 3 of byte +15, then the
      // instance's own update for a new source.
      c.icall_this(site(8), guest_addr::PackageRef_Init, p + ModelInstance::kSourceRef, b);
      st8(p + ModelInstance::kPassBits,
          ld8(p + ModelInstance::kPassBits) | ModelInstance::kFlagSourceSet);
      c.icall_this(site(9), guest_addr::ModelRig_RefreshLayerSources, p);
      c.icall_this(site(10), guest_addr::PackageRef_Init, self + AnimatedModel::kPackageRef,
                   source);
      // AnimatedModel_PlayOnSlot: the source ID on slot 0 with start flags 3.
      c.icall_this(site(11), guest_addr::AnimatedModel_ReplaceChannelItem, self, 0u,
                   ld32(source + WordPair::kSecond), 3u);
      c.vcall(site(12), self, 8, 0u);
      ok = true;
    } while (false);
  }
  if (!ok) {
    fail_al(c, 8);
    return;
  }
  c.set_al(1);
  c.ret(8);
}

// Virtual slot 6: (package, typed ID). Pops 8, AL = 1 on success. Binds the object to the ID's
// model resource when the package is loaded and holds it.
GUEST_FUNCTION(0x1FD1B0, AnimatedModel_Load) {
  uint32_t self = c.g_ecx;
  uint32_t package = c.arg(0);
  uint32_t id = c.arg(1);
  if (package == 0 || ld32(package + DataPackage::kRoot) == 0) {
    fail_al(c, 8);
    return;
  }
  uint32_t table = ld32(package + DataPackage::kRoot) + PackageRoot::kResources32;
  c.icall_cdecl(site(1), guest_addr::IdTable_Find, id, table, ResourceEntry::kSize32);
  int32_t i = static_cast<int32_t>(c.g_eax);
  if (i < 0) {
    fail_al(c, 8);
    return;
  }
  uint32_t entry = id_table_entry(table, static_cast<uint32_t>(i), ResourceEntry::kSize32);
  if (entry == 0 || ld32(entry + ResourceEntry::kObject) == 0) {
    fail_al(c, 8);
    return;
  }
  {
    GuestLocal pairs(c, 2 * WordPair::kSize);  // two {package, ID} pairs
    for (uint32_t k = 0; k < 2; ++k) {
      st32(pairs + WordPair::kSize * k + WordPair::kFirst, package);
      st32(pairs + WordPair::kSize * k + WordPair::kSecond, id);
    }
    c.call_this(site(2), AnimatedModel_Bind, self, pairs.addr(), pairs + WordPair::kSize);
  }
  c.ret(8);
}
