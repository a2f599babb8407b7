// The family's effect events and the distance-scaled camera shake, and EntityE1's start
// animation, event step and marker object.
#include <numbers>

#include "runtime/core/guest.h"
#include "title/common/random_step.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/world_entities_5/world_entities_5.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_5.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kEventNearPing = 0x1600001A;
constexpr uint32_t kEventPing = 0x1600001B;
constexpr uint32_t kEventCarry = 0x1600001C;
constexpr uint32_t kEventPause = 0x16000017;
// The rate constants are float bit patterns compared with raw words from ld32, so a rate matches
// only when it is exactly equal. 10.0 is 0x41200000, and a rate of 9.99 selects nothing.
constexpr uint32_t kRateTen = 0x41200000;        // 10.0
constexpr uint32_t kRateTwo = 0x40000000;        // 2.0
constexpr uint32_t kRateOne = 0x3F800000;        // 1.0
constexpr uint32_t kRateFive = 0x40A00000;       // 5.0 (+1216)
constexpr uint32_t kPingKey1 = 0x41000010;
constexpr uint32_t kPingKeyNear = 0x42000015;
constexpr uint32_t kPingKeyFar = 0x42000014;
constexpr float kPingLimit = 100.0f;
constexpr float kMoveToReach = 20.0f;
constexpr uint32_t kPointNearPing = 0x1000002F;
constexpr uint32_t kPointCarry = 0x1000004C;
constexpr uint32_t kPointMarker = 0x1000004B;
constexpr uint32_t kTypeCarried = 0x040001A9;
constexpr uint32_t kTypeShakeSpawn = 0x0400020D;
constexpr uint32_t kTypePingSpawn = 0x04000129;
constexpr uint32_t kTypeMarker = 0x04000128;
constexpr float kShakeTime = 0.15f;
constexpr float kShakeRate = 20.0f;
constexpr uint32_t kRumbleDuration = 20;
constexpr int32_t kRumbleMax = 255;
constexpr uint32_t kAnimationSpecial = 0x090000E4u;
// The start flags are a 16-bit word at +1346, so +1347 is its high byte on this little-endian
// guest. Bits 12 and 13 of the word are therefore bits 4 and 5 of that byte, and setting
// kStartedSecond in the byte also sets kStartBit13 in the word.
constexpr uint16_t kStartBit12 = 0x1000;         // of +1346
constexpr uint16_t kStartBit13 = 0x2000;
constexpr uint32_t kOptionBit12 = 0x1000;        // of +1280
constexpr uint8_t kForcedStart = 0x10;           // bit 4 of +1348
constexpr uint8_t kStartedSecond = 0x20;         // bit 5 of +1347
constexpr uint8_t kTargetModeBit4 = 0x10;        // of +560
constexpr uint8_t kRemoveMarker = 0x01;          // bit 0 of +608

// The camera owner's current camera and the camera's position.
namespace CameraOwnerView {
inline constexpr uint32_t kCamera = 1208;
}  // namespace CameraOwnerView
namespace CameraView {
inline constexpr uint32_t kX = 644;
inline constexpr uint32_t kY = 648;
inline constexpr uint32_t kZ = 652;
}  // namespace CameraView

// Zero means either no owner or no current camera, so callers need one test before they read the
// camera's position.
uint32_t effects_current_camera() {
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  return owner != 0 ? ld32(owner + CameraOwnerView::kCamera) : 0;
}

// GameObject_FindNearestByKeys (0x41000010, key2, 100.0) and slot 127 of the object found.
// Sites ret, ret + 1. True when one was found.
bool effects_ping_nearest(GuestContext& c, uint32_t ret, uint32_t self, uint32_t key2) {
  c.icall_this(ret, guest_addr::GameObject_FindNearestByKeys, self, kPingKey1, key2, kPingLimit);
  uint32_t found = c.g_eax;
  if (found == 0) return false;
  // The slot is called on the object that was found, not on self, and its result is ignored.
  c.vcall(ret + 1, found, EntityFamilyE::kSlotPing127);
  return true;
}

// SceneObject_SetPosition on an owned object's scene object with a copy of the point.
void effects_move_owned(GuestContext& c, uint32_t ret, uint32_t owned, uint32_t point) {
  uint32_t scene = ld32(owned + EntityFamilyE::kSceneObject);
  // An owned object without a scene object has nothing to place, so it stays as it is.
  if (scene == 0) return;
  GuestLocal pos(c, Vec4::kSize);
  guest_copy(pos.addr(), point, Vec4::kSize);
  c.icall_this(ret, guest_addr::SceneObject_SetPosition, scene, pos.addr());
}

}  // namespace

