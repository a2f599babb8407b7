// The path-animated object's behaviour step: the target is picked, then the animation playing
// selects a behaviour body through the title's two-level tables, and a common tail runs.
#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/random_step.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/gameplay_helpers/path_animated.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_1.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"

namespace {

namespace PAO = PathAnimatedObject;
namespace PU = PathUpdate;

// The rate is compared as a raw word, so only the exact bit pattern counts as running; a float one
// rounding step away does not.
bool update_rate_is_running(uint32_t self) { return ld32(self + PAO::kRate2A) == PU::kRunningRateBits; }

}  // namespace

// Works in four stages: find a target, copy its position to the guest stack, run one body chosen
// by the animation, then run the tail. EAX carries the answer: the stored slot 41 result after a
// full step or when there is no target, and -1 when the scene object has no attached item.
GUEST_FUNCTION(0x159370, PathAnimatedObject_UpdateByAnimation) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
               ld32(self + PathBehaviour::kAimSerial), 0u);
  uint32_t t = c.g_eax;
  if (t == 0) t = ld32(guest_data::ActiveCharacter);
  if (t == 0) {
    // Leaving here writes nothing to the object: a pending event stays pending, and the answer is
    // whatever the field already held.
    c.g_eax = ld32(self + PAO::kSlot41Result);
    c.ret(0);
    return;
  }
  c.icall_this(site(2), guest_addr::GameObjectP_EnterState2, self);
  st32(self + PU::kTargetObject, t);
  GuestLocal tl(c, 16, 4);
  uint32_t tp = tl.addr();
  // The bodies work from this snapshot, so a target that moves during the calls below does not
  // shift the position in mid-step. The 16 bytes sit on the guest stack, so each later way out
  // must release them first.
  guest_copy(tp, ld32(t + PAO::kSceneObject) + SceneNode::kPosition, 16);
  // Stored ahead of the attachment check, so the exit with -1 still leaves 2 in the field.
  st32(self + PAO::kSlot41Result, 2);
  uint32_t scene = ld32(self + PAO::kSceneObject);
  uint32_t head = ld32(scene + SceneObject::kAttachHead);
  // The head points at a node inside the item, so subtracting the node's offset gives the item's
  // address; a null link and a zero item address both end the step.
  if (head == 0 || head - ProjectileFlight::kAttachmentNode == 0) {
    tl.release();
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(3), guest_addr::GameObject_ApplyCameraAxes, self, self + PU::kCameraAxes);
  auto t_words = [&](int i) { return ld32(tp + 4 * static_cast<uint32_t>(i)); };
  // Read afresh at each use, so a change made by a call earlier in the same body is seen.
  auto event = [&] { return ld32(self + PAO::kEvent); };
  auto speed_slot = [&](int n) {
    c.vcall(site(n), self, PAO::kSlotSpeedGet, 0.1f);
    // The pop is needed even so: a value left behind would use up one of the eight x87 registers.
    c.fpop();  // the value it answers is not used
  };
  auto set_rate_running = [&](int n) { c.icall_this(site(n), guest_addr::PathAnimatedObject_SetRateAnim2A, self, 10.0f); };
  auto restart = [&](int n) { c.icall_this(site(n), guest_addr::ArcThrower_ResetToIdle, self); };
  auto model_delta = [&](int n) { c.icall_this(site(n), guest_addr::GameObject_ApplyModelDeltaFull, self, 1u); };
  auto move_snap = [&](int n) { c.icall_this(site(n), guest_addr::GameObject_MoveLocalAndSnap, self); };

  uint32_t anim = ld32(self + PU::kCurrentAnim);
  if (anim == PU::kAnimSlot156) {
    c.vcall(site(4), self, 156, tp);
  } else {
    // Animations outside both ranges keep this default and restart.
    uint32_t body = guest_addr::PathAnimatedObject_UpdateByAnimation_Entry1598F1;  // R
    if (anim >= PU::kFirstTableAnim && anim <= PU::kLastTableAnim) {
      // Two lookups let several animations share a body: the offset from the first animation picks
      // a byte, and that byte picks a 4-byte address. At offset 2 with a byte of 2, the address is
      // read 8 bytes into the jump table. The range check has to come first, as it alone bounds
      // the offset.
      uint32_t n = ld8(guest_data::PathAnimatedObject_UpdateByAnimation_CaseIndexA + (anim - PU::kFirstTableAnim));
      body = ld32(guest_data::PathAnimatedObject_UpdateByAnimation_JumpTableA + 4 * n);
    } else if (anim >= PU::kFirstTableBAnim && anim <= PU::kLastTableBAnim) {
      uint32_t n = ld8(guest_data::PathAnimatedObject_UpdateByAnimation_CaseIndexB + (anim - PU::kFirstTableBAnim));
      body = ld32(guest_data::PathAnimatedObject_UpdateByAnimation_JumpTableB + 4 * n);
    }
    if (body == guest_addr::PathAnimatedObject_UpdateByAnimation_Entry15943D) {  // B1
      if (ld32(self + PAO::kTarget) == 0) {
        restart(5);
      } else {
        c.vcall(site(6), self, 137);
      }
    } else if (body == guest_addr::PathAnimatedObject_UpdateByAnimation_Entry15945A) {  // B2
      c.vcall(site(7), self, 184, t_words(0), t_words(1), t_words(2), t_words(3));
      if (c.g_eax != 0 && event() == PU::kEventEnd && update_rate_is_running(self)) c.vcall(site(8), self, 131);
    } else if (body == guest_addr::PathAnimatedObject_UpdateByAnimation_Entry1594BB) {  // B3
      speed_slot(9);
      if (event() == PU::kEventEnd) {
        float rate = ldf32(self + PAO::kRate2A);
        // At zero rate the end event sets the rate and leaves the object where it is; at another
        // rate it resets the object.
        if (rate == ldf32(guest_data::FloatZero)) {
          set_rate_running(10);
        } else {
          restart(11);
        }
      }
    } else if (body == guest_addr::PathAnimatedObject_UpdateByAnimation_Entry159506) {  // B4
      if (update_rate_is_running(self)) speed_slot(12);
      uint32_t character = ld32(guest_data::ActiveCharacter);
      // No active character counts as not held. When the flags are held, both early ways out are
      // skipped and only the end event and the model delta are handled.
      bool held = false;
      if (character != 0) {
        c.icall_this(site(13), guest_addr::Character_TestFlags, character, PathAnimatedIds::kCharacterFlags);
        held = c.g_eax != 0;
      }
      // Set once slot 135 or slot 148 has been called; the end event and the model delta are then
      // left alone for this step.
      bool ended = false;
      if (!held) {
        c.vcall(site(14), self, 181, tp, 1.0f);
        if (c.g_eax != 0 && update_rate_is_running(self)) {
          c.vcall(site(15), self, 135, 0.0f);
          ended = true;
        }
        if (!ended) {
          c.icall_this(site(16), guest_addr::CountdownTimer_Update, self + PAO::kTimedValue2);
          // Only AL holds this answer, as with the area test below; the rest of EAX may be stale,
          // so testing the whole register could give a false yes.
          if (c.al() != 0) {
            c.icall_this(site(17), guest_addr::GameObject_TestPositionInArea, self, t_words(0), t_words(1), t_words(2),
                         t_words(3));
            if (c.al() != 0) {
              c.vcall(site(18), self, 177, tp, 1.0f);
              // The comparison is signed, so a stored word with its top bit set counts as
              // negative, not as a huge value.
              if (c.g_eax == 0 && static_cast<int32_t>(ld32(self + PAO::kValue1500)) >
                                      static_cast<int32_t>(PU::kMinSetupValue)) {
                c.icall_this(site(19), guest_addr::GameObject_SetTargetPoint, self, t_words(0), t_words(1),
                             t_words(2), t_words(3));
                c.vcall(site(20), self, 148);
                ended = true;
              }
            }
          }
        }
      }
      if (!ended) {
        if (event() == PU::kEventEnd) {
          c.icall_this(site(21), guest_addr::GameObjectP_UpdateTargetInReach, self, tp);
          if (c.al() != 0) {
            set_rate_running(22);
          } else {
            c.vcall(site(23), self, 132);
          }
        }
        model_delta(24);
      }
    } else if (body == guest_addr::PathAnimatedObject_UpdateByAnimation_Entry159650) {  // B5
      c.vcall(site(25), self, 161, tp);
    } else if (body == guest_addr::PathAnimatedObject_UpdateByAnimation_Entry159664) {  // B6
      if (ld32(self + PAO::kTarget) != 0) {
        c.vcall(site(26), self, 170, self + PAO::kTargetCopy);
        c.vcall(site(27), self, 175);
        if (c.g_eax != 0) {
          st8(self + PAO::kSpawned, 0);
          stf32(self + PAO::kPause, 5.0f);
          st32(self + PAO::kPauseClock, ld32(guest_data::GameClock));
          c.vcall(site(28), self, 139, 1.0f);
        }
      } else if (event() == PU::kEvent01) {
        c.vcall(site(29), self, 139, 1.0f);
      }
      // Runs with or without a target, so slot 139 can be called a second time in one step when
      // the timer answers zero.
      c.vcall(site(30), self, 184, t_words(0), t_words(1), t_words(2), t_words(3));
      if (c.g_eax != 0) {
        c.icall_this(site(31), guest_addr::CountdownTimer_TickRunning, self + PAO::kSpawnValue);
        if (c.al() == 0) c.vcall(site(32), self, 139, 1.0f);
      }
      model_delta(33);
      move_snap(34);
    } else if (body == guest_addr::PathAnimatedObject_UpdateByAnimation_Entry159768) {  // A1
      speed_slot(35);
      if (event() == PU::kEventEnd) set_rate_running(36);
    } else if (body == guest_addr::PathAnimatedObject_UpdateByAnimation_Entry15979A) {  // A2
      if (event() == PU::kEvent18) {
        if (ldf32(self + PU::kValue1440) < ldf32(guest_data::FloatSixTenths)) {
          c.vcall(site(37), self, 150, 0u);
        } else {
          // The OR sets one bit and keeps the other seven, and it is done before the reset so that
          // the reset already sees it.
          st8(self + PAO::kAnimBits1347, static_cast<uint8_t>(ld8(self + PAO::kAnimBits1347) | 0x10));
          restart(38);
        }
      }
      move_snap(39);
    } else if (body == guest_addr::PathAnimatedObject_UpdateByAnimation_Entry1597E9) {  // A3
      if (event() == PU::kEvent18) {
        if (ldf32(self + PU::kValue1440) < ldf32(guest_data::FloatSixTenths)) {
          c.vcall(site(40), self, 138);
        } else {
          restart(41);
          // The new seed is stored back so that the next draw continues the sequence. Shifting
          // right by one clears the top bit (0x80000002 becomes 0x40000001), and the 31 bits left
          // fit a double exactly. The rate is written after the reset, so the draw stands whatever
          // the reset stored there.
          uint32_t seed = next_random_seed(ld32(guest_data::RandomSeed));
          st32(guest_data::RandomSeed, seed);
          stf32(self + PAO::kRate2A, static_cast<float>(c.fprec_mul(static_cast<double>(seed >> 1),
                                                                    ldf32(guest_data::RandomFloatScale))));
        }
      }
      move_snap(42);
    } else if (body == guest_addr::PathAnimatedObject_UpdateByAnimation_Entry15988B) {  // A4
      c.vcall(site(43), self, 157);
    } else if (body == guest_addr::PathAnimatedObject_UpdateByAnimation_Entry159897) {  // A5
      c.vcall(site(44), self, 162, tp);
    } else if (body == guest_addr::PathAnimatedObject_UpdateByAnimation_Entry1598A8) {  // A6
      c.icall_this(site(45), guest_addr::CountdownTimer_Advance, self + PAO::kTimedValue2);
      if (event() == PU::kEvent1B) {
        c.icall_this(site(46), guest_addr::SceneObject_BroadcastSlot19, scene, PathBehaviour::kThrowMessage, 1u);
      }
      if (event() == PU::kEventEnd) set_rate_running(47);
      model_delta(48);
    } else if (body == guest_addr::PathAnimatedObject_UpdateByAnimation_Entry15985A) {  // N
      if (event() == PU::kEvent1A) {
        c.icall_this(site(49), guest_addr::SceneObject_BroadcastSlot19, scene, PU::kMessage14F, 0u);
        // Cleared ahead of slot 155, so that call finds no event pending.
        st32(self + PAO::kEvent, 0);
      }
      c.vcall(site(50), self, 155);
    } else if (body == guest_addr::PathAnimatedObject_UpdateByAnimation_Entry1598F1) {  // R
      restart(51);
    } else {
      // A table word that names none of the bodies is entered at that address.
      tl.release();
      // The local is released first, so the code entered finds the stack without it. The tail
      // below is not run on this path, so the event is not cleared here either.
      c.ijump(body);
      return;
    }
  }
  c.icall_this(site(52), guest_addr::CountdownTimer_TickRunning, self + PAO::kSpawnValue);
  if (c.al() == 0) c.vcall(site(53), self, 77, 4u);
  c.vcall(site(54), self, 40);
  // Cleared after slot 40, so the bodies and slot 40 still see the event, and the next step does
  // not act on it again.
  st32(self + PAO::kEvent, 0);
  tl.release();
  // Read back rather than returned as a fixed 2, since a call made by a body may have stored
  // another result.
  c.g_eax = ld32(self + PAO::kSlot41Result);
  c.ret(0);
}
