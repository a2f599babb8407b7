// Character F's level-marker state: a level captured on entry, two markers kept at the character's
// position on it, a push back up once the character has sunk below it, and a two-animation
// sequence that ends by removing the second marker and activating the cursor entry.
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_f/character_f.h"
#include "title/game/character_f/character_f_steps.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"

namespace {

namespace M = CharacterFLevelMarker;

// The registered object with that serial ID, or 0.
uint32_t level_marker_find(GuestContext& c, uint32_t ret, uint32_t id) {
  c.icall_this(ret, guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, id, 0u);
  return c.g_eax;
}

// Works from the stored serial ID, so a marker that has already gone gives 0 and is skipped. The
// ID stays in the field, which lets both the hand-over and the leave event call this. The
// call-site numbers come from the caller because each call in the handler has its own.
void level_marker_remove_second(GuestContext& c, uint32_t ret_find, uint32_t ret_destroy, uint32_t self) {
  uint32_t marker = level_marker_find(c, ret_find, ld32(self + M::kSecondMarker));
  if (marker != 0) c.icall_this(ret_destroy, guest_addr::RegisteredObject_RequestDestroy, marker);
}

}  // namespace

// Entry captures the level, clears the below bit and stores the marker IDs; the frame event
// depends on all of these, so entry must run first. The second argument is popped but not read,
// and an event other than the three does nothing. The scene object must be valid for every event,
// since the motion record is loaded from it before the event is tested.
GUEST_FUNCTION(0x123840, CharacterF_LevelMarkerStateHandler) {
  uint32_t self = c.g_ecx;
  uint32_t event = c.arg(0);
  uint32_t scene = ld32(self + CharacterF::kSceneObject);
  uint32_t record = ld32(scene + CharacterFScene::kMotionRecord);
  GuestVec4 pos{scene + CharacterFScene::kPosition};
  if (event == CharacterF::kEventEnter) {
    int32_t n = lds32(guest_data::ProgressClampedValue);
    // Takes the smaller of n and the fixed drop, so the new value does not fall below 0: with a
    // drop of 32, 100 becomes 68 and 20 becomes 0. A negative n also gives n - n = 0.
    int32_t drop = n < M::kCounterDrop ? n : M::kCounterDrop;
    c.icall_this(site(1), guest_addr::GameProgress_SetClampedInt4, guest_data::GameProgressRecord,
                 static_cast<uint32_t>(n - drop));
    // A nonzero answer goes straight to the end animation, and the repeat count is then left as it
    // was.
    c.vcall(site(2), self, CharacterF::kSlotTest133, 0u);
    if (c.al() != 0) {
      c.icall_this(site(3), guest_addr::Character_RestartAnimation, self, M::kAnimEnd);
    } else {
      c.icall_this(site(4), guest_addr::Character_RestartAnimation, self, M::kAnimStart);
      st32(self + M::kRepeats, M::kRepeatCount);
    }
    st32(self + CharacterF::kStateCountdown, M::kCountdown);
    double f = ldf32(self + CharacterF::kSpeedScale);
    double z = ldf32(self + M::kVelocityZ);
    double x = ldf32(self + M::kVelocityX);
    // The scale multiplies each square once and is not squared itself: with f = 4 and x = z = 1
    // the result is sqrt(8). Each fprec rounds at the current x87 precision, so regrouping the
    // terms can change the last bit.
    double s = c.fprec(c.fprec(f * c.fprec(z * z)) + c.fprec(f * c.fprec(x * x)));
    stf32(self + M::kEntrySpeed, static_cast<float>(c.fprec_sqrt(s)));
    c.icall_this(site(5), guest_addr::Character_ConsumeAction, self, CharacterF::kAction0);
    st32(self + M::kLevel, ld32(record + CharacterFMotion::kLevel));
    // Starts each entry without the push; the frame event sets the bit and does not clear it.
    st32(self + M::kBelow, 0);
    st32(self + CharacterF::kBehaviourFlags, ld32(self + CharacterF::kBehaviourFlags) | M::kBehaviourHeld);
    GuestLocal p(c, Vec4::kSize, 4);
    GuestVec4 pv{p.addr()};
    pv.copy_from(pos);
    st32(p + Vec4::kY, ld32(record + CharacterFMotion::kLevel));
    uint32_t first = character_f_spawn(c, site(6), M::kSpawnType, M::kFirstId, p.addr());
    // The serial ID is kept, not the address, so later frames can find out that the object has
    // gone. A failed spawn leaves the old ID in place.
    if (first != 0) st32(self + M::kFirstMarker, ld32(first + CharacterF::kSerialId));
    uint32_t second = character_f_spawn(c, site(7), M::kSpawnType, M::kSecondId, p.addr());
    if (second != 0) st32(self + M::kSecondMarker, ld32(second + CharacterF::kSerialId));
  } else if (event == CharacterF::kEventFrame) {
    {
      GuestLocal p(c, Vec4::kSize, 4);
      GuestVec4 pv{p.addr()};
      pv.copy_from(pos);
      // Uses the level captured on entry, so the markers keep their height even if the motion
      // record's level changes.
      st32(p + Vec4::kY, ld32(self + M::kLevel));
      // The pre-increment gives sites 8 and 9, following the seven used on entry.
      uint32_t n = 7;
      for (uint32_t id_at : {M::kFirstMarker, M::kSecondMarker}) {
        uint32_t marker = level_marker_find(c, site(++n), ld32(self + id_at));
        if (marker != 0) {
          uint32_t marker_scene = ld32(marker + CharacterF::kSceneObject);
          GuestVec4{marker_scene + CharacterFScene::kPosition}.copy_from(pv);
          // The marker has just been moved, so a transform built from its old position must not
          // count as valid.
          st8(marker_scene + CharacterFScene::kTransformValid, 0);
        }
      }
    }
    double f = ldf32(self + CharacterF::kSpeedScale);
    double q[4];
    {
      GuestLocal o(c, Vec4::kSize, 4);
      c.icall_this(site(10), guest_addr::Character_GetOffsetPosition, self, o.addr());
      GuestVec4 ov{o.addr()};
      for (int i = 0; i < 4; ++i) q[i] = c.fprec(static_cast<double>(ov.get(i)) * f);
    }
    // Despite its name this is a height: the level less FloatOneAndHalf. With level 7 and 1.5 it
    // is 5.5, and y has to be strictly lower to set the bit.
    double depth = c.fprec(static_cast<double>(ldf32(self + M::kLevel)) - ldf32(guest_data::FloatOneAndHalf));
    double y_now = ldf32(scene + CharacterFScene::kPositionY);
    if (depth > y_now) st32(self + M::kBelow, ld32(self + M::kBelow) | 1u);
    double k = ldf32(guest_data::Float_30E270);
    if ((ld32(self + M::kBelow) & 1u) != 0) {
      st8(record + CharacterFMotion::kFlags8, ld8(record + CharacterFMotion::kFlags8) | 1u);
      // Repeated on each frame while the bit is on, so vertical speed does not build up against
      // the push.
      stf32(record + CharacterFMotion::kVerticalSpeed, 0.0f);
      double a = c.fprec(c.fprec(k * q[1]) +
                         c.fprec(static_cast<double>(ldf32(guest_data::Float_2F7768)) * c.fprec(depth - y_now)));
      float y = static_cast<float>(a);
      // The comparison uses the unrounded sum. The thresholds come from guest data but the
      // replacement values are constants, so changing one does not change the other.
      if (a > static_cast<double>(ldf32(guest_data::FloatTenth))) {
        y = std::bit_cast<float>(M::kRiseLimitBits);
      } else if (a < static_cast<double>(ldf32(guest_data::Float_31C0C8))) {
        y = std::bit_cast<float>(M::kSinkLimitBits);
      }
      c.icall_this(site(11), guest_addr::Character_AddFrameScaledXyzToAccumB, self, 0.0f, y, 0.0f);
    }
    {
      GuestLocal d(c, Vec4::kSize, 4);
      GuestVec4 dv{d.addr()};
      dv.set(0, static_cast<float>(c.fprec(k * q[0])));
      // The offset's y goes into the lift only; without the 0 here it would be added even above
      // the level.
      dv.set(1, 0.0f);
      dv.set(2, static_cast<float>(c.fprec(k * q[2])));
      dv.set(3, static_cast<float>(c.fprec(k * q[3])));
      c.icall_this(site(12), guest_addr::Character_AddFrameScaledVecToAccumB, self, d.addr());
    }
    uint32_t anim = ld32(scene + CharacterFScene::kAnimationId);
    bool hand_over = (ld32(self + CharacterF::kEventBits) & CharacterF::kEventHandOver) != 0;
    // anim was read once, before any restart, so a frame that starts the end animation cannot also
    // finish it.
    if (anim == M::kAnimEnd && hand_over) {
      level_marker_remove_second(c, site(13), site(14), self);
      c.icall_this(site(15), guest_addr::CharacterF_ActivateCursorEntry, self);
    } else if (anim == M::kAnimStart && hand_over) {
      c.icall_this(site(16), guest_addr::Character_RestartAnimation, self, M::kAnimEnd);
    }
  } else if (event == CharacterF::kEventLeave) {
    st32(self + CharacterF::kBehaviourFlags, ld32(self + CharacterF::kBehaviourFlags) & ~M::kBehaviourHeld);
    // Covers leaving before the end animation has handed over. The first marker is not touched.
    level_marker_remove_second(c, site(17), site(18), self);
  }
  c.ret(8);
}