// Picks the effect by the current event id. The two ping events leave the object in kEffectObject
// alone, the carry event creates or moves it, and any other event id destroys it, so the carried
// object lasts only until an unrelated event comes up.
GUEST_FUNCTION(0x17F200, EntityFamilyE_HandleEffectEvent) {
  uint32_t self = c.g_ecx;
  uint32_t event = ld32(self + EntityFamilyE::kEventId);
  uint32_t rate = ld32(self + EntityFamilyE::kRate);
  GuestLocal rec(c, AttachmentPointRecord::kSize);
  if (event == kEventNearPing) {
    // The ping comes first and its result gates the rest: when no object is found, the attachment
    // point is not queried and self does not move.
    if (rate == kRateTen && effects_ping_nearest(c, site(1), self, kPingKeyNear)) {
      uint32_t scene = ld32(self + EntityFamilyE::kSceneObject);
      if (we5_query_point(c, site(3), scene, kPointNearPing, rec.addr(), AttachmentQuery::kFlagsSixteen)) {
        GuestLocal pos(c, Vec4::kSize);
        guest_copy(pos.addr(), rec.addr() + AttachmentPointRecord::kPosition, Vec4::kSize);
        c.vcall(site(4), self, EntityFamilyE::kSlotMoveTo168, pos.addr(), kMoveToReach);
      }
    }
    // The rate is read again here because the virtual calls above may have changed it; the copy
    // taken at the top would be stale.
    if (ld32(self + EntityFamilyE::kRate) == kRateTwo) effects_ping_nearest(c, site(5), self, kPingKeyFar);
  } else if (event == kEventPing) {
    if (rate == kRateOne) effects_ping_nearest(c, site(5), self, kPingKeyFar);
  } else if (event == kEventCarry) {
    uint32_t scene = ld32(self + EntityFamilyE::kSceneObject);
    uint32_t item = we5_model_item(self);
    // Both the model item and the point are needed. If either is missing, a carried object that
    // already exists is neither moved nor destroyed.
    if (item != 0 &&
        we5_query_point(c, site(7), scene, kPointCarry, rec.addr(), AttachmentQuery::kFlagsSeventeen)) {
      uint32_t owned = ld32(self + TimedAnimatedObjectB::kEffectObject);
      if (owned != 0) {
        effects_move_owned(c, site(8), owned, rec.addr() + AttachmentPointRecord::kPosition);
      } else {
        we5_spawn_at(c, site(9), item, kTypeCarried, rec.addr() + AttachmentPointRecord::kPosition);
        // The spawn result is in g_eax and must be stored before another guest call overwrites it.
        // If it is zero, the field stays empty and the next carry event tries again.
        st32(self + TimedAnimatedObjectB::kEffectObject, c.g_eax);
      }
    }
  } else {
    // The helper gets the address of the field rather than the object, so it can clear the field
    // along with destroying the object.
    we5_destroy_owned(c, site(10), self + TimedAnimatedObjectB::kEffectObject);
  }
  // The guest local is released by hand because its destructor would otherwise run at the end of
  // the scope, after c.ret has already returned from the guest frame.
  rec.release();
  c.ret(0);
}

