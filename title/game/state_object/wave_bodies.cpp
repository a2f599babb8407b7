// Bodies of the opponent's update that spawn on a timer or launch along a path: the waves of
// objects on a ring about the opponent, every third one aimed at the character, and the launch of
// the held object towards a random point near the throw target.
#include <bit>
#include <cstdint>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/state_object/opponent_update.h"
#include "title/game/state_object/twenty_five_state_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_state_object.h"

namespace {

constexpr uint32_t kWaveStateDone = 11;
// Compared with the waves left after the current one, so the aimed spawns fall where that number
// is a multiple of three, the last wave included.
constexpr uint32_t kWaveAimedEvery = 3;
constexpr uint32_t kPathStateRecover = 13;
constexpr float kPathScalar = 0.8f;  // 0x3F4CCCCD

double wave_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

// Random_Float's answer on the x87 stack, unrounded.
double wave_draw(GuestContext& c, uint32_t ret) {
  // The callee leaves its result on the x87 stack. It has to be popped exactly once, here, or the
  // stack would fill up over repeated draws.
  c.icall_this(ret, guest_addr::Random_Float, guest_data::GameRandomSeed);
  return c.fpop();
}

double wave_sin(GuestContext& c, double a) {
  c.fpush(a);
  x87_op_fsin(c);
  return c.fpop();
}

double wave_cos(GuestContext& c, double a) {
  c.fpush(a);
  x87_op_fcos(c);
  return c.fpop();
}

double wave_atan2(GuestContext& c, double y, double x) {
  // fpatan expects y below x on the stack, hence this push order. Callers pass x as the first
  // argument and z as the second, which gives a heading measured from +z.
  c.fpush(y);
  c.fpush(x);
  x87_op_fpatan(c);
  return c.fpop();
}

}  // namespace

