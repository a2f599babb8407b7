// The animated entities' per-call state steps: the large step that reacts to the current
// animation and the last event, and the small step of the entity that hangs on one animation.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/world_entities_2/entity_324e50.h"

namespace {

namespace AB = AnimBase2;
namespace EL = Entity324E50Layout;

// Holds a signed value read with lds32; animation 0x62 asks slot 174 only when it differs from -1.
constexpr uint32_t kStateParam = 1212;       // -1 = none
constexpr uint32_t kKindTimer = 1456;        // CountdownTimer of kinds 8 and 9
constexpr uint32_t kWord1346 = 1346;         // u16
// Bits 9 and 11 of the word at 1346. Bit 11 lies in the byte at 1347 as bit 3, and the 0x6B3 case
// also ORs a flag into that byte, so the two accesses share storage.
constexpr uint16_t kNoTargetTest = 1u << 9;
constexpr uint16_t kCameraSlot152 = 1u << 11;
constexpr uint32_t kFlag952Test = 0x100;
constexpr uint32_t kTargetRecord = GameObject::kTargetPoint;
constexpr uint32_t kEventTarget8 = 0x16000008u;
constexpr uint32_t kEventCamera18 = 0x16000018u;
constexpr uint32_t kEvent3A = 0x1600003Au;
constexpr uint32_t kAnim62 = 0x09000062u;
constexpr uint32_t kAnim137 = 0x09000137u;
constexpr uint32_t kAnimAltStep = 0x090000ECu;
constexpr uint32_t kCameraKey18 = 0x1900000Au;
constexpr uint32_t kBroadcastId = 0x020000BAu;
constexpr uint32_t kCharFlagsNear103 = 0x103;
constexpr int32_t kCounterLimit = 3;

enum class AnimCase { Default, Case10F, Case1D9, Case205, Case293, Case2F3, Case307, Case3AC, Case3D8, Case4BA, Case55D,
                      Case6B3, Case76F, Case77E, Case78E, Unknown };

// Turns the distance between a jump-table address and the step's entry into a named case, so the
// tables in guest data keep deciding which animation runs which body. 0x674 is the shared default;
// an offset not listed here gives Unknown, which the step handles by jumping to the address
// itself.
AnimCase anim_case_of(uint32_t offset) {
  switch (offset) {
    case 0x10F: return AnimCase::Case10F;
    case 0x1D9: return AnimCase::Case1D9;
    case 0x205: return AnimCase::Case205;
    case 0x293: return AnimCase::Case293;
    case 0x2F3: return AnimCase::Case2F3;
    case 0x307: return AnimCase::Case307;
    case 0x3AC: return AnimCase::Case3AC;
    case 0x3D8: return AnimCase::Case3D8;
    case 0x4BA: return AnimCase::Case4BA;
    case 0x55D: return AnimCase::Case55D;
    case 0x674: return AnimCase::Default;
    case 0x6B3: return AnimCase::Case6B3;
    case 0x76F: return AnimCase::Case76F;
    case 0x77E: return AnimCase::Case77E;
    case 0x78E: return AnimCase::Case78E;
    default: return AnimCase::Unknown;
  }
}

// One animation range: base is its first ID, count its last valid index (the test is inclusive),
// index a byte map from ID to entry number, jumps the words holding the case addresses.
struct AnimTable {
  uint32_t base, count, index, jumps;
};

}  // namespace

