// WorldEntity331458: an animated creature that idles at a varying animation rate, takes hits on
// a hit counter, changes form on an event and carries two effect objects pinned to model points.
#include <numbers>

#include "runtime/core/guest.h"
#include "title/common/random_step.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/world_entities_7/creatures.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_7.h"

namespace {

namespace W58 = WorldEntity331458Obj;

constexpr uint32_t kW58AttachParam = 0x0200005Fu;
constexpr uint32_t kW58AttachType = 0x0100000Du;
// The idle starter tests this bit first, so it wins over kW58SecondAnim.
constexpr uint8_t kW58RatePath = 0x10;          // bit 4 of +1348
constexpr uint8_t kW58SecondAnim = 0x02;        // bit 1 of +1166
constexpr uint16_t kW58StepA = 0x1000;          // bit 12 of +1346
constexpr uint16_t kW58StepB = 0x2000;          // bit 13 of +1346
constexpr uint32_t kW58AltIdleOption = 0x1000;  // bit 12 of +1280
constexpr uint32_t kW58AltIdle = 0x090000E4u;
constexpr uint8_t kW58Switched = 0x20;  // bit 5 of +1347
// Keeps bits 4 to 6 of +1347 and drops the rest. Bit 5, kW58Switched, is among those kept, so it
// survives the idle tail and a hit.
constexpr uint8_t kW58KeepState = 0x70;
constexpr uint8_t kW58Clear1348 = 0xAF;     // bits 4 and 6 cleared
constexpr uint8_t kW58Clear1348Hit = 0xEF;  // bit 4 cleared
constexpr uint32_t kW58Anim29 = 0x09000029u;
constexpr uint32_t kW58Anim138 = 0x09000138u;
constexpr uint32_t kW58Anim02 = 0x09000002u;
constexpr uint32_t kW58GroupMessage = 0x100;
// Either bit, 3 or 7, is enough for the hit reaction.
constexpr uint8_t kW58HitFlags = 0x88;
constexpr uint32_t kW58HitAnim = 0x09000028u;
constexpr uint32_t kW58DownAnim = 0x09000186u;
constexpr uint32_t kW58Puff = 0x0400006Au;
constexpr uint32_t kW58FormEffect = 0x04000283u;
constexpr uint32_t kW58Triggered = 0x08;  // bit 3 of +956
constexpr uint8_t kW58NotifyBits = 0x04;  // bit 2 of +952
constexpr uint8_t kW58FormArmed = 0x10;   // bit 4 of +1277
constexpr uint32_t kW58FormBroadcast = 0x0200011Cu;
constexpr uint32_t kW58PointA = 0x1000004Bu;
constexpr uint32_t kW58PointB = 0x1000004Cu;
constexpr uint32_t kW58PointAFlags = 1;
constexpr uint32_t kW58PointBFlags = 0x11;
constexpr uint32_t kW58ObjectA = 0x0400018Au;
constexpr uint32_t kW58ObjectB = 0x040001A9u;

// The idle starter's common tail: +1440 = 0, +968 = +972, model entry 0 bound to +1452, and the
// state bits rewritten.
void w58_idle_tail(GuestContext& c, uint32_t ret, uint32_t self) {
  // Reached from each idle path except the two that hand over to another virtual slot.
  stf32(self + CreatureObj::kModelParam, 0.0f);
  st32(self + CreatureObj::kRepeatCount, ld32(self + CreatureObj::kRepeatSeed));
  // The model entry gets the address of the rate field, not the number in it, so the object's
  // memory must outlive that binding.
  c.icall_this(ret, guest_addr::GameObject_SetModelEntryValue, self, self + CreatureObj::kAnimRate,
               0u);
  // For example 0xA6 becomes 0x20 | 0x01 = 0x21.
  st8(self + CreatureObj::kAnimState,
      static_cast<uint8_t>((ld8(self + CreatureObj::kAnimState) & kW58KeepState) | 0x01));
  // Clearing bit 4 uses up the request for the fixed rate of 2.0, so the next idle start takes
  // that path only if the bit has been set again.
  st8(self + CreatureObj::kAnimState2,
      static_cast<uint8_t>(ld8(self + CreatureObj::kAnimState2) & kW58Clear1348));
}

// Sets the bit and never clears it. The masks used elsewhere here keep it too.
void w58_set_switched(uint32_t self) {
  st8(self + CreatureObj::kAnimState,
      static_cast<uint8_t>(ld8(self + CreatureObj::kAnimState) | kW58Switched));
}

}  // namespace

