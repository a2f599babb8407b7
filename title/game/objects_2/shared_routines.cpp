// Small routines of the last stretch shared by several classes and other subsystems: a listener
// notification with the object's own entry, an operation over a zero-terminated list of typed IDs,
// a value handed to the first attached model item, the reset of a block of base fields, the copy
// of the scaling spawner's record, and two flag predicates.
#include "title/game/objects_2/shared_routines.h"

#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/common/layouts.h"
#include "title/game/objects_2/objects_2.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"

namespace {
namespace B = GameObjectResetBlock;
constexpr uint32_t kSlotItemDescriptor = 1;
constexpr uint8_t kMask0B = 0x0B;
}  // namespace

// (key1, key2, message), pops 12.
GUEST_FUNCTION(0x4D4A0, GameObject_NotifyListenersByKey) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ListenerRegistry_NotifyKey, guest_data::ListenerRegistry,
               ld32(self + GameObject::kListenerEntry), c.arg(0), c.arg(1), c.arg(2));
  c.ret(12);
}

// (list, flag), pops 8: the first ID is asked for even when it is 0.
GUEST_FUNCTION(0x4D4D0, ApplyToObjectsInIdList) {
  uint32_t p = c.arg(0);
  uint32_t flag = c.arg(1);
  do {
    c.icall_this(site(1), guest_addr::AssetManager_QueryPackages260, guest_data::AssetManager, ld32(p));
    if (c.g_eax != 0) c.icall_this(site(2), guest_addr::PackageObject_SetDisabled, c.g_eax, flag);
    p += 4;
  } while (ld32(p) != 0);
  c.ret(8);
}

// (value), pops 4.
GUEST_FUNCTION(0x4DCC0, GameObject_ApplyToFirstModelItem) {
  uint32_t item = object_interface_model_item(c.g_ecx);
  uint32_t value = c.arg(0);
  if (item != 0) {
    c.vcall(site(1), item, kSlotItemDescriptor);
    if (class_chain_contains(c.g_eax, guest_data::ModelItem_TypeDescriptor)) {
      c.icall_this(site(2), guest_addr::ModelItem_ApplyIfResolved, item, value);
      stf32(item + Objects2Item::kApplied, 0.0f);
    }
  }
  c.ret(4);
}

// AL = 1.
GUEST_FUNCTION(0x4DDB0, GameObject_ResetBlock788) {
  uint32_t self = c.g_ecx;
  st16(self + B::kMode, B::kModeValue);
  st8(self + B::kFlagB, 0);
  guest_fill32(self + B::kWords, 0, 3);
  st8(self + B::kFlagA, 1);
  stf32(self + B::kFactor, 1.0f);
  st32(self + B::kWordB, 0);
  st32(self + B::kWordA, 0);
  st8(self + GameObject::kStepMode, static_cast<uint8_t>((ld8(self + GameObject::kStepMode) | B::kStepSet) & ~B::kStepCleared));
  st8(self + GameObject::kStepBudgetA, 0);
  c.set_al(1);
  c.ret(0);
}

GUEST_FUNCTION(0x4E520, ScalingSpawner_ReadRecord) {
  namespace S = ScalingSpawnerObject;
  namespace R = ScalingSpawnerRecord;
  uint32_t self = c.g_ecx;
  uint32_t record = ld32(self + RegisteredObject::kResourceNode);
  if (record != 0) {
    for (uint32_t i = 0; i < 3; ++i) st32(self + S::kFirst + 4 * i, ld32(record + R::kFirst + 4 * i));
    st32(self + S::kFirst + Vec4::kW, 0);
    for (uint32_t i = 0; i < 3; ++i) st32(self + S::kSecond + 4 * i, ld32(record + R::kSecond + 4 * i));
    st32(self + S::kSecond + Vec4::kW, 0);
    st32(self + S::kReleaseType, ld32(record + R::kReleaseType));
    st32(self + S::kRadiusFactor, ld32(record + R::kRadiusFactor));
    st32(self + S::kReleaseRadius, ld32(record + R::kRadiusFactor));
  }
  c.ret(0);
}

// (flags), pops 4; EAX = 1 when any of bits 0, 1 and 3 of the low byte is set, else 0.
GUEST_FUNCTION(0x4D360, FlagsTestMask0B) {
  c.g_eax = (static_cast<uint8_t>(c.arg(0)) & kMask0B) != 0 ? 1u : 0u;
  c.ret(4);
}

// (flags), pops 4; AL = bit 0.
GUEST_FUNCTION(0x4D3D0, FlagsTestBit0) {
  c.set_al(static_cast<uint8_t>(c.arg(0) & 1));
  c.ret(4);
}
