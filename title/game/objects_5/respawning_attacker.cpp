// The respawning attacker: its per-frame update through idle, attacks, hit reaction, defeat and
// return, and its hit handling.
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/behaviour_object.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/objects_5/objects_5.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"

namespace {

constexpr uint32_t kRespIdle = 0x09000002;
constexpr uint32_t kRespAttackA = 0x09000012;
constexpr uint32_t kRespAttackB = 0x09000027;
constexpr uint32_t kRespHit = 0x09000028;
constexpr uint32_t kRespDefeat = 0x09000073;
constexpr uint32_t kRespReturn = 0x09000117;
constexpr uint32_t kRespEnded = 0x16000004;
constexpr uint32_t kRespStrike = 0x16000008;
constexpr uint32_t kRespMarker = 0x0400006A;
// Float bits, as the guest call takes its arguments as plain words.
constexpr uint32_t kRespTurnRate = 0x3DCCCCCDu;   // 0.1
constexpr uint32_t kRespPushScale = 0x41200000u;  // 10.0
constexpr uint32_t kRespHitKind = 32;
constexpr uint32_t kRespFatal = 0x800;
constexpr uint32_t kRespFlags = 63;
constexpr uint32_t kRespDefaultHits = 3;
constexpr float kRespCooldown = 0.2f;

void resp_anim(GuestContext& c, GuestSite site, int at, uint32_t self, uint32_t id, uint32_t value = 0) {
  c.icall_this(site(at), guest_addr::RequestAnimationEx, self, id, value, 0u);
}

// The callee leaves a value on the guest's FPU stack, which has to be popped although unused.
// Otherwise each turn would take up one more of the eight x87 registers.
void resp_turn(GuestContext& c, GuestSite site, int at, uint32_t self) {
  c.icall_this(site(at), guest_addr::GameObject_TurnTowardsTarget, self, kRespTurnRate);
  c.fpop();  // the angle it leaves is not used
}

double resp_distance(GuestContext& c, GuestSite site, int at, uint32_t self) {
  c.icall_this(site(at), guest_addr::GameObject_DistanceToTargetOrCharacter, self);
  return c.fpop();
}

void resp_group(GuestContext& c, GuestSite site, int at, uint32_t scene, uint32_t mask) {
  if (scene != 0) c.icall_this(site(at), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, mask);
}

// The defeat's hiding steps: the marker, the defeat animation, out of the groups and the list.
void resp_hide(GuestContext& c, GuestSite site, uint32_t self, uint32_t scene) {
  c.icall_cdecl(site(20), guest_addr::SpawnTypedObjectAtObject, kRespMarker, scene, 0u);
  resp_anim(c, site, 21, self, kRespDefeat);
}

// Kept apart from resp_hide so that RespawningAttacker_OnHit can start the return timer between
// the two.
void resp_leave(GuestContext& c, GuestSite site, uint32_t self, uint32_t scene) {
  resp_group(c, site, 22, scene, 0u);
  c.icall_this(site(23), guest_addr::GameObject_LeaveFlaggedList, self);
}

}  // namespace