// Runs one step: state refresh, hit hooks, target hook, model check, then one reaction picked by
// the animation ID, then a common tail that consumes the event. Returns the life state, or
// 0xFFFFFFFF without a first item. The early exits skip the tail, so the event and the step flag
// stay set for the next call.
GUEST_FUNCTION(0x16AE10, AnimatedEntity_UpdateStep) {
  uint32_t self = c.g_ecx;
  // Four-word scratch vector in guest memory. It has to be released on each way out, which finish
  // does; the Unknown case leaves without finish and releases it by itself.
  GuestLocal local(c, Vec4::kSize, 4);
  uint32_t v = local.addr();
  auto finish = [&](uint32_t result) {
    local.release();
    c.g_eax = result;
    c.ret(0);
  };
  // Reads the event afresh on each use, because the cases set it to 0 between tests and a cached
  // copy would let one event fire twice.
  auto event = [&] { return ld32(self + PlacedObject2::kEvent); };
  auto slot0 = [&](uint32_t n, uint32_t slot) { c.vcall(site(n), self, slot); };
  auto slot_f = [&](uint32_t n, uint32_t slot, float f) { c.vcall(site(n), self, slot, f); };
  auto slot_v = [&](uint32_t n, uint32_t slot) {
    c.vcall(site(n), self, slot, v);
    return c.g_eax;
  };
  auto slot_vf = [&](uint32_t n, uint32_t slot) {
    c.vcall(site(n), self, slot, v, 1.0f);
    return c.g_eax;
  };
  // Passes the vector by value as four raw words, 16 bytes of arguments, while slot_v and slot_vf
  // pass its address. The answer is the low byte of the result.
  auto slot184 = [&](uint32_t n) {
    c.vcall(site(n), self, 184, ld32(v + Vec4::kX), ld32(v + Vec4::kY), ld32(v + Vec4::kZ), ld32(v + Vec4::kW));
    return c.al() != 0;
  };
  auto in_record = [&](uint32_t n) {
    c.icall_this(site(n), guest_addr::GameObject_TestPositionInArea, self, ld32(v + Vec4::kX), ld32(v + Vec4::kY),
                 ld32(v + Vec4::kZ), ld32(v + Vec4::kW));
    return c.al() != 0;
  };
  auto move_snap = [&](uint32_t n) { c.icall_this(site(n), guest_addr::GameObject_MoveLocalAndSnap, self); };
  auto delta = [&](uint32_t n, uint32_t flags) {
    c.icall_this(site(n), guest_addr::GameObject_ApplyModelDeltaFull, self, flags);
  };
  auto timed_flag = [&](uint32_t n) {
    c.icall_this(site(n), guest_addr::GameObjectP_CheckTimedFlag, self);
    return c.al() != 0;
  };
  // Uses two consecutive site numbers, n and n + 1, so a caller must leave the next number free;
  // random_turn takes three in the same way.
  auto clear_target = [&](uint32_t n) {
    c.icall_this(site(n), guest_addr::Object_ClearTargetMode, self);
    c.vcall(site(n + 1), self, 150, 0u);
  };
  // The bearing call leaves its result on the x87 stack. It is popped and narrowed to float before
  // slot 136 gets it, which also keeps that stack balanced.
  auto random_turn = [&](uint32_t n) {
    c.icall_this(site(n), guest_addr::GameObjectP_PickWaypoint, self);
    c.icall_this(site(n + 1), guest_addr::GameObjectP_ClassifyTargetBearing, self);
    float f = static_cast<float>(c.fpop());
    c.vcall(site(n + 2), self, 136, f);
  };

  // Comes first because the later position tests read v.
  c.vcall(site(1), self, EL::kSlotReadVector, v);
  c.icall_this(site(2), guest_addr::GameObjectP_EnterState2, self);
  st32(self + AB::kLifeState, c.g_eax);
  uint8_t hooks = ld8(self + GameObject::kHitFlags);
  // The order matters: bit 0x10, then 0x04, then 0x01, and the first hook that answers nonzero
  // ends the step. With flags 0x11 slot 60 runs, and slot 58 only if slot 60 answered 0.
  const std::pair<uint8_t, uint32_t> hook_slots[] = {{0x10, 60}, {0x04, 61}, {0x01, 58}};
  uint32_t hn = 3;
  for (const auto& [bit, slot] : hook_slots) {
    if ((hooks & bit) == 0) continue;
    c.vcall(site(hn++), self, slot);
    if (c.al() != 0) return finish(ld32(self + AB::kLifeState));
  }
  // Stands before the model check, so slots 175 and 173 can run even for an entity that has no
  // first item.
  if ((ld16(self + kWord1346) & kNoTargetTest) == 0 && ld32(self + GameObject::kTargetPointer) != 0) {
    c.vcall(site(6), self, 175);
    if (c.al() != 0) slot0(7, 173);
  }
  if (placed_first_item(self) == 0) return finish(0xFFFFFFFFu);
  c.icall_this(site(8), guest_addr::GameObject_ApplyCameraAxes, self, self + PlacedObject2::kParamBlock);

  uint32_t id = ld32(self + AB::kCurrentAnimation);
  bool i62 = false, i137 = false;
  AnimCase which = AnimCase::Default;
  uint32_t target = 0;
  AnimTable table{};
  bool use_table = true;
  // IDs fall into three ranges, and 0x09000062 and 0x09000137 are compared directly. Table one
  // ends at 0x09000002 + 0x5F = 0x09000061, table two at 0x09000129, table three at 0x090001C6;
  // IDs in the gaps keep the default.
  if (id <= kAnim62) {
    if (id == kAnim62) {
      i62 = true;
      use_table = false;
    }
    table = {0x09000002u, 0x5F, guest_data::AnimatedEntity_UpdateStep_CaseIndex,
             guest_data::AnimatedEntity_UpdateStep_JumpTable};
  } else if (id <= kAnim137) {
    if (id == kAnim137) {
      i137 = true;
      use_table = false;
    }
    table = {0x09000073u, 0xB6, guest_data::AnimatedEntity_UpdateStep_CaseIndexMid,
             guest_data::AnimatedEntity_UpdateStep_JumpTableMid};
  } else {
    table = {0x09000138u, 0x8E, guest_data::AnimatedEntity_UpdateStep_CaseIndexHigh,
             guest_data::AnimatedEntity_UpdateStep_JumpTableHigh};
  }
  if (use_table) {
    // Unsigned, so an ID below the base wraps to a huge index and fails the range test: 0x09000001
    // - 0x09000002 is 0xFFFFFFFF, which leaves the case at Default.
    uint32_t index = id - table.base;
    if (index <= table.count) {
      // Two lookups: the byte map gives an entry number, and that entry, four bytes wide, gives
      // the address of the case body.
      target = ld32(table.jumps + 4 * ld8(table.index + index));
      which = anim_case_of(target - site.entry);
    }
  }
  // Cases only raise this flag; the mode call itself stands once after the switch, ahead of the
  // common tail.
  bool take_default = false;
  if (i62) {
    if (event() != kEventCamera18) {
      // Below 0.6 the event leads to slot 138 and the move. From 0.6 on, slot 174 may keep the
      // current state, and then neither the mode call nor the move happens. Exactly 0.6 belongs to
      // the upper branch.
      move_snap(10);
    } else if (ldf32(self + AB::kWord1440) < ldf32(guest_data::FloatSixTenths)) {
      slot0(11, 138);
      move_snap(12);
    } else {
      bool kept = false;
      if (lds32(self + kStateParam) != -1) {
        c.vcall(site(13), self, 174);
        kept = c.al() != 0;
      }
      if (!kept) {
        slot_f(14, EL::kSlotMode, EL::kModeValue);
        move_snap(15);
      }
    }
  } else if (i137) {
    slot0(16, 167);
    // The timed flag is asked only when slot 184 says no. Either yes leads to slot 131 and skips
    // the events and the model delta.
    if (slot184(17) || timed_flag(18)) {
      slot0(19, 131);
    } else {
      if (event() == kEventGrow) {
        slot_f(20, EL::kSlotMode, EL::kModeValue);
        st32(self + AB::kWord968, 0);
        st32(self + PlacedObject2::kEvent, 0);
      }
      if (event() == kEventCamera18) {
        random_turn(21);
        st32(self + PlacedObject2::kEvent, 0);
      }
      delta(24, 3);
    }
  } else {
    switch (which) {
      // The table named an address that matches no listed case, so control passes to that address
      // and the common tail below is not run here.
      case AnimCase::Unknown:
        local.release();
        c.ijump(target);
        return;
      case AnimCase::Default:
        take_default = true;
        break;
      case AnimCase::Case10F: {
        c.vcall(site(25), self, EL::kSlotTurn, EL::kTurnRate);
        // The turn slot returns a float on the x87 stack. Nobody uses it here, but it must be
        // popped or the stack would fill up over repeated steps.
        c.fpop();
        if (event() != kEventTarget8) break;
        if (slot_vf(26, 181) != 0) {
          c.vcall(site(27), self, 135, 0u);
          break;
        }
        // Evaluated left to right, so the area test and slot 183 run only for kind 9 with a
        // counter below 3.
        if (lds32(self + AB::kPlacementKind) == 9 && lds32(self + AB::kCounter1480) < kCounterLimit && in_record(28) &&
            slot_v(29, 183) != 0) {
          clear_target(30);
          break;
        }
        // The result is compared unsigned: 0, 1 and 2 take the default, 3 and above go to slot
        // 133.
        if (slot_vf(32, 177) <= 2) {
          take_default = true;
        } else {
          c.vcall(site(33), self, 133, 0u);
        }
        break;
      }
      case AnimCase::Case1D9:
        c.vcall(site(34), self, EL::kSlotTurn, EL::kTurnRate);
        c.fpop();
        slot_v(35, 161);
        move_snap(36);
        break;
      case AnimCase::Case205:
        if (ld32(self + GameObject::kTargetPointer) != 0) {
          c.vcall(site(37), self, 170, self + kTargetRecord);
        } else if (event() == kEventGrow) {
          slot_f(38, 139, 1.0f);
        }
        if ((ld32(self + PlacedObject2::kFlags) & kFlag952Test) != 0 && slot184(39)) slot0(40, 131);
        delta(41, 1);
        move_snap(42);
        break;
      case AnimCase::Case293:
        delta(43, 1);
        if (event() == kEventCamera18) {
          st16(self + GameObject::kTargetModeFlags, ld16(self + GameObject::kTargetModeFlags) | 1);
          slot_f(44, 136, -1.0f);
          // Zeroing the event here also makes the 0x1600003A test below fail, so one step reacts
          // to one event.
          st32(self + PlacedObject2::kEvent, 0);
        }
        if (event() == kEvent3A) {
          st16(self + GameObject::kTargetModeFlags, ld16(self + GameObject::kTargetModeFlags) | 1);
          slot0(45, 138);
          st32(self + PlacedObject2::kEvent, 0);
        }
        move_snap(46);
        break;
      case AnimCase::Case2F3:
        slot_v(47, 156);
        break;
      case AnimCase::Case307:
        slot0(48, 157);
        break;
      case AnimCase::Case3AC:
        c.vcall(site(49), self, EL::kSlotTurn, EL::kTurnRate);
        c.fpop();
        slot_v(50, 162);
        move_snap(51);
        break;
      case AnimCase::Case3D8:
        slot0(52, 155);
        break;
      case AnimCase::Case4BA:
        if (slot184(53) || timed_flag(54)) {
          slot0(55, 131);
          break;
        }
        if ((lds32(self + AB::kPlacementKind) == 8 || lds32(self + AB::kPlacementKind) == 9) && event() == kEventGrow) {
          c.icall_this(site(56), guest_addr::CountdownTimer_Update, self + kKindTimer);
          if (c.al() != 0) random_turn(57);
          // The event is used up even when the timer has not reported yet; the timer is thus
          // updated once per such event and not on each step.
          st32(self + PlacedObject2::kEvent, 0);
        }
        delta(60, 3);
        break;
      case AnimCase::Case55D: {
        c.icall_this(site(61), guest_addr::SceneObject_BroadcastSlot19, ld32(self + RegisteredObject::kSceneObject),
                     kBroadcastId, 1u);
        c.vcall(site(62), self, EL::kSlotTurn, EL::kTurnRate);
        c.fpop();
        bool near = false;
        uint32_t character = ld32(guest_data::ActiveCharacter);
        // With no active character the near flag stays false and the reach tests below may run.
        if (character != 0) {
          c.icall_this(site(63), guest_addr::Character_TestFlags, character, kCharFlagsNear103);
          near = c.g_eax != 0;
        }
        // Set once a reach test has settled the step; it blocks the link-chain check. If the
        // character flags matched or the counter is 3 or more, the tests are skipped, this stays
        // false and the chain check remains possible.
        bool ended = false;
        if (!near && lds32(self + AB::kCounter1480) < kCounterLimit) {
          if (slot_vf(64, 177) != 0) {
            c.vcall(site(65), self, 133, 0u);
            ended = true;
          } else if (event() == kEventGrow && slot_vf(66, 181) != 0) {
            c.vcall(site(67), self, 135, 0u);
            ended = true;
          } else if (lds32(self + AB::kPlacementKind) == 9) {
            c.icall_this(site(68), guest_addr::CountdownTimer_Update, self + AB::kHoldTimer);
            if (c.al() != 0 && in_record(69)) {
              if (slot_v(70, 183) != 0) clear_target(71);
              // Ends the search even when slot 183 answered 0 and the target was kept.
              ended = true;
            }
          }
        }
        if (!ended && event() == kEventGrow) {
          c.icall_this(site(73), guest_addr::GameObject_CheckLinkChain884, self);
          if (c.al() != 0) take_default = true;
        }
        break;
      }
      case AnimCase::Case6B3:
        if (event() == kEventCamera18) {
          if (ldf32(self + AB::kWord1440) < ldf32(guest_data::FloatSixTenths)) {
            c.icall_this(site(74), guest_addr::GameObject_NotifyCameraOwner, self, kCameraKey18);
            if ((ld16(self + kWord1346) & kCameraSlot152) != 0) {
              slot0(75, 152);
            } else {
              c.vcall(site(76), self, 150, 0u);
            }
          } else {
            // The OR keeps the other bits of this byte, among them the one that the test of
            // kCameraSlot152 reads through the word at 1346.
            st8(self + AB::kFlagByte1347, ld8(self + AB::kFlagByte1347) | AB::kAlarm);
            slot_f(77, EL::kSlotMode, EL::kModeValue);
          }
        }
        // Independent of the block above. At 2.0 with the camera event both run, between 0.6 and
        // 1.5 only the first does.
        if (ldf32(self + AB::kWord1440) > ldf32(guest_data::FloatOneAndHalf)) {
          if (event() == kEventSpawn) {
            c.vcall(site(78), self, EL::kSlotTurn, EL::kTurnRate);
            c.fpop();
          }
          c.vcall(site(79), self, EL::kSlotPrepare, EL::kPrepareCode, 0.0f);
          c.icall_this(site(80), guest_addr::GameObject_UpdatePoint41, self, kCameraKey18);
        }
        c.icall_this(site(81), guest_addr::GameObjectP_MoveInAreaByRootMotion, self);
        break;
      case AnimCase::Case76F:
        slot0(82, 59);
        break;
      case AnimCase::Case77E:
        if (event() == kEventGrow) slot_f(83, EL::kSlotMode, EL::kModeValue);
        break;
      case AnimCase::Case78E:
        slot_f(84, EL::kSlotMode, EL::kModeValue);
        break;
    }
  }
  if (take_default) slot_f(85, EL::kSlotMode, EL::kModeValue);
  c.vcall(site(86), self, 77, 2u);
  slot0(87, EL::kSlotAfterStep);
  // Cleared after the last slot calls, so these can still read the event of this step.
  st32(self + PlacedObject2::kEvent, 0);
  st8(self + AB::kStepFlag, 0);
  finish(ld32(self + AB::kLifeState));
}

