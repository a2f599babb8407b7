// The guards' behaviour steps: the current animation is the state; each step picks its case body
// through the title's byte and address tables, reacts, strikes at animation events and requests
// the next animation, mostly when the current one ends.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_8/world_entities_8.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/game_world_entities_8.h"
#include "title/symbols/game_world_entities_3.h"

namespace {

namespace GS = GuardStep;

// The two ranges of animation IDs each step dispatches through the title's tables.
constexpr uint32_t kAreaLowFirst = 0x09000002u;
// ID 0x09000029 falls between the two area ranges and gets the default body.
constexpr uint32_t kAreaLowLast = 0x09000028u;
constexpr uint32_t kAreaHighFirst = 0x0900002Au;
constexpr uint32_t kAreaHighLast = 0x09000113u;
constexpr uint32_t kSightLowFirst = 0x09000002u;
// For the sight step the gap is wider: 0x0900002A to 0x09000072 get the default body.
constexpr uint32_t kSightLowLast = 0x09000029u;
constexpr uint32_t kSightHighFirst = 0x09000073u;
constexpr uint32_t kSightHighLast = 0x09000113u;

// Case bodies, as offsets from each step's entry.
constexpr uint32_t kAreaIdle = 0x67;
constexpr uint32_t kAreaTrack = 0xE2;
// Offsets are compared with addresses read from the title's tables, so they must match them
// exactly. With the entry at 0x199D80, this body is 0x199F3D.
constexpr uint32_t kAreaStrike = 0x1BD;
constexpr uint32_t kAreaHit = 0x260;
constexpr uint32_t kAreaAlert = 0x338;
constexpr uint32_t kAreaLeadIn = 0x439;
constexpr uint32_t kAreaReaction = 0x530;
constexpr uint32_t kAreaDefeat = 0x551;
constexpr uint32_t kAreaDefault = 0x560;
constexpr uint32_t kSightIdle = 0x48;
constexpr uint32_t kSightWake = 0x95;
constexpr uint32_t kSightStrike = 0x123;
constexpr uint32_t kSightHit = 0x178;
constexpr uint32_t kSightLaunch = 0x367;
constexpr uint32_t kSightInterlude = 0x3B8;
constexpr uint32_t kSightReaction = 0x3DD;
constexpr uint32_t kSightDefeat = 0x3FF;
constexpr uint32_t kSightDefault = 0x411;

// The calls both steps share; `at` is the return address of the call site.
struct GuardCalls {
  GuestContext& c;
  // Guest address of the guard. The accessors below read its fields again on each use, so they see
  // what earlier calls in the same step changed.
  uint32_t self;

  void request(uint32_t at, uint32_t id, float phase) {
    c.icall_this(at, guest_addr::Object_RequestAnimationWithPhase, self, id, phase, 0u);
  }
  void loop(uint32_t at) { c.icall_this(at, guest_addr::Object_SetPhase1028, self, GS::kRandomPhase); }
  // The callee leaves a float on the x87 stack. It has to be popped even though it is unused, or
  // the stack would fill up over repeated steps.
  void step34(uint32_t at, float r) {
    c.vcall(at, self, GS::kSlotStep, r);
    c.fpop();  // the value it answers is not used
  }
  // True means the step has nothing more to do. Callers test this before hit(), and
  // short-circuiting then skips the hit update.
  bool react(uint32_t at) {
    c.icall_this(at, guest_addr::WanderingShooter_CheckCharacterFlags, self);
    return c.al() != 0;
  }
  bool hit(uint32_t at) {
    c.icall_this(at, guest_addr::HitDropObject_UpdateHitAnimation, self);
    return c.al() != 0;
  }
  void strike_a(uint32_t at) {
    c.icall_this(at, guest_addr::Object_SendDirectionToActiveCharacter, self, GS::kHitCode, GS::kHitStrength,
                 ldf32(self + GS::kHeading));
  }
  void restart_timer(uint32_t at) { c.icall_this(at, guest_addr::PhasedObject_RandomizeCountdown130, self); }
  bool ended() const { return ld8(self + GS::kEnded) != 0; }
  float distance() const { return ldf32(self + GS::kDistance); }
  float phase() const { return ldf32(self + GS::kPhase); }
  uint32_t event() const { return ld32(self + GS::kEvent); }

