// The tinted owner object's constructor, type query and deleting destructor, and the point
// trigger that also applies a displacement near the shared marker point.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/objects_3/objects_3.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_state_object.h"

namespace {
namespace TO = TintedOwnerObject;
}  // namespace

GUEST_FUNCTION(0x55E60, TintedOwnerObject_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  st32(self, guest_data::TintedOwnerObject_vtable);
  st32(self + TO::kTimer + CountdownTimer::kRemaining, 0);
  st32(self + TO::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  guest_fill32(self + TO::kWords1020, 0, TO::kClearedWords);
  st32(self + TO::kWord1080, 0);
  st32(self + TO::kOwned, 0);
  st32(self + TO::kFloat1084, TO::kFloat1084Bits);
  st32(self + TO::kTypeA, TO::kTypeAValue);
  st32(self + TO::kTypeB, TO::kTypeBValue);
  st32(self + TO::kColourA, TO::kColourAValue);
  for (uint32_t i = 0; i < 4; ++i) st8(self + TO::kColourB + i, TO::kColourBBytes[i]);
  st32(self + TO::kFloat1100, TO::kFloat1100Bits);
  st32(self + TO::kFloat1104, TO::kFloat1104Bits);
  st32(self + TO::kTimer + CountdownTimer::kRemaining, TO::kTimerBits);
  st32(self + TO::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  st32(self + TO::kWord1116, 0);
  st32(self + TO::kFloat1120, TO::kFloat1120Bits);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x55F50, TintedOwnerObject_GetType) {
  c.g_eax = guest_data::TintedOwnerObject_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x55F60, TintedOwnerObject_DeletingDestructor) {
  deleting_dtor(c, site, guest_addr::TravellingBeam_Destruct);
}

// A 1,124-byte block with the tinted owner built in it and the trigger's table, or 0.
GUEST_FUNCTION(0x56580, PointTriggerObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, TO::kSize, 0u);
  uint32_t self = c.g_eax;
  if (self != 0) {
    c.call_this(site(2), TintedOwnerObject_Construct, self);
    st32(self, guest_data::PointTriggerObject_vtable);
    c.g_eax = self;
  }
  c.ret(0);
}

GUEST_FUNCTION(0x565F0, PointTriggerObject_CreateStub) { PointTriggerObject_Create(); }

// thiscall (position, displacement), pops 8; AL = 1 when the position lies within the squared
// radius of the marker point (x and z only): the listeners keyed 0x41000155 are told, the
// position moves by the displacement and the effect is spawned there.
GUEST_FUNCTION(0x55980, PointTriggerObject_TryApplyNearMarker) {
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg(0), d = c.arg(1);
  double dx = c.fprec_sub(ldf32(p + Vec4::kX), ldf32(guest_data::MarkerPoint + Vec4::kX));
  double dz = c.fprec_sub(ldf32(p + Vec4::kZ), ldf32(guest_data::MarkerPoint + Vec4::kZ));
  double s = c.fprec_add(c.fprec_mul(dz, dz), c.fprec_mul(dx, dx));
  if (!(s < ldf32(guest_data::FloatFour))) {
    c.set_al(0);
    c.ret(8);
    return;
  }
  c.icall_this(site(1), guest_addr::ListenerRegistry_NotifyKey, guest_data::ListenerRegistry,
               ld32(self + TO::kListenerEntry), TO::kNotifyKey1, TO::kNotifyKey2, TO::kNotifyMessage);
  GuestVec4 pv{p}, dv{d};
  for (int i = 0; i < 4; ++i) pv.set(i, static_cast<float>(c.fprec_add(pv.get(i), dv.get(i))));
  c.icall_std(site(2), guest_addr::Beam_SpawnHitSpark, p);
  c.set_al(1);
  c.ret(8);
}

GUEST_FUNCTION(0x55A10, PointTriggerObject_TryApply) {
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg(0), d = c.arg(1);
  c.icall_this(site(1), guest_addr::BeamEmitter_HitActiveCharacter, self, p, d);
  if (c.al() != 1) {
    c.call_this(site(2), PointTriggerObject_TryApplyNearMarker, self, p, d);
    c.set_al(c.al() == 1 ? 1 : 0);
  }
  c.ret(8);
}

GUEST_FUNCTION(0x56310, PointTriggerObject_Destruct) { c.ijump(guest_addr::TravellingBeam_Destruct); }

GUEST_FUNCTION(0x562F0, PointTriggerObject_DeletingDestructor) {
  deleting_dtor(c, site, PointTriggerObject_Destruct);
}