// Sets the starting timer, tuning and repeat values, then makes the attachment and, depending on
// the mode, the area record and asset reference. Returns 2 in EAX.
GUEST_FUNCTION(0x18FCE0, WorldEntity331458_Init) {
  uint32_t self = c.g_ecx;
  // The remaining time and the clock reading are written as a pair, so the countdown of 5.0 is
  // measured from now and not from an old reading.
  stf32(self + W58::kTimer + CountdownTimer::kRemaining, 5.0f);
  st32(self + W58::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  st32(self + W58::kWord1536, 0u);
  stf32(self + CreatureObj::kTuning1356, 16.0f);
  stf32(self + CreatureObj::kTuning1368, 36.0f);
  stf32(self + CreatureObj::kTuning1400, 50.0f);
  stf32(self + CreatureObj::kChaseDistance, 6.5f);
  stf32(self + CreatureObj::kTuning1380, 4.0f);
  st32(self + CreatureObj::kTuning1372, 0u);
  st32(self + CreatureObj::kTuning1364, 0u);
  st32(self + CreatureObj::kTuning1404, 0u);
  // Zero bits are also 0.0f: this field is written as a float, 1.5, when the form changes.
  st32(self + CreatureObj::kTuning1384, 0u);
  st32(self + CreatureObj::kRepeatRange, 0u);
  // The idle tail copies this into the repeat count, so the first idle starts with 1.
  st32(self + CreatureObj::kRepeatSeed, 1u);
  stf32(self + CreatureObj::kTuning1360, 6.0f);
  stf32(self + CreatureObj::kTuning1408, 10.0f);
  stf32(self + CreatureObj::kTuning1332, 1.0f);
  stf32(self + CreatureObj::kTimerDuration, 2.0f);
  stf32(self + CreatureObj::kTuning1328, 8.0f);
  c.icall_this(site(1), guest_addr::GameObject_EnsureAttachment, self, 0u, 0u, kW58AttachParam,
               kW58AttachType);
  // The mode is read as signed. 0 makes no area record, 1 and 2 make one with a zero last
  // argument, and any other value, negative ones included, takes the fuller branch.
  int32_t s = lds32(self + CreatureObj::kMode);
  if (s != 0) {
    if (s > 0 && s <= 2) {
      c.icall_this(site(2), guest_addr::GameObject_EnsureAreaRecord1176, self,
                   ld32(self + CreatureObj::kNodeWord1196), 0u);
    } else {
      c.icall_this(site(3), guest_addr::GameObject_EnsureAreaRecord1176, self,
                   ld32(self + CreatureObj::kNodeWord1196),
                   ld32(self + CreatureObj::kNodeWord1200));
      c.icall_this(site(4), guest_addr::GameObject_CreateAssetRef1168, self,
                   ld32(self + CreatureObj::kNodeWord1192));
    }
  }
  c.g_eax = 2;
  c.ret(0);
}

// Picks the idle animation and its rate, then runs the common tail. The tests go in a fixed order:
// the fixed-rate bit, the second-animation bit, then the point test combined with the step bits.
// The argument is the wanted rate; it is ignored on the fixed-rate path and when another slot
// takes over.
GUEST_FUNCTION(0x18FE00, WorldEntity331458_StartIdleAnimation) {
  uint32_t self = c.g_ecx;
  float rate = c.arg_f32(0);
  enum class Next { kRate, kTail, kDone } next = Next::kRate;
  {
    // The inner block ends the life of this guest local before c.ret, which is why the paths
    // record their outcome in next and do not return from inside.
    GuestLocal p(c, 16, 4);
    c.vcall(site(1), self, CreatureObj::kSlotPoint, p.addr());
    c.vcall(site(2), self, CreatureObj::kSlot186);
    // This path sets its own rate of 2.0 and goes straight to the tail, so neither the argument
    // nor a random number can replace it.
    if ((ld8(self + CreatureObj::kAnimState2) & kW58RatePath) != 0) {
      c.icall_this(site(3), guest_addr::GameObject_RestartAnimation, self,
                   ld32(self + CreatureObj::kAnimation1304));
      stf32(self + CreatureObj::kAnimRate, 2.0f);
      next = Next::kTail;
    } else if ((ld8(self + CreatureObj::kReachedBits) & kW58SecondAnim) != 0) {
      c.icall_this(site(4), guest_addr::GameObject_RestartAnimation, self,
                   ld32(self + CreatureObj::kAnimation1304));
      w58_set_switched(self);
    } else {
      // The point is passed by value, as four raw words taken from p.
      c.vcall(site(5), self, CreatureObj::kSlotTestPoint, ld32(p + Vec4::kX), ld32(p + Vec4::kY),
              ld32(p + Vec4::kZ), ld32(p + Vec4::kW));
      bool r = (c.g_eax & 0xFF) != 0;
      // Read after the point test, so any change that call makes to the step bits is seen here.
      // With the point test true, step A plays +1304 and no step A hands over to kSlotIdleAlt.
      // With it false, no step A plays the plain idle, A with B hands over to kSlotIdleAlt2, and A
      // alone plays +1304.
      uint16_t w = ld16(self + CreatureObj::kStepBits);
      if (r) {
        if ((w & kW58StepA) != 0) {
          c.icall_this(site(6), guest_addr::GameObject_RestartAnimation, self,
                       ld32(self + CreatureObj::kAnimation1304));
          w58_set_switched(self);
        } else {
          c.vcall(site(7), self, CreatureObj::kSlotIdleAlt);
          next = Next::kDone;
        }
      } else if ((w & kW58StepA) == 0) {
        // The option bit replaces the object's own idle animation for this start only; the field
        // at +1300 is left as it was.
        uint32_t anim = (ld32(self + CreatureObj::kOptions) & kW58AltIdleOption) != 0
                            ? kW58AltIdle
                            : ld32(self + CreatureObj::kAnimation1300);
        c.icall_this(site(8), guest_addr::GameObject_RestartAnimation, self, anim);
      } else if ((w & kW58StepB) != 0) {
        c.vcall(site(9), self, CreatureObj::kSlotIdleAlt2);
        next = Next::kDone;
      } else {
        c.icall_this(site(10), guest_addr::GameObject_RestartAnimation, self,
                     ld32(self + CreatureObj::kAnimation1304));
        w58_set_switched(self);
      }
    }
  }
  // The slot that was called has taken over, so neither the rate nor the tail's fields are written
  // here.
  if (next == Next::kDone) {
    c.ret(4);
    return;
  }
  if (next == Next::kRate) {
    // Written as a negated comparison, so 0, negative values and NaN all lead to a random rate.
    if (!(rate > ldf32(guest_data::FloatZero))) {
      uint32_t seed = next_random_seed(ld32(guest_data::RandomSeed));
      st32(guest_data::RandomSeed, seed);
      // The shift leaves 31 bits, so the signed value cannot be negative: a seed of 0xFFFFFFFF
      // gives 2147483647. The new seed is stored first, because the generator state is shared
      // through guest memory.
      int32_t n = static_cast<int32_t>(seed >> 1);
      double v = c.fprec_mul(static_cast<double>(n),
                             static_cast<double>(ldf32(guest_data::RandomFloatScale)));
      stf32(self + CreatureObj::kAnimRate, static_cast<float>(v));
    } else {
      stf32(self + CreatureObj::kAnimRate, rate);
    }
  }
  w58_idle_tail(c, site(11), self);
  c.ret(4);
}

// Starts a fixed animation at rate 0 and binds the rate field to model entry 0, as the idle tail
// does, but leaves the repeat count and model parameter alone.
GUEST_FUNCTION(0x18FFB0, WorldEntity331458_StartAnimation29) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_RestartAnimation, self, kW58Anim29);
  stf32(self + CreatureObj::kAnimRate, 0.0f);
  // Swaps the stored idle animation, so later plain idles play kW58Anim02. Once swapped, the test
  // fails and nothing more changes; other animations are kept.
  if (ld32(self + CreatureObj::kAnimation1300) == kW58Anim138)
    st32(self + CreatureObj::kAnimation1300, kW58Anim02);
  c.icall_this(site(2), guest_addr::GameObject_SetModelEntryValue, self,
               self + CreatureObj::kAnimRate, 0u);
  if ((ld8(self + CreatureObj::kGroupBits) & 0x01) != 0)
    c.icall_this(site(3), guest_addr::ListenerRegistry_NotifyGroup, guest_data::ListenerRegistry,
                 self, kW58GroupMessage);
  // Sets bits 0, 4 and 5 on top of the kept ones: 0xC2 becomes 0x40 | 0x31 = 0x71.
  st8(self + CreatureObj::kAnimState,
      static_cast<uint8_t>((ld8(self + CreatureObj::kAnimState) & kW58KeepState) | 0x31));
  st8(self + CreatureObj::kAnimState2,
      static_cast<uint8_t>(ld8(self + CreatureObj::kAnimState2) & kW58Clear1348));
  c.ret(0);
}

