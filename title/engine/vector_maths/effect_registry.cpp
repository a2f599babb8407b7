// EffectRegistry: the per-owner table of live effect objects (owner array) and of the class
// descriptors that build them by typed ID (class array); its paused and held setters and those
// of the owner's EffectSet; its draw pass with the effects' view test; its frame update.
#include "title/engine/vector_maths/effect_registry.h"

#include "runtime/core/guest.h"
#include "title/engine/vector_maths/effect_instance.h"
#include "title/engine/vector_maths/matrix4.h"
#include "title/table/engine_vector_maths_functions.h"

namespace {

constexpr uint32_t kPackageRootGetRecord = 0x1C5A60;
constexpr uint32_t kWorldMatrixSet = 0x1C4940;
constexpr uint32_t kBoxTransformCornersCull = 0x1D1040;
constexpr uint32_t kBoxTransform = 0x23E2B0;  // Matrix4_Compose: the box through a matrix

uint32_t entry_addr(uint32_t array, uint32_t i) { return ld32(array + kKvData) + 8 * i; }

// Makes room for one more entry. The title stores whatever MemRealloc answers; a failed resize
// keeps the old block and capacity here (answer false) so that no entry is written through a
// null block and the entries held so far are kept.
bool grow(GuestContext& c, uint32_t ret, uint32_t array) {
  int32_t count = lds32(array + kKvCount);
  int32_t capacity = lds32(array + kKvCapacity);
  int32_t growth = lds32(array + kKvGrowth);
  int32_t need = count + 1;
  if (need <= capacity) return true;
  int32_t fresh = capacity + growth;
  if (need > 0) {
    if (growth <= 0 && fresh < need) title_precondition_stop("KeyValueArray growth step", ret);
    while (fresh < need) fresh += growth;
  }
  c.icall_cdecl(ret, kFxMemRealloc, ld32(array + kKvData), static_cast<uint32_t>(fresh) * 8u);
  if (c.g_eax == 0 && fresh > 0) return false;
  st32(array + kKvData, c.g_eax);
  st32(array + kKvCapacity, static_cast<uint32_t>(fresh));
  return true;
}

// Removes entry i: the following entries move down one place (lowest address first).
void remove_entry(uint32_t array, uint32_t i) {
  int32_t count = lds32(array + kKvCount);
  if (static_cast<int32_t>(i) + 1 < count) {
    uint32_t data = ld32(array + kKvData);
    uint32_t words = 2 * static_cast<uint32_t>(count - static_cast<int32_t>(i) - 1);
    for (uint32_t w = 0; w < words; ++w) st32(data + 8 * i + 4 * w, ld32(data + 8 * i + 8 + 4 * w));
  }
  st32(array + kKvCount, static_cast<uint32_t>(count - 1));
}

// An identity matrix of the title's unit constant.
}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction and destruction
// ---------------------------------------------------------------------------------------------

GUEST_FUNCTION(0x205740, EffectRegistry_ctor) {
  uint32_t self = c.g_ecx;
  st32(self, kEffectRegistryVtable);
  for (uint32_t a : {kRegOwners, kRegClasses}) {
    st32(self + a + kKvCapacity, 0);
    st32(self + a + kKvCount, 0);
    st32(self + a + kKvData, 0);
  }
  st32(self + kRegOwners + kKvGrowth, 40);
  st32(self + kRegClasses + kKvGrowth, 20);
  uint32_t one = ld32(kFxOne);
  for (uint32_t i = 0; i < 4; ++i) st32(self + kRegTint + 4 * i, one);
  st8(self + kRegPlacementMode, 1);
  st8(self + kRegTintSwitch, 0);
  st8(self + kRegPaused, 0);
  st8(self + kRegHeld, 0);
  c.g_eax = self;
  c.ret(0);
}

// (flags); pops 4.
GUEST_FUNCTION(0x204D10, EffectRegistry_DeletingDtor) {
  uint32_t self = c.g_ecx;
  uint32_t flags = c.arg(0);
  st32(self, kEffectRegistryVtable);
  c.call_this(0x204D11, EffectRegistry_Clear, self);
  c.icall_cdecl(0x204D12, kFxMemFree, ld32(self + kRegClasses + kKvData));
  c.icall_cdecl(0x204D13, kFxMemFree, ld32(self + kRegOwners + kKvData));
  st32(self, kEffectContainerBaseVtable);
  if ((flags & 1) != 0) c.icall_cdecl(0x204D14, kFxMemFree, self);
  c.g_eax = self;
  c.ret(4);
}