// Without a camera owner or a current camera the title would read the camera's position from
// the bottom of memory and start the effect on a null object; the shake and the rumble are
// skipped instead, and the spawn still happens.
GUEST_FUNCTION(0x17F400, EntityFamilyE_ShakeCameraAndSpawn) {
  uint32_t self = c.g_ecx;
  // The radius is the second stack argument. The first is not read, but the return still has to
  // pop both, hence c.ret(8).
  float radius = c.arg_f32(1);
  uint32_t scene = ld32(self + EntityFamilyE::kSceneObject);
  uint32_t camera = effects_current_camera();
  double k0 = ldf32(guest_data::FloatZero);
  if (camera != 0) {
    // Each arithmetic step goes through fprec, which rounds to the precision set in the guest's
    // FPU control word. Merging steps or dropping a rounding can change the last bit of the
    // amplitude.
    double dx = c.fprec(static_cast<double>(ldf32(scene + SceneObjectApi::kPosition + Vec4::kX)) -
                        ldf32(camera + CameraView::kX));
    double dy = c.fprec(static_cast<double>(ldf32(scene + SceneObjectApi::kPosition + Vec4::kY)) -
                        ldf32(camera + CameraView::kY));
    double dz = c.fprec(static_cast<double>(ldf32(scene + SceneObjectApi::kPosition + Vec4::kZ)) -
                        ldf32(camera + CameraView::kZ));
    double sum = c.fprec(c.fprec(c.fprec(dx * dx) + c.fprec(dy * dy)) + c.fprec(dz * dz));
    // The test sum != sum is true only for NaN. A NaN or negative sum counts as distance zero,
    // which gives the strongest shake, and never reaches the square root.
    double dist = (sum < k0 || sum != sum) ? k0 : c.fprec_sqrt(sum);
    // The comparison is strict, so a camera exactly at the radius feels nothing. As the distance
    // is not negative, passing this test also means the radius is above zero and can be divided
    // by.
    if (dist < radius) {
      // The strength falls off linearly: with radius 40 and distance 10 the ratio is (40 - 10) /
      // 40 = 0.75, and it nears 0 at the edge.
      double ratio = c.fprec(c.fprec(static_cast<double>(radius) - dist) / radius);
      double k1 = ldf32(guest_data::FloatOne);
      if (ratio > k1) {
        ratio = k1;
      } else if (ratio < k0) {
        ratio = k0;
      }
      // The amplitude is narrowed to a float here and the rumble below is computed from that
      // float, not from the wider product.
      float amplitude = static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::Float_2F61A8)) * ratio));
      c.icall_this(site(1), guest_addr::Camera_StartTimedEffect, effects_current_camera(), kShakeTime, amplitude,
                   kShakeRate, std::numbers::pi_v<float>);
      // Crt_ftol takes its operand from the x87 stack and returns the truncated integer in eax, so
      // the push must come directly before the call. A scale of 400 and an amplitude of 0.375 give
      // 150.
      c.fpush(c.fprec(static_cast<double>(ldf32(guest_data::Float_2F61A4)) * amplitude));
      c.icall(site(2), guest_addr::Crt_ftol);
      int32_t strength = static_cast<int32_t>(c.g_eax);
      // The clamp must come before the mask to a byte below: a strength of 400 would otherwise
      // wrap to 144 and feel weaker than 255.
      if (strength >= kRumbleMax) strength = kRumbleMax;
      c.icall_this(site(3), guest_addr::PadManager_RequestRumble, ld32(guest_data::PadManagerObject),
                   static_cast<uint32_t>(ld8(guest_data::ActivePadIndex)),
                   static_cast<uint32_t>(strength) & 0xFFu, kRumbleDuration);
    }
  }
  {
    // This block stands outside the camera test, so the spawn does not depend on the distance. It
    // needs only the attachment point and a model item.
    GuestLocal rec(c, AttachmentPointRecord::kSize);
    if (we5_query_point(c, site(4), scene, kPointNearPing, rec.addr(), AttachmentQuery::kFlagsSixteen)) {
      uint32_t item = we5_model_item(self);
      if (item != 0) we5_spawn_at(c, site(5), item, kTypeShakeSpawn, rec.addr() + AttachmentPointRecord::kPosition);
    }
  }
  c.ret(8);
}

