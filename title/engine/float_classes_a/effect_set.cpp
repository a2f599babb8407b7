// The effect set: the container that owns an owner object's trail emitters. It creates them,
// finds them by effect ID or user tag and attach object, releases them to finish on their own and
// deletes them (through their deleting destructor) when they are removed.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/engine/float_classes_a/trail_emitter.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

uint32_t set_entry(uint32_t set, uint32_t i) { return ld32(ld32(set + EffectSet::kItems) + 4 * i); }

// Entry i deleted (its slot 1 with 1, skipped for a null entry) and the entries above it moved
// down by one.
void set_remove_at(GuestContext& c, uint32_t ret, uint32_t set, uint32_t i) {
  uint32_t e = set_entry(set, i);
  if (e != 0) c.vcall(ret, e, EmitterBase::kSlotDelete, 1u);
  uint32_t count = ld32(set + EffectSet::kCount);
  uint32_t items = ld32(set + EffectSet::kItems);
  if (i + 1 < count) guest_copy(items + 4 * i, items + 4 * i + 4, (count - i - 1) * 4);
  st32(set + EffectSet::kCount, count - 1);
}

// The index of the entry holding e, or the count when none does.
uint32_t set_index_of(uint32_t set, uint32_t e) {
  uint32_t count = ld32(set + EffectSet::kCount);
  uint32_t i = 0;
  while (i < count && set_entry(set, i) != e) ++i;
  return i;
}

// The first entry whose words at field_a and field_b hold a and b, or 0.
uint32_t set_find(uint32_t set, uint32_t field_a, uint32_t a, uint32_t field_b, uint32_t b) {
  uint32_t count = ld32(set + EffectSet::kCount);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t e = set_entry(set, i);
    if (ld32(e + field_a) == a && ld32(e + field_b) == b) return e;
  }
  return 0;
}

}  // namespace

// this = set. EAX = this. Empty, growing by 40 entries.
GUEST_FUNCTION(0x2076B0, EffectSet_ctor) {
  uint32_t set = c.g_ecx;
  st32(set + EffectSet::kVtable, guest_data::EffectSet_vtable);
  st32(set + EffectSet::kCapacity, 0);
  st32(set + EffectSet::kCount, 0);
  st32(set + EffectSet::kItems, 0);
  st32(set + EffectSet::kGrowth, EffectSet::kDefaultGrowth);
  st32(set + EffectSet::kGrowth, EffectSet::kGrowthStep);
  if (ld32(set + EffectSet::kItems) != 0)
    c.icall_cdecl(site(1), guest_addr::MemFree, ld32(set + EffectSet::kItems));
  st32(set + EffectSet::kItems, 0);
  st32(set + EffectSet::kCapacity, 0);
  st32(set + EffectSet::kCount, 0);
  st8(set + EffectSet::kDrawSuspended, 0);
  st8(set + EffectSet::kUpdateSuspended, 0);
  c.g_eax = set;
  c.ret(0);
}

// this = set. Every emitter deleted, the item block freed.
GUEST_FUNCTION(0x206120, EffectSet_Clear) {
  uint32_t set = c.g_ecx;
  for (uint32_t i = 0; i < ld32(set + EffectSet::kCount); ++i) {
    uint32_t e = set_entry(set, i);
    if (e != 0) c.vcall(site(1), e, EmitterBase::kSlotDelete, 1u);
  }
  uint32_t items = ld32(set + EffectSet::kItems);
  if (items != 0) c.icall_cdecl(site(2), guest_addr::MemFree, items);
  st32(set + EffectSet::kItems, 0);
  st32(set + EffectSet::kCapacity, 0);
  st32(set + EffectSet::kCount, 0);
  c.ret(0);
}

// The set's destructor, inlined by the guest: the emitters deleted, the item block freed, then
// the container base's table.
DELETING_DTOR_BODY(effect_set_dtor, EffectSet_DeletingDtor) {
  uint32_t set = c.g_ecx;
  st32(set + EffectSet::kVtable, guest_data::EffectSet_vtable);
  c.call_this(site(1), EffectSet_Clear, set);
  c.icall_cdecl(site(2), guest_addr::MemFree, ld32(set + EffectSet::kItems));
  st32(set + EffectSet::kVtable, guest_data::EffectContainerBase_vtable);
  c.ret(0);
}

// this = set; (flags). Pops 4; EAX = this. The emitters deleted, then the set when bit 0 is set.
GUEST_FUNCTION(0x207470, EffectSet_DeletingDtor) { deleting_dtor(c, site, effect_set_dtor); }