GUEST_FUNCTION(0x201980, EffectContainerBase_DeletingDtor) {
  uint32_t self = c.g_ecx;
  uint32_t flags = c.arg(0);
  st32(self, kEffectContainerBaseVtable);
  if ((flags & 1) != 0) c.icall_cdecl(0x201981, kFxMemFree, self);
  c.g_eax = self;
  c.ret(4);
}

// ---------------------------------------------------------------------------------------------
// Owner and class arrays
// ---------------------------------------------------------------------------------------------

// (key); pops 4; EAX = the value of the first owner entry with that key, else 0.
GUEST_FUNCTION(0x201DB0, KeyValueArray_Get) {
  uint32_t self = c.g_ecx;
  uint32_t key = c.arg(0);
  uint32_t arr = self + kRegOwners;
  uint32_t count = ld32(arr + kKvCount);
  c.g_eax = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t e = entry_addr(arr, i);
    if (ld32(e) == key) {
      c.g_eax = ld32(e + 4);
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
  uint32_t arr = self + kRegOwners;
  uint32_t count = ld32(arr + kKvCount);
  c.g_eax = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t e = entry_addr(arr, i);
    uint32_t obj = ld32(e + 4);
    if (ld32(e) == key && obj != 0 && ld32(obj + kFxObjectTypeId) == type_id) {
      c.g_eax = obj;
      break;
    }
  }
  c.ret(8);
}

