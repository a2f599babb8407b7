// The animated model's construction, destruction and binding to package data.
#include "title/engine/vector_maths/animated_model.h"

#include "runtime/core/guest.h"
#include "title/table/engine_vector_maths_functions.h"

namespace {

uint32_t typed_id_class(uint32_t id) { return (id >> 24) & 0x7Fu; }

// The slot record's constructor values: empty track list, no flags, mode 1, weight 1.0, all
// bone masks set.
void anim_slot_construct(uint32_t slot) {
  st32(slot + kSlotHead, 0);
  st32(slot + kSlotTail, 0);
  st16(slot + kSlotFlags, 0);
  st8(slot + kSlotMode, 1);
  st32(slot + kSlotWeight, ld32(kModelFloatOne));
  for (uint32_t i = 0; i < 4; ++i) st32(slot + kSlotMasks + 4 * i, 0xFFFFFFFFu);
}

void fail_al(GuestContext& c, uint32_t pops) {
  c.set_al(0);
  c.ret(pops);
}

}  // namespace

// this: an uninitialised 396-byte block. EAX = this.
GUEST_FUNCTION(0x1FD2F0, AnimatedModel_ctor) {
  uint32_t self = c.g_ecx;
  c.icall_this(0x1FD2F1, kRateNodeCtor, self);  // RateNode_ctor
  st32(self, kAnimatedModelVtable);
  st32(self + kModelEffects, 0);
  st32(self + kModelEffects + 4, 0);
  for (uint32_t i = 0; i < 3; ++i) anim_slot_construct(self + kModelSlots + kAnimSlotSize * i);
  st32(self + kModelWord380, 0);
  st32(self + kModelWord388, 0);
  st32(self + kModelBlock392, 0);
  st32(self + kModelWord384, 4);
  st32(self + kModelInstance, 0);
  st32(self + kModelWord264, 0);
  st32(self + kNodeRate, ld32(kModelFloatOne));
  st32(self + kModelLevelTable, 0);
  st8(self + kModelLevelCount, 0);
  st8(self + kModelLevel, 0);
  st8(self + kModelDrawAttachments, 0);
  st8(self + kModelSlotCount, 1);
  for (uint32_t i = 0; i < 3; ++i) st8(self + kModelSlots + kAnimSlotSize * i + kSlotMode, 2);
  c.g_eax = self;
  c.ret(0);
}

