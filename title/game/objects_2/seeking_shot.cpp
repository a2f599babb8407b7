// The seeking shot: set-up with its model item and first aim point, and the per-frame flight that
// re-aims during the first updates and hits the active character when close. The title reads the
// active character without a test; without one the shot keeps its aim and flies on without a hit.
#include "title/game/objects_2/seeking_shot.h"

#include <bit>

#include "runtime/core/guest.h"
#include "title/game/objects_2/objects_2.h"
#include "title/game/objects_2/path_mover.h"
#include "title/game/objects_2/ramp_value.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_small_classes.h"
#include "title/symbols/game_state_object.h"

namespace {

// The aim point beyond the character; `setup_order` selects the set-up's sums and rounding.
void seeking_aim(GuestContext& c, uint32_t self, bool setup_order) {
  // The aim lies on the line from the shot through the character, 5 units past it when FloatFive
  // is 5, and 1 higher. With the character 10 ahead in z, the length is 10, e is 15 and the aim is
  // (0, 1, 15) from the shot.
  uint32_t character_scene = ld32(guest_data::ActiveCharacterSceneObject);
  if (character_scene == 0) return;
  GuestVec4 o{ld32(self + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition};
  GuestVec4 cp{character_scene + SceneObjectApi::kPosition};
  float d[4];
  // Each difference is rounded to float before it is squared, so the sums below start from the
  // rounded values.
  for (int i = 0; i < 4; ++i) d[i] = static_cast<float>(c.fprec(static_cast<double>(cp.get(i)) - o.get(i)));
  // Reads d when called, so both sums must be finished before the normalisation overwrites d.
  auto sq = [&](int i) { return c.fprec_mul(d[i], d[i]); };
  double bound = ldf32(guest_data::FloatZero);
  // Set-up and update add the same squares in a different order. Floating-point addition depends
  // on grouping, so merging the branches can change the last bit of the aim.
  double s = setup_order ? c.fprec(sq(0) + c.fprec(sq(1) + sq(2))) : c.fprec(c.fprec(sq(0) + sq(1)) + sq(2));
  double len = s >= bound ? c.fprec_sqrt(s) : bound;
  double e = c.fprec(static_cast<double>(ldf32(guest_data::FloatFive)) + len);
  // The same squared length summed in yet another order, used only to normalise; it is kept apart
  // from s for its rounding.
  double q = setup_order ? c.fprec(sq(0) + c.fprec(sq(2) + sq(1))) : c.fprec(c.fprec(sq(0) + sq(2)) + sq(1));
  double w_scale = bound;
  if (q >= bound) {
    // n is stored as a float, but the bound is tested with the root as the x87 stack holds it.
    double root = c.fprec_sqrt(q);
    float n = static_cast<float>(root);
    if (root > static_cast<double>(ldf32(guest_data::NormaliseMinLength_2F03A0))) {
      double inv = c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) / n);
      // Set-up multiplies by the unrounded reciprocal, the update by one first stored as a float.
      double factor = setup_order ? inv : static_cast<double>(static_cast<float>(inv));
      for (int i = 0; i < 3; ++i) d[i] = static_cast<float>(c.fprec(d[i] * factor));
      // With FloatZero at 0 this stays 0, so the aim's w is simply the shot's own w.
      w_scale = c.fprec(bound * inv);
    }
  }
  float p[4];
  // If the length did not pass the minimum, d is still the raw difference here, so e scales that
  // instead of a unit direction.
  for (int i = 0; i < 3; ++i) p[i] = static_cast<float>(c.fprec(d[i] * e));
  p[3] = static_cast<float>(c.fprec(e * w_scale));
  GuestVec4 aim{self + SeekingShot::kAim};
  aim.set(0, static_cast<float>(c.fprec(static_cast<double>(p[0]) + o.get(0))));
  // Stored as a float before 1 is added, which gives y one more rounding than x and z.
  float inner = static_cast<float>(c.fprec(static_cast<double>(p[1]) + o.get(1)));
  aim.set(1, static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) + inner)));
  aim.set(2, static_cast<float>(c.fprec(static_cast<double>(o.get(2)) + p[2])));
  aim.set(3, static_cast<float>(c.fprec(static_cast<double>(o.get(3)) + p[3])));
}

}  // namespace

