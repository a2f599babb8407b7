// The patrol thrower's guard mode: it keeps its place, turns back to its home heading while the
// character is out of reach, and attacks when the character comes into its band.
#include "runtime/core/guest.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_8/world_entities_8.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_world_entities_8.h"

namespace {

namespace PT = PatrolThrower;

}  // namespace

// (unused word address): AL = 1 when the animation is one of this mode's, else 0.
GUEST_FUNCTION(0x19CA90, PatrolThrowerObject_GuardStep) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // Turns home only while the character is beyond the radius. The angle difference is wrapped
  // before it is scaled, so the turn goes the short way round, and each step covers only a part of
  // what is left.
  if (ldf32(self + PT::kDistance) > ldf32(self + PT::kRadius) && scene != 0) {
    double y = ldf32(scene + EntityScene::kYaw);
    // The yaw is about to change, so the scene object's world data is marked as no longer valid.
    st8(scene + EntityScene::kWorldValid, 0);
    c.icall_cdecl(site(1), guest_addr::WrapAngle, static_cast<float>(c.fprec(static_cast<double>(ldf32(self + PT::kHomeYaw)) - y)));
    double turn = c.fprec_mul(static_cast<double>(ldf32(guest_data::FloatTenth)), c.fpop());
    stf32(scene + EntityScene::kYaw, static_cast<float>(c.fprec(y + turn)));
  }
  auto request = [&](uint32_t at, uint32_t id, float phase) {
    c.icall_this(at, guest_addr::Object_RequestAnimationWithPhase, self, id, phase, 0u);
  };
  auto loop = [&](uint32_t at) { c.icall_this(at, guest_addr::Object_SetPhase1028, self, PT::kRandomPhase); };
  // react and hit both answer true when the called check has dealt with this step. Where both are
  // used, react comes first and a true answer keeps hit from being called.
  auto react = [&](uint32_t at) {
    c.icall_this(at, guest_addr::WanderingShooter_CheckCharacterFlags, self);
    return c.al() != 0;
  };
  auto hit = [&](uint32_t at) {
    c.icall_this(at, guest_addr::HitDropObject_UpdateHitAnimation, self);
    return c.al() != 0;
  };
  // The called method leaves its answer on the floating-point stack, so the pop has to stay even
  // though the value is dropped.
  auto step34 = [&](uint32_t at) {
    c.vcall(at, self, GuardStep::kSlotStep, 0.1f);
    c.fpop();  // the value it answers is not used
  };
  // These four are read before any of the calls below and keep their values for the whole step.
  // The phase and event are read from the object when needed, after those calls.
  bool ended = ld8(self + PT::kEnded) != 0;
  float d = ldf32(self + PT::kDistance);
  float radius = ldf32(self + PT::kRadius);
  uint32_t id = ld32(self + PT::kAnimation);
  bool handled = true;
  // The phase decides the way out of kRest: below the middle value the part is switched on and
  // kWait follows, otherwise kWatch does.
  if (id == PT::kRest) {
    if (!hit(site(2))) {
      float mid = ldf32(guest_data::FloatOneAndHalf);
      if (ldf32(self + PT::kPhase) > mid) step34(site(3));
      if (ended) {
        if (ldf32(self + PT::kPhase) < mid) {
          c.icall_this(site(4), guest_addr::AnimationKeyedSpawner_SwitchOn, self, PT::kPart);
          request(site(5), PT::kWait, PT::kRandomPhase);
        } else {
          request(site(6), PT::kWatch, PT::kRandomPhase);
        }
      }
    }
  } else if (id == PT::kWait) {
    if (!hit(site(7))) {
      // The countdown is asked about only inside the radius. Outside, running stays true and kWait
      // just loops; inside, kRest is requested as soon as the countdown is over, without waiting
      // for the animation to end.
      bool running = true;
      if (d < radius) {
        c.icall_this(site(8), guest_addr::PhasedObject_IsCountdownAbove, self);
        running = c.al() != 0;
      }
      if (d < radius && !running) {
        request(site(9), PT::kRest, 2.0f);
      } else if (ended) {
        loop(site(10));
      }
    }
  } else if (id == PT::kRearm) {
    if (!react(site(11)) && !hit(site(12))) {
      if (ld32(self + PT::kEvent) == PT::kEventRearm)
        c.icall_this(site(13), guest_addr::AnimationKeyedSpawner_SwitchOn, self, PT::kPart);
      if (ended) request(site(14), PT::kLookOut, 0.0f);
    }
  } else if (id == PT::kWatch) {
    if (!react(site(15)) && !hit(site(16))) {
      step34(site(17));
      // The order matters: the near limit is tested first, then the band for an attack, then
      // beyond the radius. A distance in none of these, such as one exactly at the radius, keeps
      // kWatch looping.
      if (d < ldf32(guest_data::Float_2F7754)) {
        request(site(18), PT::kStrike, PT::kRandomPhase);
      } else if (d > ldf32(guest_data::FloatTen) && d < radius) {
        request(site(19), PT::kAttack, PT::kRandomPhase);
      } else if (d > radius) {
        request(site(20), PT::kRest, 0.0f);
      } else if (ended) {
        loop(site(21));
      }
    }
  } else if (id == PT::kAttack) {
    if (!react(site(22)) && !hit(site(23))) {
      step34(site(24));
      // The part is switched off before the launch, and kRearm or kRest has to switch it on again.
      if (ld32(self + PT::kEvent) == PT::kEventThrow) {
        c.icall_this(site(25), guest_addr::AnimationKeyedSpawner_SwitchOff, self, PT::kPart);
        c.icall_this(site(26), guest_addr::PatrolThrowerObject_LaunchAtCharacter, self);
      }
      if (ended) {
        // The distance is read afresh here. Inside the inner radius the guard rearms at once;
        // otherwise it rests and starts the countdown that kWait tests.
        if (ldf32(self + PT::kDistance) < ldf32(self + PT::kInnerRadius)) {
          request(site(27), PT::kRearm, PT::kRandomPhase);
        } else {
          request(site(28), PT::kRest, 1.0f);
          c.icall_this(site(29), guest_addr::PhasedObject_SetCountdownRandom, self, ldf32(self + PT::kDelay), -1.0f);
        }
      }
    }
  } else {
    // Only an animation this mode does not know answers 0, which tells the behaviour step to run
    // its shared switch. A known one answers 1 even if nothing was done.
    handled = false;
  }
  c.set_al(handled ? 1 : 0);
  // Removes the one argument the behaviour step pushes, the address of a scratch word that is not
  // read here.
  c.ret(4);
}