// EAX = 2, or -1 when a defeat after a fatal hit has played out.
GUEST_FUNCTION(0x6D800, RespawningAttacker_Update) {
  // Event and animation are read once, before any request, so a frame runs one branch even if that
  // branch asks for another animation.
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_ApplyCameraAxes, self, self + RespawningAttacker::kParams);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t sp = scene + SceneObjectApi::kPosition;
  uint32_t event = ld32(self + GameObject::kEventId);
  uint32_t anim = ld32(self + GameObject::kCurrentAnimation);
  if (anim == kRespDefeat) {
    // Zero hits left marks a fatal defeat, because a defeat by ordinary hits refills the count
    // before it hides the object. Only the fatal one drops something and ends with -1.
    if (event == kRespEnded && ld32(self + RespawningAttacker::kHitsLeft) == 0) {
      c.icall_cdecl(site(2), guest_addr::RandomDirectionAndIdChoice, ld32(sp + Vec4::kX), ld32(sp + Vec4::kY),
                    ld32(sp + Vec4::kZ), ld32(sp + Vec4::kW), ld32(self + RespawningAttacker::kDropKind), 2u,
                    ld32(scene + SceneObjectApi::kYaw));
      c.g_eax = 0xFFFFFFFFu;
      c.ret(0);
      return;
    }
    c.icall_this(site(3), guest_addr::CountdownTimer_Update, self + RespawningAttacker::kTimer);
    // The answer is a bool in the low byte of eax, so the upper bits are masked off. With hits
    // left, the object may now return.
    if ((c.g_eax & 0xFF) != 0 && ld32(self + RespawningAttacker::kHitsLeft) != 0) {
      GuestLocal own(c, ObstacleInfo::kSize);
      GuestLocal other(c, ObstacleInfo::kSize);
      c.vcall(site(4), self, RespawningAttacker::kSlotObstacleInfo, own.addr());
      c.vcall(site(5), ld32(guest_data::ActiveCharacter), RespawningAttacker::kSlotObstacleInfo, other.addr());
      c.icall_cdecl(site(6), guest_addr::FlatDistanceFromActiveCharacter, sp);
      double d = c.fpop();
      double reach = c.fprec(static_cast<double>(ldf32(own + ObstacleInfo::kRadius)) +
                             static_cast<double>(ldf32(other + ObstacleInfo::kRadius)));
      // It returns only when the flat distance exceeds both radii together, so it does not
      // reappear inside the character. With radii 1.5 and 0.5, a distance of 2.0 keeps it hidden
      // and 2.1 brings it back.
      if (reach < d) resp_anim(c, site, 7, self, kRespReturn);
    }
  } else if (anim == kRespReturn) {
    if (event == kRespEnded) {
      resp_anim(c, site, 8, self, kRespIdle);
      // Undoes the zero mask that resp_leave set on defeat.
      resp_group(c, site, 9, scene, 1u);
      c.icall_this(site(10), guest_addr::GameObject_SetFlags, self, kRespFlags);
    }
  } else if (anim == kRespHit) {
    if (event == kRespEnded) resp_anim(c, site, 11, self, kRespIdle);
  } else if (anim == kRespIdle) {
    resp_turn(c, site, 12, self);
    double v = resp_distance(c, site, 13, self);
    bool near = v <= static_cast<double>(ldf32(guest_data::FloatFour));
    // The class state is asked for only within range, and both tests must pass before an attack
    // starts.
    if (near) {
      c.icall_cdecl(site(14), guest_addr::TestOwnerClassState, ld32(self + RegisteredObject::kResourceNode));
      near = (c.g_eax & 0xFF) != 0;
    }
    if (near) {
      c.icall_this(site(15), guest_addr::Random_Int, guest_data::GameRandomSeed);
      // Remainders 0 to 4 pick attack A and 5 to 9 attack B: a random 13 leaves 3, so A.
      resp_anim(c, site, 16, self, c.g_eax % 10 < 5 ? kRespAttackA : kRespAttackB);
    } else if (event == kRespEnded) {
      c.icall_this(site(17), guest_addr::Random_Float, guest_data::GameRandomSeed);
      float f = static_cast<float>(
          c.fprec_mul(c.fpop(), static_cast<double>(ldf32(guest_data::FloatTen))));
      // The idle restarts with a random number, scaled by FloatTen, as the request's value. It is
      // passed as float bits.
      resp_anim(c, site, 18, self, kRespIdle, std::bit_cast<uint32_t>(f));
    }
  } else if (anim == kRespAttackA || anim == kRespAttackB) {
    resp_turn(c, site, 24, self);
    if (event == kRespStrike) {
      // The range is tested again at the strike, so a target that moved away during the attack is
      // not hit.
      if (resp_distance(c, site, 25, self) <= static_cast<double>(ldf32(guest_data::FloatFour))) {
        c.vcall(site(26), self, RespawningAttacker::kSlotKind);
        // Saved at once, since a later call may overwrite eax.
        uint32_t r = c.g_eax;
        uint32_t tp = ld32(guest_data::ActiveCharacterSceneObject) + SceneObjectApi::kPosition;
        uint32_t dw[4];
        for (uint32_t i = 0; i < 4; ++i) {
          // Vector from this object to the character, each part rounded to float: from (2, 0, 3,
          // 1) to (5, 0, 3, 1) it is (3, 0, 0, 0).
          dw[i] = std::bit_cast<uint32_t>(static_cast<float>(
              c.fprec(static_cast<double>(ldf32(tp + 4 * i)) - static_cast<double>(ldf32(sp + 4 * i)))));
        }
        c.vcall(site(27), ld32(guest_data::ActiveCharacter), RespawningAttacker::kSlotCharacterHit, kRespHitKind, 0u, 1u,
                ld32(sp + Vec4::kX), ld32(sp + Vec4::kY), ld32(sp + Vec4::kZ), ld32(sp + Vec4::kW), dw[0], dw[1], dw[2],
                dw[3], kRespPushScale, r, 0u);
      }
    } else if (event == kRespEnded) {
      resp_anim(c, site, 28, self, kRespIdle);
    }
  }
  // Cleared so that the next update does not act on the same event again. The fatal exit above
  // returns before this.
  st32(self + GameObject::kEventId, 0);
  c.g_eax = 2;
  c.ret(0);
}

