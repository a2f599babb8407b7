// The animated family's settings: words of the resource node, the tuning and variant tables of
// the model's package entry 0x14000006, the two movement animations chosen by the option bits,
// and the transform into the variant.
#include "runtime/core/guest.h"
#include "title/game/gameplay_helpers/package_entry_ref.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/objects_6/objects_6.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_progress_flags.h"

namespace {

constexpr uint32_t kSettingsEntry = 0x14000006u;
constexpr uint32_t kTuningItem = 0;
constexpr uint32_t kVariantItem = 1;
constexpr uint32_t kCounterBits = 7;
constexpr uint32_t kTransformFlag = 0x4400016Du;
constexpr uint8_t kTransformArmed = 0x10;   // bit 4 of +1277
constexpr uint16_t kTransformArmedB = 0x01;  // bit 0 of +1348
constexpr uint32_t kHandleBit = 0x8000;
constexpr uint32_t kKeptQueryBits = 0x300;
constexpr uint32_t kTransformQueryBits = 0xFF;

constexpr uint32_t kMoveA[4] = {0x09000002u, 0x09000138u, 0x09000139u, 0x0900013Au};
constexpr uint32_t kMoveB[4] = {0x0900002Au, 0x0900013Bu, 0x0900013Cu, 0x0900013Du};

// The counter +1436: the float value of the low three bits of the variant word.
void settings_set_counter(uint32_t self) {
  stf32(self + AnimObj::kCounter, static_cast<float>(ld8(self + AnimObj::kVariant) & kCounterBits));
}

bool settings_float_set(uint32_t addr) { return ldf32(addr) != ldf32(guest_data::FloatZero); }

// Binds a local reference to the settings entry of the package and reads one of its tables:
// the row count and the first row; false when the entry is not found.
bool settings_bind(GuestContext& c, GuestSite site, int first, uint32_t package, uint32_t item, uint32_t& count,
                   uint32_t& rows) {
  GuestLocal ref(c, PackageEntryRef::kSize);
  st32(ref + PackageEntryRef::kVtable, guest_data::PackageEntryRef_vtable);
  st32(ref + PackageEntryRef::kTable, 0);
  st32(ref + PackageEntryRef::kWord8, PackageEntryRef::kWord8Initial);
  c.icall_this(site(first), guest_addr::PackageEntryRef_Bind, ref.addr(), package, kSettingsEntry);
  if (c.g_eax == 0) return false;
  c.icall_this(site(first + 1), guest_addr::PackageEntryRef_GetItemWord, ref.addr(), item);
  count = c.g_eax;
  c.icall_this(site(first + 2), guest_addr::PackageEntryRef_GetItem, ref.addr(), item);
  rows = c.g_eax;
  return true;
}

}  // namespace

// Copies the family's settings words from the resource node.
GUEST_FUNCTION(0x83790, GameObjectP_ApplyNodeSettings) {
  uint32_t self = c.g_ecx;
  uint32_t node = ld32(self + AnimObj::kModelSet);
  if (node != 0) {
    st32(self + AnimObj::kObjectBits, ld32(node + NodeSettings::kWord36));
    st16(self + AnimObj::kVariant, ld16(node + NodeSettings::kWord52));
    st32(self + AnimObj::kMode, ld32(node + NodeSettings::kWord56));
    st32(self + AnimObj::kNodeWord1192, ld32(node + NodeSettings::kWord60));
    st32(self + AnimObj::kNodeWord1200, ld32(node + NodeSettings::kWord64));
    st32(self + AnimObj::kOptions, ld32(node + NodeSettings::kWord68));
    st32(self + AnimObj::kNodeWord1196, ld32(node + NodeSettings::kWord80));
    st32(self + AnimObj::kTuningKey, ld32(node + NodeSettings::kWord76));
    st32(self + AnimObj::kQueryFlags, ld32(node + NodeSettings::kWord72));
    st32(self + AnimObj::kActionId, ld32(node + NodeSettings::kWord84));
    stf32(self + AnimObj::kCounter, static_cast<float>(ld32(node + NodeSettings::kWord52) & kCounterBits));
  }
  c.ret(0);
}

// The two movement animations from bits 8-9 and 10-11 of the option word.
GUEST_FUNCTION(0x83830, GameObjectP_SelectAnimationIds) {
  uint32_t self = c.g_ecx;
  uint16_t options = ld16(self + AnimObj::kOptions);
  st32(self + AnimObj::kMoveAnimationA, kMoveA[(options >> 8) & 3]);
  st32(self + AnimObj::kMoveAnimationB, kMoveB[(options >> 10) & 3]);
  c.ret(0);
}

