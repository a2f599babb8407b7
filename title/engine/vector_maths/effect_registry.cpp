// EffectRegistry: the per-owner table of live effect objects (owner array) and of the class
// descriptors that build them by typed ID (class array); its paused and held setters and those
// of the owner's EffectSet; its draw pass with the effects' view test; its frame update.
#include "title/engine/vector_maths/effect_registry.h"

#include <initializer_list>

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/vector_maths/effect_instance.h"
#include "title/engine/vector_maths/matrix4.h"
#include "title/engine/vector_maths/package_tables.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace {

// Entry i of the KeyValueArray at array.
uint32_t kv_entry(uint32_t array, uint32_t i) {
  return ld32(array + KeyValueArray::kData) + KeyValueArray::kEntrySize * i;
}

// The object of the first owner entry with the key whose object has the typed ID, or 0.
uint32_t find_owner_object(uint32_t self, uint32_t key, uint32_t type_id) {
  uint32_t arr = self + EffectRegistry::kOwners;
  uint32_t count = ld32(arr + KeyValueArray::kCount);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t e = kv_entry(arr, i);
    uint32_t obj = ld32(e + KeyValueArray::kEntryValue);
    if (ld32(e) == key && obj != 0 && ld32(obj + EffectClass::kObjectTypeId) == type_id) return obj;
  }
  return 0;
}

// Makes room for one more entry. The title stores whatever MemRealloc answers; a failed resize
// keeps the old block and capacity here (answer false) so that no entry is written through a
// null block and the entries held so far are kept.
bool kv_grow(GuestContext& c, uint32_t ret, uint32_t array) {
  int32_t count = lds32(array + KeyValueArray::kCount);
  int32_t capacity = lds32(array + KeyValueArray::kCapacity);
  int32_t growth = lds32(array + KeyValueArray::kGrowth);
  int32_t need = count + 1;
  if (need <= capacity) return true;
  int32_t fresh = capacity + growth;
  if (need > 0) {
    if (growth <= 0 && fresh < need) title_precondition_stop("KeyValueArray growth step", ret);
    while (fresh < need) fresh += growth;
  }
  c.icall_cdecl(ret, guest_addr::MemRealloc, ld32(array + KeyValueArray::kData),
                static_cast<uint32_t>(fresh) * KeyValueArray::kEntrySize);
  if (c.g_eax == 0 && fresh > 0) return false;
  st32(array + KeyValueArray::kData, c.g_eax);
  st32(array + KeyValueArray::kCapacity, static_cast<uint32_t>(fresh));
  return true;
}

// Removes entry i: the following entries move down one place (lowest address first).
void kv_remove(uint32_t array, uint32_t i) {
  int32_t count = lds32(array + KeyValueArray::kCount);
  if (static_cast<int32_t>(i) + 1 < count) {
    uint32_t data = ld32(array + KeyValueArray::kData);
    uint32_t bytes =
        KeyValueArray::kEntrySize * static_cast<uint32_t>(count - static_cast<int32_t>(i) - 1);
    guest_copy(data + KeyValueArray::kEntrySize * i, data + KeyValueArray::kEntrySize * (i + 1),
               bytes);
  }
  st32(array + KeyValueArray::kCount, static_cast<uint32_t>(count - 1));
}

// The destructor body that EffectRegistry_DeletingDtor runs inline: every object deleted, both
// arrays' blocks freed (0 is ignored), the base's virtual table.
DELETING_DTOR_BODY(effect_registry_dtor, EffectRegistry_DeletingDtor) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::EffectRegistry_vtable);
  c.call_this(site(1), EffectRegistry_Clear, self);
  c.icall_cdecl(site(2), guest_addr::MemFree,
                ld32(self + EffectRegistry::kClasses + KeyValueArray::kData));
  c.icall_cdecl(site(3), guest_addr::MemFree,
                ld32(self + EffectRegistry::kOwners + KeyValueArray::kData));
  st32(self, guest_data::EffectContainerBase_vtable);
  c.ret(0);
}

