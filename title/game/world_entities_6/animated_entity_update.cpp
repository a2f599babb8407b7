// The per-frame update of the animated world entity 330E08 (and of 3310F8, which continues in
// it): a target, three optional pre-checks, then the reaction block of the current animation and
// the common tail.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/random_step.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_6/world_entities_6.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_6.h"

namespace {

namespace Anim = WorldEntity330E08;

// Float arguments and fields are passed and compared as raw 32-bit words, so each constant is the
// bit pattern of its value: 0x41200000 is 10.0 and 0x3DCCCCCD is the float nearest 0.1.
constexpr uint32_t kUpdTenBits = 0x41200000;
constexpr uint32_t kUpdOneBits = 0x3F800000;
constexpr uint32_t kUpdTwoBits = 0x40000000;
// Has two uses: an argument of slot 136, and the value of kShrink that makes the shrinking block
// leave the model item alone.
constexpr uint32_t kUpdMinusOneBits = 0xBF800000;
constexpr uint32_t kUpdTenthBits = 0x3DCCCCCD;
constexpr uint32_t kUpdFiveBits = 0x40A00000;
constexpr uint32_t kUpdShrinkFloorBits = 0x3E99999A;  // 0.3
constexpr uint8_t kUpdItemShrinking = 0x04;
constexpr uint32_t kUpdItemFlags = 100;   // byte of the model item
constexpr uint32_t kUpdItemColour = 76;   // Vec4 of the model item
constexpr uint32_t kUpdRequestedItem = 0x41000056;

uint32_t upd_bits_of(uint32_t at) { return ld32(at); }

}  // namespace

