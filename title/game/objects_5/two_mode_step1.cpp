// The two-mode attacker's mode-1 step: the current animation picks its body through the two
// case tables the title keeps behind the routine; the bodies move the object with its animation,
// keep a point ahead of it inside its area, choose an attack once per cooldown, strike the
// character at the hit moment and end the defeat.
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/objects_5/objects_5.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"

namespace {

// The bodies the case tables name, as offsets into the step.
constexpr uint32_t kStep1BodyWait = 0x3B;
constexpr uint32_t kStep1BodyMoving = 0x7B;
constexpr uint32_t kStep1BodyNone = 0x11C;
constexpr uint32_t kStep1BodyAimed = 0x132;
constexpr uint32_t kStep1BodyStrike = 0x18E;
constexpr uint32_t kStep1BodyComeOut = 0x2C5;
constexpr uint32_t kStep1BodyStanding = 0x2FC;
constexpr uint32_t kStep1BodyStepping = 0x42F;
constexpr uint32_t kStep1BodyDefeat = 0x49D;

// Each range is indexed from its base with an unsigned subtraction, and the last index is
// inclusive: 0x27 - 0x02 = 37 here, 0x117 - 0x2A = 237 below.
constexpr uint32_t kStep1LowBase = 0x09000002;   // first table: 0x09000002 .. 0x09000027
constexpr uint32_t kStep1LowLast = 37;
constexpr uint32_t kStep1HighBase = 0x0900002A;  // second table: 0x0900002A .. 0x09000117
constexpr uint32_t kStep1HighLast = 237;
// Lies between the two tables and belongs to neither, so the step handles it by direct comparison.
constexpr uint32_t kStep1Hit = 0x09000028;

constexpr uint32_t kStep1Idle = 0x09000011;
constexpr uint32_t kStep1Jab = 0x09000012;
constexpr uint32_t kStep1Attack = 0x09000027;
constexpr uint32_t kStep1Stand = 0x0900002A;
constexpr uint32_t kStep1ComeOut = 0x09000117;
constexpr uint32_t kStep1Move = 0x090000E0;
constexpr uint32_t kStep1Ended = 0x16000004;
constexpr uint32_t kStep1HitMoment = 0x16000008;
constexpr uint32_t kStep1EndMarker = 0x0400006A;
constexpr uint32_t kStep1GroupMask = 0x41;
constexpr uint32_t kStep1Flags = 63;
constexpr uint32_t kStep1DropMode = 2;

// These rates, scales and reaches are float bit patterns, passed to the guest as raw words.
constexpr uint32_t kStep1SlowTurn = 0x3C23D70Au;   // 0.01
constexpr uint32_t kStep1Turn = 0x3DCCCCCDu;       // 0.1
constexpr uint32_t kStep1One = 0x3F800000u;        // 1.0
constexpr uint32_t kStep1StrikeScale = 0x41200000u;  // 10.0
// Reaches are compared as squares: 196 stands for a distance of 14, and 16 below for a distance of
// 4.
constexpr uint32_t kStep1WideReach = 0x43440000u;  // 196.0, squared
constexpr uint32_t kStep1JabReach = 0x41800000u;   // 16.0, squared
constexpr float kStep1Cooldown = 4.0f;

// Unlike the mode-0 helper, this one lets the caller set the value argument and fixes the last one
// at zero.
void step1_anim(GuestContext& c, GuestSite site, int at, uint32_t self, uint32_t id, uint32_t value = 0) {
  c.icall_this(site(at), guest_addr::RequestAnimationEx, self, id, value, 0u);
}

// The pop keeps the x87 stack level, since the slot leaves a float there on each call.
void step1_turn(GuestContext& c, GuestSite site, int at, uint32_t self, uint32_t rate) {
  c.vcall(site(at), self, TwoModeAttacker::kSlotTurn, rate);
  c.fpop();  // its float answer is not used
}

// Takes the squared reach itself, so both object fields and the constants above can be passed.
bool step1_reach(GuestContext& c, GuestSite site, int at, uint32_t self, uint32_t reach_sq) {
  c.icall_this(site(at), guest_addr::Object_CharacterWithinRadius, self, reach_sq);
  return (c.g_eax & 0xFF) != 0;
}

// The point k ahead of the scene object: (x - k sin yaw, y, z - k cos yaw, w).
void step1_ahead(GuestContext& c, uint32_t scene, double k, uint32_t out) {
  // Sine and cosine go through the emulated x87 instructions, and each is popped before the next
  // is pushed, so the stack ends as it began. With yaw 0 the sine is 0 and the cosine 1, which
  // gives (x, y, z - k, w).
  uint32_t pos = scene + SceneObjectApi::kPosition;
  double yaw = ldf32(scene + SceneObjectApi::kYaw);
  c.fpush(yaw);
  x87_op_fsin(c);
  double s = c.fpop();
  c.fpush(yaw);
  x87_op_fcos(c);
  double co = c.fpop();
  stf32(out + Vec4::kX, static_cast<float>(c.fprec(static_cast<double>(ldf32(pos + Vec4::kX)) -
                                                   c.fprec_mul(k, s))));
  // The height is copied as a word, without any float arithmetic; w is treated the same way.
  st32(out + Vec4::kY, ld32(pos + Vec4::kY));
  stf32(out + Vec4::kZ, static_cast<float>(c.fprec(static_cast<double>(ldf32(pos + Vec4::kZ)) -
                                                   c.fprec_mul(k, co))));
  st32(out + Vec4::kW, ld32(pos + Vec4::kW));
}

// Asks whether the point lies inside the object's area, given by its point list. The point is
// passed by address, so it has to be in guest memory.
bool step1_inside(GuestContext& c, GuestSite site, int at, uint32_t self, uint32_t point) {
  c.icall_this(site(at), guest_addr::PointListAsset_TestPosition, ld32(self + TwoModeAttacker::kPointList), point);
  return (c.g_eax & 0xFF) != 0;
}

// The answer comes back on the x87 stack and is popped here, so callers can compare it as an
// ordinary double.
double step1_value(GuestContext& c, GuestSite site, int at, uint32_t self) {
  c.icall_this(site(at), guest_addr::GameObject_GetModelValueSlot, self);
  return c.fpop();
}

}  // namespace