// The destructor body of EffectContainerBase: its virtual table.
DELETING_DTOR_BODY(effect_container_dtor, EffectContainerBase_DeletingDtor) {
  st32(c.g_ecx, guest_data::EffectContainerBase_vtable);
  c.ret(0);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction and destruction
// ---------------------------------------------------------------------------------------------

GUEST_FUNCTION(0x205740, EffectRegistry_ctor) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::EffectRegistry_vtable);
  for (uint32_t a : {EffectRegistry::kOwners, EffectRegistry::kClasses}) {
    st32(self + a + KeyValueArray::kCapacity, 0);
    st32(self + a + KeyValueArray::kCount, 0);
    st32(self + a + KeyValueArray::kData, 0);
  }
  st32(self + EffectRegistry::kOwners + KeyValueArray::kGrowth, EffectRegistry::kOwnerGrowth);
  st32(self + EffectRegistry::kClasses + KeyValueArray::kGrowth, EffectRegistry::kClassGrowth);
  uint32_t one = ld32(guest_data::FloatOne);
  guest_fill32(self + EffectRegistry::kTint, one, 4);
  st8(self + EffectRegistry::kPlacementMode, 1);
  st8(self + EffectRegistry::kTintSwitch, 0);
  st8(self + EffectRegistry::kPaused, 0);
  st8(self + EffectRegistry::kHeld, 0);
  c.g_eax = self;
  c.ret(0);
}

// (flags); pops 4; EAX = this.
GUEST_FUNCTION(0x204D10, EffectRegistry_DeletingDtor) {
  deleting_dtor(c, site, effect_registry_dtor);
}

// (flags); pops 4; EAX = this.
GUEST_FUNCTION(0x201980, EffectContainerBase_DeletingDtor) {
  deleting_dtor(c, site, effect_container_dtor);
}

// ---------------------------------------------------------------------------------------------
// Owner and class arrays
// ---------------------------------------------------------------------------------------------

// (key); pops 4; EAX = the value of the first owner entry with that key, else 0.
GUEST_FUNCTION(0x201DB0, KeyValueArray_Get) {
  uint32_t self = c.g_ecx;
  uint32_t key = c.arg(0);
  uint32_t arr = self + EffectRegistry::kOwners;
  uint32_t count = ld32(arr + KeyValueArray::kCount);
  c.g_eax = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t e = kv_entry(arr, i);
    if (ld32(e) == key) {
      c.g_eax = ld32(e + KeyValueArray::kEntryValue);
      break;
    }
  }
  c.ret(4);
}

// (key, typeId); pops 8; EAX = the first owner object with that key and typed ID, else 0.
GUEST_FUNCTION(0x201DE0, EffectRegistry_FindByOwnerKey) {
  uint32_t self = c.g_ecx;
  uint32_t key = c.arg(0);
  uint32_t type_id = c.arg(1);
  c.g_eax = find_owner_object(self, key, type_id);
  c.ret(8);
}

// (object); pops 4; AL = 1 when an entry held it. Every entry holding it loses its key.
GUEST_FUNCTION(0x201E20, EffectRegistry_ForgetObject) {
  uint32_t self = c.g_ecx;
  uint32_t object = c.arg(0);
  uint32_t arr = self + EffectRegistry::kOwners;
  uint32_t count = ld32(arr + KeyValueArray::kCount);
  uint8_t found = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t e = kv_entry(arr, i);
    if (ld32(e + KeyValueArray::kEntryValue) == object) {
      st32(e, 0);
      found = 1;
    }
  }
  c.set_al(found);
  c.ret(4);
}

// (object); pops 4; AL = 1 when an entry held it: the object is deleted and its entry removed.
GUEST_FUNCTION(0x201E70, EffectRegistry_RemoveObject) {
  uint32_t self = c.g_ecx;
  uint32_t object = c.arg(0);
  uint32_t arr = self + EffectRegistry::kOwners;
  uint32_t count = ld32(arr + KeyValueArray::kCount);
  uint32_t i = 0;
  while (i < count && ld32(kv_entry(arr, i) + KeyValueArray::kEntryValue) != object) ++i;
  if (i == count) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  if (object != 0) c.vcall(site(1), object, EffectInstance::kSlotDeletingDtor, 1u);
  kv_remove(arr, i);
  c.set_al(1);
  c.ret(4);
}

// Deletes every registered object and frees the owner array's block (the growth step stays).
GUEST_FUNCTION(0x201EF0, EffectRegistry_Clear) {
  uint32_t self = c.g_ecx;
  uint32_t arr = self + EffectRegistry::kOwners;
  for (uint32_t i = 0; i < ld32(arr + KeyValueArray::kCount); ++i) {
    uint32_t obj = ld32(kv_entry(arr, i) + KeyValueArray::kEntryValue);
    if (obj != 0) c.vcall(site(1), obj, EffectInstance::kSlotDeletingDtor, 1u);
  }
  uint32_t data = ld32(arr + KeyValueArray::kData);
  if (data != 0) c.icall_cdecl(site(2), guest_addr::MemFree, data);
  st32(arr + KeyValueArray::kData, 0);
  st32(arr + KeyValueArray::kCapacity, 0);
  st32(arr + KeyValueArray::kCount, 0);
  c.ret(0);
}