// EAX = a new AnimatedModel from the title heap, or 0.
GUEST_FUNCTION(0x1FD3A0, AnimatedModel_New) {
  c.icall_cdecl(0x1FD3A1, kMemAlloc, kAnimatedModelSize, 0u);  // MemAlloc
  uint32_t block = c.g_eax;
  if (block == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  c.call_this(0x1FD3A2, AnimatedModel_ctor, block);
  c.ret(0);
}

// Virtual slot 0: (flags). Pops 4, EAX = this.
GUEST_FUNCTION(0x1FC5A0, AnimatedModel_DeletingDtor) {
  uint32_t self = c.g_ecx;
  uint32_t flags = c.arg(0);
  st32(self, kAnimatedModelVtable);
  c.icall_this(0x1FC5A1, kEffectListReleaseAll, self + kModelEffects);    // EffectList_ReleaseAll
  c.icall_this(0x1FC5A2, kAnimatedModelUnload, self);                     // AnimatedModel_Unload
  c.icall_cdecl(0x1FC5A3, kMemFree, ld32(self + kModelBlock392));         // MemFree
  c.icall_this(0x1FC5A4, kEffectListReleaseIfAny, self + kModelEffects);  // EffectList_ReleaseIfAny
  c.icall_this(0x1FC5A5, kRateNodeDtor, self);                            // RateNode_dtor
  if ((flags & 1u) != 0) c.icall_cdecl(0x1FC5A6, kMemFree, self);         // MemFree
  c.g_eax = self;
  c.ret(4);
}

GUEST_FUNCTION(0x1FD3C0, AnimatedModel_TypeRecordA) {
  c.g_eax = kAnimatedModelTypeRecordA;
  c.ret(0);
}

GUEST_FUNCTION(0x1FD3D0, AnimatedModel_TypeRecordB) {
  c.g_eax = kAnimatedModelTypeRecordB;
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
    GuestLocal pairs(c, 16);  // A at +0, B at +8
    uint32_t a = pairs + 0;
    uint32_t b = pairs + 8;
    do {
      c.icall_this(0x1FC601, kAnimatedModelUnload, self);  // AnimatedModel_Unload
      uint32_t package = ld32(model);
      uint32_t id = ld32(model + 4);
      st32(a, package);
      st32(a + 4, id);
      if (package == 0) break;
      uint32_t root = ld32(package + kPackageRoot);
      if (root == 0) break;
      if (typed_id_class(id) != kTypedIdClassModel) {
        c.icall_this(0x1FC602, kDataPackageFindEntry32, root, id);  // DataPackage_FindEntry32
        uint32_t e32 = c.g_eax;
        if (e32 == 0) break;
        // DataPackage_FindEntry28
        c.icall_this(0x1FC603, kDataPackageFindEntry28, root, ld32(e32 + kResourceEntry28));
        uint32_t e28 = c.g_eax;
        if (e28 == 0) break;
        st32(a + 4, ld32(e28 + kEntry28Model));
      }
      c.icall_cdecl(0x1FC604, kMemAlloc, kModelInstanceSize, 0u);  // MemAlloc
      uint32_t p = c.g_eax;
      if (p == 0) break;
      c.icall_this(0x1FC605, kModelInstanceCtor, p);  // ModelInstance_ctor
      p = c.g_eax;
      if (p == 0) break;
      c.icall_this(0x1FC606, kModelInstanceLoad, p, a);  // ModelInstance_Load
      if (c.al() == 0) break;
      st32(self + kModelInstance, p);
      st32(p + kInstanceOwner, self);
      st8(self + kModelLevelCount, 0);
      st32(self + kModelLevelTable, 0);
      st8(self + kModelLevel, 0);
      st32(p + kInstanceWord60, 0);

      package = ld32(model);
      id = ld32(model + 4);
      st32(b, package);
      st32(b + 4, id);
      if (typed_id_class(id) != kTypedIdClassModel) {
        if (package == 0) break;
        root = ld32(package + kPackageRoot);
        if (root == 0) break;
        c.icall_this(0x1FC607, kDataPackageFindEntry32, root, id);  // DataPackage_FindEntry32
        if (c.g_eax == 0) break;
        st32(b + 4, ld32(c.g_eax + kResourceEntry28));
      }
      // The instance takes B as its source: its PackageRef at +132, bit 3 of byte +15, then the
      // instance's own update for a new source.
      c.icall_this(0x1FC608, kPackageRefInit, p + kInstanceSourceRef, b);  // PackageRef_Init
      st8(p + kInstanceFlags15, ld8(p + kInstanceFlags15) | 0x08u);
      c.icall_this(0x1FC609, kModelInstanceSourceChanged, p);
      c.icall_this(0x1FC60A, kPackageRefInit, self + kNodePackageRef, source);  // PackageRef_Init
      // AnimatedModel_PlayOnSlot: the source ID on slot 0 with start flags 3.
      c.icall_this(0x1FC60B, kAnimatedModelPlayOnSlot, self, 0u, ld32(source + 4), 3u);
      c.vcall(0x1FC60C, self, 8, 0u);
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
  if (package == 0 || ld32(package + kPackageRoot) == 0) {
    fail_al(c, 8);
    return;
  }
  uint32_t table = ld32(package + kPackageRoot) + kRootResources32;
  c.icall_cdecl(0x1FD1B1, kIdTableFind, id, table, 32u);  // IdTable_Find
  int32_t i = static_cast<int32_t>(c.g_eax);
  if (i < 0) {
    fail_al(c, 8);
    return;
  }
  uint32_t offset = ld32(table + 4);
  uint32_t base = offset == 0 ? 0 : table + 4 + offset;
  uint32_t entry = base + 32u * static_cast<uint32_t>(i);
  if (entry == 0 || ld32(entry + kResourceObject) == 0) {
    fail_al(c, 8);
    return;
  }
  {
    GuestLocal pairs(c, 16);
    st32(pairs + 0, package);
    st32(pairs + 4, id);
    st32(pairs + 8, package);
    st32(pairs + 12, id);
    c.call_this(0x1FD1B2, AnimatedModel_Bind, self, pairs + 0, pairs + 8);
  }
  c.ret(8);
}