// EAX = 2, or -1 when the defeat has played out.
GUEST_FUNCTION(0x6DEA0, TwoModeAttacker_StepMode1) {
  uint32_t self = c.g_ecx;
  uint32_t event = ld32(self + GameObject::kEventId);
  uint32_t anim = ld32(self + GameObject::kCurrentAnimation);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // The default for animations that neither table covers: no body runs, and only the shared ending
  // does its work.
  uint32_t body = site.entry + kStep1BodyNone;
  if (anim == kStep1Hit) {
    if (event == kStep1Ended) step1_anim(c, site, 1, self, kStep1Stand);
  } else if (anim > kStep1Hit) {
    // For 0x09000029 the subtraction wraps to 0xFFFFFFFF, which fails the range check, so that
    // animation gets the empty body. The lower table relies on the same wrap for animations below
    // its base.
    uint32_t index = anim - kStep1HighBase;
    if (index <= kStep1HighLast) {
      // The lookup has two stages: a byte per animation gives a case number, and the case number
      // selects a word with the body's address. Many animations can share a body this way.
      uint32_t k = ld8(guest_data::TwoModeAttacker_StepMode1_CaseIndex6E404 + index);
      body = ld32(guest_data::TwoModeAttacker_StepMode1_JumpTable6E3F0 + 4 * k);
    }
  } else {
    uint32_t index = anim - kStep1LowBase;
    if (index <= kStep1LowLast) {
      uint32_t k = ld8(guest_data::TwoModeAttacker_StepMode1_CaseIndex + index);
      body = ld32(guest_data::TwoModeAttacker_StepMode1_JumpTable + 4 * k);
    }
  }
  if (anim != kStep1Hit) {
    // The table words are absolute addresses; subtracting the routine's entry turns them into the
    // offsets named above.
    switch (body - site.entry) {
      case kStep1BodyWait:
        // The same waiting step as in mode 0: in reach, the object appears, starts to come out and
        // gets its group mask.
        if (step1_reach(c, site, 2, self, ld32(self + TwoModeAttacker::kAppearReachSq))) {
          c.vcall(site(3), self, TwoModeAttacker::kSlotAppear);
          c.fpop();
          step1_anim(c, site, 4, self, kStep1ComeOut);
          c.icall_this(site(5), guest_addr::Object_SetModelGroupMask, self, kStep1GroupMask);
        }
        break;
      case kStep1BodyMoving: {
        step1_turn(c, site, 6, self, kStep1SlowTurn);
        // The move comes before the point is worked out, so the test below uses the position the
        // object has after moving.
        c.icall_this(site(7), guest_addr::GameObject_MoveLocalAndSnap, self);
        // A temporary in guest memory, because the area test takes a guest address. The braces
        // around the case limit its life to this body.
        GuestLocal p(c, Vec4::kSize);
        step1_ahead(c, scene, ldf32(guest_data::FloatFour), p.addr());
        // When the animation has ended, the area is not tested at all. Otherwise a point outside
        // the area is what makes the object leave this movement.
        if (event == kStep1Ended || !step1_inside(c, site, 8, self, p.addr())) {
          step1_anim(c, site, 9, self, kStep1Move, kStep1One);
        }
        break;
      }
      case kStep1BodyNone:
        break;
      case kStep1BodyAimed:
        step1_turn(c, site, 10, self, kStep1Turn);
        // The aim takes the character's position at the hit moment; until then the body only
        // turns.
        if (event == kStep1HitMoment) {
          uint32_t tp = ld32(guest_data::ActiveCharacterSceneObject) + SceneObjectApi::kPosition;
          c.vcall(site(11), self, TwoModeAttacker::kSlotAim, ld32(tp + Vec4::kX), ld32(tp + Vec4::kY),
                  ld32(tp + Vec4::kZ), ld32(tp + Vec4::kW));
        } else if (event == kStep1Ended) {
          step1_anim(c, site, 12, self, kStep1Stand);
        }
        break;
      case kStep1BodyStrike:
        step1_turn(c, site, 13, self, kStep1Turn);
        if (event == kStep1HitMoment) {
          // The report value is fetched first and kept in r, because the later calls overwrite
          // EAX.
          c.vcall(site(14), self, CharacterReportSlots::kSlotReportValue);
          uint32_t r = c.g_eax;
          uint32_t sp = scene + SceneObjectApi::kPosition;
          uint32_t tp = ld32(guest_data::ActiveCharacterSceneObject) + SceneObjectApi::kPosition;
          uint32_t d[4];
          // The offset from the object to the character, component by component and including w.
          // With the object at (1, 2, 3, 1) and the character at (4, 5, 6, 1) it is (3, 3, 3, 0).
          for (uint32_t i = 0; i < 4; ++i) {
            d[i] = std::bit_cast<uint32_t>(static_cast<float>(
                c.fprec(static_cast<double>(ldf32(tp + 4 * i)) - static_cast<double>(ldf32(sp + 4 * i)))));
          }
          // The contact goes to the active character's own slot, not to this object's. It carries
          // the object's position as the origin, then the offset, the scale of 10 and the report
          // value.
          c.vcall(site(15), ld32(guest_data::ActiveCharacter), CharacterReportSlots::kSlotContact,
                  CharacterReportSlots::kKindContact, 0u, 1u, ld32(sp + Vec4::kX), ld32(sp + Vec4::kY),
                  ld32(sp + Vec4::kZ), ld32(sp + Vec4::kW), d[0], d[1], d[2], d[3], kStep1StrikeScale, r, 0u);
        } else if (event == kStep1Ended) {
          step1_anim(c, site, 16, self, kStep1Stand);
        }
        break;
      case kStep1BodyComeOut:
        if (event == kStep1Ended) {
          step1_anim(c, site, 17, self, kStep1Stand);
          // Flags and mode are set only once the coming-out animation has ended, after the
          // standing animation has been requested.
          c.icall_this(site(18), guest_addr::GameObject_SetFlags, self, kStep1Flags);
          c.icall_this(site(19), guest_addr::GameObject_SetModeAndStep, self, 0u);
        }
        break;
      case kStep1BodyStanding: {
        step1_turn(c, site, 20, self, kStep1Turn);
        uint32_t timer = self + TwoModeAttacker::kAttackTimer;
        c.icall_this(site(21), guest_addr::CountdownTimer_Update, timer);
        // Leaves the switch but not the routine, so the event is still cleared below.
        if ((c.g_eax & 0xFF) == 0) break;
        // Zero means that no attack was chosen; none of the animation ids used here is zero.
        uint32_t chosen = 0;
        // Without the held mark the one option is the plain attack, within the object's own attack
        // reach.
        if ((ld8(self + TwoModeAttacker::kMarks) & TwoModeAttacker::kMarkHeld) == 0) {
          if (step1_reach(c, site, 22, self, ld32(self + TwoModeAttacker::kAttackReachSq))) chosen = kStep1Attack;
        } else {
          GuestLocal p(c, Vec4::kSize);
          step1_ahead(c, scene, ldf32(guest_data::Float_30ADE0), p.addr());
          c.icall_this(site(23), guest_addr::Object_CharacterInReach, self);
          // Either answer is enough, and the wider test at a distance of 14 is made only if the
          // first one fails.
          bool near = (c.g_eax & 0xFF) != 0 || step1_reach(c, site, 24, self, kStep1WideReach);
          // The move needs both a near character and room ahead. If either is missing, the jab
          // remains, within a distance of 4. For a character 5 away with the point outside the
          // area, 25 exceeds 16 and nothing is chosen.
          if (near && step1_inside(c, site, 25, self, p.addr())) {
            chosen = kStep1Move;
          } else if (step1_reach(c, site, 26, self, kStep1JabReach)) {
            chosen = kStep1Jab;
          }
        }
        // The cooldown starts only with a chosen attack. Otherwise the timer stays out and the
        // choice is made afresh on the next step.
        if (chosen != 0) {
          step1_anim(c, site, 27, self, chosen);
          stf32(timer + CountdownTimer::kRemaining, kStep1Cooldown);
          st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
        }
        break;
      }
      case kStep1BodyStepping:
        // An exact comparison: the object turns while it steps only when the model value equals
        // the stored one.
        if (step1_value(c, site, 28, self) == static_cast<double>(ldf32(guest_data::FloatOne))) {
          step1_turn(c, site, 29, self, kStep1Turn);
        }
        c.icall_this(site(30), guest_addr::GameObject_MoveLocalAndSnap, self);
        if (event == kStep1Ended) {
          // A value that is not a number compares unequal: it counts as not zero.
          bool zero = step1_value(c, site, 31, self) == static_cast<double>(ldf32(guest_data::FloatZero));
          step1_anim(c, site, 32, self, zero ? kStep1Idle : kStep1Stand);
        }
        break;
      case kStep1BodyDefeat:
        if (event == kStep1Ended) {
          // The marker is spawned at the scene object; the call after it gets the position by
          // value, the object's drop kind and the scene object's yaw.
          c.icall_cdecl(site(33), guest_addr::SpawnTypedObjectAtObject, kStep1EndMarker, scene, 0u);
          uint32_t sp = scene + SceneObjectApi::kPosition;
          c.icall_cdecl(site(34), guest_addr::RandomDirectionAndIdChoice, ld32(sp + Vec4::kX), ld32(sp + Vec4::kY),
                        ld32(sp + Vec4::kZ), ld32(sp + Vec4::kW), ld32(self + TwoModeAttacker::kDropKind),
                        kStep1DropMode, ld32(scene + SceneObjectApi::kYaw));
          // Returns past the shared ending, so the event word is left as it is; the update stores
          // the -1 in the life word.
          c.g_eax = 0xFFFFFFFFu;
          c.ret(0);
          return;
        }
        break;
      default:
        // A table word that names none of the bodies goes on at that address.
        c.g_ecx = self;
        // The return follows at once, so this routine neither clears the event nor sets EAX on
        // this path.
        c.ijump(body);
        return;
    }
  }
  // The shared ending for the hit animation and the bodies that leave the switch: the event is
  // used up, and 2 is returned.
  st32(self + GameObject::kEventId, 0);
  c.g_eax = 2;
  c.ret(0);
}
