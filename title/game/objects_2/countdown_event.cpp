// The two-stage countdown challenge: set-up from its record and progress flags, creator and the
// per-frame update over its six challenge states; and the set-up of the attached-item object.
// The creator runs inside the compiler's exception frame in the title; no document gives its
// handler, so the frame stays out.
#include "title/game/objects_2/countdown_event.h"

#include "runtime/core/guest.h"
#include "title/game/objects_2/objects_2.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

// The title writes the display's element bytes without looking for the display; with none they
// are left alone instead of written near guest 0.
void countdown_display_byte(uint32_t display, uint32_t field, uint8_t v) {
  if (display != 0) st8(display + field, v);
}

// The duration arrives as raw float bits, so 3.0 is passed as 0x40400000. The clock word is stored
// with it, so a new duration is never left paired with an old clock reading.
void countdown_set_timer(uint32_t timer, uint32_t bits) {
  st32(timer + CountdownTimer::kRemaining, bits);
  st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

}  // namespace

// EAX = 2.
GUEST_FUNCTION(0x43000, CountdownEventObject_InitFromRecord) {
  // The object must already have its resource node, since the limits, flag IDs and messages are
  // read from that record. The stage is worked out from saved progress flags, so a challenge that
  // was partly completed resumes at the second stage.
  uint32_t self = c.g_ecx;
  st32(self + CountdownEventObject::kState, CountdownEventObject::kStateWaiting);
  st8(self + CountdownEventObject::kByte1032, 1);
  c.vcall(site(1), self, Objects2::kSlotSetFlags37, 0u, 0u);
  uint32_t display = ld32(guest_data::GameStateInGameScreen);
  c.icall_this(site(2), guest_addr::ScreenObject_SetScaledFloat568, display, 0u);
  countdown_display_byte(display, CountdownDisplay::kElementA, 0);
  countdown_display_byte(display, CountdownDisplay::kElementB, 0);
  uint32_t record = ld32(self + RegisteredObject::kResourceNode);
  st32(self + CountdownEventObject::kStageFlag0, ld32(record + CountdownEventRecord::kFlag0));
  st32(self + CountdownEventObject::kStageFlag1, ld32(record + CountdownEventRecord::kFlag1));
  // The first stage is set up in full before any flag is tested; the tests below then overwrite
  // the stage, limit and message where progress has been made.
  st32(self + CountdownEventObject::kStage, CountdownEventObject::kStageFirst);
  // The record holds whole signed seconds and the object a float, so 25 in the record becomes
  // 25.0.
  stf32(self + CountdownEventObject::kTimeLimit, static_cast<float>(lds32(record + CountdownEventRecord::kSeconds0)));
  st32(self + CountdownEventObject::kMessageId, ld32(record + CountdownEventRecord::kMessage0));
  {
    // An invalid flag ID leaves the word unwritten; it starts at 0 (flag clear).
    GuestLocal bit(c, 4);
    st32(bit.addr(), 0);
    c.icall_this(site(3), guest_addr::TestProgressFlag, guest_data::ProgressFlags,
                 ld32(self + CountdownEventObject::kStageFlag0), bit.addr());
    // The second flag is read only once the first is set. With the first clear and the second set,
    // the object therefore stays in the first stage.
    if (ld32(bit.addr()) != 0) {
      st32(self + CountdownEventObject::kStage, CountdownEventObject::kStageSecond);
      stf32(self + CountdownEventObject::kTimeLimit, static_cast<float>(lds32(record + CountdownEventRecord::kSeconds1)));
      st32(self + CountdownEventObject::kMessageId, ld32(record + CountdownEventRecord::kMessage1));
      c.icall_this(site(4), guest_addr::TestProgressFlag, guest_data::ProgressFlags,
                   ld32(self + CountdownEventObject::kStageFlag1), bit.addr());
      if (ld32(bit.addr()) != 0) {
        // With both flags set the object starts finished, and it keeps the limit and message of
        // the second stage loaded just above.
        st32(self + CountdownEventObject::kState, CountdownEventObject::kStateFinished);
        st32(self + CountdownEventObject::kStage, CountdownEventObject::kStageDone);
      }
    }
  }
  // Five words from 1036 clear the rest position, the word at 1048 and the rise at 1052. The fill
  // ends at 1056, where the timer begins, so the timer keeps the values the creator gave it.
  guest_fill32(self + CountdownEventObject::kRestX, 0, 5);
  st8(self + CountdownEventObject::kRiseArmed, 0);
  c.g_eax = 2;
  c.ret(0);
}