// EAX = -1 without the model item, else continues in InvokeVirtual164.
GUEST_FUNCTION(0x48A90, SeekingShotObject_Setup) {
  // The package, item and value fields are written before the lookups, so they are set even when
  // set-up fails; the aim, step, counter and owner are only set after the item is attached.
  uint32_t self = c.g_ecx;
  st32(self + SeekingShot::kPackage, SeekingShot::kPackageKey);
  st32(self + SeekingShot::kItemId, SeekingShot::kItemKey);
  st32(self + SeekingShot::kValue1028, SeekingShot::kValue1028Bits);
  c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, SeekingShot::kPackageKey);
  uint32_t record = c.g_eax;
  if (record == 0) {
    c.g_eax = 0xFFFFFFFFu;
    return c.ret(0);
  }
  c.icall_cdecl(site(2), guest_addr::CreateItemForTypedRecord, record, SeekingShot::kItemKey);
  uint32_t item = c.g_eax;
  if (item == 0) {
    c.g_eax = 0xFFFFFFFFu;
    return c.ret(0);
  }
  c.icall_this(site(3), guest_addr::SceneObject_Attach, ld32(self + RegisteredObject::kSceneObject), item);
  seeking_aim(c, self, true);
  st32(self + SeekingShot::kStep, SeekingShot::kStepBits);
  st32(self + SeekingShot::kCounter, 0);
  // No owner by default; the hit code in the update skips the owner's mode change while this is 0.
  st32(self + SeekingShot::kOwner, 0);
  // The calls above may have changed ECX, and the jump needs the object there. As a jump and not a
  // call, it makes the target's EAX the result of set-up.
  c.g_ecx = self;
  c.ijump(guest_addr::InvokeVirtual164);
}

