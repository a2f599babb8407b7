// The level-of-detail slots of a model instance: choosing a slot's LOD record by the distance to
// the nearest viewer (once per frame), making a slot current, and reloading a slot's derived data
// when the wanted model entry changes.
#include "runtime/core/guest.h"
#include "title/engine/float_classes_b/package_root.h"
#include "title/common/layouts.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/float_classes_b/model_instance.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_resources.h"

namespace {

uint32_t lod_slot_record(uint32_t self, uint32_t n) { return ld32(self + ModelInstance::kSlotRecords + 4 * n); }
uint32_t lod_chain_start(uint32_t self, uint32_t n) { return self + ModelInstance::kSlotRefs + n * PackageRef::kSize; }

}  // namespace

// Reloads the slot's remap table and shape states when the wanted entry differs from the loaded
// one or a reload was requested for the current slot; AL = 1 when reloaded.
GUEST_FUNCTION(0x2126F0, ModelInstance_RefreshLodSlot) {
  uint32_t self = c.g_ecx;
  uint32_t r = lod_slot_record(self, c.arg(0));
  uint32_t wanted = r + ModelLodSlot::kWanted;
  uint32_t loaded = r + ModelLodSlot::kLoaded;
  bool changed = ld32(wanted + PackageRef::kPackage) != ld32(loaded + PackageRef::kPackage) ||
                 ld32(wanted + PackageRef::kId) != ld32(loaded + PackageRef::kId);
  uint8_t bit = static_cast<uint8_t>(1u << (ld32(self + ModelInstance::kSlotIndex) & 31));
  bool dirty = changed || (ld8(self + ModelInstance::kReloadBits) & bit) != 0;
  uint8_t result = 0;
  if (dirty) {
    uint32_t remap = ld32(r + ModelLodSlot::kRemap);
    if (remap != 0) {
      c.icall_cdecl(site(1), guest_addr::MemFree, remap);
      st32(r + ModelLodSlot::kRemap, 0);
    }
    c.icall_this(site(2), guest_addr::Array104Ext_Clear, r + ModelLodSlot::kShapeStates);
    c.icall_this(site(3), guest_addr::PackageRef_Assign, loaded, wanted);
    c.icall_this(site(4), guest_addr::PackageRef_Get116, loaded);
    uint32_t entry = c.g_eax;
    if (entry == 0) {
      c.set_al(0);
      c.ret(4);
      return;
    }
    uint32_t package = ld32(loaded + PackageRef::kPackage);
    uint32_t root = package_file_root(package);
    c.icall_this(site(5), guest_addr::ModelRig_MapLayerNodes, self, root, entry);
    c.icall_this(site(6), guest_addr::ModelRig_SizePartRecords, self, root, entry);
    result = 1;
    st8(self + ModelInstance::kReloadBits, ld8(self + ModelInstance::kReloadBits) & static_cast<uint8_t>(~bit));
  }
  if (dirty || (ld8(self + ModelInstance::kFinishBits) & bit) != 0) {
    c.icall_this(site(7), guest_addr::ModelRig_UpdateLayerMask, self);
    st8(self + ModelInstance::kFinishBits, ld8(self + ModelInstance::kFinishBits) & static_cast<uint8_t>(~bit));
  }
  c.set_al(result);
  c.ret(4);
}

// The LOD record for the point's distance to the nearest viewer, chosen at most once per frame
// and slot; later calls in the frame answer the wanted entry.
GUEST_FUNCTION(0x2127F0, ModelInstance_SelectLod) {
  uint32_t self = c.g_ecx;
  uint32_t n = c.arg(0);
  uint32_t point = c.arg(1);
  uint32_t r = lod_slot_record(self, n);
  if (r == 0) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  uint32_t frame = ld32(guest_data::ModelFrameCounter);
  if (ld32(r + ModelLodSlot::kFrameStamp) == frame) {
    c.icall_this(site(1), guest_addr::PackageRef_Get116, r + ModelLodSlot::kWanted);
    c.ret(8);
    return;
  }
  c.icall_this(site(2), guest_addr::PointList_NearestDistance, ld32(guest_data::ActiveAssetManager), point);
  float distance = static_cast<float>(c.fpop());
  uint32_t start = lod_chain_start(self, n);
  uint32_t package = ld32(start + PackageRef::kPackage);
  uint32_t root = package_file_root(package);
  if (root == 0) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  c.icall_cdecl(site(3), guest_addr::RecordChain_SelectByValue, root, start, r + ModelLodSlot::kStep,
                static_cast<uint32_t>(ld8(self + ModelInstance::kLodLowestStep)),
                static_cast<uint32_t>(ld8(self + ModelInstance::kLodHighestStep)), distance);
  uint32_t rec = c.g_eax;
  if (rec == 0 || ld32(rec + ModelLodRecord::kData) == 0) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  st32(r + ModelLodSlot::kFrameStamp, frame);
  uint32_t id = ld32(rec + ModelLodRecord::kId);
  if (ld32(r + ModelLodSlot::kWanted + PackageRef::kPackage) != package ||
      ld32(r + ModelLodSlot::kWanted + PackageRef::kId) != id) {
    GuestLocal pair(c, WordPair::kSize, 4);
    st32(pair.addr() + WordPair::kFirst, package);
    st32(pair.addr() + WordPair::kSecond, id);
    c.icall_this(site(4), guest_addr::PackageRef_Init, r + ModelLodSlot::kWanted, pair.addr());
  }
  c.icall_this(site(5), guest_addr::ModelRig_SelectLayer, self, n, 0u);
  c.call_this(site(6), ModelInstance_RefreshLodSlot, self, n);
  c.g_eax = rec;
  c.ret(8);
}

// Makes the slot current with the model entry of its chain start (creating its record when
// missing); AL = 1 when the slot has a model entry.
GUEST_FUNCTION(0x2128F0, ModelInstance_ActivateLodSlot) {
  uint32_t self = c.g_ecx;
  uint32_t n = c.arg(0);
  uint32_t r = model_instance_make_slot_current(c, site(1), site(2), self, n);
  if (r == 0) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  uint32_t start = lod_chain_start(self, n);
  c.icall_this(site(3), guest_addr::PackageRef_Get116, start);
  uint32_t entry = c.g_eax;
  if (entry == 0 || ld32(entry + ModelLodRecord::kData) == 0) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  st32(r + ModelLodSlot::kWanted + PackageRef::kPackage, ld32(start + PackageRef::kPackage));
  st32(r + ModelLodSlot::kWanted + PackageRef::kId, ld32(entry + ModelLodRecord::kId));
  st32(r + ModelLodSlot::kWanted + PackageRef::kGeneration, PackageRef::kUnresolved);
  c.call_this(site(4), ModelInstance_RefreshLodSlot, self, n);
  if (ld8(self + ModelInstance::kMatricesValid) != 0)
    st32(guest_data::VisitMode, ModelInstance::kVisitAfterActivate);
  else
    c.icall_this(site(5), guest_addr::ModelInstance_RebuildMatrices, self);
  c.icall_this(site(6), guest_addr::RenderModel_SkinParts, self, 1u);
  if (ld8(self + ModelInstance::kMatricesValid) != 0) st8(self + ModelInstance::kMatricesValid, 1);
  c.set_al(1);
  c.ret(4);
}