// EAX = 2.
GUEST_FUNCTION(0x43130, CountdownEventObject_ClearScreenBytes) {
  // The object itself is not read, so the result depends on the current in-game screen alone.
  uint32_t display = ld32(guest_data::GameStateInGameScreen);
  countdown_display_byte(display, CountdownDisplay::kElementA, 0);
  countdown_display_byte(display, CountdownDisplay::kElementB, 0);
  c.g_eax = 2;
  c.ret(0);
}

// EAX = 2.
GUEST_FUNCTION(0x437E0, AttachedItemObject_InitRef) {
  uint32_t self = c.g_ecx;
  uint32_t id = ld32(ld32(self + RegisteredObject::kResourceNode) + AttachedItemObject::kRecordRefId);
  // A record with ID 0 or kNoAssetId creates nothing, and kRef then keeps the value it had before
  // the call.
  if (id != 0 && id != Objects2::kNoAssetId) {
    c.icall_std(site(1), guest_addr::AssetRefB_Create, id, 0u);
    st32(self + AttachedItemObject::kRef, c.g_eax);
  }
  // These two are reset whether or not a reference was made. The zero word is also 0.0 as a float,
  // which is how the fade value is held.
  st32(self + AttachedItemObject::kItemCreated, 0);
  st32(self + AttachedItemObject::kFadeValue, 0);
  c.g_eax = 2;
  c.ret(0);
}

// Allocates and constructs the object but fills in no more than the vtable and the timer. Stage,
// state and the challenge data get their values from CountdownEventObject_InitFromRecord, which
// has to run before the first update.
GUEST_FUNCTION(0x453A0, CountdownEventObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, CountdownEventObject::kSize, 0u);
  uint32_t block = c.g_eax;
  // A failed allocation skips construction and returns 0 in EAX, so callers have to check the
  // result.
  if (block != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, block);
    // Written after the base constructor has run, so that this class's table is the one left in
    // the object.
    st32(block, guest_data::CountdownEventObject_vtable);
    st32(block + CountdownEventObject::kTimer + CountdownTimer::kRemaining, 0);
    st32(block + CountdownEventObject::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  }
  c.g_eax = block;
  c.ret(0);
}

// A second guest address that leads to the same creator; both give the same result.
GUEST_ENTRY(0x45420, CountdownEventObject_Create_Entry45420, CountdownEventObject_Create);