// EAX = 2 while flying (through ReturnTwo), -1 once arrived or after the hit.
GUEST_FUNCTION(0x48D10, SeekingShotObject_Update) {
  uint32_t self = c.g_ecx;
  // Counted before the test, so with a limit of 30 the first 29 updates re-aim and from the 30th
  // on the aim is fixed.
  int32_t counter = lds32(self + SeekingShot::kCounter) + 1;
  st32(self + SeekingShot::kCounter, static_cast<uint32_t>(counter));
  if (counter < SeekingShot::kAimUpdates) seeking_aim(c, self, false);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  GuestVec4 position{scene + SceneObjectApi::kPosition};
  GuestVec4 current{self + SeekingShot::kCurrent};
  // Only this copy is stepped. The scene object keeps its old position until the end, so both
  // early exits leave the shot where it was.
  current.copy_from(position);
  c.icall_cdecl(site(1), guest_addr::StepVectorTowards, self + SeekingShot::kCurrent, self + SeekingShot::kAim,
                ld32(self + SeekingShot::kStep), 0u);
  // The step function leaves a float result on the x87 stack; without this pop the stack would
  // fill by one entry per update.
  c.fpop();
  uint32_t character = ld32(guest_data::ActiveCharacter);
  uint32_t character_scene = ld32(guest_data::ActiveCharacterSceneObject);
  double bound = ldf32(guest_data::FloatZero);
  float d2[4] = {0, 0, 0, 0};
  double dist = 0;
  if (character_scene != 0) {
    GuestVec4 cp{character_scene + SceneObjectApi::kPosition};
    // Measured from the position before the step. The w difference takes no part in the distance
    // but is passed on in the push.
    for (int i = 3; i >= 0; --i) d2[i] = static_cast<float>(c.fprec(static_cast<double>(cp.get(i)) - position.get(i)));
    double s = c.fprec(c.fprec(c.fprec(static_cast<double>(d2[0]) * d2[0]) + c.fprec(static_cast<double>(d2[1]) * d2[1])) +
                       c.fprec(static_cast<double>(d2[2]) * d2[2]));
    dist = s >= bound ? c.fprec_sqrt(s) : bound;
  }
  GuestVec4 aim{self + SeekingShot::kAim};
  // Arrival ignores height and compares the squared distance with 1. It is tested before the hit,
  // so a shot that arrives beside the character ends without hitting.
  double hx = c.fprec(static_cast<double>(current.get(0)) - aim.get(0));
  double hz = c.fprec(static_cast<double>(current.get(2)) - aim.get(2));
  double h = c.fprec(c.fprec(hx * hx) + c.fprec(hz * hz));
  if (h < static_cast<double>(ldf32(guest_data::FloatOne))) {
    c.g_eax = 0xFFFFFFFFu;
    return c.ret(0);
  }
  if (character_scene != 0 && dist < static_cast<double>(ldf32(guest_data::Float_2FC2AC))) {
    uint32_t owner = ld32(self + SeekingShot::kOwner);
    // An owner already in the hit mode is left alone, so a second hit does not overwrite its saved
    // previous mode.
    if (owner != 0 && ld32(owner + RampValueObject::kMode) != RampValueObject::kModeHit) {
      if (ld32(owner + RampValueObject::kMode) == RampValueObject::kModeHolding) {
        c.icall_this(site(2), guest_addr::ThreeStageObject_LeaveMode7, owner);
      }
      // Read again because leaving the holding mode may have changed it. Only modes 0 and 1 go on
      // to the hit mode, and the old mode is saved first.
      uint32_t mode = ld32(owner + RampValueObject::kMode);
      if (mode <= 1) {
        st32(owner + RampValueObject::kPreviousMode, mode);
        st32(owner + RampValueObject::kMode, RampValueObject::kModeHit);
        c.icall_this(site(3), guest_addr::ThreeStageObject_EnterMode11, owner);
      }
    }
    if (character != 0) {
      // Any of these flags suppresses the push only; the impact object is still created.
      c.icall_this(site(4), guest_addr::Character_TestFlags, character, SeekingShot::kHitFlags);
      if (c.g_eax == 0) {
        c.vcall(site(5), self, PathMoverObject::kSlotPushValue);
        uint32_t r = c.g_eax;
        GuestVec4 cp{character_scene + SceneObjectApi::kPosition};
        auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
        // Fourteen words: the vectors go by value as raw float bits, and r is the value the shot's
        // own virtual just returned.
        c.vcall(site(6), character, PathMoverContact::kSlotCharacterPush, PathMoverObject::kPushCode, 0u, 1u,
                ld32(cp.at(0)), ld32(cp.at(1)), ld32(cp.at(2)), ld32(cp.at(3)), bits(d2[0]), bits(d2[1]), bits(d2[2]),
                bits(d2[3]), PathMoverObject::kTenBits, r, 0u);
      }
      // A scale of exactly 1 still takes the small impact.
      uint32_t id = static_cast<double>(ldf32(scene + SeekingShot::kSceneScaleX)) > static_cast<double>(ldf32(guest_data::FloatOne))
                        ? SeekingShot::kImpactLarge
                        : SeekingShot::kImpactSmall;
      c.icall_cdecl(site(7), guest_addr::CreateTypedObject, SeekingShot::kPackageKey, id, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u,
                    Objects2::kOneBits);
      uint32_t obj = c.g_eax;
      // Failing to create the impact only skips the binding; the shot ends either way.
      if (obj != 0) {
        c.icall_this(site(8), guest_addr::SpawnedObject_BindToObjectById, obj, ld32(character + SeekingShot::kCharacterSerial),
                     SeekingShot::kBindPoint, 0u, 0u);
      }
    }
    c.g_eax = 0xFFFFFFFFu;
    return c.ret(0);
  }
  position.copy_from(current);
  // Goes with the position write above, so the scene object does not go on treating its earlier
  // world data as valid.
  st8(scene + SceneObjectApi::kWorldValid, 0);
  c.ijump(guest_addr::ReturnTwo);
}