// Takes one off the health, whatever the flags say, and then chooses between the hit reaction and
// the down animation. Only the low byte of the argument is looked at.
GUEST_FUNCTION(0x190020, WorldEntity331458_TakeHit) {
  uint32_t self = c.g_ecx;
  uint8_t flags = static_cast<uint8_t>(c.arg(0));
  float health = static_cast<float>(c.fprec(
      static_cast<double>(ldf32(self + CreatureObj::kHealth)) - ldf32(guest_data::FloatOne)));
  stf32(self + CreatureObj::kHealth, health);
  // Tests the health after the subtraction: 2.0 drops to 1.0 and reacts, while 1.0 drops to 0.0
  // and goes to the else branch. That branch also takes hits with neither flag bit set, however
  // much health is left.
  if ((flags & kW58HitFlags) != 0 && health > ldf32(guest_data::FloatZero)) {
    st8(self + CreatureObj::kAnimState,
        static_cast<uint8_t>(ld8(self + CreatureObj::kAnimState) & kW58KeepState));
    // Unlike the idle tail, this clears only bit 4 and leaves bit 6 as it is.
    st8(self + CreatureObj::kAnimState2,
        static_cast<uint8_t>(ld8(self + CreatureObj::kAnimState2) & kW58Clear1348Hit));
    // Starts a one-unit countdown from the current clock; as in Init, both halves must be written
    // together.
    stf32(self + CreatureObj::kHitTimer + CountdownTimer::kRemaining, 1.0f);
    st32(self + CreatureObj::kHitTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    stf32(self + CreatureObj::kAnimRate, 0.0f);
    c.icall_this(site(1), guest_addr::GameObject_RestartAnimation, self, kW58HitAnim);
    c.icall_this(site(2), guest_addr::GameObject_SetModelEntryValue, self,
                 self + CreatureObj::kAnimRate, 0u);
  } else {
    // Only the field is written here; the animation is not restarted and the state bits stay as
    // they are.
    st32(self + CreatureObj::kCurrentAnimation, kW58DownAnim);
  }
  c.ret(4);
}

// The puff is spawned and the triggered bit set before the remove slot runs, so neither depends on
// what that slot leaves behind.
GUEST_FUNCTION(0x1900B0, WorldEntity331458_SpawnAndNotify) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::SpawnTypedObjectAtObject, kW58Puff,
                ld32(self + CreatureObj::kSceneObject), 0u);
  st32(self + CreatureObj::kModeBits, ld32(self + CreatureObj::kModeBits) | kW58Triggered);
  c.vcall(site(2), self, CreatureObj::kSlotRemove);
  if ((ld8(self + CreatureObj::kObjectBits) & kW58NotifyBits) != 0)
    c.icall_this(site(3), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry,
                 self, 1u, 0u);
  // Written last, so it overrides any state the remove slot or the listeners may have stored.
  // HandleEvent leaves the same value after a removal.
  st32(self + CreatureObj::kState, 0xFFFFFFFFu);
  c.ret(0);
}