  // The wake / settle state both guards share.
  void wake_or_settle(GuestSite site, uint32_t first) {
    // Uses five consecutive call sites from `first`: 1 to 5 in the area step and 21 to 25 in the
    // sight step. Later site numbers depend on that count.
    if (react(site(first)) || hit(site(first + 1))) return;
    // The phase picks the direction. The steps request this animation with 0.0 to wake, which
    // leads to alert, or with 1.0 to settle, which leads to idle.
    if (phase() < ldf32(guest_data::FloatHalf)) {
      step34(site(first + 2), 0.1f);
      if (ended()) request(site(first + 3), GS::kAlert, 0.0f);
    } else if (ended()) {
      request(site(first + 4), GS::kIdle, 0.0f);
    }
  }
  // The hit reaction both share: into alert when it ends, unless the reaction takes over.
  void hit_reaction(GuestSite site, uint32_t first) {
    // The reaction is checked only once the animation has ended, so a hit animation in progress is
    // not cut short here.
    if (ended() && !react(site(first))) request(site(first + 1), GS::kAlert, GS::kRandomPhase);
  }
};

// The case body the title's tables select for `id`, or `none` outside both ranges.
uint32_t guard_case_body(uint32_t id, uint32_t low_first, uint32_t low_last, uint32_t low_index, uint32_t low_table,
                         uint32_t high_first, uint32_t high_last, uint32_t high_index, uint32_t high_table,
                         uint32_t none) {
  // Two-stage lookup: a byte per ID gives the case number, which indexes the table of addresses.
  // For low_first 0x09000002, ID 0x09000005 reads byte 3; if that byte were 2, the address would
  // come from low_table + 8. The range check must come first because it bounds the byte read.
  if (id >= low_first && id <= low_last) return ld32(low_table + 4 * ld8(low_index + (id - low_first)));
  if (id >= high_first && id <= high_last) return ld32(high_table + 4 * ld8(high_index + (id - high_first)));
  return none;
}

}  // namespace

