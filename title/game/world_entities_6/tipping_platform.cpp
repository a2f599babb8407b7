// The tipping platform: it sums the load standing on it; a load at or above its threshold for
// the settle time makes it wobble, tip down throwing off the player's character, hold, and return
// slowly to level.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_6/world_entities_6.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_world_entities_6.h"

namespace {

namespace Tipper = WorldEntity32F3A0;

// Bits of the byte at kSoundFlags, each set once its sound has started so that later updates don't
// start it again. The unloaded bit is cleared by a sufficient load or by the tip, the loaded bit
// by the tip alone, so the loaded sound does not repeat if the load merely leaves and comes back.
constexpr uint8_t kTipperLoadedSound = 0x01;
constexpr uint8_t kTipperUnloadedSound = 0x02;
constexpr uint32_t kTipperSoundLoaded = 0x1AF0054A;
constexpr uint32_t kTipperSoundTipping = 0x1AF0054B;
constexpr uint32_t kTipperSoundUnloaded = 0x1AF0054C;
constexpr uint8_t kTipperStandingBit = 0x10;  // of the character's byte +949
constexpr uint32_t kTipperCharacterFlags = 949;

// seconds_at is the offset of a duration field in the object, not a duration. Both values are
// copied as raw words, so the floats keep their exact bits.
void arm_tipper_timer(uint32_t self, uint32_t seconds_at) {
  st32(self + Tipper::kTimer + CountdownTimer::kRemaining, ld32(self + seconds_at));
  st32(self + Tipper::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

}  // namespace

GUEST_FUNCTION(0x18A280, WorldEntity32F3A0_Update) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_SnapshotTransform, self);
  c.icall_this(site(2), guest_addr::Object_ClearModelSlotA, self);
  c.icall_this(site(3), guest_addr::Object_ClearModelSlotB, self);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // Leaves before the state, timer or angle is touched and without the final move; only the
  // snapshot and the slot clearing have run.
  if (scene == 0 || ld32(scene + SceneObject::kLinkB) == 0) {
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  uint32_t state = ld16(self + Tipper::kState);
  // The table is read for states 0 to 3, so a larger value must not reach the lookup. It is reset
  // to 0, and the rest body first runs on the next update.
  if (state > 3) {
    st16(self + Tipper::kState, 0);
    c.icall_this(site(4), guest_addr::TimedObject_MoveAndCarry, self);
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  // The branch follows the address found in the guest table, not the state number itself, so the
  // table's contents decide which body a state runs.
  uint32_t target = ld32(guest_data::WorldEntity32F3A0_Update_JumpTable + 4 * state);
  const uint32_t base = guest_addr::WorldEntity32F3A0_Update;
  uint32_t angle_at = scene + SceneNode::kRotation;
  bool set_angle = false;
  // The new angle as the body leaves it: the rest body's local w is a float of its frame, the tip
  // and return bodies' sums stay on the x87 stack through their limit tests.
  double angle = 0.0;
  uint8_t sounds = ld8(self + Tipper::kSoundFlags);
  if (target == base + 0x4A) {  // rest and settle
    c.icall_this(site(5), guest_addr::Object_SumChainedFloat564, self);
    double load = c.fpop();
    // Written as a negated >= so that an unordered load (NaN) counts as too light.
    if (!(load >= ldf32(self + Tipper::kLoadThreshold))) {
      // Re-armed on each update below the threshold, so the load has to stay for the whole settle
      // time without a break.
      arm_tipper_timer(self, Tipper::kSettleTime);
      float w = ldf32(angle_at);
      if (w < ldf32(guest_data::FloatZero)) {
        if ((sounds & kTipperUnloadedSound) == 0) {
          c.icall_cdecl(site(6), guest_addr::Sound_StartAtObject, kTipperSoundUnloaded, scene);
          st8(self + Tipper::kSoundFlags, ld8(self + Tipper::kSoundFlags) | kTipperUnloadedSound);
        }
        w = static_cast<float>(c.fprec(static_cast<double>(w) + ldf32(guest_data::FloatHundredth)));
        if (w > ldf32(guest_data::FloatZero)) w = ldf32(guest_data::FloatZero);
      }
      angle = w;
    } else {
      // Lets the unloaded sound play again the next time the platform has to rise.
      sounds &= static_cast<uint8_t>(~kTipperUnloadedSound);
      st8(self + Tipper::kSoundFlags, sounds);
      if ((sounds & kTipperLoadedSound) == 0) {
        c.icall_cdecl(site(7), guest_addr::Sound_StartAtObject, kTipperSoundLoaded, scene);
        st8(self + Tipper::kSoundFlags, ld8(self + Tipper::kSoundFlags) | kTipperLoadedSound);
      }
      // The call leaves its result on the x87 stack, and the pop keeps that stack balanced. Settle
      // time minus this result drives the wobble: 0.65 - 0.4 gives 0.25.
      c.icall_this(site(8), guest_addr::CountdownTimer_UpdateB, self + Tipper::kTimer);
      double r = c.fpop();
      double e = c.fprec_sub(static_cast<double>(ldf32(self + Tipper::kSettleTime)), r);
      c.fpush(c.fprec(static_cast<double>(ldf32(guest_data::Float_2FF598)) * e));
      x87_op_fsin(c);
      // The absolute value keeps the wobble on one side of level, the side given by the sign of
      // the amplitude.
      double s = std::fabs(c.fpop());
      angle =
          static_cast<float>(c.fprec_mul(static_cast<double>(ldf32(guest_data::Float_2FF594)), s));
      // Even when the timer reports its end here, this update still stores the wobble angle; the
      // tip body starts on the next one.
      c.icall_this(site(9), guest_addr::CountdownTimer_Update, self + Tipper::kTimer);
      if (c.al() != 0) {
        c.icall_cdecl(site(10), guest_addr::Sound_StartAtObject, kTipperSoundTipping, scene);
        st16(self + Tipper::kState, 1);
      }
    }
    set_angle = true;
  } else if (target == base + 0x1C4) {  // tip
    // The title changes the character without a test; without one there is nobody to throw off.
    uint32_t character = ld32(guest_data::ActiveCharacter);
    if (character != 0) {
      c.icall_std(site(11), guest_addr::Object_RemoveRider, character);
      character = ld32(guest_data::ActiveCharacter);
      st8(character + kTipperCharacterFlags,
          ld8(character + kTipperCharacterFlags) & static_cast<uint8_t>(~kTipperStandingBit));
    }
    // Cleared on each tipping update, so the next load and the next rise are heard again.
    st8(self + Tipper::kSoundFlags,
        ld8(self + Tipper::kSoundFlags) & static_cast<uint8_t>(~(kTipperLoadedSound | kTipperUnloadedSound)));
    double a = c.fprec(static_cast<double>(ldf32(angle_at)) - ldf32(self + Tipper::kTipStep));
    // The test is strict: a sum exactly on the limit is stored but stays in state 1 for another
    // update. With limit -1.0 and step 0.2, -0.9 gives -1.1, which is held to -1.0 and starts the
    // hold.
    if (a < ldf32(guest_data::FloatMinusHalfPi)) {
      a = ldf32(guest_data::FloatMinusHalfPi);
      st16(self + Tipper::kState, 2);
      arm_tipper_timer(self, Tipper::kHoldTime);
    }
    angle = a;
    set_angle = true;
  } else if (target == base + 0x198) {  // hold
    // Leaves set_angle false, so neither the rotation nor kWorldValid is written while holding.
    c.icall_this(site(12), guest_addr::CountdownTimer_Update, self + Tipper::kTimer);
    if (c.al() != 0) st16(self + Tipper::kState, 3);
  } else if (target == base + 0x240) {  // return
    double a = c.fprec(static_cast<double>(ldf32(angle_at)) + ldf32(self + Tipper::kReturnStep));
    if (a > ldf32(guest_data::FloatZero)) {
      a = 0.0;
      st16(self + Tipper::kState, 0);
      // A load still present on return must therefore last a full settle time again before the
      // next tip.
      arm_tipper_timer(self, Tipper::kSettleTime);
    }
    angle = a;
    set_angle = true;
  } else {
    // An address outside the four bodies is handed on as a guest jump, and nothing below runs
    // here.
    c.ijump(target);
    return;
  }
  if (set_angle) {
    stf32(angle_at, static_cast<float>(angle));
    // The rotation has just been written, so the node's world data no longer counts as valid.
    st8(scene + SceneNode::kWorldValid, 0);
  }
  // Runs after the angle is stored, so the move sees this update's rotation.
  c.icall_this(site(13), guest_addr::TimedObject_MoveAndCarry, self);
  c.g_eax = 2;
  c.ret(0);
}