// Handles the pending event at +588 or wherever CreatureObj::kEvent places it, and answers in AL:
// 1 after a removal, otherwise 0.
GUEST_FUNCTION(0x190110, WorldEntity331458_HandleEvent) {
  uint32_t self = c.g_ecx;
  uint32_t event = ld32(self + CreatureObj::kEvent);
  if (event == CreatureEvent::kSpawnPuff)
    c.icall_cdecl(site(1), guest_addr::SpawnTypedObjectAtObject, kW58Puff,
                  ld32(self + CreatureObj::kSceneObject), 0u);
  if (event == CreatureEvent::kChangeForm) {
    if ((ld8(self + CreatureObj::kVariantHigh) & kW58FormArmed) != 0) {
      c.icall_this(site(2), guest_addr::SceneObject_BroadcastSlot19,
                   ld32(self + CreatureObj::kSceneObject), kW58FormBroadcast, 0u);
      // Disarming makes the change happen once per arming; a repeated event finds the bit clear
      // and is merely consumed.
      st8(self + CreatureObj::kVariantHigh,
          static_cast<uint8_t>(ld8(self + CreatureObj::kVariantHigh) & ~kW58FormArmed));
      // Both idle fields get the same animation, so the idle starter's choice between +1300 and
      // +1304 no longer shows.
      st32(self + CreatureObj::kAnimation1300, 0x0900013Du);
      st32(self + CreatureObj::kAnimation1304, 0x0900013Du);
      st32(self + CreatureObj::kAnimation1308, 0x09000143u);
      st32(self + CreatureObj::kAnimation1312, 0x09000148u);
      st32(self + CreatureObj::kAnimation1316, 0x0900014Bu);
      // From now on the idle starter takes its second branch and skips the point test, unless the
      // fixed-rate bit is set.
      st8(self + CreatureObj::kReachedBits,
          static_cast<uint8_t>(ld8(self + CreatureObj::kReachedBits) | kW58SecondAnim));
      stf32(self + CreatureObj::kTuning1332, 2.5f);
      stf32(self + CreatureObj::kTimerDuration, 1.0f);
      stf32(self + CreatureObj::kTuning1328, 8.0f);
      stf32(self + CreatureObj::kTuning1384, 1.5f);
      c.icall_cdecl(site(3), guest_addr::SpawnTypedObjectAtObject, kW58FormEffect,
                    ld32(self + CreatureObj::kSceneObject), 0u);
      c.icall_cdecl(site(4), guest_addr::SpawnTypedObjectAtObject, kW58Puff,
                    ld32(self + CreatureObj::kSceneObject), 0u);
      uint32_t item = creature_first_item(ld32(self + CreatureObj::kSceneObject));
      // Without a model item the new animations, tuning and effects still stand; only the model
      // work and the mode reset are skipped.
      if (item != 0) {
        // A key of -1 means there are no variant records to apply.
        if (lds32(self + CreatureObj::kVariantKey) != -1)
          c.icall_this(site(5), guest_addr::GameObjectP_ApplyVariantRecords, self,
                       ld32(item + CreatureScene::kItemOwnerWord),
                       ld32(self + CreatureObj::kVariantKey));
        c.icall_this(site(6), guest_addr::MarkMember260Dirty, self, item,
                    ld32(self + CreatureObj::kModelPart));
        c.icall_this(site(7), guest_addr::GameObject_SetModeAndStep, self, 0u);
      }
    }
    // Cleared whether or not the form was armed, so the event does not come back on the next call.
    // The puff event is not cleared here.
    st32(self + CreatureObj::kEvent, 0u);
  }
  // Read again because the block above may have cleared the event, and the calls it made may have
  // stored a new one.
  event = ld32(self + CreatureObj::kEvent);
  if (event == CreatureEvent::kRemove) {
    c.vcall(site(8), self, CreatureObj::kSlotRemove);
    st32(self + CreatureObj::kState, 0xFFFFFFFFu);
    c.set_al(1);
    c.ret(0);
    return;
  }
  if (event == CreatureEvent::kAction) c.vcall(site(9), self, CreatureObj::kSlotAct, 0u);
  c.set_al(0);
  c.ret(0);
}