// (package): applies every tuning row whose key is +1188, in row order.
GUEST_FUNCTION(0x838C0, GameObjectP_ApplyTuningRecords) {
  uint32_t self = c.g_ecx;
  uint32_t package = c.arg(0);
  uint32_t count = 0, rows = 0;
  if (settings_bind(c, site, 1, package, kTuningItem, count, rows)) {
    uint32_t key = ld32(self + AnimObj::kTuningKey);
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t row = rows + i * TuningRow::kSize;
      if (ld32(row + TuningRow::kKey) != key) continue;
      if (settings_float_set(row + TuningRow::kStepReach))
        st32(self + AnimObj::kStepReachRadius, ld32(row + TuningRow::kStepReach));
      for (uint32_t f = 0; f < TuningRow::kFloatCount; ++f) {
        uint32_t from = row + TuningRow::kFloats + 4 * f;
        if (settings_float_set(from)) st32(self + AnimObj::kStepSwitch + 4 * f, ld32(from));
      }
      uint16_t query = ld16(row + TuningRow::kQueryFlags);
      if (query != 0) st32(self + AnimObj::kQueryFlags, query);
      uint16_t variant = ld16(row + TuningRow::kVariant);
      if (variant != 0) st16(self + AnimObj::kVariant, variant);
      uint8_t pool = ld8(row + TuningRow::kPoolValue);
      if (pool != 0) st16(self + AnimObj::kPoolValue, pool);
      if (settings_float_set(row + TuningRow::kFloat60))
        st32(self + AnimObj::kReactionDelay, ld32(row + TuningRow::kFloat60));
      uint32_t variant_key = ld32(row + TuningRow::kVariantKey);
      if (variant_key != AnimObj::kNoId) st32(self + AnimObj::kVariantKey, variant_key);
    }
    settings_set_counter(self);
  }
  c.ret(4);
}

// (package, key): applies every variant row of the key, in row order.
GUEST_FUNCTION(0x83B10, GameObjectP_ApplyVariantRecords) {
  uint32_t self = c.g_ecx;
  uint32_t package = c.arg(0);
  uint32_t key = c.arg(1);
  uint32_t count = 0, rows = 0;
  if (settings_bind(c, site, 1, package, kVariantItem, count, rows)) {
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t row = rows + i * VariantRow::kSize;
      if (ld32(row + VariantRow::kKey) != key) continue;
      uint32_t value = ld32(row + VariantRow::kValue);
      if (value != AnimObj::kNoId) st32(self + AnimObj::kVariantValue, value);
      uint16_t query = ld16(row + VariantRow::kQueryFlags);
      if (query != 0) st32(self + AnimObj::kQueryFlags, query);
      uint16_t variant = ld16(row + VariantRow::kVariant);
      if (variant != 0) st16(self + AnimObj::kVariant, variant);
      if (settings_float_set(row + VariantRow::kFloat20))
        st32(self + AnimObj::kReactionDelay, ld32(row + VariantRow::kFloat20));
    }
    settings_set_counter(self);
  }
  c.ret(8);
}

// Turns an armed object into its variant: progress flag, handle released, effect spawned, the
// arming bits cleared, the query word reset and the variant rows of +1284 applied.
GUEST_FUNCTION(0x83DD0, GameObjectP_Transform) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + AnimObj::kSceneObject);
  if (scene == 0 || (ld8(self + AnimObj::kVariantHigh) & kTransformArmed) == 0 ||
      (ld16(self + AnimObj::kState1348) & kTransformArmedB) == 0) {
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::SetProgressFlag, guest_data::ProgressFlags, kTransformFlag);
  if (ld32(self + AnimObj::kAttachmentHandle) != 0) {
    st32(self + AnimObj::kObjectBits, ld32(self + AnimObj::kObjectBits) & ~kHandleBit);
    c.icall_this(site(2), guest_addr::GameObject_ReleaseModelSubEntry, self);
  }
  uint32_t item = object_interface_model_item_of_scene(scene);
  if (item == 0) {
    c.ret(0);
    return;
  }
  c.icall_cdecl(site(3), guest_addr::SpawnTypedObjectAtObject, AnimObj::kTransformEffect, scene, 0u);
  uint32_t spawned = c.g_eax;
  if (spawned != 0) {
    c.icall_this(site(4), guest_addr::GameObject_CopyParamColour, self, self + AnimObj::kParamBlock,
                 spawned + AnimObj::kSpawnedParams, spawned);
  }
  st8(self + AnimObj::kVariantHigh, static_cast<uint8_t>(ld8(self + AnimObj::kVariantHigh) & ~kTransformArmed));
  st16(self + AnimObj::kState1348, static_cast<uint16_t>(ld16(self + AnimObj::kState1348) & ~kTransformArmedB));
  st32(self + AnimObj::kQueryFlags, (ld32(self + AnimObj::kQueryFlags) & kKeptQueryBits) | kTransformQueryBits);
  uint32_t variant_key = ld32(self + AnimObj::kVariantKey);
  if (variant_key != AnimObj::kNoId) {
    c.icall_this(site(5), guest_addr::GameObjectP_ApplyVariantRecords, self, ld32(item + ModelItemPackage::kPackage),
                 variant_key);
  }
  c.icall_this(site(6), guest_addr::MarkMember260Dirty, self, item, ld32(self + AnimObj::kVariantValue));
  c.ret(0);
}