// Chooses one animation from the forced bit, the answer of slot 184 and the start flags, then sets
// the rate and resets the repeat state. Two branches hand over to slot 131 or 132 and return
// early, leaving rate, repeat count and flags as they were.
GUEST_FUNCTION(0x17F740, EntityE1_StartRateAnimation) {
  uint32_t self = c.g_ecx;
  float rate = c.arg_f32(0);
  GuestLocal ref(c, Vec4::kSize);
  c.vcall(site(1), self, EntityFamilyE::kSlotReferencePoint, ref.addr());
  c.vcall(site(2), self, EntityFamilyE::kSlotPrepare186);
  auto restart = [&](uint32_t at, uint32_t id) {
    c.icall_this(site(at), guest_addr::GameObject_RestartAnimation, self, id);
  };
  // Cleared only by a forced start, which fixes the rate at 2.0 and ignores the argument.
  bool rate_step = true;
  if ((ld8(self + EntityFamilyE::kFlags1348) & kForcedStart) != 0) {
    restart(3, ld32(self + EntityFamilyE::kAnimation1304));
    stf32(self + EntityFamilyE::kRate, 2.0f);
    st8(self + EntityE1::kMarkerWanted, 1);
    rate_step = false;
  } else {
    // The four words of the reference point are passed by value, so slot 33 must have filled ref
    // before this call. Only the low byte of the answer counts.
    c.vcall(site(4), self, EntityFamilyE::kSlotQuery184, ld32(ref + Vec4::kX), ld32(ref + Vec4::kY),
            ld32(ref + Vec4::kZ), ld32(ref + Vec4::kW));
    bool answered = c.al() != 0;
    uint16_t start = ld16(self + EntityFamilyE::kStartFlags);
    bool second = false;
    // An answer with bit 12 clear goes to slot 131, and with bit 12 set it takes the second
    // animation. Without an answer, bit 12 alone takes the second animation, bits 12 and 13
    // together go to slot 132, and bit 12 clear leaves the choice to the options.
    if (answered) {
      if ((start & kStartBit12) == 0) {
        c.vcall(site(5), self, EntityFamilyE::kSlotStart131);
        ref.release();
        c.ret(4);
        return;
      }
      second = true;
    } else if ((start & kStartBit12) != 0) {
      if ((start & kStartBit13) != 0) {
        c.vcall(site(6), self, EntityFamilyE::kSlotStart132);
        ref.release();
        c.ret(4);
        return;
      }
      second = true;
    } else if ((ld32(self + EntityFamilyE::kOptions) & kOptionBit12) != 0) {
      // This branch leaves kMarkerWanted untouched, unlike the other branches that restart an
      // animation.
      restart(7, kAnimationSpecial);
    } else {
      restart(8, ld32(self + EntityFamilyE::kAnimation1300));
      st8(self + EntityE1::kMarkerWanted, 0);
    }
    if (second) {
      restart(9, ld32(self + EntityFamilyE::kAnimation1304));
      // This also sets bit 13 of the start flags, and the mask at the end keeps it. The next start
      // that has bit 12 set and gets no answer therefore goes to slot 132 instead of playing the
      // second animation again.
      st8(self + EntityFamilyE::kFlags1347, static_cast<uint8_t>(ld8(self + EntityFamilyE::kFlags1347) | kStartedSecond));
      st8(self + EntityE1::kMarkerWanted, 1);
    }
  }
  if (rate_step) {
    // A zero, negative or NaN rate fails this test and is replaced by a random draw.
    if (rate > ldf32(guest_data::FloatZero)) {
      stf32(self + EntityFamilyE::kRate, rate);
    } else {
      // The new seed is written back to the shared generator, so each draw advances it for its
      // other users too. The shift leaves 31 bits, which keeps the signed conversion from going
      // negative.
      uint32_t seed = next_random_seed(ld32(guest_data::RandomSeed));
      st32(guest_data::RandomSeed, seed);
      double drawn = static_cast<double>(static_cast<int32_t>(seed >> 1));
      stf32(self + EntityFamilyE::kRate,
            static_cast<float>(c.fprec_mul(drawn, static_cast<double>(ldf32(guest_data::RandomFloatScale)))));
    }
  }
  st32(self + EntityFamilyE::kRepeatCount, ld32(self + EntityFamilyE::kRepeatSeed));
  st32(self + EntityFamilyE::kWord1440, 0);
  // The address of the rate field is passed, not its value, so the rate must be final before this
  // call.
  c.icall_this(site(10), guest_addr::GameObject_SetModelEntryValue, self, self + EntityFamilyE::kRate, 0u);
  // Keeps bits 4 to 6, clears the others and sets bit 0: 0xCF becomes 0x41.
  st8(self + EntityFamilyE::kFlags1347, static_cast<uint8_t>((ld8(self + EntityFamilyE::kFlags1347) & 0x70) | 0x01));
  // Clears bits 4 and 6. Bit 4 is the forced start, so a forced start applies once.
  st8(self + EntityFamilyE::kFlags1348, static_cast<uint8_t>(ld8(self + EntityFamilyE::kFlags1348) & 0xAF));
  ref.release();
  c.ret(4);
}