// EAX = 2 on every path.
GUEST_FUNCTION(0x44300, CountdownEventObject_Update) {
  // Each frame goes through the same order: switch off the slots of the other stage, pick the
  // target and test its flag, run the body of the current state, then place the target. The stage
  // is read here but never written; only the state advances.
  uint32_t self = c.g_ecx;
  uint32_t display = ld32(guest_data::GameStateInGameScreen);
  uint32_t timer = self + CountdownEventObject::kTimer;
  // Returns the object in a resource slot, or 0 when there is none, which callers must allow for.
  // The result is taken from EAX at once because the next guest call may replace it.
  auto data = [&](uint32_t ret, uint32_t slot, uint32_t load) {
    c.icall_this(ret, guest_addr::RegisteredObject_GetResourceData, self, slot, load);
    return c.g_eax;
  };
  // Uses three consecutive call sites: two lookups and the deactivation. Callers therefore space
  // their site numbers by three, as in 10, 13, 16 and 19. An empty slot is skipped after the first
  // lookup.
  auto deactivate = [&](uint32_t ret, uint32_t slot) {
    if (data(ret, slot, 1) != 0) {
      uint32_t o = data(ret + 1, slot, 1);
      c.icall_this(ret + 2, guest_addr::RegisteredObject_Deactivate, o);
    }
  };
  auto camera = [&](uint32_t ret) {
    c.icall_cdecl(ret, guest_addr::CameraOwner_GetCurrentCamera);
    return c.g_eax;
  };
  // Uses five call sites from ret on, and fetches the current camera anew for each step instead of
  // keeping one pointer across the guest calls. The refresh bit is set before the apply call.
  auto point_camera = [&](uint32_t ret, uint32_t scene) {
    c.vcall(ret + 1, camera(ret), CountdownCamera::kSlotFollow, scene, 0u);
    uint32_t cam = camera(ret + 2);
    st32(cam + CountdownCamera::kFlags, ld32(cam + CountdownCamera::kFlags) | CountdownCamera::kRefresh);
    c.vcall(ret + 4, camera(ret + 3), CountdownCamera::kSlotApply);
  };
  // The hold object is optional. Its timer lies at offset 1052 of that object, the same number as
  // kRise in this one, so the two must not be mixed up.
  auto hold_timer = [&](uint32_t hold, uint32_t bits) {
    if (hold != 0) countdown_set_timer(hold + CountdownEventObject::kHoldTimer, bits);
  };

  uint32_t hold = data(site(1), CountdownEventObject::kSlotHold, 0);
  c.icall_this(site(2), guest_addr::RegisteredObject_GetResourceChild, self, CountdownEventObject::kSlotCountInNode);
  uint32_t node2 = c.g_eax;
  c.icall_this(site(3), guest_addr::RegisteredObject_GetResourceChild, self, CountdownEventObject::kSlotStartNode);
  uint32_t node3 = c.g_eax;
  uint32_t stage = ld32(self + CountdownEventObject::kStage);
  // The extra object of the stage not being played is switched off on every frame; any stage other
  // than the first two switches off both.
  if (stage == CountdownEventObject::kStageFirst) {
    deactivate(site(10), CountdownEventObject::kSlotSecondExtra);
  } else if (stage == CountdownEventObject::kStageSecond) {
    deactivate(site(13), CountdownEventObject::kSlotFirstExtra);
  } else {
    deactivate(site(16), CountdownEventObject::kSlotSecondExtra);
    deactivate(site(19), CountdownEventObject::kSlotFirstExtra);
  }
  // A done stage goes on updating while its timer runs. When the tick returns 0, the update ends
  // here, before any target is looked up or placed.
  if (stage == CountdownEventObject::kStageDone) {
    c.icall_this(site(22), guest_addr::CountdownTimer_TickRunning, timer);
    if (c.al() == 0) {
      c.g_eax = 2;
      return c.ret(0);
    }
  }
  // Taken after the early return above, so that path has nothing to release. The later exits
  // release it before c.ret.
  GuestLocal flag_word(c, 4);
  uint32_t flag_bit = flag_word.addr();
  // An invalid flag ID leaves the word unwritten; it starts at 0 (flag clear).
  st32(flag_bit, 0);
  uint32_t target;
  // The done stage takes this branch too, so it shares the second stage's flag and target.
  if (stage != CountdownEventObject::kStageFirst) {
    c.icall_this(site(23), guest_addr::TestProgressFlag, guest_data::ProgressFlags,
                 ld32(self + CountdownEventObject::kStageFlag1), flag_bit);
    target = data(site(24), CountdownEventObject::kSlotSecondTarget, 1);
    deactivate(site(25), CountdownEventObject::kSlotFirstTarget);
  } else {
    c.icall_this(site(28), guest_addr::TestProgressFlag, guest_data::ProgressFlags,
                 ld32(self + CountdownEventObject::kStageFlag0), flag_bit);
    target = data(site(29), CountdownEventObject::kSlotFirstTarget, 1);
    deactivate(site(30), CountdownEventObject::kSlotSecondTarget);
  }
  if (target != 0) {
    // The rest position is copied from the placement each frame and the rise is added to it at the
    // end, so the target's height does not accumulate from frame to frame.
    uint32_t placement = ld32(target + CountdownEventObject::kTargetPlacement);
    st32(self + CountdownEventObject::kRestX, ld32(placement + CountdownEventObject::kPlacementX));
    st32(self + CountdownEventObject::kRestY, ld32(placement + CountdownEventObject::kPlacementY));
    st32(self + CountdownEventObject::kRestZ, ld32(placement + CountdownEventObject::kPlacementZ));
    st32(self + CountdownEventObject::kWord1048, 0);
  }

  uint32_t state = ld32(self + CountdownEventObject::kState);
  uint32_t body = 0;
  // The subtraction is unsigned, so one comparison rejects both ends: state 2 gives 0, state 7
  // gives 5, state 9 gives 7, and states 0 and 1 wrap to huge values. A rejected state leaves body
  // at 0 and runs no case.
  if (state - CountdownEventObject::kStateWaiting < CountdownEventObject::kStates) {
    // The table in guest memory holds absolute addresses. Taking off the entry address gives the
    // offsets used as case labels, so changing a table word changes which body runs.
    body = ld32(guest_data::CountdownEventObject_Update_JumpTable + 4 * (state - CountdownEventObject::kStateWaiting)) -
           site.entry;
  }
  switch (body) {
    case CountdownEventObject::kBodyWaiting:
      // Rewritten on every waiting frame, so the hold object's timer cannot run down before the
      // challenge starts.
      hold_timer(hold, CountdownEventObject::kHoldBits);
      if (ld8(guest_data::RiderActive) != 0) {
        c.icall_this(site(40), guest_addr::ScreenGroup_ShowTextKind12, display, 0u,
                     ld32(self + CountdownEventObject::kMessageId), CountdownEventObject::kMessageX,
                     CountdownEventObject::kMessageY);
        st32(self + CountdownEventObject::kState, CountdownEventObject::kStateCountIn);
      }
      break;
    case CountdownEventObject::kBodyCountIn:
      c.icall_this(site(41), guest_addr::ScreenObject_IsModeActive, display);
      // While the display mode is active the state waits here, and the hold timer is not renewed
      // on that frame.
      if (c.al() != 0) break;
      // Without the count-in node the state cannot advance; the hold timer is still renewed below.
      if (node2 != 0) {
        c.vcall(site(42), node2, CountdownEventObject::kSlotNodeCountIn);
        uint32_t cam = camera(site(43));
        // A camera in another mode is left alone, but the state moves on to rising all the same.
        if (ld32(cam + CountdownCamera::kMode) == CountdownCamera::kModeFollow) {
          if (target != 0) {
            c.vcall(site(45), camera(site(44)), CountdownCamera::kSlotFollow,
                    ld32(target + RegisteredObject::kSceneObject), 0u);
          }
          uint32_t cam2 = camera(site(46));
          st32(cam2 + CountdownCamera::kFlags, ld32(cam2 + CountdownCamera::kFlags) | CountdownCamera::kRefresh);
          c.vcall(site(48), camera(site(47)), CountdownCamera::kSlotApply);
        }
        st32(self + CountdownEventObject::kState, CountdownEventObject::kStateRising);
      }
      hold_timer(hold, CountdownEventObject::kHoldBits);
      break;
    case CountdownEventObject::kBodyRising: {
      // The step scales with the frame rate: with 0.5 and 2.0 in the two globals, the rise grows
      // by 1.0 a frame. fprec rounds each intermediate result, so the order of the operations
      // matters.
      double v = c.fprec(static_cast<double>(ldf32(self + CountdownEventObject::kRise)) +
                         c.fprec(static_cast<double>(ldf32(guest_data::BaseOverFrameRate)) *
                                 ldf32(guest_data::Float_2EE920)));
      stf32(self + CountdownEventObject::kRise, static_cast<float>(v));
      if (v >= static_cast<double>(ldf32(guest_data::FloatFive))) {
        // The exact bits of 5.0 are stored because the check further down compares the raw word. A
        // rise left at 5.5 would never match it.
        st32(self + CountdownEventObject::kRise, CountdownEventObject::kFiveBits);
        // Once at the top, each later frame passes the limit again. Without this guard the 3.0
        // timer would restart every frame and the state would not end.
        if (ld8(self + CountdownEventObject::kRiseArmed) == 0) {
          countdown_set_timer(timer, CountdownEventObject::kThreeBits);
          st8(self + CountdownEventObject::kRiseArmed, 1);
        }
      }
      // The displayed number grows with the rise. For a limit of 30, a scale of 0.1 and a rise of
      // 2.0 it is 6.
      double shown = c.fprec(c.fprec(static_cast<double>(ldf32(self + CountdownEventObject::kTimeLimit)) *
                                     ldf32(guest_data::Float_2F61A0)) *
                             ldf32(self + CountdownEventObject::kRise));
      c.fpush(shown);
      // The conversion takes its value from the floating-point stack and leaves the integer in
      // EAX, which the next call passes on.
      c.icall(site(50), guest_addr::Crt_ftol);
      c.icall_this(site(51), guest_addr::ScreenObject_SetScaledFloat568, display, c.g_eax);
      countdown_display_byte(display, CountdownDisplay::kElementB, 1);
      countdown_display_byte(display, CountdownDisplay::kElementA, 0);
      hold_timer(hold, CountdownEventObject::kHoldBits);
      if (ld32(self + CountdownEventObject::kRise) == CountdownEventObject::kFiveBits) {
        c.icall_this(site(52), guest_addr::CountdownTimer_TickRunning, timer);
        if (c.al() == 0) {
          st8(self + CountdownEventObject::kRiseArmed, 0);
          st32(self + CountdownEventObject::kRise, CountdownEventObject::kFiveBits);
          // The state advances with or without the start node; the shorter hold time and the
          // camera's turn to the active character need that node.
          st32(self + CountdownEventObject::kState, CountdownEventObject::kStateRunning);
          if (node3 != 0) {
            hold_timer(hold, CountdownEventObject::kOneBits);
            c.vcall(site(53), node3, CountdownEventObject::kSlotNodeStart);
            point_camera(site(54), ld32(ld32(guest_data::ActiveCharacter) + RegisteredObject::kSceneObject));
          }
        }
      }
      break;
    }
    case CountdownEventObject::kBodyRunning:
      // With this bit set neither success nor time-out is judged, though the target is still
      // placed after the switch.
      if ((ld32(guest_data::GameStateFlags) & 1u) != 0) {
        countdown_display_byte(display, CountdownDisplay::kElementA, 0);
        break;
      }
      c.icall_this(site(60), guest_addr::Character_TestFlag1356Bit4Or1360Bit6, ld32(guest_data::ActiveCharacter));
      if (c.al() == 0) countdown_display_byte(display, CountdownDisplay::kElementA, 1);
      if (target == 0) {
        flag_word.release();
        c.g_eax = 2;
        return c.ret(0);
      }
      // Success is checked before the time, so a target that succeeds on the frame the display
      // reaches zero still counts. A flag that is already set also counts as success.
      if (ld32(flag_bit) != 0 || ld32(target + CountdownEventObject::kTargetState) >= CountdownEventObject::kSuccessState) {
        uint32_t flag = stage != CountdownEventObject::kStageFirst ? ld32(self + CountdownEventObject::kStageFlag1)
                                                                   : ld32(self + CountdownEventObject::kStageFlag0);
        c.icall_this(site(61), guest_addr::SetProgressFlag, guest_data::ProgressFlags, flag);
        countdown_display_byte(display, CountdownDisplay::kElementA, 0);
        st32(self + CountdownEventObject::kState, CountdownEventObject::kStateFinished);
        countdown_set_timer(timer, CountdownEventObject::kTwoBits);
      } else if (static_cast<double>(ldf32(display + CountdownDisplay::kTime)) ==
                 static_cast<double>(ldf32(guest_data::FloatZero))) {
        // Time-out leaves the progress flag unset and switches off the target of the current
        // stage.
        c.icall_this(site(62), guest_addr::RegisteredObject_Deactivate, target);
        st32(self + CountdownEventObject::kState, CountdownEventObject::kStateFailed);
      }
      break;
    case CountdownEventObject::kBodyFailed:
      c.icall_this(site(63), guest_addr::CountdownTimer_TickRunning, timer);
      if (c.al() == 0) st32(self + CountdownEventObject::kState, CountdownEventObject::kStateFinished);
      break;
    case CountdownEventObject::kBodyFinished:
      countdown_display_byte(display, CountdownDisplay::kElementB, 0);
      break;
    default:
      break;
  }
  if (target != 0) {
    uint32_t scene = ld32(target + RegisteredObject::kSceneObject);
    if (scene != 0) {
      // Only the height is written: a rest height of 4.0 and a rise of 5.0 put the target at 9.0.
      // The valid byte is cleared afterwards because the position has changed.
      stf32(scene + SceneObjectApi::kPosition + Vec4::kY,
            static_cast<float>(c.fprec(static_cast<double>(ldf32(self + CountdownEventObject::kRise)) +
                                       ldf32(self + CountdownEventObject::kRestY))));
      st8(scene + SceneObjectApi::kWorldValid, 0);
    }
  }
  flag_word.release();
  c.g_eax = 2;
  c.ret(0);
}
