// The leaper's set-up, the polygon area's outline builder and binding, and the set-up of the host
// that carries the polygon area through its rate node.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_3/world_entities_3.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_3.h"

namespace {

constexpr uint32_t kSetupFailed = 0xFFFFFFFFu;
constexpr uint32_t kSetupModelType = 0x03000002u;
constexpr uint32_t kSetupNoSubObject = 0x0D000000u;
constexpr float kSetupItemRate = 60.0f;

void setup_answer(GuestContext& c, uint32_t v, uint32_t pops) {
  c.g_eax = v;
  c.ret(pops);
}

}  // namespace

// EAX = 2 ready, -1 refused: model, path, the measured leap, then idle on the first point.
GUEST_FUNCTION(0x172CD0, Leaper_Setup) {
  uint32_t self = c.g_ecx;
  if (ld32(self + RegisteredObject::kSceneObject) == 0) return setup_answer(c, kSetupFailed, 0);
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, kSetupModelType, 0u, 0u, 0u, 1u);
  uint32_t item = c.g_eax;
  if (item == 0) return setup_answer(c, kSetupFailed, 0);
  c.icall_this(site(2), guest_addr::RateNode_SetRate, item, kSetupItemRate);
  uint32_t record = ld32(self + RegisteredObject::kResourceNode);
  if (record == 0) return setup_answer(c, kSetupFailed, 0);
  st32(self + Leaper::kPathId, ld32(record + AreaRecord::kLeaperPathId));
  uint32_t sub = ld32(record + AreaRecord::kAssetId);
  if (sub != kSetupNoSubObject) c.icall_this(site(3), guest_addr::AnimatedModel_SetOverlayId, item, sub);
  st32(self + LeaperWalk::kPathMode, ld32(record + AreaRecord::kFlags));
  c.icall_this(site(4), guest_addr::Leaper_MeasureLeapOffset, self);
  st8(self + Leaper::kNextScaleMode, 0);
  c.icall_this(site(5), guest_addr::Leaper_PlaceAtPathStart, self);
  st32(self + GameObject::kEventId, 0);
  c.icall_this(site(6), guest_addr::GameObject_RequestAnimation, self, LeaperAnim::kIdle);
  st32(self + GameObject::kBehaviourState, LeaperAnim::kStateIdle);
  st8(self + Leaper::kStopFlag, 0);
  st32(self + Leaper::kStepLength, 0);
  setup_answer(c, 2, 0);
}

// (record): AL = 1 once the outline of the record's point list, the spawn centre, the particle
// count, the jitter and the flags are taken; 0 without a record or an outline block.
GUEST_FUNCTION(0x172D90, PolygonAreaNode_BuildOutline) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  st32(self + PolygonAreaNode::kSpread, AreaRecord::kSpreadBits);
  if (record == 0) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  c.icall_this(site(1), guest_addr::AssetManager_Find, guest_data::AssetManager, ld32(record + AreaRecord::kAssetId));
  uint32_t asset = c.g_eax;
  if (asset != 0) {
    int32_t count = lds32(asset + PointListAsset::kCount);
    st32(self + PolygonAreaNode::kVertexCount, static_cast<uint32_t>(count));
    c.icall_cdecl(site(2), guest_addr::MemAlloc, OutlineVertex::kSize * static_cast<uint32_t>(count), 0u);
    uint32_t outline = c.g_eax;
    st32(self + PolygonAreaNode::kOutline, outline);
    if (outline == 0) {
      c.set_al(0);
      c.ret(4);
      return;
    }
    int32_t offset = lds32(asset + PointListAsset::kTableOffset);
    uint32_t points = asset + PointListAsset::kTableOffset + static_cast<uint32_t>(offset);
    // An empty point list has no first point and no closing edge: nothing is written outside the
    // (empty) outline.
    if (count > 0) {
      st32(self + PolygonAreaNode::kFloor, ld32(points + PointEntry::kY));
      for (int32_t i = 0; i < count; ++i) {
        uint32_t e = outline + static_cast<uint32_t>(i) * OutlineVertex::kSize;
        uint32_t p = points + static_cast<uint32_t>(i) * PointEntry::kSize;
        st32(e + OutlineVertex::kX, ld32(p + PointEntry::kX));
        st32(e + OutlineVertex::kDx, ld32(p + PointEntry::kY));
        st32(e + OutlineVertex::kZ, ld32(p + PointEntry::kZ));
        st32(e + OutlineVertex::kDz, 0);
      }
      auto delta = [&](uint32_t e, uint32_t next) {
        stf32(e + OutlineVertex::kDx, ldf32(e + OutlineVertex::kX) - ldf32(next + OutlineVertex::kX));
        stf32(e + OutlineVertex::kDz, ldf32(e + OutlineVertex::kZ) - ldf32(next + OutlineVertex::kZ));
      };
      for (int32_t i = 1; i < count; ++i)
        delta(outline + static_cast<uint32_t>(i - 1) * OutlineVertex::kSize,
              outline + static_cast<uint32_t>(i) * OutlineVertex::kSize);
      delta(outline + static_cast<uint32_t>(count - 1) * OutlineVertex::kSize, outline);
    }
  }
  st32(self + PolygonAreaNode::kSpawnCentre + Vec4::kX, ld32(record + AreaRecord::kX));
  st32(self + PolygonAreaNode::kSpawnCentre + Vec4::kZ, ld32(record + AreaRecord::kZ));
  st32(self + PolygonAreaNode::kSpawnCentre + Vec4::kW, 0);
  st32(self + PolygonAreaNode::kSpawnCentre + Vec4::kY, ld32(self + PolygonAreaNode::kFloor));
  st32(self + PolygonAreaNode::kInitialCount,
       static_cast<uint32_t>(lds32(record + AreaRecord::kParticles) / AreaRecord::kRecordsPerParticle));
  c.icall_this(site(3), guest_addr::PolygonAreaNode_SetJitterAmplitude, self, ld32(record + AreaRecord::kJitter));
  st32(self + PolygonAreaNode::kFlags, ld32(record + AreaRecord::kFlags));
  c.set_al(1);
  c.ret(4);
}