// (object); pops 4; EAX = index of the first entry holding it (its object word cleared), else
// the count.
GUEST_FUNCTION(0x201F50, EffectRegistry_DetachObject) {
  uint32_t self = c.g_ecx;
  uint32_t object = c.arg(0);
  uint32_t arr = self + EffectRegistry::kOwners;
  uint32_t count = ld32(arr + KeyValueArray::kCount);
  uint32_t i = 0;
  for (; i < count; ++i) {
    uint32_t e = kv_entry(arr, i);
    if (ld32(e + KeyValueArray::kEntryValue) == object) {
      st32(e + KeyValueArray::kEntryValue, 0);
      break;
    }
  }
  c.g_eax = i;
  c.ret(4);
}

// (key, value); pops 8, on the class array: sets, removes (value 0) or appends.
GUEST_FUNCTION(0x202F80, KeyValueArray_Set) {
  uint32_t self = c.g_ecx;
  uint32_t key = c.arg(0);
  uint32_t value = c.arg(1);
  uint32_t arr = self + EffectRegistry::kClasses;
  uint32_t count = ld32(arr + KeyValueArray::kCount);
  uint32_t i = 0;
  while (i < count && ld32(kv_entry(arr, i)) != key) ++i;
  if (i < count) {
    if (value != 0) {
      st32(kv_entry(arr, i) + KeyValueArray::kEntryValue, value);
    } else {
      kv_remove(arr, i);
    }
  } else if (kv_grow(c, site(1), arr)) {
    uint32_t e = kv_entry(arr, count);
    st32(e, key);
    st32(e + KeyValueArray::kEntryValue, value);
    st32(arr + KeyValueArray::kCount, count + 1);
  }
  c.ret(8);
}

// (typeId, descriptor or 0, key); pops 12; EAX = the effect object for (key, typeId), created
// when there is none (0 when creation fails; the new entry then keeps object 0).
GUEST_FUNCTION(0x203050, EffectRegistry_Acquire) {
  uint32_t self = c.g_ecx;
  uint32_t type_id = c.arg(0);
  uint32_t desc = c.arg(1);
  uint32_t key = c.arg(2);
  uint32_t owners = self + EffectRegistry::kOwners;
  uint32_t count = ld32(owners + KeyValueArray::kCount);
  if (uint32_t found = find_owner_object(self, key, type_id); found != 0) {
    c.g_eax = found;
    c.ret(12);
    return;
  }
  if (!kv_grow(c, site(1), owners)) {
    c.g_eax = 0;  // no room for the entry: nothing is created
    c.ret(12);
    return;
  }
  uint32_t index = count;
  st32(kv_entry(owners, index), key);
  st32(owners + KeyValueArray::kCount, count + 1);

  uint32_t create = 0;
  if (desc != 0) {
    create = ld32(desc + EffectClass::kCreate);
  } else {
    uint32_t classes = self + EffectRegistry::kClasses;
    uint32_t n = ld32(classes + KeyValueArray::kCount);
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t e = kv_entry(classes, i);
      if (ld32(e) == type_id) {
        uint32_t value = ld32(e + KeyValueArray::kEntryValue);
        if (value != 0) create = ld32(value + EffectClass::kCreate);
        break;
      }
    }
  }
  uint32_t obj;
  if (create != 0) {
    c.icall(site(2), create);
    obj = c.g_eax;
  } else {
    c.icall_cdecl(site(3), guest_addr::MemAlloc, EffectInstance::kSize, 0u);
    obj = c.g_eax;
    if (obj != 0) c.icall_this(site(4), guest_addr::DefaultNode_ctor, obj);
  }
  st32(kv_entry(owners, index) + KeyValueArray::kEntryValue, obj);
  if (obj != 0) st32(obj + EffectInstance::kOwner, self);
  c.g_eax = obj;
  c.ret(12);
}

// ---------------------------------------------------------------------------------------------
// Paused and held
// ---------------------------------------------------------------------------------------------

namespace {

// (flag: low byte); pops 4; no result (AL is left holding the flag). The bytes at the given
// offsets take the flag, in order.
void set_pause_bytes(GuestContext& c, std::initializer_list<uint32_t> offsets) {
  uint8_t flag = static_cast<uint8_t>(c.arg(0));
  for (uint32_t offset : offsets) st8(c.g_ecx + offset, flag);
  c.set_al(flag);
  c.ret(4);
}

}  // namespace