// (object); pops 4; AL = 1 when an entry held it. Every entry holding it loses its key.
GUEST_FUNCTION(0x201E20, EffectRegistry_ForgetObject) {
  uint32_t self = c.g_ecx;
  uint32_t object = c.arg(0);
  uint32_t arr = self + kRegOwners;
  uint32_t count = ld32(arr + kKvCount);
  uint8_t found = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t e = entry_addr(arr, i);
    if (ld32(e + 4) == object) {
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
  uint32_t arr = self + kRegOwners;
  uint32_t count = ld32(arr + kKvCount);
  uint32_t i = 0;
  while (i < count && ld32(entry_addr(arr, i) + 4) != object) ++i;
  if (i == count) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  if (object != 0) c.vcall(0x201E71, object, kFxSlotDeletingDtor, 1u);
  remove_entry(arr, i);
  c.set_al(1);
  c.ret(4);
}

// Deletes every registered object and frees the owner array's block (the growth step stays).
GUEST_FUNCTION(0x201EF0, EffectRegistry_Clear) {
  uint32_t self = c.g_ecx;
  uint32_t arr = self + kRegOwners;
  for (uint32_t i = 0; i < ld32(arr + kKvCount); ++i) {
    uint32_t obj = ld32(entry_addr(arr, i) + 4);
    if (obj != 0) c.vcall(0x201EF1, obj, kFxSlotDeletingDtor, 1u);
  }
  uint32_t data = ld32(arr + kKvData);
  if (data != 0) c.icall_cdecl(0x201EF2, kFxMemFree, data);
  st32(arr + kKvData, 0);
  st32(arr + kKvCapacity, 0);
  st32(arr + kKvCount, 0);
  c.ret(0);
}

// (object); pops 4; EAX = index of the first entry holding it (its object word cleared), else
// the count.
GUEST_FUNCTION(0x201F50, EffectRegistry_DetachObject) {
  uint32_t self = c.g_ecx;
  uint32_t object = c.arg(0);
  uint32_t arr = self + kRegOwners;
  uint32_t count = ld32(arr + kKvCount);
  uint32_t i = 0;
  for (; i < count; ++i) {
    uint32_t e = entry_addr(arr, i);
    if (ld32(e + 4) == object) {
      st32(e + 4, 0);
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
  uint32_t arr = self + kRegClasses;
  uint32_t count = ld32(arr + kKvCount);
  uint32_t i = 0;
  while (i < count && ld32(entry_addr(arr, i)) != key) ++i;
  if (i < count) {
    if (value != 0) {
      st32(entry_addr(arr, i) + 4, value);
    } else {
      remove_entry(arr, i);
    }
  } else if (grow(c, 0x202F81, arr)) {
    uint32_t e = entry_addr(arr, count);
    st32(e, key);
    st32(e + 4, value);
    st32(arr + kKvCount, count + 1);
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
  uint32_t owners = self + kRegOwners;
  uint32_t count = ld32(owners + kKvCount);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t e = entry_addr(owners, i);
    uint32_t obj = ld32(e + 4);
    if (ld32(e) == key && obj != 0 && ld32(obj + kFxObjectTypeId) == type_id) {
      c.g_eax = obj;
      c.ret(12);
      return;
    }
  }
  if (!grow(c, 0x203051, owners)) {
    c.g_eax = 0;  // no room for the entry: nothing is created
    c.ret(12);
    return;
  }
  uint32_t index = count;
  st32(entry_addr(owners, index), key);
  st32(owners + kKvCount, count + 1);

  uint32_t create = 0;
  if (desc != 0) {
    create = ld32(desc + kDescCreate);
  } else {
    uint32_t classes = self + kRegClasses;
    uint32_t n = ld32(classes + kKvCount);
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t e = entry_addr(classes, i);
      if (ld32(e) == type_id) {
        uint32_t value = ld32(e + 4);
        if (value != 0) create = ld32(value + kDescCreate);
        break;
      }
    }
  }
  uint32_t obj;
  if (create != 0) {
    c.icall(0x203052, create);
    obj = c.g_eax;
  } else {
    c.icall_cdecl(0x203053, kFxMemAlloc, kEffectInstanceSize, 0u);
    obj = c.g_eax;
    if (obj != 0) c.icall_this(0x203054, kDerivedEffectCtor, obj);
  }
  st32(entry_addr(owners, index) + 4, obj);
  if (obj != 0) st32(obj + kFxOwner, self);
  c.g_eax = obj;
  c.ret(12);
}

// ---------------------------------------------------------------------------------------------
// Paused and held
// ---------------------------------------------------------------------------------------------

GUEST_FUNCTION(0x2019A0, EffectRegistry_SetHeld) {
  uint8_t flag = static_cast<uint8_t>(c.arg(0));
  st8(c.g_ecx + kRegHeld, flag);
  st8(c.g_ecx + kRegPaused, flag);
  c.set_al(flag);
  c.ret(4);
}

GUEST_FUNCTION(0x2019B0, EffectRegistry_SetPaused) {
  uint8_t flag = static_cast<uint8_t>(c.arg(0));
  st8(c.g_ecx + kRegPaused, flag);
  c.set_al(flag);
  c.ret(4);
}

GUEST_FUNCTION(0x205EA0, EffectSet_SetHeld) {
  uint8_t flag = static_cast<uint8_t>(c.arg(0));
  st8(c.g_ecx + kSetHeld, flag);
  st8(c.g_ecx + kSetPaused, flag);
  c.set_al(flag);
  c.ret(4);
}

GUEST_FUNCTION(0x205EB0, EffectSet_SetPaused) {
  uint8_t flag = static_cast<uint8_t>(c.arg(0));
  st8(c.g_ecx + kSetPaused, flag);
  c.set_al(flag);
  c.ret(4);
}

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
    c.icall_std(0x204D51, kFxMatrixMultiply, product, identity, kEffectBaseMatrix);
    for (uint32_t i = 0; i < 16; ++i) st32(kCurrentWorldMatrix + 4 * i, ld32(product + 4 * i));
    st8(kWorldMatrixChanged, 1);
    c.vcall(0x204D52, ld32(kDrawStateObject), 8);
  }
  if (ld8(self + kRegHeld) != 1) {
    for (uint32_t i = 0; i < ld32(self + kRegOwnerCount); ++i) {
      uint32_t slot = ld32(self + kRegOwnerData) + 8 * i + 4;
      uint32_t obj = ld32(slot);
      if (ld8(obj + kFxShown) == 0 || ld8(obj + kFxEnabled) == 0) continue;
      c.call_this(0x204D53, EffectInstance_ViewTest, obj);
      if (c.al() == 1) {
        c.vcall(0x204D54, obj, kFxSlotDraw, context);
        st8(ld32(ld32(self + kRegOwnerData) + 8 * i + 4) + kFxSuspended, 0);
      } else if ((ld8(obj + kFxFlags + 1) & 0x80) != 0) {
        st8(obj + kFxSuspended, 1);
      }
    }
  }
  c.ret(4);
}

