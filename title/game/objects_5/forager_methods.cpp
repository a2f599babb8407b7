// Methods of the two foragers: the diving forager's start from a record and its impact spawns,
// and the path forager's set-up.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/objects_5/objects_5.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_5.h"

namespace {

constexpr uint32_t kForagerNone = 0x04000000;
constexpr uint32_t kForagerImpactSound = 0x1AF00171;
constexpr uint32_t kForagerSpawnScale = 0x3F800000u;  // 1.0
constexpr uint32_t kForagerScale = 0x3DCCCCCDu;       // 0.1
constexpr uint32_t kForagerTimerBit = 0x2;
constexpr uint32_t kForagerFlags = 1;

}  // namespace

// (ignored, record): a waiting forager takes its position and target from the record.
GUEST_FUNCTION(0x68380, DivingForager_StartFromRecord) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(1);
  if (ld32(self + GameObject::kBehaviourState) == 0 && record != 0) {
    uint32_t sub = ld32(record + ForagerStartRecord::kSub);
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    guest_copy(scene + SceneObjectApi::kPosition, ld32(sub + ForagerStartRecord::kSubPosition), Vec4::kSize);
    st8(scene + SceneObjectApi::kWorldValid, 0);
    st32(self + GameObject::kBehaviourState, 1);
    st32(self + DivingForager::kTargetId, ld32(sub + ForagerStartRecord::kSubId));
  }
  c.ret(8);
}

// The two impact objects spawned at the forager, then the impact sound.
GUEST_FUNCTION(0x683E0, DivingForager_SpawnImpact) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t item = object_interface_model_item_of_scene(scene);
  // The forager has its model here; without one there is no owner word to pass on.
  uint32_t owner = item == 0 ? 0 : ld32(item + FirstAttachment::kResource);
  {
    GuestLocal p(c, Vec4::kSize);
    guest_copy(p.addr(), scene + SceneObjectApi::kPosition, Vec4::kSize);
    uint32_t o = guest_data::DefaultOrientation;
    uint32_t n = 0;
    for (uint32_t field : {DivingForager::kImpactA, DivingForager::kImpactB}) {
      uint32_t id = ld32(self + field);
      ++n;
      if (id == kForagerNone) continue;
      c.icall_cdecl(site(n), guest_addr::SpawnAtPosition, owner, id, ld32(p + Vec4::kX), ld32(p + Vec4::kY),
                    ld32(p + Vec4::kZ), ld32(p + Vec4::kW), ld32(o + Vec4::kX), ld32(o + Vec4::kY),
                    ld32(o + Vec4::kZ), ld32(o + Vec4::kW), 0u, kForagerSpawnScale);
    }
    c.icall_cdecl(site(3), guest_addr::Sound_StartAtPoint, kForagerImpactSound, p.addr());
  }
  c.ret(0);
}

// No target; on half of the draws a random timer; the scale and flags. EAX = 2.
GUEST_FUNCTION(0x68550, PathForager_Setup) {
  uint32_t self = c.g_ecx;
  st32(self + PathForager::kTargetId, 0);
  c.icall_this(site(1), guest_addr::Random_Int, guest_data::GameRandomSeed);
  if ((c.g_eax & kForagerTimerBit) != 0) {
    c.icall_this(site(2), guest_addr::Random_Float, guest_data::GameRandomSeed);
    double r = c.fpop();
    double t = c.fprec_mul(r, static_cast<double>(ldf32(guest_data::Float_30A204)));
    t = c.fprec(t + static_cast<double>(ldf32(guest_data::FloatTenth)));
    stf32(self + PathForager::kTimer + CountdownTimer::kRemaining, static_cast<float>(t));
    st32(self + PathForager::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  }
  st32(self + GameObject::kFloat620, kForagerScale);
  c.icall_this(site(4), guest_addr::GameObject_ApplyStoredScale, self);
  c.icall_this(site(5), guest_addr::GameObject_SetFlags, self, kForagerFlags);
  c.g_eax = 2;
  c.ret(0);
}
