// The patrol thrower's patrol mode: it walks back and forth along its point list (or to random
// points), turns before setting off, and attacks when the active character comes near.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_8/world_entities_8.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_world_entities_8.h"

namespace {

namespace PT = PatrolThrower;
namespace PW = PatrolWalk;

// Handlers of the title's table, as offsets from the step's entry.
constexpr uint32_t kWalkWait = 0x3B;
// The step compares table entries with these offsets, so they must agree with the words in the
// jump table; an entry that matches none of them is jumped to instead.
constexpr uint32_t kWalkReact = 0xD3;
constexpr uint32_t kWalkArrive = 0x1D3;
constexpr uint32_t kWalkTo = 0x205;
// Also the handler for ids outside the table; it makes the step answer 0.
constexpr uint32_t kWalkNone = 0x466;

// Loads point `index` of the list into the target point; false (and the list dropped) when the
// asset is gone.
bool load_walk_point(GuestContext& c, uint32_t at, uint32_t self, uint32_t index) {
  // The asset is looked up again on every load, so a path that has gone away is noticed here. The
  // index is not checked; callers must keep it between 0 and the point count.
  c.icall_this(at, guest_addr::AssetManager_Find, guest_data::AssetManager, ld32(self + PT::kPath));
  uint32_t asset = c.g_eax;
  if (asset == 0) {
    // Clearing the bit together with the id matters to the waiting state, which loops in place
    // while no path is bound.
    st32(self + PT::kSignals, ld32(self + PT::kSignals) & ~PT::kPathBound);
    st32(self + PT::kPath, 0u);
    return false;
  }
  // The asset stores the list as an offset from the field's own address. With 40-byte entries,
  // point 2 starts 80 bytes into the list.
  uint32_t entry = guest_self_relative(asset + WaveLeader::kAssetEntries) + index * WaveLeader::kEntrySize;
  st32(self + PT::kTargetPoint + Vec4::kX, ld32(entry + Vec4::kX));
  st32(self + PT::kTargetPoint + Vec4::kY, ld32(entry + Vec4::kY));
  st32(self + PT::kTargetPoint + Vec4::kZ, ld32(entry + Vec4::kZ));
  stf32(self + PT::kTargetPoint + Vec4::kW, 0.0f);
  return true;
}

// Reads the raw word, so the point goes by value into a call without a float conversion.
uint32_t target_word(uint32_t self, uint32_t k) { return ld32(self + PT::kTargetPoint + 4 * k); }

}  // namespace

// Answers al 1 when a turn was requested and al 0 when the object already faces the target point,
// which tells the patrol step that it may set off at once.
GUEST_FUNCTION(0x19C120, PatrolThrowerObject_TurnTowardTarget) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Object_HeadingSectorToPoint, self, target_word(self, 0), target_word(self, 1),
               target_word(self, 2), target_word(self, 3));
  // The sector is signed, and its sign and size travel on as the phase of the turn animation: -2
  // becomes phase -2.0.
  int32_t sector = static_cast<int32_t>(c.g_eax);
  if (sector == 0) {
    c.set_al(0);
  } else {
    c.icall_this(site(2), guest_addr::Object_RequestAnimationWithPhase, self, PW::kTurn, static_cast<float>(sector), 0u);
    c.set_al(1);
  }
  c.ret(0);
}