// AL = 1 when the effect is to be drawn: no view test asked for, or its definition's box placed
// by the instance's matrix and position is at least partly in view.
GUEST_FUNCTION(0x203540, EffectInstance_ViewTest) {
  uint32_t self = c.g_ecx;
  if ((ld8(self + kFxFlags + 1) & 0x40) == 0) {
    c.set_al(1);
    c.ret(0);
    return;
  }
  uint32_t package = ld32(self + kFxPackage);
  uint32_t root = package != 0 ? ld32(package + 36) : 0;
  if (root == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  c.icall_this(0x203541, kPackageRootGetRecord, root, ld32(self + kFxDefIndex));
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
    for (uint32_t i = 0; i < 8; ++i) st32(box + 4 * i, ld32(def + kDefBox + 4 * i));
    for (uint32_t i = 0; i < 12; ++i) st32(placed + 4 * i, ld32(self + kFxMatrix + 4 * i));
    st32(placed + 48, ld32(self + kFxPosition));
    st32(placed + 52, ld32(self + kFxPosition + 4));
    st32(placed + 56, ld32(self + kFxPosition + 8));
    st32(placed + 60, ld32(kFxOne));
    c.icall_this(0x203542, kBoxTransform, box, placed);
    matrix4_put_identity(identity);
    c.icall_cdecl(0x203543, kWorldMatrixSet, identity);
    c.vcall(0x203544, ld32(kDrawStateObject), 8);
    c.icall_cdecl(0x203545, kBoxTransformCornersCull, box, kViewMatrix);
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
uint32_t prewarm_count(GuestContext& c, uint32_t obj) {
  c.fpush(static_cast<double>(ldf32(ld32(obj + kFxDef) + kDefPrewarm)));
  c.icall(0x203151, kFxCrtFtol);
  return c.g_eax;
}

void apply_tint(uint32_t self, uint32_t obj) {
  if (ld8(self + kRegTintSwitch) == 0) return;
  st8(obj + kFxTintSwitch, 1);
  for (uint32_t i = 0; i < 4; ++i) st32(obj + kFxTint + 4 * i, ld32(self + kRegTint + 4 * i));
}

}  // namespace

// Once per frame: removes entries whose object has gone, pre-warms new effects, gives every
// effect the frame step, places it and runs its per-frame update (virtual slot 4).
GUEST_FUNCTION(0x203150, EffectRegistry_Update) {
  uint32_t self = c.g_ecx;
  uint32_t owners = self + kRegOwners;
  if (ld8(self + kRegPaused) == 1 || ld32(self + kRegOwnerCount) == 0) {
    c.ret(0);
    return;
  }
  auto entry = [&](uint32_t j) { return ld32(self + kRegOwnerData) + 8 * j; };
  uint32_t j = 0;
  while (j < ld32(self + kRegOwnerCount)) {
    uint32_t key = ld32(entry(j));
    uint32_t obj = ld32(entry(j) + 4);
    uint8_t shown = 1;
    if (key != 0) {
      if ((ld8(key + 127) & 4) == 0) shown = 0;
      if (ld16(key + 16) == 0) shown = 0;
    }
    if (obj == 0) {
      remove_entry(owners, j);
      continue;
    }
    if (ld8(obj + kFxPrewarm) == 1) {
      st32(obj + kFxStep, ld32(kFxOne));
      bool ended = false;
      uint32_t n = prewarm_count(c, obj);
      for (uint32_t i = 0; i < n;) {
        c.vcall(0x203152, obj, kFxSlotTick, ld32(entry(j)));
        if (ld32(entry(j) + 4) == 0) {
          ended = true;
          break;
        }
        ++i;
        n = prewarm_count(c, obj);
      }
      if (ended) {
        remove_entry(owners, j);
        continue;
      }
      st8(obj + kFxPrewarm, 0);
    }
    st32(obj + kFxStep, ld32(kFxFrameStepGlobal));
    if (shown != 1) {
      st8(obj + kFxShown, 0);
      ++j;
      continue;
    }
    if (ld8(self + kRegPlacementMode) == 1) {
      c.icall_this(0x203153, guest_addr::EffectInstance_UpdatePlacement, obj, key);
      if (c.al() != 1 && (ld8(obj + kFxFlags + 1) & 0x20) == 0) {
        st8(obj + kFxShown, 0);
        c.vcall(0x203154, obj, kFxSlotTick, key);
      } else if (ld8(obj + kFxSuspended) == 0) {
        st8(obj + kFxShown, 1);
        apply_tint(self, obj);
        c.vcall(0x203155, obj, kFxSlotTick, key);
      }
    } else {
      st8(obj + kFxShown, 1);
      apply_tint(self, obj);
      c.icall_this(0x203156, guest_addr::EffectInstance_CopyMatrixFrom, obj, key);
      c.vcall(0x203157, obj, kFxSlotTick, key);
    }
    if (ld32(entry(j) + 4) == 0) {
      remove_entry(owners, j);
    } else {
      ++j;
    }
  }
  c.ret(0);
}
