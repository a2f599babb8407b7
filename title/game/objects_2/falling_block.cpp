// The falling piece's set-up and its flight step: gravity, quadratic drag, the move, and the
// release below the release height that tells the zone's listeners and drops the zone's key entry.
#include "title/game/objects_2/falling_block.h"

#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/common/layouts.h"
#include "title/game/objects_2/objects_2.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"

namespace {
namespace F = FallingPieceObject;
}  // namespace

// EAX = 2, or -1 when no model could be attached.
GUEST_FUNCTION(0x4DF20, FallingPiece_Setup) {
  uint32_t self = c.g_ecx;
  guest_fill32(self + F::kVelocity, 0, 4);
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, F::kVariant, F::kModelType, 0u, 0u, 1u);
  if (c.g_eax == 0) {
    c.g_eax = 0xFFFFFFFFu;
    return c.ret(0);
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) c.icall_this(site(2), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, F::kGroupMask);
  c.g_eax = 2;
  c.ret(0);
}

// The step from the store of the last velocity component on: ST0 = that component after the drag,
// ECX = the object, its scene position not yet moved. EAX = 2, or -1 once released.
GUEST_FUNCTION(0x4E09E, FallingPiece_FlightStep_Entry4E09E) {
  uint32_t self = c.g_ecx;
  stf32(self + F::kVelocity + Vec4::kW, static_cast<float>(c.fpop()));
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t pos = scene + SceneObjectApi::kPosition;
  double dt = ldf32(guest_data::BaseOverFrameRate);
  float moved[4];
  for (uint32_t i = 0; i < 4; ++i) {
    moved[i] = static_cast<float>(c.fprec_add(ldf32(pos + 4 * i), c.fprec_mul(ldf32(self + F::kVelocity + 4 * i), dt)));
  }
  for (uint32_t i = 0; i < 4; ++i) stf32(pos + 4 * i, moved[i]);
  st8(scene + SceneObjectApi::kWorldValid, 0);
  if (!(static_cast<double>(moved[1]) < ldf32(guest_data::Float_2FE658))) {
    c.g_eax = 2;
    return c.ret(0);
  }
  c.icall_this(site(1), guest_addr::ListenerRegistry_NotifyKey, guest_data::ListenerRegistry,
               ld32(self + GameObject::kListenerEntry), F::kNotifyKey1, F::kNotifyKey2, F::kNotifyMessage);
  c.icall_this(site(2), guest_addr::FindSmallObjectByKeys, guest_data::SmallObjectRegistry, F::kModelType, 0u);
  uint32_t zone = c.g_eax;
  if (zone != 0) {
    c.vcall(site(3), zone, 0);
    if (class_chain_contains(c.g_eax, guest_data::ZoneControlSmallObject_TypeDescriptor)) {
      c.icall_this(site(4), guest_addr::ZoneControl_RemoveKeyEntry, zone);
    }
  }
  c.g_eax = 0xFFFFFFFFu;
  c.ret(0);
}

GUEST_FUNCTION(0x4DF80, FallingPiece_FlightStep) {
  uint32_t self = c.g_ecx;
  uint32_t v = self + F::kVelocity;
  double dt = ldf32(guest_data::BaseOverFrameRate);
  stf32(v + Vec4::kY, static_cast<float>(c.fprec_sub(ldf32(v + Vec4::kY),
                                                     c.fprec_mul(ldf32(guest_data::ProximityStrengthScale), dt))));
  double s = 0.0;
  for (uint32_t i = 0; i < 4; ++i) {
    double x = ldf32(v + 4 * i);
    s = i == 0 ? c.fprec_mul(x, x) : c.fprec_add(s, c.fprec_mul(x, x));
  }
  double zero = ldf32(guest_data::FloatZero);
  double speed = s < zero ? zero : c.fprec_sqrt(s);
  double k = c.fprec_mul(ldf32(guest_data::Float_2FE58C), -speed);
  for (uint32_t i = 0; i < 3; ++i) {
    double x = ldf32(v + 4 * i);
    stf32(v + 4 * i, static_cast<float>(c.fprec_add(x, c.fprec_mul(x, k))));
  }
  double w = ldf32(v + Vec4::kW);
  c.fpush(c.fprec_add(w, c.fprec_mul(w, k)));
  c.g_ecx = self;
  FallingPiece_FlightStep_Entry4E09E();
}