// The next waypoint: a random one far enough away, or the next of the back-and-forth walk. Lists
// of fewer than two points keep the current point (the walk would index before the list).
GUEST_FUNCTION(0x19C180, PatrolThrowerObject_NextWaypoint) {
  uint32_t self = c.g_ecx;
  if ((ld32(self + PT::kEndFlags) & PW::kRandomPoints) != 0) {
    GuestLocal out(c, Vec4::kSize);
    guest_copy(out.addr(), self + PT::kTargetPoint, Vec4::kSize);  // kept when nothing is drawn
    c.icall_this(site(1), guest_addr::Object_PickAssetPointAwayFrom, self, out.addr(), ld32(self + PT::kPath),
                 PW::kRandomPointDistance, 0u);
    // The w word is copied too, unlike a point loaded from the list, whose w is set to 0.
    guest_copy(self + PT::kTargetPoint, out.addr(), Vec4::kSize);
  } else {
    int32_t index = lds32(self + PT::kPointIndex);
    int32_t count = lds32(self + PT::kPointCount);
    uint32_t signals = ld32(self + PT::kSignals);
    // At either end the direction flips and the index moves one inwards, so an end point is not
    // visited twice in a row. With four points, index 3 going forwards becomes 2 with the
    // backwards bit set, and index 0 going backwards becomes 1 with it cleared.
    if ((signals & PW::kBackwards) != 0) {
      if (index > 0) {
        --index;
      } else {
        signals &= ~PW::kBackwards;
        index = 1;
      }
    } else if (index < count - 1) {
      ++index;
    } else {
      signals |= PW::kBackwards;
      index = count - 2;
    }
    // One point going forwards gives count - 2 = -1, and going backwards gives 1, which is not
    // below the count. Both are rejected before anything is stored, so index and direction stay as
    // they were.
    if (index >= 0 && index < count) {
      // The signals must be stored before the load: a failed load clears the path bit in memory,
      // and writing the local copy afterwards would set it again.
      st32(self + PT::kSignals, signals);
      st32(self + PT::kPointIndex, static_cast<uint32_t>(index));
      load_walk_point(c, site(2), self, static_cast<uint32_t>(index));
    }
  }
  c.ret(0);
}

// Moves to the next point in the current direction without pausing, and does not turn round at an
// end. It answers al 0 there, and also when the asset is gone, in which case the index has already
// moved. Reversing is left to PatrolThrowerObject_NextWaypoint, once the walk has stopped.
GUEST_FUNCTION(0x19C2B0, PatrolThrowerObject_StepAlongPath) {
  uint32_t self = c.g_ecx;
  int32_t index = lds32(self + PT::kPointIndex);
  bool backwards = (ld32(self + PT::kSignals) & PW::kBackwards) != 0;
  if (backwards ? index < 1 : index >= lds32(self + PT::kPointCount) - 1) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  index += backwards ? -1 : 1;
  st32(self + PT::kPointIndex, static_cast<uint32_t>(index));
  c.set_al(load_walk_point(c, site(1), self, static_cast<uint32_t>(index)) ? 1 : 0);
  c.ret(0);
}