GUEST_FUNCTION(0x2019A0, EffectRegistry_SetHeld) {
  set_pause_bytes(c, {EffectRegistry::kHeld, EffectRegistry::kPaused});
}

GUEST_FUNCTION(0x2019B0, EffectRegistry_SetPaused) {
  set_pause_bytes(c, {EffectRegistry::kPaused});
}

GUEST_FUNCTION(0x205EA0, EffectSet_SetHeld) {
  set_pause_bytes(c, {EffectSet::kHeld, EffectSet::kPaused});
}

GUEST_FUNCTION(0x205EB0, EffectSet_SetPaused) { set_pause_bytes(c, {EffectSet::kPaused}); }

// ---------------------------------------------------------------------------------------------
// Draw pass and view test
// ---------------------------------------------------------------------------------------------

// (context); pops 4. Resets the current world matrix to the effect base matrix, then draws every
// enabled effect shown in the last update that passes its view test.
GUEST_FUNCTION(0x204D50, EffectRegistry_Draw) {
  uint32_t self = c.g_ecx;
  uint32_t context = c.arg(0);
  {
    GuestLocal frame(c, 128);
    uint32_t identity = frame.addr();
    uint32_t product = frame.addr() + 64;
    matrix4_put_identity(identity);
    c.icall_std(site(1), guest_addr::Xgx_MatrixMultiply, product, identity,
                guest_data::DrawBaseMatrix);
    matrix4_copy(guest_data::WorldMatrix, product);
    st8(guest_data::DrawMatrixDirty, 1);
    c.vcall(site(2), ld32(guest_data::RendererObject), 8);
  }
  if (ld8(self + EffectRegistry::kHeld) != 1) {
    for (uint32_t i = 0; i < ld32(self + EffectRegistry::kOwnerCount); ++i) {
      uint32_t slot = ld32(self + EffectRegistry::kOwnerData) + 8 * i + 4;
      uint32_t obj = ld32(slot);
      if (ld8(obj + EffectInstance::kShown) == 0 || ld8(obj + EffectInstance::kEnabled) == 0)
        continue;
      c.call_this(site(3), EffectInstance_ViewTest, obj);
      if (c.al() == 1) {
        c.vcall(site(4), obj, EffectInstance::kSlotDraw, context);
        st8(ld32(ld32(self + EffectRegistry::kOwnerData) + KeyValueArray::kEntrySize * i +
                 KeyValueArray::kEntryValue) +
                EffectInstance::kSuspended,
            0);
      } else if ((ld8(obj + EffectInstance::kFlagsHigh) & 0x80) != 0) {
        st8(obj + EffectInstance::kSuspended, 1);
      }
    }
  }
  c.ret(4);
}

