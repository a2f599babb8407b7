// The tipping platform: wobbles while its model carries a load, tips down to a floor once the
// load has stayed for the hold time, rests there and climbs back.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_3/objects_3.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_3.h"

namespace {

// The four case bodies the update's jump table names, in the order of the states.
constexpr uint32_t kTipStandingBody = guest_addr::TippingPlatformObject_Update + 0x4A;
constexpr uint32_t kTipTippingBody = guest_addr::TippingPlatformObject_Update + 0x1CB;
constexpr uint32_t kTipRestingBody = guest_addr::TippingPlatformObject_Update + 0x19F;
constexpr uint32_t kTipReturningBody = guest_addr::TippingPlatformObject_Update + 0x22E;

// Loads the timer from one of the object's duration fields, copying the float as a raw word, and
// stamps it with the current clock. Both words must change together, or the time since the old
// stamp would count against the new duration.
void tipping_restart_timer(uint32_t self, uint32_t seconds_field) {
  st32(self + TippingPlatformObject::kTimer + CountdownTimer::kRemaining, ld32(self + seconds_field));
  st32(self + TippingPlatformObject::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

// The valid byte is cleared with every new tilt so that a transform built from the old one does
// not pass as current.
void tipping_store_tilt(uint32_t scene, float tilt) {
  stf32(scene + PlacedScene::kTilt, tilt);
  st8(scene + PlacedScene::kTransformValid, 0);
}

// Clears before it sets, so a bit named in both masks ends up set. Bits in neither mask keep their
// value.
void tipping_set_latches(uint32_t self, uint16_t set, uint16_t clear) {
  uint32_t a = self + TippingPlatformObject::kSoundLatches;
  st16(a, static_cast<uint16_t>((ld16(a) & ~clear) | set));
}

}  // namespace

GUEST_FUNCTION(0x51E40, TippingPlatformObject_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::TimedObject_Construct, self);
  // Stored after the base constructor has run, so the platform's own table is the one left in
  // place.
  st32(self, guest_data::TippingPlatformObject_vtable);
  // The timer starts empty; it receives the hold time in the standing state on an update whose
  // load is below the threshold.
  st32(self + TippingPlatformObject::kTimer + CountdownTimer::kRemaining, 0);
  st32(self + TippingPlatformObject::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  st16(self + TippingPlatformObject::kTipState, 0);
  st16(self + TippingPlatformObject::kSoundLatches, 0);
  st32(self + TippingPlatformObject::kHoldTime, TippingPlatformObject::kDefaultHoldBits);
  st32(self + TippingPlatformObject::kRestTime, TippingPlatformObject::kDefaultRestBits);
  st32(self + TippingPlatformObject::kLoadThreshold, TippingPlatformObject::kDefaultThresholdBits);
  st32(self + TippingPlatformObject::kTipStep, TippingPlatformObject::kDefaultTipStepBits);
  st32(self + TippingPlatformObject::kReturnStep, TippingPlatformObject::kDefaultReturnStepBits);
  c.g_eax = self;
  c.ret(0);
}

// A 1,212-byte block with the platform built in it, or 0.
GUEST_FUNCTION(0x52430, TippingPlatformObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, TippingPlatformObject::kSize, 0u);
  uint32_t block = c.g_eax;
  // On a failed allocation the allocator's 0 is still in the result register and is returned as it
  // is.
  if (block != 0) {
    c.call_this(site(2), TippingPlatformObject_Construct, block);
    c.g_eax = block;
  }
  c.ret(0);
}

GUEST_FUNCTION(0x52490, TippingPlatformObject_CreateStub) { TippingPlatformObject_Create(); }

// Each resource word whose float is not the title's zero (a NaN included) replaces its default.
GUEST_FUNCTION(0x515E0, TippingPlatformObject_LoadParameters) {
  uint32_t self = c.g_ecx;
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  // An object without a resource node keeps the constructor's defaults.
  if (node != 0) {
    st32(self + GameObject::kWord952, ld32(node + PlacedParamWords::kPlacementFlags));
    // Pairs of a node word and the field it fills. The node's order differs from the object's, so
    // each pair has to be kept together.
    const uint32_t fields[5][2] = {{PlacedParamWords::kWord52, TippingPlatformObject::kLoadThreshold},
                                   {PlacedParamWords::kWord56, TippingPlatformObject::kHoldTime},
                                   {PlacedParamWords::kWord60, TippingPlatformObject::kTipStep},
                                   {PlacedParamWords::kWord64, TippingPlatformObject::kReturnStep},
                                   {PlacedParamWords::kWord68, TippingPlatformObject::kRestTime}};
    float zero = ldf32(guest_data::FloatZero);
    for (const auto& f : fields) {
      // The comparison is made on floats but the copy on the raw word, so a negative zero counts
      // as zero and any other value arrives bit for bit.
      if (!(ldf32(node + f[0]) == zero)) st32(self + f[1], ld32(node + f[0]));
    }
  }
  c.ret(0);
}

// Runs one step of a four-state cycle: 0 standing, 1 tipping, 2 resting, 3 returning and back to
// 0. A branch works out the new tilt and may change the state, which takes effect on the next
// update because the state is read once. Apart from the early return and an unrecognised table
// entry, the paths meet at the move at the end.
GUEST_FUNCTION(0x519B0, TippingPlatformObject_Update) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_SnapshotTransform, self);
  c.icall_this(site(2), guest_addr::Object_ClearModelSlotA, self);
  c.icall_this(site(3), guest_addr::Object_ClearModelSlotB, self);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // With no scene object or model there is nothing to tilt or to weigh, so the update ends here,
  // still returning 2.
  if (scene == 0 || ld32(scene + PlacedScene::kModelRecord) == 0) {
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  uint32_t state = ld16(self + TippingPlatformObject::kTipState);
  float zero = ldf32(guest_data::FloatZero);
  // A state beyond the table would index past its end. It is reset to standing, and this update
  // leaves the tilt alone.
  if (state >= TippingPlatformObject::kStates) {
    st16(self + TippingPlatformObject::kTipState, 0);
  } else {
    // The entry is read from guest memory and matched against the known case bodies, so the
    // table's contents decide which branch a state gets.
    uint32_t target = ld32(guest_data::TippingPlatformObject_Update_JumpTable + 4 * state);
    float tilt = ldf32(scene + PlacedScene::kTilt);
    if (target == kTipStandingBody) {
      c.icall_this(site(4), guest_addr::Object_SumChainedFloat564, ld32(scene + PlacedScene::kModelRecord));
      // The sum comes back on the x87 stack and has to be popped to keep the stack balanced.
      double load = c.fpop();
      // Written as a negated comparison so that a NaN load counts as too light.
      if (!(load >= static_cast<double>(ldf32(self + TippingPlatformObject::kLoadThreshold)))) {
        tipping_set_latches(self, 0, TippingPlatformObject::kLoadSoundPlayed);
        // Each update without enough load refills the timer, so the hold time must pass in one
        // unbroken stretch before the platform tips.
        tipping_restart_timer(self, TippingPlatformObject::kHoldTime);
        if (tilt < zero) {
          // The latch keeps the levelling sound to one start; it is released when a load arrives
          // or the platform tips.
          if ((ld16(self + TippingPlatformObject::kSoundLatches) & TippingPlatformObject::kLevelSoundPlayed) == 0) {
            c.icall_cdecl(site(5), guest_addr::Sound_StartAtObject, TippingPlatformObject::kSoundLevel, scene);
            tipping_set_latches(self, TippingPlatformObject::kLevelSoundPlayed, 0);
          }
          tilt = static_cast<float>(c.fprec(static_cast<double>(tilt) + ldf32(guest_data::FloatHundredth)));
          // Stops an overshoot at level: a tilt just below zero would otherwise end up above it.
          if (tilt > zero) tilt = 0.0f;
        }
        tipping_store_tilt(scene, tilt);
      } else {
        tipping_set_latches(self, 0, TippingPlatformObject::kLevelSoundPlayed);
        if ((ld16(self + TippingPlatformObject::kSoundLatches) & TippingPlatformObject::kLoadSoundPlayed) == 0) {
          c.icall_cdecl(site(6), guest_addr::Sound_StartAtObject, TippingPlatformObject::kSoundLoad, scene);
          tipping_set_latches(self, TippingPlatformObject::kLoadSoundPlayed, 0);
        }
        c.icall_this(site(7), guest_addr::CountdownTimer_UpdateB, self + TippingPlatformObject::kTimer);
        double remaining = c.fpop();
        // Hold time minus remaining time is how long the load has stayed: a hold of 3 with 2 left
        // gives 1. The phase therefore starts at 0, and so does the wobble, when the timer is
        // full.
        double t = c.fprec_sub(static_cast<double>(ldf32(self + TippingPlatformObject::kHoldTime)),
                               remaining);
        t = c.fprec(t * ldf32(guest_data::Float_2FF598));
        c.fpush(t);
        x87_op_fsin(c);
        // The absolute value keeps the wobble on one side of level instead of swinging through it.
        double wobble = std::fabs(c.fpop());
        tilt = static_cast<float>(c.fprec_mul(wobble, ldf32(guest_data::Float_2FF594)));
        c.icall_this(site(8), guest_addr::CountdownTimer_Update, self + TippingPlatformObject::kTimer);
        if (c.al() != 0) {
          c.icall_cdecl(site(9), guest_addr::Sound_StartAtObject, TippingPlatformObject::kSoundTip, scene);
          // The wobble tilt is still stored in this update; the descent begins from it in the next
          // one.
          st16(self + TippingPlatformObject::kTipState, 1);
        }
        tipping_store_tilt(scene, tilt);
      }
    } else if (target == kTipTippingBody) {
      tipping_set_latches(self, 0, TippingPlatformObject::kLoadSoundPlayed | TippingPlatformObject::kLevelSoundPlayed);
      // The tipped tilt is compared with the floor before it is stored.
      double tipped = c.fprec(static_cast<double>(tilt) - ldf32(self + TippingPlatformObject::kTipStep));
      float floor = ldf32(guest_data::FloatMinusHalfPi);
      // A step past the floor is cut back to it: from -1.55 with a step of 0.05, -1.6 becomes
      // about -1.5708. Landing exactly on the floor does not count as passing it, so the change to
      // resting waits for a further step.
      if (tipped < floor) {
        tilt = floor;
        st16(self + TippingPlatformObject::kTipState, 2);
        tipping_restart_timer(self, TippingPlatformObject::kRestTime);
      } else {
        tilt = static_cast<float>(tipped);
      }
      tipping_store_tilt(scene, tilt);
    } else if (target == kTipRestingBody) {
      // Resting leaves the tilt untouched and only waits for the timer that was loaded on reaching
      // the floor.
      c.icall_this(site(10), guest_addr::CountdownTimer_Update, self + TippingPlatformObject::kTimer);
      if (c.al() != 0) st16(self + TippingPlatformObject::kTipState, 3);
    } else if (target == kTipReturningBody) {
      tilt = static_cast<float>(c.fprec(static_cast<double>(tilt) + ldf32(self + TippingPlatformObject::kReturnStep)));
      // As at the floor, the test is strict: reaching exactly zero keeps the returning state until
      // a step goes above it.
      if (tilt > zero) {
        tilt = zero;
        st16(self + TippingPlatformObject::kTipState, 0);
        // A load that is still aboard has to stay for the whole hold time again before the next
        // tip.
        tipping_restart_timer(self, TippingPlatformObject::kHoldTime);
      }
      tipping_store_tilt(scene, tilt);
    } else {
      // An entry that matches none of the four bodies is jumped to directly, and the shared ending
      // below is not run from here.
      c.ijump(target, 0);
      return;
    }
  }
  // Comes after the branches so that it works with the tilt stored in this update.
  c.icall_this(site(11), guest_addr::TimedObject_MoveAndCarry, self);
  c.g_eax = 2;
  c.ret(0);
}
