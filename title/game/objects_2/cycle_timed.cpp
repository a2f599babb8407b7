// The cycling platform's frame: present (fading in, set off by the character standing on it),
// set off, absent (fading out), each phase ended by its timer.
#include "title/game/objects_2/cycle_timed.h"

#include "runtime/core/guest.h"
#include "title/game/objects_2/objects_2.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_scene_setters.h"

namespace {

// Starts the countdown for the phase being entered. length_field is the byte offset of a duration
// in the object, not the duration itself. Both words are copied raw, so the float bits arrive
// unchanged, and the clock is stamped along with the length so that no stale start time is kept.
void cycle_timed_set_timer(uint32_t self, uint32_t length_field) {
  st32(self + CycleTimedObject::kTimer + CountdownTimer::kRemaining, ld32(self + length_field));
  st32(self + CycleTimedObject::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

// bits is the bit pattern of a float, not a number to convert; the same word goes to all three
// axes.
void cycle_timed_set_item_scale(uint32_t item, uint32_t bits) {
  st32(item + Objects2Item::kScaleX, bits);
  st32(item + Objects2Item::kScaleY, bits);
  st32(item + Objects2Item::kScaleZ, bits);
}

}  // namespace

// EAX = 2. The title writes the model item's fields without looking for the item; an object
// without one (an empty attachment list) leaves them alone instead of writing near guest 0.
GUEST_FUNCTION(0x43C30, CycleTimedObject_Update) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_SnapshotTransform, self);
  c.icall_this(site(2), guest_addr::Object_ClearModelSlotA, self);
  c.icall_this(site(3), guest_addr::Object_ClearModelSlotB, self);
  c.icall_this(site(4), guest_addr::Object_UpdateMotionRecordLoad, self);
  c.icall_this(site(5), guest_addr::TimedObject_MoveAndCarry, self);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // Found once for the whole frame, and may be 0. Each write to the item below must stay behind a
  // check for that.
  uint32_t item = object_interface_model_item_of_scene(scene);
  uint32_t timer = self + CycleTimedObject::kTimer;
  double zero = ldf32(guest_data::FloatZero);
  double one = ldf32(guest_data::FloatOne);
  // Fade change for one frame, scaled by the frame rate factor: a rate of 2.0 and a factor of
  // 0.125 give 0.25.
  double step = c.fprec(static_cast<double>(ldf32(guest_data::Float_2F0AA0)) * ldf32(guest_data::BaseOverFrameRate));
  switch (ld32(self + CycleTimedObject::kPhase)) {
    case CycleTimedObject::kPhasePresent: {
      // Undoes the hiding done while set off. The absent phase leaves this bit alone, so an item
      // hidden there stays hidden until the platform is present again.
      if (item != 0) st8(item + Objects2Item::kFlags, ld8(item + Objects2Item::kFlags) & ~Objects2Item::kHidden);
      double f = c.fprec(static_cast<double>(ldf32(self + CycleTimedObject::kFade)) + step);
      // The negated test also turns a NaN into 1.0. The clamp has to land on exactly 1.0, because
      // the set-off check below compares bits: 0.9 plus 0.25 gives 1.15, stored as 1.0.
      if (!(f < one)) f = 1.0;
      stf32(self + CycleTimedObject::kFade, static_cast<float>(f));
      c.icall_this(site(6), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
                   Objects2::kGroupMaskShown);
      c.icall_this(site(7), guest_addr::CountdownTimer_TickRunning, timer);
      // A zero result means the countdown is over; until then neither way out of this phase is
      // considered.
      if (c.al() == 0) {
        if (static_cast<double>(ldf32(self + CycleTimedObject::kPresentTime)) != zero) {
          st32(self + CycleTimedObject::kPhase, CycleTimedObject::kPhaseAbsent);
          cycle_timed_set_timer(self, CycleTimedObject::kAbsentTime);
        }
        // Tested after the timed exit and free to overwrite its phase and timer, so when both
        // apply, being set off wins.
        if ((ld8(self + CycleTimedObject::kOptions) & CycleTimedObject::kSetOffByCharacter) != 0) {
          c.icall_this(site(8), guest_addr::Object_IsInLinkList, self, ld32(guest_data::ActiveCharacter));
          // The platform must be fully faded in. A fade of 0.75 fails even with the character on
          // it, and the phase chosen above stands.
          if (c.al() != 0 && ld32(self + CycleTimedObject::kFade) == Objects2::kOneBits) {
            st32(self + CycleTimedObject::kPhase, CycleTimedObject::kPhaseSetOff);
            cycle_timed_set_timer(self, CycleTimedObject::kSetOffTime);
          }
        }
      }
      break;
    }
    case CycleTimedObject::kPhaseSetOff:
      if (item != 0) {
        st8(item + Objects2Item::kFlags, ld8(item + Objects2Item::kFlags) | Objects2Item::kHidden);
        // Holds for the frame only if the fade is one. With a lower fade the closing block writes
        // the scale again from the phase as it then stands.
        cycle_timed_set_item_scale(item, Objects2::kTenBits);
        st32(item + Objects2Item::kFade, ld32(self + CycleTimedObject::kFade));
      }
      c.icall_this(site(9), guest_addr::CountdownTimer_TickRunning, timer);
      if (c.al() == 0) {
        // Clears the shown bit that the absent phase sets again on its way back to present.
        st8(scene + Objects2Scene::kFlags, ld8(scene + Objects2Scene::kFlags) & ~Objects2Scene::kShown);
        st32(self + CycleTimedObject::kPhase, CycleTimedObject::kPhaseAbsent);
        cycle_timed_set_timer(self, CycleTimedObject::kAbsentTime);
      }
      break;
    case CycleTimedObject::kPhaseAbsent: {
      double f = c.fprec(static_cast<double>(ldf32(self + CycleTimedObject::kFade)) - step);
      // Clamps at zero, NaN included: 0.2 less 0.25 is stored as 0.0.
      if (!(f > zero)) f = 0.0;
      stf32(self + CycleTimedObject::kFade, static_cast<float>(f));
      c.icall_this(site(10), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 0u);
      c.icall_this(site(11), guest_addr::CountdownTimer_TickRunning, timer);
      // An absent time of zero keeps the platform absent for good, even though its timer has
      // ended.
      if (c.al() == 0 && static_cast<double>(ldf32(self + CycleTimedObject::kAbsentTime)) != zero) {
        st8(scene + Objects2Scene::kFlags, ld8(scene + Objects2Scene::kFlags) | Objects2Scene::kShown);
        st8(scene + SceneObjectApi::kWorldValid, 0);
        st32(self + CycleTimedObject::kPhase, CycleTimedObject::kPhasePresent);
        cycle_timed_set_timer(self, CycleTimedObject::kPresentTime);
      }
      break;
    }
    default:
      break;
  }
  // Runs after the switch and so sees a phase changed in this same frame: a platform that has just
  // come back already gets scale one, while its fade is still zero.
  if (item != 0) {
    float f = ldf32(self + CycleTimedObject::kFade);
    if (static_cast<double>(f) < one) {
      // Sixteen bits are read and written here, which keeps the upper byte: 0x0100 becomes 0x0102.
      st16(item + Objects2Item::kFlags, ld16(item + Objects2Item::kFlags) | Objects2Item::kFaded);
      bool absent = ld32(self + CycleTimedObject::kPhase) == CycleTimedObject::kPhaseAbsent;
      cycle_timed_set_item_scale(item, absent ? Objects2::kTenBits : Objects2::kOneBits);
      stf32(item + Objects2Item::kFade, f);
    } else {
      // At full fade only the flag changes; the item's scale and fade keep what they last held.
      st8(item + Objects2Item::kFlags, ld8(item + Objects2Item::kFlags) & ~Objects2Item::kFaded);
    }
  }
  c.g_eax = 2;
  c.ret(0);
}