// Runs one step of the area guard. EAX is 2 unless the defeat animation has ended, which gives -1.
// The wake animation is handled directly and other IDs go through the tables.
GUEST_FUNCTION(0x199D80, AreaGuardObject_BehaviourStep) {
  uint32_t self = c.g_ecx;
  GuardCalls g{c, self};
  uint32_t base = guest_addr::AreaGuardObject_BehaviourStep;
  int32_t result = 2;
  GuestLocal point(c, Vec4::kSize);
  // The character's position is copied once, so the area tests and the heading in this step work
  // from the same point.
  GuestVec4{point.addr()}.copy_from(GuestVec4{ld32(guest_data::ActiveCharacterSceneObject) + EntityScene::kPosition});
  auto in_area = [&](uint32_t at) {
    uint32_t p = point.addr();
    // The vector is passed by value as four raw words, which keeps the float bits unchanged.
    c.icall_this(at, guest_addr::AreaGuardObject_IsPointInArea, self, ld32(p + Vec4::kX), ld32(p + Vec4::kY),
                 ld32(p + Vec4::kZ), ld32(p + Vec4::kW));
    return c.al() != 0;
  };
  uint32_t id = ld32(self + GS::kAnimation);
  if (id == GS::kWake) {
    g.wake_or_settle(site, 1);
  } else {
    uint32_t body = guard_case_body(id, kAreaLowFirst, kAreaLowLast, guest_data::AreaGuardObject_BehaviourStep_CaseIndexLow,
                                    guest_data::AreaGuardObject_BehaviourStep_JumpTableLow, kAreaHighFirst, kAreaHighLast,
                                    guest_data::AreaGuardObject_BehaviourStep_CaseIndexHigh,
                                    guest_data::AreaGuardObject_BehaviourStep_JumpTableHigh, base + kAreaDefault);
    if (body == base + kAreaIdle) {
      if (!g.react(site(6)) && !g.hit(site(7))) {
        // Being close enough wakes the guard by itself; the area test is called only when the
        // distance check fails.
        if (g.distance() < ldf32(guest_data::Float_2FD964) || in_area(site(8))) {
          g.request(site(9), GS::kWake, 0.0f);
        } else if (g.ended()) {
          g.loop(site(10));
        }
      }
    } else if (body == base + kAreaTrack) {
      if (!g.react(site(11)) && !g.hit(site(12))) {
        c.icall_this(site(13), guest_addr::GameObject_ApplyModelDeltaFull, self, GS::kDeltaTurn);
        uint32_t p = point.addr();
        c.icall_this(site(14), guest_addr::Object_RelativeHeadingToPoint, self, ld32(p + Vec4::kX), ld32(p + Vec4::kY),
                     ld32(p + Vec4::kZ), ld32(p + Vec4::kW));
        // While tracking, the phase field holds the relative heading to the character, renewed
        // each step. It is written between the turn and the move, so the move is applied with the
        // new heading in place.
        stf32(self + GS::kPhase, static_cast<float>(c.fpop()));
        c.icall_this(site(15), guest_addr::GameObject_ApplyModelDeltaFull, self, GS::kDeltaMove);
        if (g.distance() < ldf32(guest_data::Float_2F1A40)) {
          // The lead-in's phase selects its outcome: 0.0 leads to tracking, 1.0 returns to alert,
          // and 2.0 can strike before returning to alert.
          g.request(site(16), GS::kLeadIn, 2.0f);
        } else if (!in_area(site(17))) {
          g.request(site(18), GS::kLeadIn, 1.0f);
        }
      }
    } else if (body == base + kAreaStrike) {
      if (!g.react(site(19)) && !g.hit(site(20))) {
        g.step34(site(21), 0.1f);
        uint32_t ev = g.event();
        // Each strike event counts only on its own side of the phase range: A below a quarter, B
        // above the other limit.
        bool moment = (ev == GS::kEventStrikeA && g.phase() < ldf32(guest_data::FloatQuarter)) ||
                      (ev == GS::kEventStrikeB && g.phase() > ldf32(guest_data::Float_2F7758));
        // The same distance limit starts the strike from alert, so a character who has since moved
        // beyond it is not hit.
        if (moment && g.distance() < ldf32(guest_data::Float_2F1A44)) g.strike_a(site(22));
        if (g.ended()) g.request(site(23), GS::kAlert, GS::kRandomPhase);
      }
    } else if (body == base + kAreaHit) {
      g.hit_reaction(site, 24);
    } else if (body == base + kAreaAlert) {
      if (!g.react(site(26)) && !g.hit(site(27))) {
        g.step34(site(28), 0.1f);
        // The order sets the priority: strike when close, then pursue inside the area. Only
        // outside both does the end of the animation matter, when the guard settles if the
        // character is far and loops otherwise.
        if (g.distance() < ldf32(guest_data::Float_2F1A44)) {
          g.request(site(29), GS::kStrike, GS::kRandomPhase);
          g.restart_timer(site(30));
        } else if (in_area(site(31))) {
          g.request(site(32), GS::kLeadIn, 0.0f);
        } else if (g.ended()) {
          if (g.distance() > ldf32(guest_data::Float_328888)) {
            g.request(site(33), GS::kWake, 1.0f);
          } else {
            g.loop(site(34));
          }
        }
      }
    } else if (body == base + kAreaLeadIn) {
      // Only the hit check can interrupt a lead-in; the character flags are not tested here.
      if (!g.hit(site(35))) {
        c.icall_this(site(36), guest_addr::GameObject_ApplyModelDeltaFull, self, GS::kDeltaTurn);
        if (g.phase() < ldf32(guest_data::FloatHalf)) {
          g.step34(site(37), 0.1f);
          if (g.ended()) g.request(site(38), GS::kTrack, 1.0f);
        } else {
          // A phase of 1.0 lies between the two limits, so that variant neither steps nor strikes
          // and just waits for its end.
          if (g.phase() > ldf32(guest_data::FloatOneAndHalf)) {
            g.step34(site(39), 0.05f);
            if (g.event() == GS::kEventStrikeA && g.distance() < ldf32(guest_data::Float_30EAAC)) {
              c.vcall(site(40), self, GS::kSlotStrikeValue);
              // Kept now because the next virtual call overwrites EAX; it is passed on as that
              // call's fifth argument.
              uint32_t r = c.g_eax;
              GuestLocal record(c, GS::kHitRecordSize);
              st32(record + GS::kHitRecordWord56, 0xFFFFFFFFu);
              stf32(record + GS::kHitRecordFloat68, 0.0f);
              c.vcall(site(41), ld32(guest_data::ActiveCharacter), GS::kSlotCharacterStrike, GS::kHitCode, 1u, 1u,
                      record.addr(), r, 0u);
            }
          }
          if (g.ended()) g.request(site(42), GS::kAlert, 0.0f);
        }
      }
    } else if (body == base + kAreaReaction) {
      if (g.ended()) g.loop(site(43));
    } else if (body == base + kAreaDefeat) {
      if (g.ended()) result = -1;
    } else if (body != base + kAreaDefault) {
      // A table address that matches no known body is jumped to directly. The local is released
      // first, and this function then leaves EAX and the return to the target.
      point.release();
      c.ijump(body);
      return;
    }
  }
  point.release();
  c.g_eax = static_cast<uint32_t>(result);
  c.ret(0);
}

