// The opponent's outside effects of its phase: the area controller's extra packages and value, the
// health gauge shown on the on-screen display, and the stage step with its phase-2 object.
#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/common/layouts.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/state_object/twenty_five_state_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_state_object.h"

namespace {

constexpr uint32_t kStageLimit = 3;
constexpr uint32_t kPhaseWithObject = 2;
constexpr uint32_t kPhaseTwoModel = 0x04000290;
constexpr uint32_t kPhaseTwoWord = 2;

// Whether the small object found is an area controller: its class descriptor (slot 0) or one of
// the descriptors reached from it is the controller's.
bool area_is_controller(GuestContext& c, uint32_t ret, uint32_t so) {
  c.vcall(ret, so, TwentyFiveStateObject::kSlotDescriptor);
  return class_chain_contains(c.g_eax, guest_data::TypeDescriptor2F7618);
}

// The area object at the character; 0 when there is none or it is no area controller.
uint32_t area_at_character(GuestContext& c, GuestSite site) {
  c.icall_cdecl(site(1), guest_addr::FindSmallObjectAtCharacter, 0u);
  uint32_t so = c.g_eax;
  if (so == 0 || !area_is_controller(c, site(2), so)) return 0;
  return so;
}

// The area object registered with the key 0x01000087, when it is an area controller.
uint32_t area_by_key(GuestContext& c, uint32_t ret_find, uint32_t ret_class) {
  c.icall_this(ret_find, guest_addr::FindSmallObjectByKeys, guest_data::SmallObjectRegistry, TwentyFiveIds::kAreaKey,
               0u);
  uint32_t so = c.g_eax;
  if (so == 0 || !area_is_controller(c, ret_class, so)) return 0;
  return so;
}

}  // namespace

GUEST_FUNCTION(0xB04A0, TwentyFiveStateObject_AcquireAreaPackages) {
  uint32_t self = c.g_ecx;
  if (ld8(self + TwentyFiveStateObject::kAreaPackagesHeld) != 0) {
    c.ret(0);
    return;
  }
  st8(self + TwentyFiveStateObject::kAreaPackagesHeld, 1);
  uint32_t so = area_at_character(c, site);
  if (so == 0) {
    c.ret(0);
    return;
  }
  c.g_ecx = so;
  c.ijump(guest_addr::StageSwitchObject_AcquirePackages);
}

GUEST_FUNCTION(0xB0460, TwentyFiveStateObject_ReleaseAreaPackages) {
  uint32_t self = c.g_ecx;
  if (ld8(self + TwentyFiveStateObject::kAreaPackagesHeld) != 1) {
    c.ret(0);
    return;
  }
  st8(self + TwentyFiveStateObject::kAreaPackagesHeld, 0);
  uint32_t so = area_at_character(c, site);
  if (so == 0) {
    c.ret(0);
    return;
  }
  c.g_ecx = so;
  c.ijump(guest_addr::StageSwitchObject_ReleasePackages);
}

// The controller takes the phase as its value; the gauge becomes 1 - phase x step, not below 0.
GUEST_FUNCTION(0xB06F0, TwentyFiveStateObject_SyncPhaseGauge) {
  uint32_t self = c.g_ecx;
  uint32_t so = area_by_key(c, site(1), site(2));
  if (so != 0) {
    c.icall_this(site(3), guest_addr::StageSwitchObject_SetModeAndSound, so, ld32(self + TwentyFiveStateObject::kPhase));
  }
  double p = static_cast<double>(lds32(self + TwentyFiveStateObject::kPhase));
  double g = c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) -
                     c.fprec_mul(p, static_cast<double>(ldf32(guest_data::PortalFadeScale))));
  stf32(self + TwentyFiveStateObject::kGauge, static_cast<float>(g));
  if (static_cast<double>(ldf32(self + TwentyFiveStateObject::kGauge)) <
      static_cast<double>(ldf32(guest_data::FloatZero))) {
    stf32(self + TwentyFiveStateObject::kGauge, 0.0f);
  }
  st32(ld32(guest_data::GameStateInGameScreen) + OpponentHud::kGauge, ld32(self + TwentyFiveStateObject::kGauge));
  c.ret(0);
}

// Before phase 3: one more stage (at most 3) of linked objects around the character. Then the
// controller's value, and in phase 2 the object bound to the opponent's hand point.
GUEST_FUNCTION(0xB0790, TwentyFiveStateObject_AdvanceStage) {
  uint32_t self = c.g_ecx;
  if (lds32(self + TwentyFiveStateObject::kPhase) < 3) {
    uint32_t stage = ld32(self + TwentyFiveStateObject::kStageCounter);
    if (stage < kStageLimit) st32(self + TwentyFiveStateObject::kStageCounter, stage + 1);
    GuestLocal point(c, Vec4::kSize);
    uint32_t cp = ld32(ld32(guest_data::ActiveCharacter) + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition;
    guest_copy(point.addr(), cp, Vec4::kSize);
    c.icall_this(site(1), guest_addr::EventObjectBase_SpawnRing, self, ld32(self + TwentyFiveStateObject::kStageCounter),
                 point.addr());
  }
  uint32_t so = area_by_key(c, site(2), site(3));
  if (so != 0) {
    c.icall_this(site(4), guest_addr::StageSwitchObject_SetMode, so, ld32(self + TwentyFiveStateObject::kPhase), 0u);
  }
  if (ld32(self + TwentyFiveStateObject::kPhase) == kPhaseWithObject) {
    uint32_t v = guest_data::DefaultOrientation;
    c.icall_cdecl(site(5), guest_addr::CreateTypedObject, TwentyFiveIds::kAreaKey, kPhaseTwoModel, ld32(v + Vec4::kX),
                  ld32(v + Vec4::kY), ld32(v + Vec4::kZ), ld32(v + Vec4::kW), ld32(v + Vec4::kX), ld32(v + Vec4::kY),
                  ld32(v + Vec4::kZ), ld32(v + Vec4::kW), kPhaseTwoWord, 1.0f);
    uint32_t o = c.g_eax;
    if (o != 0) {
      c.icall_this(site(6), guest_addr::SpawnedObject_BindToObjectById, o, ld32(self + RegisteredObject::kSerialId),
                   TwentyFiveIds::kPointHand, 0u, 0u);
      if (c.al() == 0) {
        st32(o + GameObject::kFlags, ld32(o + GameObject::kFlags) | TwentyFiveIds::kReleaseBit);
      } else {
        st32(self + TwentyFiveStateObject::kPhaseTwoObjectId, ld32(o + RegisteredObject::kSerialId));
      }
    }
  }
  c.ret(0);
}