// One update of the patrol. It first matches the ids it knows directly, then sends the rest
// through the case table. It answers al 1 when the state was dealt with here and al 0 to leave it
// to the caller's shared switch. The stack argument is not read, but has to be removed on return.
GUEST_FUNCTION(0x19C430, PatrolThrowerObject_PatrolStep) {
  uint32_t self = c.g_ecx;
  auto request = [&](uint32_t at, uint32_t id, float phase) {
    c.icall_this(at, guest_addr::Object_RequestAnimationWithPhase, self, id, phase, 0u);
  };
  auto loop = [&](uint32_t at) { c.icall_this(at, guest_addr::Object_SetPhase1028, self, PT::kRandomPhase); };
  // True means the reaction has taken over, and the state must do nothing more in this step.
  // Callers test it before hit, so a reaction also skips the hit update.
  auto react = [&](uint32_t at) {
    c.icall_this(at, guest_addr::WanderingShooter_CheckCharacterFlags, self);
    return c.al() != 0;
  };
  auto hit = [&](uint32_t at) {
    c.icall_this(at, guest_addr::HitDropObject_UpdateHitAnimation, self);
    return c.al() != 0;
  };
  auto step34 = [&](uint32_t at) {
    c.vcall(at, self, GuardStep::kSlotStep, 0.1f);
    // The pop is still needed, as the value would otherwise stay on the x87 stack and shift later
    // results.
    c.fpop();  // the value it answers is not used
  };
  auto delta = [&](uint32_t at, uint32_t channel) {
    c.icall_this(at, guest_addr::GameObject_ApplyModelDeltaFull, self, channel);
  };
  // These are taken once, before any call, so the branches below judge the state the step began
  // with even if a call changes the object.
  bool ended = ld8(self + PT::kEnded) != 0;
  float d = ldf32(self + PT::kDistance);
  float radius = ldf32(self + PT::kRadius);
  uint32_t id = ld32(self + PT::kAnimation);
  uint32_t base = guest_addr::PatrolThrowerObject_PatrolStep;
  uint32_t handler = base + kWalkNone;
  // The range check keeps the byte lookup inside the table. An id 0x28 above the first one reads
  // byte 0x28, whose value picks the word that holds the handler.
  if (id >= PW::kTableFirst && id <= PW::kTableLast)
    handler = ld32(guest_data::PatrolThrowerObject_PatrolStep_JumpTable +
                   4 * ld8(guest_data::PatrolThrowerObject_PatrolStep_CaseIndex + (id - PW::kTableFirst)));
  bool handled = true;
  if (id == PW::kSetOff) {
    delta(site(1), GuardStep::kDeltaTurn);
    if (ended) {
      // The phase tells the two uses of this animation apart. Below one half it leads into the
      // walk; otherwise the walk is over, and the object looks out if the character is within the
      // radius or idles if not.
      if (ldf32(self + PT::kPhase) < ldf32(guest_data::FloatHalf)) {
        request(site(2), PW::kArrive, 1.0f);
      } else if (d < radius) {
        request(site(3), PT::kLookOut, 0.0f);
      } else {
        request(site(4), PT::kIdle, PT::kRandomPhase);
      }
    }
  } else if (id == PT::kAttack) {
    if (!react(site(5)) && !hit(site(6))) {
      step34(site(7));
      // The event and the end of the animation are tested separately, so a throw that falls on the
      // last frame still happens before the follow-up is requested.
      if (ld32(self + PT::kEvent) == PT::kEventThrow) {
        c.icall_this(site(8), guest_addr::AnimationKeyedSpawner_SwitchOff, self, PT::kPart);
        c.icall_this(site(9), guest_addr::PatrolThrowerObject_LaunchAtCharacter, self);
      }
      if (ended) request(site(10), PW::kFollowUp, PT::kRandomPhase);
    }
  } else if (id == PT::kRearm) {
    if (!react(site(11)) && !hit(site(12))) {
      if (ld32(self + PT::kEvent) == PT::kEventRearm)
        c.icall_this(site(13), guest_addr::AnimationKeyedSpawner_SwitchOn, self, PT::kPart);
      if (ended) request(site(14), PT::kIdle, 0.0f);
    }
  } else if (id == PW::kFollowUp) {
    if (!react(site(15)) && !hit(site(16))) {
      uint32_t signals = ld32(self + PT::kSignals);
      // Neither signal waits for the animation to end. Only one is used up per step, so with both
      // set the second stays for a later follow-up. The word is read again after the request so
      // that changes made by the call are kept.
      if ((signals & PW::kFollowA) != 0) {
        request(site(17), PW::kInterlude, 0.0f);
        st32(self + PT::kSignals, ld32(self + PT::kSignals) & ~PW::kFollowA);
      } else if ((signals & PW::kFollowB) != 0) {
        request(site(18), PW::kInterlude, 1.0f);
        st32(self + PT::kSignals, ld32(self + PT::kSignals) & ~PW::kFollowB);
      } else if (ended) {
        request(site(19), PT::kRearm, PT::kRandomPhase);
      }
    }
  } else if (handler == base + kWalkWait) {
    if (!hit(site(20))) {
      // The character coming near interrupts the wait at once; going on to the next waypoint needs
      // the animation to have ended.
      if (d < radius) {
        request(site(21), PT::kLookOut, 0.0f);
      } else if (ended) {
        // Without a path there is nowhere to go, so the countdown is not even asked.
        bool wait = (ld32(self + PT::kSignals) & PT::kPathBound) == 0;
        if (!wait) {
          c.icall_this(site(22), guest_addr::PhasedObject_IsCountdownAbove, self);
          wait = c.al() != 0;
        }
        if (wait) {
          loop(site(23));
        } else {
          // The waypoint has to be chosen first, because the turn is measured against the target
          // point it writes. If a turn was requested, the set-off must not replace it.
          c.call_this(site(24), PatrolThrowerObject_NextWaypoint, self);
          c.call_this(site(25), PatrolThrowerObject_TurnTowardTarget, self);
          if (c.al() == 0) request(site(26), PW::kSetOff, 0.0f);
        }
      }
    }
  } else if (handler == base + kWalkReact) {
    if (!react(site(27)) && !hit(site(28))) {
      step34(site(29));
      if (d < ldf32(guest_data::Float_2F7754)) {
        request(site(30), PT::kStrike, PT::kRandomPhase);
      } else if (d > ldf32(guest_data::FloatTen) &&
                 c.fprec(static_cast<double>(radius) - static_cast<double>(ldf32(guest_data::FloatFive))) > d) {
        request(site(31), PT::kAttack, PT::kRandomPhase);
      } else if (d > radius) {
        request(site(32), PT::kLookOut, 1.0f);
      } else if (ended) {
        loop(site(33));
      }
    }
  } else if (handler == base + kWalkArrive) {
    delta(site(34), GuardStep::kDeltaMove);
    if (ended) request(site(35), PW::kSetOff, 0.0f);
  } else if (handler == base + kWalkTo) {
    if (!react(site(36)) && !hit(site(37))) {
      // Both deltas are applied before the position and yaw are used for steering, so distance and
      // heading start from where this step has put the object.
      delta(site(38), GuardStep::kDeltaTurn);
      c.icall_this(site(39), guest_addr::Object_RelativeHeadingToPoint, self, target_word(self, 0), target_word(self, 1),
                   target_word(self, 2), target_word(self, 3));
      stf32(self + PT::kPhase, static_cast<float>(c.fpop()));
      delta(site(40), GuardStep::kDeltaMove);
      uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
      uint32_t s = scene + EntityScene::kPosition;
      uint32_t t = self + PT::kTargetPoint;
      c.icall_cdecl(site(41), guest_addr::DistanceXZ, s, t);
      double dist = c.fpop();
      c.icall_cdecl(site(42), guest_addr::WrapAngle, ldf32(scene + EntityScene::kYaw));
      double y0 = c.fpop();
      // x is pushed before z because the instruction divides the second stack entry by the top
      // one, giving atan2(dx, dz). A target straight along +z gives 0, and adding pi makes the
      // heading pi.
      c.fpush(c.fprec(static_cast<double>(ldf32(t + Vec4::kX)) - static_cast<double>(ldf32(s + Vec4::kX))));
      c.fpush(c.fprec(static_cast<double>(ldf32(t + Vec4::kZ)) - static_cast<double>(ldf32(s + Vec4::kZ))));
      x87_op_fpatan(c);
      double heading = c.fprec_add(c.fpop(), static_cast<double>(ldf32(guest_data::FloatPi)));
      c.icall_cdecl(site(43), guest_addr::WrapAngle, static_cast<float>(heading));
      double a = c.fpop();
      // The difference of two wrapped angles can leave the range again, so it is wrapped once more
      // before scaling; otherwise the object could turn the long way round.
      c.icall_cdecl(site(44), guest_addr::WrapAngle, static_cast<float>(c.fprec_sub(a, y0)));
      // Only a fraction of the remaining angle is turned per step, so the yaw closes in on the
      // heading gradually.
      double turn = c.fprec_mul(static_cast<double>(ldf32(guest_data::Float_2EE920)), c.fpop());
      st8(scene + EntityScene::kWorldValid, 0);
      stf32(scene + EntityScene::kYaw, static_cast<float>(c.fprec_add(y0, turn)));
      // Distance and radius are read afresh here, after the calls above. The stop bit stays in the
      // signals until the animation ends, so the walk finishes its cycle even if the character
      // moves away again.
      if (ldf32(self + PT::kDistance) < ldf32(self + PT::kRadius))
        st32(self + PT::kSignals, ld32(self + PT::kSignals) | PW::kStop);
      if (dist < static_cast<double>(ldf32(guest_data::FloatFive)) && (ld32(self + PT::kSignals) & PW::kStop) == 0) {
        bool stepped = false;
        // Random points have no next one in line, so reaching one stops the walk and a new one is
        // drawn from the waiting state.
        if ((ld32(self + PT::kEndFlags) & PW::kRandomPoints) == 0) {
          c.call_this(site(45), PatrolThrowerObject_StepAlongPath, self);
          stepped = c.al() != 0;
        }
        if (!stepped) st32(self + PT::kSignals, ld32(self + PT::kSignals) | PW::kStop);
      }
      if (ended && (ld32(self + PT::kSignals) & PW::kStop) != 0) {
        // The bit is cleared before the request so that the next walk does not stop at its first
        // cycle. Phase 1 makes the set-off animation lead to looking out or idling instead of
        // walking on.
        st32(self + PT::kSignals, ld32(self + PT::kSignals) & ~PW::kStop);
        request(site(46), PW::kSetOff, 1.0f);
      }
    }
  } else if (handler == base + kWalkNone) {
    handled = false;
  } else {
    // The table names a handler other than the five above, so control passes to it along with the
    // 4 argument bytes, and al is not set here.
    c.ijump(handler, 4);
    return;
  }
  c.set_al(handled ? 1 : 0);
  c.ret(4);
}