// AL = 1 when the effect is to be drawn: no view test asked for, or its definition's box placed
// by the instance's matrix and position is at least partly in view.
GUEST_FUNCTION(0x203540, EffectInstance_ViewTest) {
  uint32_t self = c.g_ecx;
  if ((ld8(self + EffectInstance::kFlagsHigh) & 0x40) == 0) {
    c.set_al(1);
    c.ret(0);
    return;
  }
  uint32_t package = ld32(self + EffectInstance::kPackage);
  uint32_t root = package != 0 ? ld32(package + DataPackage::kRoot) : 0;
  if (root == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::DataPackage_FindData156, root,
               ld32(self + EffectInstance::kDefIndex));
  uint32_t def = c.g_eax;
  if (def == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  uint32_t result;
  {
    GuestLocal frame(c, 32 + 64 + 64);
    uint32_t box = frame.addr();
    uint32_t placed = box + 32;
    uint32_t identity = placed + 64;
    guest_copy(box, def + EffectDef::kBox, 32);
    guest_copy(placed, self + EffectInstance::kMatrix, 48);
    st32(placed + Matrix4::element(3, 0), ld32(self + EffectInstance::kPosition));
    st32(placed + Matrix4::element(3, 1), ld32(self + EffectInstance::kPosition + Vec4::kY));
    st32(placed + Matrix4::element(3, 2), ld32(self + EffectInstance::kPosition + Vec4::kZ));
    st32(placed + Matrix4::element(3, 3), ld32(guest_data::FloatOne));
    c.icall_this(site(2), guest_addr::Aabb_Transform, box, placed);
    matrix4_put_identity(identity);
    c.icall_cdecl(site(3), guest_addr::Renderer_SetWorldMatrix, identity);
    c.vcall(site(4), ld32(guest_data::RendererObject), 8);
    c.icall_cdecl(site(5), guest_addr::Box_TransformCornersCull, box, guest_data::WorldViewAuxA);
    result = c.g_eax;
  }
  c.set_al(result != 0 ? 1 : 0);
  c.ret(0);
}

// ---------------------------------------------------------------------------------------------
// Frame update
// ---------------------------------------------------------------------------------------------

namespace {

// The pre-warm count of an effect: its definition's +52 through the runtime's conversion.
uint32_t prewarm_count(GuestContext& c, uint32_t ret, uint32_t obj) {
  c.fpush(static_cast<double>(ldf32(ld32(obj + EffectInstance::kDef) + EffectDef::kPrewarm)));
  c.icall(ret, guest_addr::Crt_ftol);
  return c.g_eax;
}

void apply_tint(uint32_t self, uint32_t obj) {
  if (ld8(self + EffectRegistry::kTintSwitch) == 0) return;
  st8(obj + EffectInstance::kTintSwitch, 1);
  guest_copy(obj + EffectInstance::kTint, self + EffectRegistry::kTint, 16);
}

}  // namespace

// Once per frame: removes entries whose object has gone, pre-warms new effects, gives every
// effect the frame step, places it and runs its per-frame update (virtual slot 4).
GUEST_FUNCTION(0x203150, EffectRegistry_Update) {
  uint32_t self = c.g_ecx;
  uint32_t owners = self + EffectRegistry::kOwners;
  if (ld8(self + EffectRegistry::kPaused) == 1 || ld32(self + EffectRegistry::kOwnerCount) == 0) {
    c.ret(0);
    return;
  }
  auto entry = [&](uint32_t j) { return ld32(self + EffectRegistry::kOwnerData) + 8 * j; };
  uint32_t j = 0;
  while (j < ld32(self + EffectRegistry::kOwnerCount)) {
    uint32_t key = ld32(entry(j));
    uint32_t obj = ld32(entry(j) + KeyValueArray::kEntryValue);
    uint8_t shown = 1;
    if (key != 0) {
      if ((ld8(key + SceneNode::kState) & SceneNode::kStateWorldBuilt) == 0) shown = 0;
      if (ld16(key + TreeNode::kFlags) == 0) shown = 0;
    }
    if (obj == 0) {
      kv_remove(owners, j);
      continue;
    }
    if (ld8(obj + EffectInstance::kPrewarm) == 1) {
      st32(obj + EffectInstance::kStep, ld32(guest_data::FloatOne));
      bool ended = false;
      uint32_t n = prewarm_count(c, site(1), obj);
      for (uint32_t i = 0; i < n;) {
        c.vcall(site(2), obj, EffectInstance::kSlotTick, ld32(entry(j)));
        if (ld32(entry(j) + KeyValueArray::kEntryValue) == 0) {
          ended = true;
          break;
        }
        ++i;
        n = prewarm_count(c, site(1), obj);
      }
      if (ended) {
        kv_remove(owners, j);
        continue;
      }
      st8(obj + EffectInstance::kPrewarm, 0);
    }
    st32(obj + EffectInstance::kStep, ld32(guest_data::ScaledBaseOverFrameRate));
    if (shown != 1) {
      st8(obj + EffectInstance::kShown, 0);
      ++j;
      continue;
    }
    if (ld8(self + EffectRegistry::kPlacementMode) == 1) {
      c.icall_this(site(3), guest_addr::EffectInstance_UpdatePlacement, obj, key);
      if (c.al() != 1 && (ld8(obj + EffectInstance::kFlagsHigh) & 0x20) == 0) {
        st8(obj + EffectInstance::kShown, 0);
        c.vcall(site(4), obj, EffectInstance::kSlotTick, key);
      } else if (ld8(obj + EffectInstance::kSuspended) == 0) {
        st8(obj + EffectInstance::kShown, 1);
        apply_tint(self, obj);
        c.vcall(site(5), obj, EffectInstance::kSlotTick, key);
      }
    } else {
      st8(obj + EffectInstance::kShown, 1);
      apply_tint(self, obj);
      c.icall_this(site(6), guest_addr::EffectInstance_CopyMatrixFrom, obj, key);
      c.vcall(site(7), obj, EffectInstance::kSlotTick, key);
    }
    if (ld32(entry(j) + KeyValueArray::kEntryValue) == 0) {
      kv_remove(owners, j);
    } else {
      ++j;
    }
  }
  c.ret(0);
}