// Keeps the two effect objects in step with the model. Object A is held whenever the creature is
// not busy and has an item; object B also needs kWantB.
GUEST_FUNCTION(0x190280, WorldEntity331458_UpdatePointObjects) {
  uint32_t self = c.g_ecx;
  if ((ld8(self + CreatureObj::kBusyFlags) & 0x01) != 0) {
    creature_drop_held(c, site(1), self, W58::kPointObjectA);
    creature_drop_held(c, site(2), self, W58::kPointObjectB);
    c.ret(0);
    return;
  }
  uint32_t scene = ld32(self + CreatureObj::kSceneObject);
  uint32_t item = creature_first_item(scene);
  // With no item there are no points to pin to, so the method leaves whatever is held untouched
  // and does not drop it.
  if (item == 0) {
    c.ret(0);
    return;
  }
  creature_pin_to_point(c, site(3), self, W58::kPointObjectA, scene, item, kW58PointA,
                        kW58PointAFlags, kW58ObjectA);
  // Turning the want byte off drops object B on the next call, while object A has already been
  // pinned and stays.
  if (ld8(self + W58::kWantB) == 0) {
    creature_drop_held(c, site(6), self, W58::kPointObjectB);
    c.ret(0);
    return;
  }
  creature_pin_to_point(c, site(7), self, W58::kPointObjectB, scene, item, kW58PointB,
                        kW58PointBFlags, kW58ObjectB);
  c.ret(0);
}