// (record): AL = 1 when the outline was built and the particles populated for the current camera.
GUEST_FUNCTION(0x172F60, PolygonAreaNode_Bind) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), PolygonAreaNode_BuildOutline, self, c.arg(0));
  if (c.al() == 0) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  if (owner != 0 && ld32(owner + CameraOwner::kCurrent) != 0) {
    c.icall_this(site(2), guest_addr::PolygonAreaNode_PopulateParticles, self);
    c.set_al(1);
  } else {
    c.set_al(0);
  }
  c.ret(4);
}

// EAX = 2 ready, -1 refused: registers the area node's descriptor, makes the rate node from the
// host's type record, binds the area mapped to it and attaches the rate node.
GUEST_FUNCTION(0x1731D0, PolygonAreaHost_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t record = ld32(self + RegisteredObject::kResourceNode);
  if (record == 0) return setup_answer(c, kSetupFailed, 0);
  c.icall_this(site(1), guest_addr::Object_EnsureSub212, ld32(guest_data::CameraOwnerPtr));
  uint32_t map = c.g_eax;
  if (map != 0)
    c.icall_this(site(2), guest_addr::KeyValueArray_Set, map, PolygonAreaNode::kDescriptorKey,
                 guest_data::PolygonAreaNode_TypeDescriptor);
  c.icall_std(site(3), guest_addr::Class05RateNode_New);
  uint32_t node = c.g_eax;
  if (node == 0) return setup_answer(c, kSetupFailed, 0);
  c.icall_cdecl(site(4), guest_addr::SortedKeyTable_Find, ld32(record + AreaRecord::kTypeKey));
  c.vcall(site(5), node, AreaRecord::kSlotTypeRecord, c.g_eax, ld32(record + AreaRecord::kTypeArg));
  bool ok = c.al() != 0;
  // Without the camera owner's map there is no area to look up.
  if (ok && map != 0) {
    c.icall_this(site(6), guest_addr::KeyValueArray_Get, map, node);
    uint32_t area = c.g_eax;
    if (area != 0) {
      c.call_this(site(7), PolygonAreaNode_Bind, area, record);
      ok = c.al() != 0;
    }
  }
  if (!ok) {
    c.vcall(site(8), node, 0, 1u);
    return setup_answer(c, kSetupFailed, 0);
  }
  c.icall_this(site(9), guest_addr::SceneObject_Attach, ld32(self + RegisteredObject::kSceneObject), node);
  setup_answer(c, 2, 0);
}