// this = set; (unused word). Pops 4. EAX = a new Emitter appended to the set (0 when the
// allocation failed: the entry is then 0).
GUEST_FUNCTION(0x207350, EffectSet_AddEmitter) {
  uint32_t set = c.g_ecx;
  int32_t n = lds32(set + EffectSet::kCount);
  if (lds32(set + EffectSet::kCapacity) < n + 1)
    c.icall_this(site(1), guest_addr::Array_Resize, set + EffectSet::kArray,
                 static_cast<uint32_t>(n + 1));
  st32(set + EffectSet::kCount, static_cast<uint32_t>(n + 1));
  c.icall_cdecl(site(2), guest_addr::MemAlloc, EmitterBase::kEmitterSize, 0u);
  uint32_t e = c.g_eax;
  if (e != 0) {
    c.icall_this(site(3), guest_addr::Emitter_ctor, e);
    e = c.g_eax;
  }
  uint32_t slot = ld32(set + EffectSet::kItems) + 4 * static_cast<uint32_t>(n);
  st32(slot, e);
  // A failed allocation leaves the entry 0; the owner word is not written through it (the title
  // stores at guest address 80 there).
  if (e != 0) st32(e + EmitterBase::kSet, set);
  c.g_eax = ld32(slot);
  c.ret(4);
}

// this = set; (effect ID, attach object). Pops 8. EAX = the first emitter with both, or 0.
GUEST_FUNCTION(0x206380, EffectSet_FindEmitter) {
  c.g_eax =
      set_find(c.g_ecx, EmitterBase::kEffectId, c.arg(0), EmitterBase::kAttachObject, c.arg(1));
  c.ret(8);
}

// this = set; (user tag, attach object). Pops 8. EAX = the first emitter with both, or 0.
GUEST_FUNCTION(0x2063D0, EffectSet_FindByOwnerAndKey) {
  c.g_eax =
      set_find(c.g_ecx, EmitterBase::kUserTag, c.arg(0), EmitterBase::kAttachObject, c.arg(1));
  c.ret(8);
}

// this = set; (emitter). Pops 4; AL = 1 when the emitter is in the set. A following emitter lets
// go of its object, moves its head on by one row and finishes; it stays in the set.
GUEST_FUNCTION(0x206040, EffectSet_ReleaseEmitter) {
  uint32_t set = c.g_ecx;
  uint32_t e = c.arg(0);
  uint32_t i = set_index_of(set, e);
  if (i == ld32(set + EffectSet::kCount)) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  if (ld32(e + EmitterBase::kAttachObject) != 0) {
    uint32_t head = ld32(e + EmitterBase::kHead) + 1;
    if (head > ld32(e + EmitterBase::kRows) - 1) head = 0;
    st32(e + EmitterBase::kAttachObject, 0);
    st8(e + EmitterBase::kFinishing, 1);
    st32(e + EmitterBase::kHead, head);
  }
  c.set_al(1);
  c.ret(4);
}

// this = set; (emitter). Pops 4; AL = 1 when it was in the set and is deleted.
GUEST_FUNCTION(0x2060A0, EffectSet_RemoveEmitter) {
  uint32_t set = c.g_ecx;
  uint32_t e = c.arg(0);
  uint32_t i = set_index_of(set, e);
  if (i == ld32(set + EffectSet::kCount)) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  set_remove_at(c, site(1), set, i);
  c.set_al(1);
  c.ret(4);
}

// this = set; (attach object). Pops 4. Every emitter following the object deleted, last first.
GUEST_FUNCTION(0x206180, EffectSet_RemoveByOwner) {
  uint32_t set = c.g_ecx;
  uint32_t object = c.arg(0);
  for (int32_t i = lds32(set + EffectSet::kCount) - 1; i >= 0; --i) {
    if (ld32(set_entry(set, static_cast<uint32_t>(i)) + EmitterBase::kAttachObject) == object)
      set_remove_at(c, site(1), set, static_cast<uint32_t>(i));
  }
  c.ret(4);
}

// this = set; (emitter). Pops 4. Every entry holding the emitter removed, last first.
GUEST_FUNCTION(0x206200, EffectSet_RemoveEmitterAll) {
  uint32_t set = c.g_ecx;
  uint32_t e = c.arg(0);
  for (int32_t i = lds32(set + EffectSet::kCount) - 1; i >= 0; --i) {
    if (set_entry(set, static_cast<uint32_t>(i)) == e)
      set_remove_at(c, site(1), set, static_cast<uint32_t>(i));
  }
  c.ret(4);
}
