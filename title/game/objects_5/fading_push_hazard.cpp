// The fading push hazard's set-up: its model, a random active time and a random heading.
#include "runtime/core/guest.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/objects_5/objects_5.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_5.h"

namespace {

constexpr uint32_t kHazardVariant = 0x02000186;
constexpr uint32_t kHazardModelType = 0x010000EE;
constexpr uint32_t kHazardSpread = 5;

}  // namespace

// EAX = 2, or -1 when the model cannot be attached.
GUEST_FUNCTION(0x6D600, FadingPushHazard_Setup) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, kHazardVariant, kHazardModelType, 0u, 0u, 1u);
  uint32_t node = c.g_eax;
  if (node == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(2), guest_addr::Random_Int, guest_data::GameRandomSeed);
  uint32_t n = c.g_eax % kHazardSpread;
  stf32(self + FadingPushHazard::kActiveTimer + CountdownTimer::kRemaining,
        static_cast<float>(c.fprec(static_cast<double>(n) + static_cast<double>(ldf32(guest_data::FloatFive)))));
  st32(self + FadingPushHazard::kActiveTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  c.icall_this(site(3), guest_addr::Random_Float, guest_data::GameRandomSeed);
  double r = c.fpop();
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  stf32(scene + SceneObjectApi::kYaw, static_cast<float>(c.fprec(r * static_cast<double>(ldf32(guest_data::FloatTwoPi)))));
  st8(scene + SceneObjectApi::kWorldValid, 0);
  st16(node + FadingPushHazard::kModelFlags, ld16(node + FadingPushHazard::kModelFlags) | FadingPushHazard::kModelFade);
  c.g_eax = 2;
  c.ret(0);
}