// (hit record): EAX = 1.
GUEST_FUNCTION(0x6DB60, RespawningAttacker_OnHit) {
  uint32_t self = c.g_ecx;
  uint32_t f = ld32(c.arg(0) + HitRecord::kFlags);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // The animation is not tested here, so a fatal hit also lands while the object is hidden by an
  // ordinary defeat, and turns that into a final one. With the count already 0 it does nothing.
  if ((f & kRespFatal) != 0 && ld32(self + RespawningAttacker::kHitsLeft) != 0) {
    st32(self + RespawningAttacker::kHitsLeft, 0);
    resp_hide(c, site, self, scene);
    resp_leave(c, site, self, scene);
  }
  // Read after the fatal branch, which may have changed it. Ordinary hits do not count while the
  // defeat animation is current.
  if (ld32(self + GameObject::kCurrentAnimation) != kRespDefeat) {
    c.icall_this(site(1), guest_addr::CountdownTimer_Update, self + RespawningAttacker::kTimer);
    // The timer must have run out, which keeps hits in quick succession from each taking one off.
    // The flag test keeps a fatal hit from being counted twice.
    if ((c.g_eax & 0xFF) != 0 && (f & kRespFatal) == 0) {
      int32_t left = lds32(self + RespawningAttacker::kHitsLeft) - 1;
      st32(self + RespawningAttacker::kHitsLeft, static_cast<uint32_t>(left));
      uint32_t timer = self + RespawningAttacker::kTimer;
      if (left == 0) {
        uint32_t hits = ld32(ld32(self + RegisteredObject::kResourceNode) + RespawningAttacker::kNodeHits);
        // The refill must not be 0, or the update would take this defeat for a fatal one. With 3
        // hits, the first two play the reaction and the third refills to 3 and hides the object.
        st32(self + RespawningAttacker::kHitsLeft, hits != 0 ? hits : kRespDefaultHits);
        resp_hide(c, site, self, scene);
        // The timer that spaced the hits now measures the delay before the return. Remaining time
        // and last clock are set together, so the countdown starts from now.
        st32(timer + CountdownTimer::kRemaining, ld32(self + RespawningAttacker::kReturnDelay));
        st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
        resp_leave(c, site, self, scene);
      } else {
        resp_anim(c, site, 2, self, kRespHit);
        stf32(timer + CountdownTimer::kRemaining, kRespCooldown);
        st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
      }
    }
  }
  c.g_eax = 1;
  c.ret(4);
}
