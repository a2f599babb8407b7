// WorldEntity331D28_Update: the per-frame step of the small creature. After the state entry and
// the override hooks it picks a reaction by the animation playing (through the title's two
// dispatch tables) and ends in the common tail that consumes the event of the frame.
#include "runtime/core/guest.h"
#include "title/game/world_entities_7/creatures.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_7.h"

namespace {

// The case bodies of the update, as offsets into it.
constexpr uint32_t kU28Slot34Then1 = 0x573;
// The switch compares these with the table word minus the address of the update, so an offset must
// match its table word exactly; otherwise that animation ends in the generic jump.
constexpr uint32_t kU28Handler1 = 0x584;
constexpr uint32_t kU28Handler2 = 0x5BC;
constexpr uint32_t kU28Slot59 = 0x671;
constexpr uint32_t kU28Slot126 = 0x179;
constexpr uint32_t kU28Handler3 = 0x188;
constexpr uint32_t kU28Handler4 = 0x244;
constexpr uint32_t kU28Handler5 = 0x2D8;
constexpr uint32_t kU28Slot157 = 0x343;
constexpr uint32_t kU28Handler8 = 0x352;
constexpr uint32_t kU28Handler6 = 0x37F;
constexpr uint32_t kU28Handler7 = 0x412;
constexpr uint32_t kU28Slot161 = 0x5A8;
constexpr uint32_t kU28Slot156 = 0x67D;
constexpr uint32_t kU28Default = 0x68E;

// The dispatch: animation 0x09000073 directly, the low table from 0x09000002, the high table
// from 0x090000E0.
constexpr uint32_t kU28Direct = 0x09000073u;
constexpr uint32_t kU28LowBase = 0x09000002u;
// The last index is inclusive: 0x60 makes 0x09000062 the last animation of the low table, and 0xE6
// makes 0x090001C6 the last of the high one.
constexpr uint32_t kU28LowLast = 0x60;
constexpr uint32_t kU28HighBase = 0x090000E0u;
constexpr uint32_t kU28HighLast = 0xE6;

constexpr uint32_t kU28EventTrigger = 0x16000018u;
constexpr uint32_t kU28EventTurn = 0x1600001Au;
constexpr uint32_t kU28CameraEntry = 0x1900000Au;
constexpr uint32_t kU28CharacterMask = 0x203;
constexpr uint16_t kU28NoTargetQuery = 0x0200;  // bit 9 of +1346
constexpr uint16_t kU28SlotChoice = 0x0800;     // bit 11 of +1346
constexpr uint32_t kU28Ask184 = 0x100;          // bit 8 of +952
constexpr uint32_t kU28GroupStep = 0x80;        // bit 7 of +1280
constexpr uint8_t kU28Triggered = 0x10;         // bit 4 of +1347

// Virtual slots this update calls.
constexpr uint32_t kU28SlotHook58 = 58, kU28SlotHook59 = 59, kU28SlotHook60 = 60,
                   kU28SlotHook61 = 61;
constexpr uint32_t kU28Slot126N = 126, kU28Slot131 = 131, kU28Slot132 = 132, kU28Slot133 = 133;
constexpr uint32_t kU28Slot136 = 136, kU28Slot138 = 138, kU28Slot139 = 139, kU28Slot148 = 148;
constexpr uint32_t kU28Slot152 = 152, kU28Slot155 = 155, kU28Slot156N = 156, kU28Slot157N = 157;
constexpr uint32_t kU28Slot161N = 161, kU28Slot170 = 170, kU28Slot173 = 173, kU28Slot174 = 174;
constexpr uint32_t kU28Slot175 = 175, kU28Slot177 = 177, kU28Slot178 = 178, kU28Slot179 = 179;
constexpr uint32_t kU28Slot182 = 182, kU28Slot184 = 184;

// More fields of the object.
constexpr uint32_t kU28PendingWaypoint = 1212;  // s32, -1 = none
constexpr uint32_t kU28CameraMember = 1020;
// Cleared in the common tail alone, so the early returns leave it as it was.
constexpr uint32_t kU28StepFlag = 1488;  // byte

// Looks at the low byte only, so 0x100 counts as no. The answers of slots 178 and 182 are compared
// as whole words instead, where 0x100 counts as yes; the two tests are not interchangeable.
bool u28_al(const GuestContext& c) { return (c.g_eax & 0xFF) != 0; }

// Turns an animation into a case address in two steps: a byte table gives an entry number, and
// that entry of the word table gives the address, so many animations can share one case. Answers 0
// when the animation lies in neither range, which the caller turns into the default case.
uint32_t u28_case_address(uint32_t a) {
  if (a > kU28Direct) {
    // The subtraction is unsigned, so one comparison covers both ends: 0x090000DF minus the base
    // wraps to 0xFFFFFFFF and fails the check like any index above 0xE6.
    uint32_t i = a - kU28HighBase;
    if (i > kU28HighLast) return 0;
    return ld32(guest_data::WorldEntity331D28_Update_JumpTableB +
                4 * ld8(guest_data::WorldEntity331D28_Update_CaseIndexB + i));
  }
  uint32_t i = a - kU28LowBase;
  if (i > kU28LowLast) return 0;
  return ld32(guest_data::WorldEntity331D28_Update_JumpTable +
              4 * ld8(guest_data::WorldEntity331D28_Update_CaseIndex + i));
}

}  // namespace

