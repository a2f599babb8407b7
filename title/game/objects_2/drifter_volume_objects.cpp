// Creation of the drifter, falling piece and trigger volume objects, the drifter's step and
// lifetime tick, and the trigger volume's set-up. The creators run inside the compiler's exception
// frame in the title; no document gives its handler, so the frame stays out.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/listeners/listener_registry.h"
#include "title/game/objects_2/falling_block.h"
#include "title/game/objects_2/objects_2.h"
#include "title/game/objects_2/trigger_volume.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

// MemAlloc(size, 0) and the GameObject base with the class's table; 0 when the allocation fails.
uint32_t drifter_group_create(GuestContext& c, GuestSite& site, uint32_t size, uint32_t vtable) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, block);
    st32(block, vtable);
  }
  return block;
}

}  // namespace

// EAX = the new object, or 0; its lifetime starts run out.
GUEST_FUNCTION(0x510A0, Drifter_Create) {
  uint32_t block = drifter_group_create(c, site, DrifterObject::kSize, guest_data::DrifterObject_vtable);
  if (block != 0) {
    st32(block + DrifterObject::kTimer + CountdownTimer::kRemaining, 0);
    st32(block + DrifterObject::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  }
  c.g_eax = block;
  c.ret(0);
}

GUEST_ENTRY(0x51120, Drifter_Create_Entry51120, Drifter_Create);

GUEST_FUNCTION(0x51130, FallingPiece_Create) {
  c.g_eax = drifter_group_create(c, site, FallingPieceObject::kSize, guest_data::FallingPieceObject_vtable);
  c.ret(0);
}

GUEST_ENTRY(0x511A0, FallingPiece_Create_Entry511A0, FallingPiece_Create);

GUEST_FUNCTION(0x511B0, TriggerVolume_Create) {
  c.g_eax = drifter_group_create(c, site, TriggerVolumeObject::kSize, guest_data::TriggerVolumeObject_vtable);
  c.ret(0);
}

GUEST_ENTRY(0x51220, TriggerVolume_Create_Entry51220, TriggerVolume_Create);

// (one word, not read), pops 4; EAX = 1 while the lifetime runs, else 0.
GUEST_FUNCTION(0x4EC60, Drifter_TickTimer) {
  uint32_t timer = c.g_ecx + DrifterObject::kTimer;
  uint32_t remaining = timer + CountdownTimer::kRemaining;
  double zero = ldf32(guest_data::FloatZero);
  if (!(static_cast<double>(ldf32(remaining)) == zero)) {
    double elapsed = c.fprec_sub(ldf32(guest_data::GameClock), ldf32(timer + CountdownTimer::kLastClock));
    float left = static_cast<float>(c.fprec_sub(ldf32(remaining), elapsed));
    stf32(remaining, left);
    if (!(static_cast<double>(left) > zero)) st32(remaining, 0);
    st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  }
  c.g_eax = static_cast<double>(ldf32(remaining)) == zero ? 0u : 1u;
  c.ret(4);
}

// EAX = 2 while it drifts; -1 once its lifetime ran out and it left its object behind.
GUEST_FUNCTION(0x4EB20, Drifter_Step) {
  namespace D = DrifterObject;
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::CountdownTimer_TickRunning, self + D::kTimer);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (c.al() == 0) {
    GuestVec4 p{scene + SceneObjectApi::kPosition};
    c.icall_cdecl(site(2), guest_addr::CreateTypedObject, D::kReleasePackage, D::kReleaseType, ld32(p.at(0)),
                  ld32(p.at(1)), ld32(p.at(2)), ld32(p.at(3)), 0u, 0u, 0u, 0u, 0u, Objects2::kOneBits);
    c.g_eax = 0xFFFFFFFFu;
    return c.ret(0);
  }
  double limit = c.fprec_add(ldf32(self + D::kBaseHeight), ldf32(guest_data::FloatOne));
  bool above = static_cast<double>(ldf32(scene + SceneObjectApi::kPosition + Vec4::kY)) > limit;
  st32(self + D::kVelocity + Vec4::kY, above ? D::kSinkBits : 0u);
  double dt = ldf32(guest_data::BaseOverFrameRate);
  {
    GuestLocal step(c, Vec4::kSize);
    for (uint32_t k = 0; k < 4; ++k) {
      stf32(step + 4 * k, static_cast<float>(c.fprec_mul(ldf32(self + D::kVelocity + 4 * k), dt)));
    }
    c.icall_this(site(3), guest_addr::SceneObject_Translate, scene, step.addr());
  }
  c.g_eax = 2;
  c.ret(0);
}

// EAX = 2, or -1 when the volume's record cannot be read.
GUEST_FUNCTION(0x4ECD0, TriggerVolume_Init) {
  namespace T = TriggerVolumeObject;
  uint32_t self = c.g_ecx;
  st8(self + T::kArmed, 0);
  st32(self + T::kMode, 0);
  st32(self + T::kCondition, 0);
  st32(self + T::kAssetId, Objects2::kNoAssetId);
  st32(self + T::kAssetRef, 0);
  st32(self + T::kRadius2, 0);
  c.vcall(site(1), self, Objects2::kSlotSetFlags37, 0u, 0u);
  uint32_t entry = c.g_eax;
  if (entry != 0) {
    st32(entry + ListenerEntry::kKey1, T::kListenerKey1);
    st32(entry + ListenerEntry::kKey2, Objects2::kAnySecondKey);
  }
  c.icall_this(site(2), guest_addr::TriggerVolume_ReadRecord, self);
  c.g_eax = c.g_eax == 0xFFFFFFFFu ? 0xFFFFFFFFu : 2u;
  c.ret(0);
}