// Takes the entity in ecx. The answer in eax is the life word at the normal end, the state-entry
// answer when there is no target, and 0xFFFFFFFF when the scene object has no attachment. The
// event word is consumed at the end of the tail, so an early exit leaves it pending.
GUEST_FUNCTION(0x18E570, WorldEntity330E08_Update) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
               ld32(self + Anim::kFollowId), 0u);
  uint32_t target = c.g_eax;
  // The life word holds 2 while the state entry runs and is then overwritten by its answer. If the
  // call answers 7, the word ends up as 7.
  st32(self + GameObject::kLifeWord, 2);
  c.icall_this(site(2), guest_addr::GameObjectP_EnterState2, self);
  uint32_t r0 = c.g_eax;
  st32(self + GameObject::kLifeWord, r0);
  // A followed object wins over the active character. With neither, the update stops here: the
  // life word is already written, but the stored target and the event word keep their old values.
  if (target == 0) target = ld32(guest_data::ActiveCharacter);
  if (target == 0) {
    c.g_eax = r0;
    c.ret(0);
    return;
  }
  // Stored before the pre-checks, so an update that ends in one of them has still recorded its
  // target.
  st32(self + Anim::kTargetObject, target);
  // A copy of the target's position in guest memory, because several slots below take its address
  // instead of four values. Every exit after this point must release it before it returns or
  // jumps.
  GuestLocal tp_local(c, Vec4::kSize);
  uint32_t tp = tp_local.addr();
  GuestVec4{tp}.copy_from(GuestVec4{ld32(target + RegisteredObject::kSceneObject) + SceneNode::kPosition});
  // Reads the life word again instead of using r0, since a slot or call may have changed it during
  // the update.
  auto finish = [&] {
    tp_local.release();
    c.g_eax = ld32(self + GameObject::kLifeWord);
    c.ret(0);
  };
  // Pre-checks.
  const std::pair<uint8_t, uint32_t> checks[] = {{0x10, 60}, {0x04, 61}, {0x01, 58}};
  // Call sites 3, 4 and 5 belong to the three checks, so n advances even when a check is skipped.
  // With flags 0x05, slot 61 runs at site 4 and, if it answers zero, slot 58 at site 5.
  int n = 3;
  for (auto [bit, slot] : checks) {
    // The flag byte is loaded on each pass, so a slot that clears a bit can cancel a later check.
    // A nonzero answer ends the update without the tail.
    if ((ld8(self + GameObject::kHitFlags) & bit) != 0) {
      c.vcall(site(n), self, slot);
      if (c.al() != 0) {
        finish();
        return;
      }
    }
    ++n;
  }
  uint32_t timer = self + Anim::kTimer;
  // Ticked before the attachment test, so kBlocked is cleared on a stopped timer even when the
  // update then ends for lack of a model.
  c.icall_this(site(6), guest_addr::CountdownTimer_TickRunning, timer);
  if (c.al() == 0) st8(self + Anim::kBlocked, 0);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t head = ld32(scene + SceneObject::kAttachHead);
  // The head points at the list node inside a tree node. Both a null link and one that gives a
  // null tree node after the subtraction count as an empty list.
  if (head == 0 || head - TreeNode::kListNode == 0) {
    tp_local.release();
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(7), guest_addr::GameObject_ApplyCameraAxes, self, self + AnimatedBase::kCameraAxes);

  // The event word is read where each block tests it: a slot or a call before the test may have
  // changed it.
  auto ev = [&] { return ld32(self + GameObject::kEventId); };
  auto slot_plain = [&](int s, uint32_t slot) { c.vcall(site(s), self, slot); };
  // The slot leaves a float on the FPU stack that nothing here uses. Without the pop, the stack
  // would be one deeper after each such call.
  auto slot34 = [&](int s) {
    c.vcall(site(s), self, 34, kUpdTenthBits);
    c.fpop();
  };
  auto return_to_idle = [&](int s) {
    c.icall_this(site(s), guest_addr::WorldEntity330E08_ReturnToIdle, self);
  };
  auto engaged = [&](int s) {
    c.icall_this(site(s), guest_addr::WorldEntity330E08_CountEngagedPeers, self);
    return c.g_eax;
  };
  auto play_2a = [&](int s) {
    c.icall_this(site(s), guest_addr::WorldEntity330E08_PlayAnimation2A, self, kUpdTenBits);
  };
  // Passes the target's position by value as four words, unlike the slots that are given tp
  // itself.
  auto set_target = [&](int s) {
    c.icall_this(site(s), guest_addr::GameObject_SetTargetPoint, self, ld32(tp + Vec4::kX),
                 ld32(tp + Vec4::kY), ld32(tp + Vec4::kZ), ld32(tp + Vec4::kW));
  };
  auto tick_running = [&](int s) {
    c.icall_this(site(s), guest_addr::CountdownTimer_TickRunning, timer);
    return c.al() != 0;
  };
  // Uses site s, and also s + 1 when snap is set, so a caller that snaps must keep two site
  // numbers free.
  auto delta_and_snap = [&](int s, bool snap) {
    c.icall_this(site(s), guest_addr::GameObject_ApplyModelDeltaFull, self, 1u);
    if (snap) c.icall_this(site(s + 1), guest_addr::GameObject_MoveLocalAndSnap, self);
  };
  auto slot_bool = [&](int s, uint32_t slot) {
    c.vcall(site(s), self, slot);
    return c.al() != 0;
  };
  auto slot184 = [&](int s) {
    c.vcall(site(s), self, 184, ld32(tp + Vec4::kX), ld32(tp + Vec4::kY), ld32(tp + Vec4::kZ),
            ld32(tp + Vec4::kW));
    return c.al() != 0;
  };
  // An exact test of the bit pattern: a value that is merely close to 10.0 does not pass. It is
  // evaluated anew at each use because a slot may change the field in between.
  auto param_is_ten = [&] { return upd_bits_of(self + Anim::kEntryValue) == kUpdTenBits; };

  // The block of the current animation.
  const uint32_t base = guest_addr::WorldEntity330E08_Update;
  // Three id ranges go through a table: 0x09000002 to 0x0900003B, 0x09000062 to 0x090000E0 and
  // 0x09000119 to 0x090001C6. An index byte is looked up first, and it selects a block address.
  // The subtractions are unsigned, so an id below a range wraps to a huge number and fails the
  // same comparison: 0x09000001 gives 0xFFFFFFFF. Ids that fit nowhere keep block B, which returns
  // to idle.
  uint32_t id = ld32(self + GameObject::kCurrentAnimation);
  uint32_t block = base + 0x8AB;  // block B
  if (id <= 0x0900003Cu) {
    if (id == 0x0900003Cu) {
      // 0 and 1 are local markers, not code addresses. 0 means that no block is left to run and
      // only the tail follows.
      block = 0;
      slot_plain(10, 157);
    } else if (id - 0x09000002u <= 57u) {
      block = ld32(guest_data::WorldEntity330E08_Update_JumpTable +
                   4 * ld8(guest_data::WorldEntity330E08_Update_CaseIndex + (id - 0x09000002u)));
    }
  } else if (id <= 0x09000117u) {
    if (id == 0x09000117u) {
      block = 1;
    } else if (id - 0x09000062u <= 126u) {
      block = ld32(guest_data::WorldEntity330E08_Update_MiddleJumpTable +
                   4 * ld8(guest_data::WorldEntity330E08_Update_MiddleCaseIndex + (id - 0x09000062u)));
    }
  } else if (id - 0x09000119u <= 173u) {
    block = ld32(guest_data::WorldEntity330E08_Update_HighJumpTable +
                 4 * ld8(guest_data::WorldEntity330E08_Update_HighCaseIndex + (id - 0x09000119u)));
  }

  if (block == 0) {
    // slot 157 ran above
  } else if (block == 1) {  // animation 0x09000117
    slot34(11);
    if (ev() == 0x16000004u) {
      play_2a(12);
      // Empties the point timer and stamps it with the current clock, so that no time from before
      // this moment counts against it.
      st32(self + Anim::kPointTimer + CountdownTimer::kRemaining, 0);
      st32(self + Anim::kPointTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    }
  } else if (block == base + 0x8AB) {
    return_to_idle(13);
  } else if (block == base + 0x148) {
    if (ld32(self + GameObject::kTargetPointer) == 0) {
      return_to_idle(14);
    } else {
      slot_plain(15, 137);
    }
  } else if (block == base + 0x163) {
    c.icall_this(site(16), guest_addr::GameObjectP_UpdateTargetInReach, self, tp);
    if (c.al() != 0) {
      set_target(17);
      c.icall_this(site(18), guest_addr::Object_ClearTargetMode, self);
      play_2a(19);
    } else {
      // Out of reach, a new waypoint is picked only when the point timer answers nonzero and the
      // entity has an asset reference.
      c.icall_this(site(20), guest_addr::CountdownTimer_Update, self + Anim::kPointTimer);
      if (c.al() != 0 && ld32(self + AnimatedBase::kAssetRef) != 0) {
        c.icall_this(site(21), guest_addr::GameObjectP_PickWaypoint, self);
        c.vcall(site(22), self, 136, kUpdMinusOneBits);
      }
      // Clears the event before the tail, so slots 77 and 40 see none. On the in-reach path above
      // they still see it.
      st32(self + GameObject::kEventId, 0);
    }
  } else if (block == base + 0x1EA) {
    if (param_is_ten()) slot34(23);
    bool flagged = false;
    // This tests the active character, which need not be the target: the target may be the
    // followed object.
    uint32_t ch = ld32(guest_data::ActiveCharacter);
    if (ch != 0) {
      c.icall_this(site(24), guest_addr::Character_TestFlags, ch, 0x203u);
      flagged = c.g_eax != 0;
    }
    bool done = false;
    // Peers are counted only when the character is not flagged. With three or more engaged, all
    // reactions are skipped and the motion step below runs.
    if (!flagged && engaged(25) < 3) {
      c.vcall(site(26), self, 177, tp, kUpdOneBits);
      double count = static_cast<double>(c.g_eax);
      // The count must exceed 1.0, so 2 is enough and 1 is not. With a count of 1 the slot 181
      // test comes next.
      if (count > ldf32(guest_data::FloatOne) && param_is_ten()) {
        c.vcall(site(27), self, 133, 0u);
        done = true;
      }
      if (!done) {
        c.vcall(site(28), self, 181, tp, kUpdOneBits);
        if (c.g_eax != 0 && param_is_ten()) {
          c.vcall(site(29), self, 135, 0u);
          done = true;
        }
      }
      if (!done) {
        // The last choice needs everything at once: the wait timer answers, the target lies in the
        // area, slot 177 now gives 0, the entry value is above 2.0 and the mode is above 7. The
        // mode 8 set by WorldEntity3310F8_Update meets the last condition.
        c.icall_this(site(30), guest_addr::CountdownTimer_Update, self + Anim::kWaitTimer);
        if (c.al() != 0) {
          c.icall_this(site(31), guest_addr::GameObject_TestPositionInArea, self, ld32(tp + Vec4::kX),
                       ld32(tp + Vec4::kY), ld32(tp + Vec4::kZ), ld32(tp + Vec4::kW));
          if (c.al() != 0) {
            c.vcall(site(32), self, 177, tp, kUpdOneBits);
            if (c.g_eax == 0 && ldf32(self + Anim::kEntryValue) > ldf32(guest_data::FloatTwo) &&
                lds32(self + Anim::kMode) > 7) {
              set_target(33);
              slot_plain(34, 148);
              done = true;
            }
          }
        }
      }
    }
    if (!done) {
      c.icall_this(site(35), guest_addr::GameObjectP_UpdateTargetInReach, self, tp);
      // The model delta is applied even after the return to idle.
      if (c.al() == 0) return_to_idle(36);
      delta_and_snap(37, false);
    }
  } else if (block == base + 0x37E) {
    slot34(38);
    if (ev() == 0x16000008u) {
      if (engaged(39) >= 3) {
        return_to_idle(40);
      } else {
        c.vcall(site(41), self, 177, tp, kUpdOneBits);
        if (c.g_eax != 0) {
          c.vcall(site(42), self, 133, 0u);
        } else {
          c.icall_this(site(43), guest_addr::Object_ClearTargetMode, self);
          c.vcall(site(44), self, 150, 0u);
        }
      }
    }
  } else if (block == base + 0x3EC) {
    c.vcall(site(45), self, 161, tp);
  } else if (block == base + 0x400 || block == base + 0x4D9) {
    // Two blocks share this code. The first reacts through slot 149 with 2.0 and owns sites 46 to
    // 54; the second uses slot 139 with 1.0 and owns sites 60 to 68. Moving an offset from s moves
    // it for both.
    bool first = block == base + 0x400;
    uint32_t react = first ? 149u : 139u;
    uint32_t react_arg = first ? kUpdTwoBits : kUpdOneBits;
    auto reaction = [&](int s) { c.vcall(site(s), self, react, react_arg); };
    int s = first ? 46 : 60;
    if (ld32(self + GameObject::kTargetPointer) == 0) {
      if (ev() == EntityEvents::kAction) {
        reaction(s);
        if (first) {
          block = 0;  // straight to the tail
        }
      }
    } else {
      c.vcall(site(s + 1), self, 170, self + GameObject::kTargetPoint);
      // The order of the tests differs. The first block asks slot 175 on every update and restarts
      // the point timer at 5.0 even without an event; the second asks it only once the action
      // event is there, and also clears kBlocked.
      if (first) {
        if (slot_bool(s + 2, 175)) {
          st32(self + Anim::kPointTimer + CountdownTimer::kRemaining, kUpdFiveBits);
          st32(self + Anim::kPointTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
          if (ev() == EntityEvents::kAction) reaction(s + 3);
        }
      } else if (ev() == EntityEvents::kAction && slot_bool(s + 2, 175)) {
        st8(self + Anim::kBlocked, 0);
        st32(self + Anim::kPointTimer + CountdownTimer::kRemaining, kUpdFiveBits);
        st32(self + Anim::kPointTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
        reaction(s + 3);
      }
    }
    if (block != 0) {
      // The order matters: the timer is ticked here only when slot 184 answers nonzero, and the
      // event is read after both calls.
      if (slot184(s + 4) && !tick_running(s + 5) && ev() == EntityEvents::kAction) reaction(s + 6);
      delta_and_snap(s + 7, true);
    }
  } else if (block == base + 0x5BE) {
    c.vcall(site(74), self, 156, tp);
  } else if (block == base + 0x6CD) {
    if (upd_bits_of(self + Anim::kShrink) != kUpdMinusOneBits) {
      // The step scales with the frame time and is rounded by fprec before and after the
      // subtraction. With 0.5 for both factors it is 0.25, so 1.0 becomes 0.75; 0.4 would become
      // 0.15 and is raised to 0.3.
      double step = c.fprec(static_cast<double>(ldf32(guest_data::BaseOverFrameRate)) *
                            ldf32(guest_data::FloatHundredth));
      stf32(self + Anim::kShrink,
            static_cast<float>(c.fprec(static_cast<double>(ldf32(self + Anim::kShrink)) - step)));
      if (ldf32(self + Anim::kShrink) < ldf32(guest_data::FloatThreeTenths)) {
        st32(self + Anim::kShrink, kUpdShrinkFloorBits);
      }
      // The title uses the first attachment unchecked; the head test above guarantees one.
      c.icall_this(site(75), guest_addr::SceneObject_GetFirstAttachment, scene);
      uint32_t item = c.g_eax;
      if (item != 0) st8(item + kUpdItemFlags, ld8(item + kUpdItemFlags) | kUpdItemShrinking);
      c.icall_this(site(76), guest_addr::SceneObject_GetFirstAttachment, scene);
      item = c.g_eax;
      if (item != 0) {
        // Copied as a word to X, Y and Z, so the three components match kShrink bit for bit. W is
        // set to 0.
        uint32_t s = ld32(self + Anim::kShrink);
        st32(item + kUpdItemColour + Vec4::kX, s);
        st32(item + kUpdItemColour + Vec4::kY, s);
        st32(item + kUpdItemColour + Vec4::kZ, s);
        st32(item + kUpdItemColour + Vec4::kW, 0);
      }
      if (ev() == 0x16000019u) {
        uint32_t p = scene + SceneNode::kPosition;
        uint32_t q = guest_data::DefaultOrientation;
        c.icall_cdecl(site(77), guest_addr::CreateTypedObject, Anim::kModelType, 0x04000068u,
                      ld32(p + Vec4::kX), ld32(p + Vec4::kY), ld32(p + Vec4::kZ), ld32(p + Vec4::kW),
                      ld32(q + Vec4::kX), ld32(q + Vec4::kY), ld32(q + Vec4::kZ), ld32(q + Vec4::kW),
                      0u, kUpdOneBits);
      }
    }
    // Runs whether or not the shrinking is active.
    slot_plain(78, 155);
  } else if (block == base + 0x60E) {
    if (ev() == 0x16000018u) {
      if (ldf32(self + Anim::kParam1440) < ldf32(guest_data::FloatSixTenths)) {
        c.vcall(site(79), self, 150, 0u);
      } else {
        // On the event, a value of 0.6 or more sets bit 0x10 and returns to idle, while a smaller
        // one goes to slot 150. The local move below happens on every update, with or without the
        // event.
        st8(self + Anim::kFlags1347, ld8(self + Anim::kFlags1347) | 0x10u);
        return_to_idle(80);
      }
    }
    c.icall_this(site(81), guest_addr::GameObject_MoveLocalAndSnap, self);
  } else if (block == base + 0x65C) {
    if (ev() == 0x16000018u) {
      if (ldf32(self + Anim::kParam1440) < ldf32(guest_data::FloatSixTenths)) {
        slot_plain(82, 138);
      } else {
        return_to_idle(83);
        // Drawn after the return to idle, so this value stands whatever that call leaves in the
        // field. The shift keeps the signed conversion non-negative: seed 0xFFFFFFFF becomes
        // 0x7FFFFFFF, where the unshifted word would read as -1.
        uint32_t seed = next_random_seed(ld32(guest_data::RandomSeed));
        st32(guest_data::RandomSeed, seed);
        stf32(self + Anim::kEntryValue,
              static_cast<float>(c.fprec_mul(static_cast<double>(static_cast<int32_t>(seed >> 1)),
                                             ldf32(guest_data::RandomFloatScale))));
      }
    }
    c.icall_this(site(84), guest_addr::GameObject_MoveLocalAndSnap, self);
  } else if (block == base + 0x7CA) {
    c.vcall(site(85), self, 162, tp);
  } else if (block == base + 0x83B) {
    c.icall_this(site(86), guest_addr::CountdownTimer_Advance, self + Anim::kWaitTimer);
    if (ev() == 0x1600001Bu) {
      c.icall_this(site(87), guest_addr::SceneObject_BroadcastSlot19, scene, 0x020000EEu, 1u);
    }
    // A separate test, not an else: the broadcast above may have replaced the event, and the new
    // one is then handled in this same update.
    if (ev() == 0x16000026u) play_2a(88);
    delta_and_snap(89, false);
  } else if (block == base + 0x884) {
    slot_plain(90, 59);
  } else if (block == base + 0x890) {
    if (ev() == 0x16000004u) return_to_idle(91);
    st32(self + GameObject::kEventId, 0);
  } else {
    // A table entry that matches none of the known blocks is followed as a jump with the timer's
    // address in ebp. The local goes first, and the tail here does not run, so the answer is
    // whatever that code leaves in eax.
    tp_local.release();
    c.g_ebp = timer;
    c.ijump(block);
    return;
  }
  // The common tail.
  if (!tick_running(92)) c.vcall(site(93), self, 77, 4u);
  slot_plain(94, 40);
  st32(self + GameObject::kEventId, 0);
  finish();
}

// The update of the derived class: mode 8 while it has an area record and no resource item
// 0x41000056, then the base update.
GUEST_FUNCTION(0x18F540, WorldEntity3310F8_Update) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::RegionCreature_CountResourcesWithKey, self, kUpdRequestedItem);
  // The mode is only ever raised here. When the condition fails it keeps its value and is not put
  // back.
  if (c.g_eax == 0 && ld32(self + Anim::kAreaRecord) != 0) st32(self + Anim::kMode, 8);
  // The base update takes the entity from ecx, which the call above may have changed. It also
  // performs the guest return, so nothing may follow it here.
  c.g_ecx = self;
  WorldEntity330E08_Update();
}

// Two entries of the guest-function table that lie inside the update's middle dispatch table:
// table bytes that nothing calls. Running them would be a jump into data.
GUEST_FUNCTION(0x18EEE3, JumpTableBytes_18EEE3) {
  title_precondition_stop("JumpTableBytes_18EEE3: dispatch-table bytes run as code", site.entry);
}

GUEST_FUNCTION(0x18EEC9, JumpTableBytes_18EEC9) {
  JumpTableBytes_18EEE3();
}