// Attaches the model and sets it up, returning the item in EAX. If the attach gives 0, all the
// setup is skipped and 0 is returned, so the caller can tell.
GUEST_FUNCTION(0x190490, WorldEntity331458_AttachModel) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self,
               ld32(self + CreatureObj::kModelVariant), ld32(self + CreatureObj::kModelType), 1u,
               0u, 1u);
  uint32_t item = c.g_eax;
  if (item != 0) {
    // Channels 0 to 2 use call sites 2 to 4, so the next call starts at 5. Another channel would
    // need the later sites renumbered.
    for (uint32_t i = 0; i < 3; ++i)
      c.icall_this(site(2 + i), guest_addr::AnimatedModel_SetChannelPruning, item, i, 6u, 1u);
    c.icall_this(site(5), guest_addr::RateNode_SetRate, item, 60.0f);
    c.icall_this(site(6), guest_addr::Object_InitIdSlots,
                 ld32(item + CreatureScene::kItemController), 1u);
    c.icall_this(site(7), guest_addr::GameObject_SetControllerParams, self,
                 std::numbers::pi_v<float> / 2, std::numbers::pi_v<float> / 2, 0.0f, 0.0f);
    c.icall_this(site(8), guest_addr::GameObject_SetControllerValue120, self, 0.05f);
  }
  // EAX is loaded again because the setup calls may have overwritten it since the attach.
  c.g_eax = item;
  c.ret(0);
}