// The spawn-wave body: facing; with no waves left state 11; at each expiry of the wave timer one
// ring spawn and, every third wave, one spawn aimed at the character.
void opponent_body_spawn_wave(GuestContext& c, GuestSite site, uint32_t self, uint32_t frame) {
  // Must come before the wave code, which reuses the kTurnHeading slot for a random angle and
  // later for the stick angle.
  c.icall_this(site(1), guest_addr::Object_SetModelVector216, self, 0u, ld32(frame + TwentyFiveFrame::kTurnHeading), 0u,
               0u);
  // Read as signed, so zero and negative counts both end the waves. The test precedes the timer,
  // so after the last wave the next update moves on without waiting out another interval.
  if (lds32(self + TwentyFiveStateObject::kRepeatCount) <= 0) {
    st32(self + GameObject::kEventId, 0);
    opponent_set_state(self, kWaveStateDone);
    opponent_finish_with_animation(c, self, TwentyFiveIds::kAnimWalk);
    return;
  }
  c.icall_this(site(2), guest_addr::CountdownTimer_TickRunning, self + TwentyFiveStateObject::kStateTimer);
  // A nonzero answer means the timer is still running, so nothing is spawned on this update.
  if (c.al() != 0) {
    opponent_common_end(c, self);
    return;
  }
  // The count is lowered before spawning, and the lowered value also decides whether this wave is
  // aimed. From 9 the values 6, 3 and 0 are aimed, the third, sixth and ninth waves; from 4 the
  // values 3 and 0 are, the first and fourth.
  int32_t left = lds32(self + TwentyFiveStateObject::kRepeatCount) - 1;
  st32(self + TwentyFiveStateObject::kRepeatCount, static_cast<uint32_t>(left));
  // Interval and clock are reloaded together, so the next wave is timed from this update.
  st32(self + TwentyFiveStateObject::kStateTimer + CountdownTimer::kRemaining,
       twenty_five_row_word(self, DurationTable::kWaveInterval));
  st32(self + TwentyFiveStateObject::kStateTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  // The first draw outlives the second call, so the guest holds it in a float; the second is
  // used where Random_Float leaves it.
  double r1 = static_cast<float>(wave_draw(c, site(3)));
  double r2 = wave_draw(c, site(4));
  double theta = c.fprec(r1 * wave_f(guest_data::FloatTwoPi));
  // Stored and read back so that the angle is rounded to a float before sine and cosine use it.
  stf32(frame + TwentyFiveFrame::kTurnHeading, static_cast<float>(theta));
  theta = wave_f(frame + TwentyFiveFrame::kTurnHeading);
  // The added one keeps spawns away from the opponent: a draw of 0 gives a radius of FloatTen, and
  // a draw of 0.5 gives one and a half times that.
  double radius = c.fprec(c.fprec_add(r2, wave_f(guest_data::FloatOne)) * wave_f(guest_data::FloatTen));
  uint32_t self_pos = frame + TwentyFiveFrame::kSelfPos;
  uint32_t v = frame + TwentyFiveFrame::kToSelf;
  // Sine goes with x and cosine with z, so angle 0 lies along +z. The turned aim further down uses
  // the same convention.
  stf32(v + Vec4::kX, static_cast<float>(c.fprec(wave_f(self_pos + Vec4::kX) +
                                                 c.fprec_mul(radius, wave_sin(c, theta)))));
  stf32(v + Vec4::kY, static_cast<float>(c.fprec(wave_f(self_pos + Vec4::kY) + wave_f(guest_data::SpawnHeightOffset))));
  stf32(v + Vec4::kZ, static_cast<float>(c.fprec(wave_f(self_pos + Vec4::kZ) +
                                                 c.fprec_mul(radius, wave_cos(c, theta)))));
  st32(v + Vec4::kW, ld32(self_pos + Vec4::kW));
  c.icall_this(site(5), guest_addr::TwentyFiveStateObject_CreateLinked410000CC, self, v);
  if (left % static_cast<int32_t>(kWaveAimedEvery) != 0) {
    opponent_common_end(c, self);
    return;
  }

  // Only x and z are replaced. The height and w written for the ring spawn carry over, so the
  // aimed object starts at the same level as the ring object.
  st32(v + Vec4::kX, ld32(frame + TwentyFiveFrame::kCharX));
  st32(v + Vec4::kZ, ld32(frame + TwentyFiveFrame::kCharZ));
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  uint32_t m = frame + TwentyFiveFrame::kRecord108;
  c.icall_this(site(6), guest_addr::Character_GetOffsetPosition, ch, m);
  double mx = wave_f(m + Vec4::kX), my = wave_f(m + Vec4::kY), mz = wave_f(m + Vec4::kZ);
  double q = c.fprec(c.fprec(mx * mx) + c.fprec(my * my));
  // Too small an offset means no lead, and the spawn goes straight to the character's x and z.
  // Written as a negated test, it also sends an unordered comparison down this path.
  if (!(q > wave_f(guest_data::FloatTenThousandth))) {
    c.icall_this(site(7), guest_addr::TwentyFiveStateObject_CreateLinked410000CC, self, v);
    opponent_common_end(c, self);
    return;
  }
  // Overwrites two frame slots, kTurnHeading and kDistSqXZ. From here on the first holds the stick
  // angle and no longer the ring angle.
  c.icall_this(site(8), guest_addr::Character_GetDelayedStick, ch, frame + TwentyFiveFrame::kTurnHeading,
               frame + TwentyFiveFrame::kDistSqXZ);
  double alpha = wave_f(frame + TwentyFiveFrame::kTurnHeading);
  // Both bounds are strict, so an angle exactly on an edge counts as outside. An angle of about
  // 1.57 lies in the first sector.
  bool sector_a = wave_f(guest_data::FloatQuarterPi) < alpha && alpha < wave_f(guest_data::FloatThreeQuarterPi);
  bool sector_b = wave_f(guest_data::StickSectorLow) < alpha && alpha < wave_f(guest_data::StickSectorHigh);
  if (!sector_a && !sector_b) {
    double k = wave_f(guest_data::Float_2F0790);
    // Outside both sectors the spawn leads the character in a straight line, by its offset scaled
    // with a constant.
    stf32(v + Vec4::kX, static_cast<float>(c.fprec(wave_f(frame + TwentyFiveFrame::kCharX) + c.fprec(k * mx))));
    stf32(v + Vec4::kZ, static_cast<float>(c.fprec(wave_f(frame + TwentyFiveFrame::kCharZ) + c.fprec(k * mz))));
    c.icall_this(site(9), guest_addr::TwentyFiveStateObject_CreateLinked410000CC, self, v);
    opponent_common_end(c, self);
    return;
  }
  // The turned aim: the heading to the character turned by the offset's length, at the
  // character's distance, measured from the origin.
  double t[4];
  constexpr uint32_t kChar[4] = {TwentyFiveFrame::kCharX, TwentyFiveFrame::kCharY, TwentyFiveFrame::kCharZ,
                                 TwentyFiveFrame::kCharW};
  for (uint32_t i = 0; i < 4; ++i) t[i] = c.fprec(wave_f(frame + kChar[i]) - wave_f(self_pos + 4 * i));
  // The arguments are x then z, matching the sine and cosine below: with no turn added, the same x
  // and z differences would come back.
  double h = wave_atan2(c, t[0], t[2]);
  double zero = wave_f(guest_data::FloatZero);
  double s = q >= zero ? c.fprec_sqrt(q) : zero;
  // The turn grows with the offset, four radians for each unit of length. For differences of x 3
  // and z 4 the distance is 5 and the heading about 0.644; a length of 0.1 turns it to 1.044,
  // giving x about 4.32 and z about 2.52.
  double a = c.fprec_add(h, c.fprec(s * wave_f(guest_data::FloatFour)));
  double dd = c.fprec(c.fprec(t[0] * t[0]) + c.fprec(t[2] * t[2]));
  // The root is taken only when the sum compares as zero or more; otherwise the distance falls
  // back to zero.
  double d = dd >= zero ? c.fprec_sqrt(dd) : zero;
  stf32(v + Vec4::kX, static_cast<float>(c.fprec_mul(d, wave_sin(c, a))));
  stf32(v + Vec4::kZ, static_cast<float>(c.fprec_mul(d, wave_cos(c, a))));
  c.icall_this(site(10), guest_addr::TwentyFiveStateObject_CreateLinked410000CC, self, v);
  opponent_common_end(c, self);
}

// The path-launch body: at the timer's expiry the held object is released and state 13 begins;
// while it runs, the node set is started from the hand point towards a random point about the
// throw target and the held object is made sure to exist.
void opponent_body_path_launch(GuestContext& c, GuestSite site, uint32_t self, uint32_t frame) {
  c.icall_this(site(1), guest_addr::CountdownTimer_TickRunning, self + TwentyFiveStateObject::kStateTimer);
  // Zero means the timer has run out. This test is the reverse of the one in the wave body, which
  // leaves on a nonzero answer.
  if (c.al() == 0) {
    st32(self + GameObject::kEventId, 0);
    st8(self + TwentyFiveStateObject::kRecovering, 1);
    // Forgetting the target's id here means that a later run of this body stops at the id test and
    // starts no new path.
    st32(self + TwentyFiveStateObject::kSpawnedObjectId, TwentyFiveStateObject::kNoSpawnedObject);
    // Takes the address of the id field and not the id. It is the same field that
    // EnsureAttachedObject is given at the end of this body.
    c.icall_cdecl(site(2), guest_addr::ReleaseHeldObject, self + TwentyFiveStateObject::kHeldObjectId);
    opponent_set_state(self, kPathStateRecover);
    c.icall_this(site(3), guest_addr::GameObject_RequestAnimation, self, TwentyFiveIds::kAnimRecover);
    st32(self + TwentyFiveStateObject::kStateTimer + CountdownTimer::kRemaining, twenty_five_duration_word(self, 0));
    st32(self + TwentyFiveStateObject::kStateTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    opponent_common_end(c, self);
    return;
  }
  uint32_t target_id = ld32(self + TwentyFiveStateObject::kSpawnedObjectId);
  // A missing target, a missing hand point and a failed lookup all end the update early without
  // touching the timer, which keeps running, so the attempt is made again on the next update.
  if (target_id == TwentyFiveStateObject::kNoSpawnedObject) {
    opponent_common_end(c, self);
    return;
  }
  uint32_t n = frame + TwentyFiveFrame::kPointTransform;
  c.icall_this(site(4), guest_addr::SceneObject_QueryAttachments, ld32(self + RegisteredObject::kSceneObject),
               TwentyFiveIds::kPointHand, n, 0u, 0u);
  if (c.g_eax == 0) {
    opponent_common_end(c, self);
    return;
  }
  c.icall_this(site(5), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
               ld32(self + TwentyFiveStateObject::kSpawnedObjectId), 0u);
  // An id can outlive its object, so the lookup's answer must be tested before the radius is read
  // through it.
  uint32_t o = c.g_eax;
  if (o == 0) {
    opponent_common_end(c, self);
    return;
  }
  // Drawn afresh on each update that gets this far, so the end point moves about while the timer
  // runs.
  float theta = static_cast<float>(c.fprec_mul(wave_draw(c, site(6)), wave_f(guest_data::FloatTwoPi)));
  stf32(frame + TwentyFiveFrame::kTurnHeading, theta);
  st32(frame + TwentyFiveFrame::kSelfW, ld32(o + OpponentThrowTarget::kRadius));
  double rho = wave_f(frame + TwentyFiveFrame::kSelfW);
  uint32_t p = frame + TwentyFiveFrame::kSelfPos;
  // Replaces the opponent's own position in the frame with the target's. Code added after this
  // point must not read kSelfPos as the opponent's position.
  c.icall_this(site(7), guest_addr::Object_GetModelPosition, o, p);
  // The point lies on the circle of the target's radius, not inside it: angle 0 leaves x alone and
  // adds the whole radius to z.
  stf32(p + Vec4::kX,
        static_cast<float>(c.fprec(wave_f(p + Vec4::kX) + c.fprec_mul(rho, wave_sin(c, theta)))));
  stf32(p + Vec4::kZ,
        static_cast<float>(c.fprec(wave_f(p + Vec4::kZ) + c.fprec_mul(rho, wave_cos(c, theta)))));
  uint32_t start = frame + TwentyFiveFrame::kToSelfCopy;
  // The start is handed over as a separate copy, while the queried hand point stays available for
  // the differences below.
  guest_copy(start, n, Vec4::kSize);
  uint32_t dir = frame + TwentyFiveFrame::kCameraPos;
  auto diff = [&](uint32_t k) { return c.fprec_sub(wave_f(p + k), wave_f(n + k)); };
  stf32(dir + Vec4::kX, static_cast<float>(diff(Vec4::kX)));
  // The direction is the plain difference from hand to end point, not normalised, with FloatTen
  // added to its height so that it points higher than the straight line.
  stf32(dir + Vec4::kY, static_cast<float>(c.fprec(diff(Vec4::kY) + wave_f(guest_data::FloatTen))));
  stf32(dir + Vec4::kZ, static_cast<float>(diff(Vec4::kZ)));
  stf32(dir + Vec4::kW, static_cast<float>(diff(Vec4::kW)));
  c.icall_this(site(8), guest_addr::LinkedNodeSet_Start, self + TwentyFiveStateObject::kNodeSet, start, p, dir);
  // Written after the start call, so this value stands whatever that call left in the field.
  stf32(self + TwentyFiveStateObject::kNodeSetScalar, kPathScalar);
  // Called on each pass, but meant to ensure that the object exists; the id kept in kHeldObjectId
  // is what the expiry branch later releases.
  c.icall_cdecl(site(9), guest_addr::TwentyFiveStateObject_EnsureAttachedObject, TwentyFiveIds::kAreaKey,
                TwentyFiveIds::kHeldModel, ld32(self + RegisteredObject::kSerialId), TwentyFiveIds::kPointHand,
                self + TwentyFiveStateObject::kHeldObjectId);
  opponent_common_end(c, self);
}