// Runs one step of the sight guard, with the same results as the area step: 2, or -1 once the
// defeat animation has ended. Alert is handled before the table lookup.
GUEST_FUNCTION(0x19A4C0, SightGuardObject_BehaviourStep) {
  uint32_t self = c.g_ecx;
  GuardCalls g{c, self};
  uint32_t base = guest_addr::SightGuardObject_BehaviourStep;
  int32_t result = 2;
  // Runs before the dispatch, so the countdown falls in every animation. The signed test stops it
  // at zero: 1 becomes 0, and 0 or a negative value stays.
  if (lds32(self + GuardObject::kSightCountdown) > 0)
    st32(self + GuardObject::kSightCountdown, ld32(self + GuardObject::kSightCountdown) - 1);
  // Each call advances the game's shared random seed, so draws are made only on the paths that
  // need one. Adding or moving a draw changes later random results.
  auto draw = [&](uint32_t at) {
    c.icall_this(at, guest_addr::Random_Float, guest_data::GameRandomSeed);
    return c.fpop();
  };
  uint32_t id = ld32(self + GS::kAnimation);
  if (id == GS::kAlert) {
    if (!g.react(site(1)) && !g.hit(site(2))) {
      g.step34(site(3), 0.1f);
      uint32_t flags = ld32(self + GS::kHitFlags);
      double chance = ldf32(guest_data::FloatSixTenths);
      // A pending flag gives a single chance at the interlude. A draw of 0.5 requests it and 0.7
      // does not, but the flag is cleared either way. If both flags are set, A is used up first
      // and B waits for a later alert step.
      if ((flags & GS::kInterludeA) != 0) {
        if (draw(site(4)) < chance) g.request(site(5), GS::kInterlude, 0.0f);
        // The word is read again rather than taken from `flags`, so changes made to other bits by
        // the calls above are kept.
        st32(self + GS::kHitFlags, ld32(self + GS::kHitFlags) & ~GS::kInterludeA);
      } else if ((flags & GS::kInterludeB) != 0) {
        if (draw(site(6)) < chance) g.request(site(7), GS::kInterlude, 1.0f);
        st32(self + GS::kHitFlags, ld32(self + GS::kHitFlags) & ~GS::kInterludeB);
      } else {
        bool running = false;
        if (g.distance() < ldf32(guest_data::Float_328888)) {
          c.icall_this(site(8), guest_addr::PhasedObject_IsCountdownAbove, self);
          running = c.al() != 0;
        }
        // While the countdown is running the guard does not attack, even at close range, and falls
        // through to the distance and loop checks.
        if (g.distance() < ldf32(guest_data::Float_328888) && !running) {
          if (g.distance() < ldf32(guest_data::Float_307ECC)) {
            double r = draw(site(9));
            // The draw picks one of two strike variants: 0.49 gives phase 0.0, while exactly 0.5
            // gives 1.0.
            g.request(site(10), GS::kStrike, r < static_cast<double>(ldf32(guest_data::FloatHalf)) ? 0.0f : 1.0f);
            g.restart_timer(site(11));
          } else {
            c.icall_this(site(12), guest_addr::SightGuardObject_CanSeeCharacter, self);
            if (c.al() == 1) g.request(site(13), GS::kLaunch, GS::kRandomPhase);
            // Restarted even when the character was not seen, so a failed sight test also delays
            // the next attempt.
            g.restart_timer(site(14));
          }
        } else if (g.distance() > ldf32(guest_data::Float_334CB8)) {
          g.request(site(15), GS::kWake, 1.0f);
        } else if (g.ended()) {
          g.loop(site(16));
        }
      }
    }
  } else {
    uint32_t body = guard_case_body(id, kSightLowFirst, kSightLowLast, guest_data::SightGuardObject_BehaviourStep_CaseIndexLow,
                                    guest_data::SightGuardObject_BehaviourStep_JumpTableLow, kSightHighFirst, kSightHighLast,
                                    guest_data::SightGuardObject_BehaviourStep_CaseIndexHigh,
                                    guest_data::SightGuardObject_BehaviourStep_JumpTableHigh, base + kSightDefault);
    if (body == base + kSightIdle) {
      // Idle tests only for a hit. The character's flags are consulted once the character is near,
      // and a nonzero answer keeps the guard idle.
      if (!g.hit(site(17))) {
        bool wake = false;
        if (g.distance() < ldf32(guest_data::Float_2F1A28)) {
          c.icall(site(18), guest_addr::ActiveCharacter_TestFlags3);
          wake = c.al() == 0;
        }
        if (wake) {
          g.request(site(19), GS::kWake, 0.0f);
        } else if (g.ended()) {
          g.loop(site(20));
        }
      }
    } else if (body == base + kSightWake) {
      g.wake_or_settle(site, 21);
    } else if (body == base + kSightStrike) {
      // Neither the reaction nor the hit check runs here, so once begun the strike plays to its
      // end as far as this step is concerned.
      g.step34(site(26), 0.1f);
      if (g.event() == GS::kEventStrikeA && g.distance() < ldf32(guest_data::FloatTen)) g.strike_a(site(27));
      if (g.ended()) g.request(site(28), GS::kAlert, GS::kRandomPhase);
    } else if (body == base + kSightHit) {
      g.hit_reaction(site, 29);
    } else if (body == base + kSightLaunch) {
      if (!g.react(site(31)) && !g.hit(site(32))) {
        g.step34(site(33), 0.1f);
        // Spawning depends on the current event alone, and a reaction or hit earlier in the step
        // prevents it.
        if (g.event() == GS::kEventLaunch) c.icall_this(site(34), guest_addr::SightGuardObject_SpawnAtModelPoint, self);
        if (g.ended()) g.request(site(35), GS::kAlert, GS::kRandomPhase);
      }
    } else if (body == base + kSightInterlude) {
      if (!g.react(site(36)) && !g.hit(site(37)) && g.ended()) g.request(site(38), GS::kAlert, GS::kRandomPhase);
    } else if (body == base + kSightReaction) {
      // Unlike the area guard, which loops its reaction, this one goes back to idle.
      if (g.ended()) g.request(site(39), GS::kIdle, 0.0f);
    } else if (body == base + kSightDefeat) {
      if (g.ended()) result = -1;
    } else if (body == base + kSightDefault) {
      // The default body loops the animation here, whereas in the area step it does nothing.
      if (g.ended()) g.loop(site(40));
    } else {
      // No guest local is held in this step, so the jump needs no release first.
      c.ijump(body);
      return;
    }
  }
  c.g_eax = static_cast<uint32_t>(result);
  c.ret(0);
}