GUEST_FUNCTION(0x17F8E0, EntityE1_StepEvents) {
  uint32_t self = c.g_ecx;
  uint32_t value = c.arg(0);
  if (ld32(self + EntityFamilyE::kEventId) == kEventPause) {
    bool pause = true;
    // A zero duration is not an immediate pause: slot 177 is asked first, and an answer of 2 or
    // more skips the pause and leaves the timer alone.
    if (ldf32(self + EntityFamilyE::kPauseDuration) == ldf32(guest_data::FloatZero)) {
      c.vcall(site(1), self, EntityFamilyE::kSlotQuery177, value, 1.0f);
      if (c.g_eax >= 2) pause = false;
    }
    if (pause) {
      // The timer takes the duration and the current clock together; an old clock value would make
      // the countdown begin in the past.
      st32(self + EntityFamilyE::kPauseTimer + CountdownTimer::kRemaining, ld32(self + EntityFamilyE::kPauseDuration));
      st32(self + EntityFamilyE::kPauseTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
      uint32_t answer = 0;
      // Slot 183 is asked only when bit 4 of the target mode is set. Otherwise the answer stays
      // zero and the pause slot runs.
      if ((ld8(self + EntityFamilyE::kTargetMode) & kTargetModeBit4) != 0) {
        c.vcall(site(2), self, EntityFamilyE::kSlotQuery183, value);
        answer = c.g_eax;
      }
      if (answer != 0) {
        c.vcall(site(3), self, EntityFamilyE::kSlotResume150, 0u);
      } else {
        c.vcall(site(4), self, EntityFamilyE::kSlotPause128, 10.0f);
      }
    }
  }
  if (ld32(self + EntityFamilyE::kAnimationRate) == kRateFive && ld32(self + EntityFamilyE::kEventId) == kEventPing) {
    // Cleared before the query, so the marker is dropped even when the point or the model is
    // missing. EntityE1_UpdateMarkerObject acts on the flag when it next runs.
    st8(self + EntityE1::kMarkerWanted, 0);
    GuestLocal rec(c, AttachmentPointRecord::kSize);
    uint32_t scene = ld32(self + EntityFamilyE::kSceneObject);
    if (we5_query_point(c, site(5), scene, kPointMarker, rec.addr(), AttachmentQuery::kFlagsOne)) {
      uint32_t item = we5_model_item(self);
      if (item != 0) {
        uint32_t pos = rec.addr() + AttachmentPointRecord::kPosition;
        we5_spawn_at(c, site(6), item, kTypePingSpawn, pos);
        // The timer and the stored position are set only when both the point and the model item
        // were found. The spawned object itself is not kept in a field here.
        st32(self + EntityFamilyE::kEffectTimer + CountdownTimer::kRemaining, ld32(self + EntityFamilyE::kEffectDuration));
        st32(self + EntityFamilyE::kEffectTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
        guest_copy(self + EntityFamilyE::kEffectPosition, pos, Vec4::kSize);
      }
    }
  }
  // Movement runs on every path, whatever the event did.
  c.icall_this(site(7), guest_addr::GameObjectP_MoveInAreaByRootMotion, self);
  c.ret(4);
}

GUEST_FUNCTION(0x17FAA0, EntityE1_UpdateMarkerObject) {
  uint32_t self = c.g_ecx;
  uint32_t field = self + EntityE1::kMarkerObject;
  // The remove bit is tested before the model, the point and kMarkerWanted, so it wins over a
  // marker that is still wanted.
  if ((ld8(self + EntityFamilyE::kHookFlags) & kRemoveMarker) != 0) {
    we5_destroy_owned(c, site(1), field);
    c.ret(0);
    return;
  }
  uint32_t item = we5_model_item(self);
  if (item == 0) {
    c.ret(0);
    return;
  }
  {
    GuestLocal rec(c, AttachmentPointRecord::kSize);
    uint32_t scene = ld32(self + EntityFamilyE::kSceneObject);
    // Without the point nothing changes: an existing marker is neither moved nor destroyed, even
    // if it is no longer wanted.
    if (we5_query_point(c, site(2), scene, kPointMarker, rec.addr(), AttachmentQuery::kFlagsOne)) {
      uint32_t pos = rec.addr() + AttachmentPointRecord::kPosition;
      bool wanted = ld8(self + EntityE1::kMarkerWanted) != 0;
      uint32_t marker = ld32(field);
      if (marker != 0) {
        if (wanted) {
          effects_move_owned(c, site(3), marker, pos);
        } else {
          we5_destroy_owned(c, site(4), field);
        }
      }
      // The field is read again after the step above. A marker is spawned only into an empty field
      // while wanted, so repeated calls move the one marker instead of adding more.
      if (ld32(field) == 0 && wanted) {
        we5_spawn_at(c, site(5), item, kTypeMarker, pos);
        st32(field, c.g_eax);
      }
    }
  }
  c.ret(0);
}