// Answers in g_eax: 2 when an early hook takes the frame, 0xFFFFFFFF when the scene object has no
// first item, otherwise the state word. The event is cleared in the common tail and after the late
// slot 58 or 60 hook; the other exits leave it in place.
GUEST_FUNCTION(0x192230, WorldEntity331D28_Update) {
  uint32_t self = c.g_ecx;
  GuestLocal v(c, Vec4::kSize, 4);
  uint32_t va = v.addr();
  // The local vector must come off the guest stack before the return address is popped, so each
  // normal return goes through this helper.
  auto finish = [&](uint32_t result) {
    v.release();
    c.g_eax = result;
    c.ret(0);
  };
  // Fills the local vector with a point that the cases below pass on by address or as four words,
  // so it has to run before the dispatch.
  c.vcall(site(1), self, CreatureObj::kSlotPoint, va);
  c.icall_this(site(2), guest_addr::GameObjectP_EnterState2, self);
  // Stored before the hooks are asked, so the new state is kept even when one of them ends the
  // update.
  st32(self + CreatureObj::kState, c.g_eax);
  uint8_t hooks = ld8(self + CreatureObj::kBusyFlags);
  // First round of hooks, in the order of bits 0, 4 and 2. A yes returns at once, before the
  // camera axes are applied and with the event untouched.
  if ((hooks & 0x01) != 0) {
    c.vcall(site(3), self, kU28SlotHook58);
    if (u28_al(c)) return finish(2);
  }
  if ((hooks & 0x10) != 0) {
    c.vcall(site(4), self, kU28SlotHook60);
    if (u28_al(c)) return finish(2);
  }
  if ((hooks & 0x04) != 0) {
    c.vcall(site(5), self, kU28SlotHook61);
    if (u28_al(c)) return finish(2);
  }
  // Needs bit 9 clear and a target pointer that is not null. It stands before the model check, so
  // it runs even for an object that then leaves with 0xFFFFFFFF.
  if ((ld16(self + CreatureObj::kStepBits) & kU28NoTargetQuery) == 0 &&
      ld32(self + CreatureObj::kTargetPointer) != 0) {
    c.vcall(site(6), self, kU28Slot175);
    if (u28_al(c)) c.vcall(site(7), self, kU28Slot173);
  }
  if (creature_first_item(ld32(self + CreatureObj::kSceneObject)) == 0) return finish(0xFFFFFFFFu);
  c.icall_this(site(8), guest_addr::GameObject_ApplyCameraAxes, self, self + kU28CameraMember);
  // Read again because the hooks and calls since the first read may have changed the flags.
  hooks = ld8(self + CreatureObj::kBusyFlags);
  // Second round: the answer of slot 58 or 60 is ignored, and the update ends with the event
  // consumed. When both bits are set only slot 58 is called.
  if ((hooks & 0x01) != 0 || (hooks & 0x10) != 0) {
    c.vcall(site(9), self, (hooks & 0x01) != 0 ? kU28SlotHook58 : kU28SlotHook60);
    st32(self + CreatureObj::kEvent, 0u);
    return finish(ld32(self + CreatureObj::kState));
  }
  // Unlike the two hooks above, slot 61 ends the update only on a yes, and then the event stays.
  if ((hooks & 0x04) != 0) {
    c.vcall(site(10), self, kU28SlotHook61);
    if (u28_al(c)) return finish(ld32(self + CreatureObj::kState));
  }

  uint32_t a = ld32(self + CreatureObj::kCurrentAnimation);
  uint32_t base = guest_addr::WorldEntity331D28_Update;
  // The direct animation is tested first because it falls in the gap between the tables: 0x73 is
  // past the low table's last 0x62 and before the high table's 0xE0.
  uint32_t target = a == kU28Direct ? base + kU28Handler8 : u28_case_address(a);
  if (target == 0) target = base + kU28Default;
  // Read from memory at each use, since a call made by a case may change the event.
  auto event = [&]() { return ld32(self + CreatureObj::kEvent); };
  double limit_c1 = ldf32(guest_data::FloatSixTenths);
  auto slot34 = [&](uint32_t n) {
    c.vcall(site(n), self, CreatureObj2::kSlotSpeed, 0.1f);
    // The slot leaves its result on the floating-point stack; the value is not needed, but leaving
    // it there would unbalance that stack.
    c.fpop();
  };
  switch (target - base) {
    case kU28Default:
      c.vcall(site(11), self, CreatureObj::kSlotAct, 10.0f);
      break;
    case kU28Slot34Then1:
      slot34(12);
      [[fallthrough]];
    case kU28Handler1:
      if (event() == CreatureEvent::kAction) c.vcall(site(13), self, CreatureObj::kSlotAct, 10.0f);
      break;
    // Two independent tests on the same field. With the limits at 0.6 and 1.5, a trigger at 0.5
    // notifies the camera and starts an animation, while a trigger at 2.0 sets the triggered bit,
    // acts, and also enters the second block. A NaN goes to the else branch and skips the second
    // block.
    case kU28Handler2: {
      if (event() == kU28EventTrigger) {
        if (ldf32(self + CreatureObj::kModelParam) < limit_c1) {
          c.icall_this(site(14), guest_addr::GameObject_NotifyCameraOwner, self, kU28CameraEntry);
          if ((ld16(self + CreatureObj::kStepBits) & kU28SlotChoice) != 0)
            c.vcall(site(15), self, kU28Slot152);
          else
            c.icall_this(site(16), guest_addr::WorldEntity331D28_StartAnimation1312, self);
        } else {
          st8(self + CreatureObj::kAnimState,
              static_cast<uint8_t>(ld8(self + CreatureObj::kAnimState) | kU28Triggered));
          c.vcall(site(17), self, CreatureObj::kSlotAct, 10.0f);
        }
      }
      if (ldf32(self + CreatureObj::kModelParam) > ldf32(guest_data::FloatOneAndHalf)) {
        if (event() == kU28EventTurn) slot34(18);
        c.vcall(site(19), self, CreatureObj::kSlotSense, 0x20u, 0u);
        c.icall_this(site(20), guest_addr::GameObject_UpdatePoint41, self, kU28CameraEntry);
      }
      c.icall_this(site(21), guest_addr::WorldEntity331D28_EaseSpeedAndMoveBounded, self);
      break;
    }
    case kU28Slot59:
      c.vcall(site(22), self, kU28SlotHook59);
      break;
    case kU28Slot126:
      c.vcall(site(23), self, kU28Slot126N);
      break;
    // Only the alert event goes past the first line. The questions run from slot 179 through reach
    // and slot 182 to slot 177, and the first decisive answer ends the case.
    case kU28Handler3: {
      slot34(24);
      if (event() != CreatureEvent::kAlert) break;
      c.vcall(site(25), self, kU28Slot179, va, 1.0f);
      // An unsigned comparison, so an answer of 0xFFFFFFFF also counts as above 2.
      if (c.g_eax > 2) {
        c.vcall(site(26), self, kU28Slot133, 2.0f);
        break;
      }
      c.icall_this(site(27), guest_addr::GameObjectP_UpdateTargetInReach, self, va);
      if (u28_al(c)) {
        c.vcall(site(28), self, kU28Slot182, va);
        if (c.g_eax != 0) {
          c.icall_this(site(29), guest_addr::Object_ClearTargetMode, self);
          // The speed is set before slot 148 runs; handler 7 makes the same pair of calls without
          // touching the speed.
          stf32(self + CreatureObj::kTargetSpeed, 0.2f);
          c.vcall(site(30), self, kU28Slot148);
          break;
        }
      }
      c.vcall(site(31), self, kU28Slot177, va, 1.0f);
      if (c.g_eax <= 2)
        c.vcall(site(32), self, CreatureObj::kSlotAct, 10.0f);
      else
        c.vcall(site(33), self, kU28Slot133, 0u);
      break;
    }
    case kU28Handler4: {
      // With a target the event does not matter here; without one only the action event does
      // anything.
      if (ld32(self + CreatureObj::kTargetPointer) != 0) {
        c.vcall(site(34), self, kU28Slot170, self + CreatureObj::kTargetPoint);
      } else if (event() == CreatureEvent::kAction) {
        stf32(self + CreatureObj::kTargetSpeed, 0.0f);
        c.vcall(site(35), self, kU28Slot139, 1.0f);
      }
      if ((ld32(self + CreatureObj::kObjectBits) & kU28Ask184) != 0) {
        c.vcall(site(36), self, kU28Slot184, ld32(va + Vec4::kX), ld32(va + Vec4::kY),
                ld32(va + Vec4::kZ), ld32(va + Vec4::kW));
        if (u28_al(c)) c.vcall(site(37), self, kU28Slot131);
      }
      c.icall_this(site(38), guest_addr::GameObject_ApplyModelDeltaFull, self, 1u);
      c.icall_this(site(39), guest_addr::WorldEntity331D28_EaseSpeedAndMove, self);
      break;
    }
    case kU28Handler5: {
      // The movement call closes each path through this case except one: a yes from slot 174
      // breaks out before it.
      if (event() != kU28EventTrigger) {
        c.icall_this(site(40), guest_addr::WorldEntity331D28_EaseSpeedAndMove, self);
        break;
      }
      if (ldf32(self + CreatureObj::kModelParam) < limit_c1) {
        c.vcall(site(41), self, kU28Slot138);
        c.icall_this(site(42), guest_addr::WorldEntity331D28_EaseSpeedAndMove, self);
        break;
      }
      if (lds32(self + kU28PendingWaypoint) != -1) {
        c.vcall(site(43), self, kU28Slot174);
        if (u28_al(c)) break;
      }
      c.vcall(site(44), self, CreatureObj::kSlotAct, 10.0f);
      c.icall_this(site(45), guest_addr::WorldEntity331D28_EaseSpeedAndMove, self);
      break;
    }
    case kU28Slot157:
      c.vcall(site(46), self, kU28Slot157N);
      break;
    case kU28Handler8:
      c.vcall(site(47), self, kU28Slot155);
      break;
    case kU28Handler6: {
      c.vcall(site(48), self, kU28Slot184, ld32(va + Vec4::kX), ld32(va + Vec4::kY),
              ld32(va + Vec4::kZ), ld32(va + Vec4::kW));
      bool take = u28_al(c);
      // The timed flag is asked only after slot 184 says no; a yes from either leads to slot 131
      // and skips the model delta.
      if (!take) {
        c.icall_this(site(49), guest_addr::GameObjectP_CheckTimedFlag, self);
        take = u28_al(c);
      }
      if (take) {
        c.vcall(site(50), self, kU28Slot131);
        break;
      }
      if (event() == CreatureEvent::kAction) {
        c.icall_this(site(51), guest_addr::CountdownTimer_Update, self + CreatureObj::kBaseTimer);
        if (u28_al(c)) {
          c.icall_this(site(52), guest_addr::GameObjectP_PickWaypoint, self);
          c.icall_this(site(53), guest_addr::GameObjectP_ClassifyTargetBearing, self);
          // The bearing comes back on the floating-point stack and is popped and narrowed to a
          // float before it goes to slot 136.
          float f = static_cast<float>(c.fpop());
          c.vcall(site(54), self, kU28Slot136, f);
        }
        // Cleared here rather than left to the tail, so ApplyModelDeltaFull below already runs
        // with no event.
        st32(self + CreatureObj::kEvent, 0u);
      }
      c.icall_this(site(55), guest_addr::GameObject_ApplyModelDeltaFull, self, 3u);
      break;
    }
    case kU28Handler7: {
      slot34(56);
      bool to_step4 = creature_character_flagged(c, site(57), kU28CharacterMask);
      bool done = false;
      // Strictly greater, so a rate equal to the limit or a NaN skips the whole chain of
      // questions, as does a flagged character.
      if (!to_step4 && ldf32(self + CreatureObj::kAnimRate) > ldf32(guest_data::Float_30039C)) {
        c.vcall(site(58), self, kU28Slot179, va, 1.0f);
        if (c.g_eax > 2) {
          c.vcall(site(59), self, kU28Slot133, 2.0f);
          done = true;
        }
        if (!done) {
          c.vcall(site(60), self, kU28Slot177, va, 1.0f);
          if (c.g_eax > 2) {
            c.vcall(site(61), self, kU28Slot133, 0u);
            done = true;
          }
        }
        if (!done) {
          // The area test and slots 182 and 178 are reached only when the timer answers yes;
          // otherwise the case goes on to the event test.
          c.icall_this(site(62), guest_addr::CountdownTimer_Update, self + CreatureObj::kTimer);
          if (u28_al(c)) {
            c.icall_this(site(63), guest_addr::GameObject_TestPositionInArea, self,
                         ld32(va + Vec4::kX), ld32(va + Vec4::kY), ld32(va + Vec4::kZ),
                         ld32(va + Vec4::kW));
            if (u28_al(c)) {
              c.vcall(site(64), self, kU28Slot182, va);
              if (c.g_eax != 0) {
                c.icall_this(site(65), guest_addr::Object_ClearTargetMode, self);
                c.vcall(site(66), self, kU28Slot148);
                done = true;
              } else {
                c.vcall(site(67), self, kU28Slot178, va, 1.0f);
                if (c.g_eax != 0) {
                  c.vcall(site(68), self, kU28Slot133, 1.0f);
                  done = true;
                }
              }
            }
          }
        }
      }
      // Once a question has settled the step, the reach test and the model delta are skipped, but
      // the common tail still runs.
      if (done) break;
      if (event() == CreatureEvent::kAction) {
        c.icall_this(site(69), guest_addr::GameObjectP_UpdateTargetInReach, self, va);
        if (!u28_al(c)) c.vcall(site(70), self, kU28Slot132);
      }
      c.icall_this(site(71), guest_addr::GameObject_ApplyModelDeltaFull, self, 3u);
      break;
    }
    case kU28Slot161:
      c.vcall(site(72), self, kU28Slot161N, va);
      break;
    case kU28Slot156:
      c.vcall(site(73), self, kU28Slot156N, va);
      break;
    default:
      // A table word that names none of the cases: the generic indirect jump.
      v.release();
      // Calls may have overwritten ecx, and the jump target expects the object there. The vector
      // is already released, so the target can return straight to the caller; the common tail does
      // not run.
      c.g_ecx = self;
      c.ijump(target);
      return;
  }
  // Runs before the event is cleared, so the group step still finds it in place.
  if ((ld32(self + CreatureObj::kOptions) & kU28GroupStep) != 0)
    c.icall_this(site(74), guest_addr::GameObject_SeparateFromGroup, self, 2.0f);
  st32(self + CreatureObj::kEvent, 0u);
  st8(self + kU28StepFlag, 0);
  // Loaded again rather than kept from the top, because a case may have changed the state.
  finish(ld32(self + CreatureObj::kState));
}
