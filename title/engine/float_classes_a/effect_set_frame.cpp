// An effect set's frame: each emitter samples its attach object's attachment points into the
// head row of its ring and runs its life step (newest entries first, so that removals never
// disturb entries not yet visited); then every emitter draws under the renderer's base matrix.
#include "runtime/core/guest.h"
#include "title/engine/float_classes_a/trail_emitter.h"
#include "title/engine/vector_maths/matrix4.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kMatrixBytes = 64;

// The point ID of column j from the emitter's definition, or 0 when the definition, its table or
// the ID is missing.
uint32_t point_id(GuestContext& c, uint32_t ret, uint32_t e, uint32_t j) {
  c.icall_this(ret, guest_addr::PackageRef_Get164, e + EmitterBase::kDefRef);
  uint32_t def = c.g_eax != 0 ? ld32(c.g_eax + TrailPackage::kEntryRecord) : 0;
  if (def == 0 || ld32(def + TrailDef::kPointIds) == 0) return 0;
  return ld32(def + TrailDef::kPointIds + ld32(def + TrailDef::kPointIds) + 4 * j);
}

}  // namespace

// this = set. Suspended or empty: nothing. Entries from the last to the first: sampled (unless
// the package is not loaded or sampling is off), then aged; an entry left 0 is dropped.
GUEST_FUNCTION(0x2074B0, EffectSet_Update) {
  uint32_t set = c.g_ecx;
  int32_t start = lds32(set + EffectSet::kCount);
  if (ld8(set + EffectSet::kUpdateSuspended) == 1 || start == 0) {
    c.ret(0);
    return;
  }
  {
    GuestLocal record(c, EffectSet::kQueryRecordSize);
    GuestLocal matrix(c, kMatrixBytes);
    for (int32_t n = start - 1; n >= 0; --n) {
      uint32_t slot = ld32(set + EffectSet::kItems) + 4 * static_cast<uint32_t>(n);
      uint32_t e = ld32(slot);
      uint32_t package = ld32(e + EmitterBase::kDefPackage);
      bool advance = package != 0 && ld32(package + TrailPackage::kRoot) != 0;
      if (advance && ld8(e + EmitterBase::kSamplingOff) == 0) {
        uint32_t object = ld32(e + EmitterBase::kAttachObject);
        if (object != 0) c.icall_this(site(1), guest_addr::SceneObject_DrawRoot, object);
        for (uint32_t j = 0; j < ld32(e + EmitterBase::kColumns); ++j) {
          guest_fill32(record.addr(), 0u, EffectSet::kQueryRecordSize / 4);
          uint32_t id = point_id(c, site(2), e, j);
          if (id == 0) {
            c.vcall(site(3), set, EffectSet::kSlotExpire, e);
            advance = false;
            break;
          }
          uint32_t item = ld32(e + EmitterBase::kAttachItem);
          uint32_t mode = ld32(e + EmitterBase::kQueryMode);
          uint32_t answer = 0;
          if (item != 0) {
            c.vcall(site(4), item, EffectSet::kItemSlotQuery, id, record.addr(), mode,
                    guest_data::CollectQueryContext);
            answer = c.g_eax;
            c.icall_this(site(5), guest_addr::SceneNode_BuildLocalMatrix,
                         ld32(e + EmitterBase::kAttachObject), matrix.addr());
            c.icall_this(site(6), guest_addr::TransformRecord_ApplyMatrix, record.addr(),
                         matrix.addr());
          } else if (ld32(e + EmitterBase::kAttachObject) != 0) {
            c.icall_this(site(7), guest_addr::SceneObject_QueryAttachments,
                         ld32(e + EmitterBase::kAttachObject), id, record.addr(), mode, 0u);
            answer = c.g_eax;
          }
          uint32_t cells = ld32(e + EmitterBase::kCells);
          if (answer != 0 && ld8(e + EmitterBase::kGone) == 0 && cells != 0) {
            uint32_t index = ld32(e + EmitterBase::kHead) * ld32(e + EmitterBase::kColumns) + j;
            GuestVec4{cells + index * EmitterBase::kCellSize}.copy_from(GuestVec4{record.addr()});
            st8(e + EmitterBase::kCaptured, 1);
          }
        }
      }
      if (advance) c.icall_this(site(8), guest_addr::EmitterBase_Update, e, set);
      if (ld32(slot) == 0) {
        int32_t count = lds32(set + EffectSet::kCount);
        uint32_t items = ld32(set + EffectSet::kItems);
        uint32_t i = static_cast<uint32_t>(n);
        if (n + 1 < count)
          guest_copy(items + 4 * i, items + 4 * i + 4, static_cast<uint32_t>(count - n - 1) * 4);
        st32(set + EffectSet::kCount, static_cast<uint32_t>(count - 1));
      }
    }
  }
  c.ret(0);
}

// this = set. Unless suspended: the node draw matrix set to the renderer's base matrix (through
// the identity product), the renderer told, and every emitter asked to draw.
GUEST_FUNCTION(0x206280, EffectSet_Draw) {
  uint32_t set = c.g_ecx;
  if (ld8(set + EffectSet::kDrawSuspended) == 1) {
    c.ret(0);
    return;
  }
  {
    GuestLocal first(c, kMatrixBytes);
    GuestLocal copy(c, kMatrixBytes);
    matrix4_put_identity(first.addr());
    matrix4_copy(copy.addr(), first.addr());
    c.icall_std(site(1), guest_addr::Xgx_MatrixMultiply, first.addr(), copy.addr(),
                guest_data::DrawBaseMatrix);
    matrix4_copy(guest_data::WorldMatrix, first.addr());
  }
  st8(guest_data::DrawMatrixDirty, 1);
  c.vcall(site(2), ld32(guest_data::RendererObject), EffectSet::kRendererSlotMatrix);
  for (uint32_t i = 0; i < ld32(set + EffectSet::kCount); ++i)
    c.vcall(site(3), ld32(ld32(set + EffectSet::kItems) + 4 * i), EmitterBase::kSlotDraw, 0u);
  c.ret(0);
}