// The smaller step with the same frame: refresh the life state, stop with 0xFFFFFFFF and the event
// untouched if there is no first item, react, then clear event and step flag. Only animation
// 0x090000EC reacts to events here; others go to slot 123.
GUEST_FUNCTION(0x16A320, AnimatedEntity_StepAnimEvents) {
  uint32_t self = c.g_ecx;
  {
    // The call needs a place to write to, but the vector is not used afterwards, so its scope ends
    // at once, ahead of both returns.
    GuestLocal v(c, Vec4::kSize, 4);
    c.vcall(site(1), self, EL::kSlotReadVector, v.addr());
  }
  c.icall_this(site(2), guest_addr::GameObjectP_EnterState2, self);
  st32(self + AB::kLifeState, c.g_eax);
  if (placed_first_item(self) == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(3), guest_addr::GameObject_ApplyCameraAxes, self, self + PlacedObject2::kParamBlock);
  if (ld32(self + AB::kCurrentAnimation) == kAnimAltStep) {
    if (ld32(self + PlacedObject2::kEvent) == kEventSpawn)
      c.icall_this(site(4), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, self, 1u, 0u);
    if (ld32(self + PlacedObject2::kEvent) == kEventGrow)
      c.vcall(site(5), self, EL::kSlotMode, EL::kModeValue);
  } else {
    c.vcall(site(6), self, 123);
  }
  c.vcall(site(7), self, EL::kSlotAfterStep);
  uint32_t result = ld32(self + AB::kLifeState);
  st32(self + PlacedObject2::kEvent, 0);
  st8(self + AB::kStepFlag, 0);
  c.g_eax = result;
  c.ret(0);
}
