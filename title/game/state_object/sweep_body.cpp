// The sweep body of the opponent's update: a link from its hand point aims at a target point that
// sweeps ahead of it, a hit is sent to the character inside the aim cone once the guard timer has
// run out, the held and end objects follow the link, and a touch of the character ends the state.
#include <bit>
#include <cstdint>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/state_object/opponent_update.h"
#include "title/game/state_object/twenty_five_state_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_state_object.h"
#include "title/symbols/platform.h"

namespace {

// Runs one call of the sweep. The state timer decides first: once it has run out, the target, the
// timers and the held objects are reset and the state is left. Otherwise the aim is taken from two
// attachment points, and the retarget countdown chooses between keeping the target and testing the
// cone, which leads to a hit or to a new target. Those paths renew the link in sweep_link and
// finish in sweep_hit_report, which closes the call through opponent_common_end or, on a touch,
// opponent_tail. The heading and own position in the frame must be filled in beforehand.
constexpr uint32_t kSweepStateDone = 11;
// Below zero means run out, so this value makes the next sweep test the cone on its first aimed
// call. Zero would not do, as it still counts as running.
constexpr float kSweepNoCountdown = -1.0f;
constexpr float kSweepGuardSeconds = 1.0f;
constexpr float kSweepLinkScalar = 1.0f;
constexpr float kSweepHitStrength = 10.0f;  // 0x41200000
// A table index, not an offset: the call scales it by 4, so slot 122 lies at byte 488 of the
// character's method table.
constexpr uint32_t kSweepCharSlotHit = 122;

// Widening a float to double is exact, so rounding happens only at the fprec steps and at the
// stores back to float.
double sweep_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

// Random_Float's answer as the guest uses it: on the x87 stack, unrounded.
double sweep_draw(GuestContext& c, uint32_t ret) {
  c.icall_this(ret, guest_addr::Random_Float, guest_data::GameRandomSeed);
  return c.fpop();
}

// The clock word is copied as raw bits along with the new remaining time, so both fields describe
// the same moment.
void sweep_timer(uint32_t timer, float remaining) {
  stf32(timer + CountdownTimer::kRemaining, remaining);
  st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

// The hit report: skipped while the character has one of the flags 0x103; a touch ends the state
// and reports the contact through TailReportContactValue.
void sweep_hit_report(GuestContext& c, GuestSite site, uint32_t self) {
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  // Without a character there is no object to ask for flags, so only the flag test is left out and
  // the touch test still runs.
  if (ch != 0) {
    c.icall_this(site(30), guest_addr::Character_TestFlags, ch, TwentyFiveIds::kCharacterSkipFlags);
    if (c.g_eax != 0) {
      opponent_common_end(c, self);
      return;
    }
  }
  uint32_t record = self + TwentyFiveStateObject::kContact;
  c.icall_cdecl(site(31), guest_addr::Object_TouchesActiveCharacter, ld32(self + RegisteredObject::kSceneObject),
                record);
  if (c.al() == 0) {
    opponent_common_end(c, self);
    return;
  }
  c.icall_this(site(32), guest_addr::TwentyFiveStateObject_EnterState22ReleaseAll, self);
  // The contact value call takes no arguments: this zero stays on the guest stack beneath it and
  // becomes the last of the report's six arguments.
  c.push(0);
  c.vcall(site(33), self, TwentyFiveStateObject::kSlotContactValue);
  // The tail gets its input in registers: EDI has the character's method table, ESI the record the
  // touch test was given, and EAX still the contact value.
  c.g_edi = ld32(ld32(guest_data::ActiveCharacter));
  c.g_esi = record;
  opponent_tail(c, self, guest_addr::TailReportContactValue);
}

// The link to the sweep target with its held and end objects, then the hit report.
void sweep_link(GuestContext& c, GuestSite site, uint32_t self, uint32_t emit, uint32_t dir) {
  // Started again on each call that gets here, even with an unchanged target, so the link follows
  // the hand point as it moves.
  c.icall_this(site(20), guest_addr::LinkedNodeSet_Start, self + TwentyFiveStateObject::kNodeSet, emit,
               self + TwentyFiveStateObject::kSweepTarget, dir);
  stf32(self + TwentyFiveStateObject::kNodeSetScalar, kSweepLinkScalar);
  // The id fields passed by address here and in the next call are the two that the expiry path
  // hands to ReleaseHeldObject.
  c.icall_cdecl(site(21), guest_addr::TwentyFiveStateObject_EnsureAttachedObject, TwentyFiveIds::kAreaKey,
                TwentyFiveIds::kHeldModel, ld32(self + RegisteredObject::kSerialId), TwentyFiveIds::kPointHand,
                self + TwentyFiveStateObject::kHeldObjectId);
  c.icall_cdecl(site(22), guest_addr::TwentyFiveStateObject_EnsureTypedObject, TwentyFiveIds::kAreaKey,
                TwentyFiveIds::kEndModel, self + TwentyFiveStateObject::kEndObjectId);
  uint32_t end = c.g_eax;
  // An answer of 0 skips only the placing. The position comes from the node set's end, so this has
  // to follow LinkedNodeSet_Start.
  if (end != 0) {
    c.icall_this(site(23), guest_addr::SceneObject_SetPosition, ld32(end + RegisteredObject::kSceneObject),
                 self + TwentyFiveStateObject::kNodeSetEnd);
  }
  sweep_hit_report(c, site, self);
}

}  // namespace

void opponent_body_sweep(GuestContext& c, GuestSite site, uint32_t self, uint32_t frame) {
  c.icall_this(site(1), guest_addr::CountdownTimer_TickRunning, self + TwentyFiveStateObject::kStateTimer);
  if (c.al() == 0) {
    // The argument waits on the guest stack until the animation request at site 2, so nothing in
    // between may push or pop.
    c.push(TwentyFiveIds::kAnimWalk);
    st32(self + GameObject::kEventId, 0);
    opponent_set_state(self, kSweepStateDone);
    c.g_ecx = self;
    c.icall(site(2), guest_addr::GameObject_RequestAnimation);
    uint32_t t = self + TwentyFiveStateObject::kSweepTarget;
    st32(t + Vec4::kW, 0);
    st32(t + Vec4::kZ, 0);
    st32(t + Vec4::kY, 0);
    st32(t + Vec4::kX, 0);
    stf32(self + TwentyFiveStateObject::kRetargetCountdown, kSweepNoCountdown);
    sweep_timer(self + TwentyFiveStateObject::kGuardTimer, 0.0f);
    c.icall_cdecl(site(3), guest_addr::ReleaseHeldObject, self + TwentyFiveStateObject::kHeldObjectId);
    c.icall_cdecl(site(4), guest_addr::ReleaseHeldObject, self + TwentyFiveStateObject::kEndObjectId);
    opponent_common_end(c, self);
    return;
  }
  c.icall_this(site(5), guest_addr::Object_SetModelVector216, self, 0u, ld32(frame + TwentyFiveFrame::kTurnHeading), 0u,
               0u);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t emit = frame + TwentyFiveFrame::kPointTransform;
  uint32_t rear = frame + TwentyFiveFrame::kRecord240;
  c.icall_this(site(6), guest_addr::SceneObject_QueryAttachments, scene, TwentyFiveIds::kPointHand, emit, 0u, 0u);
  // With either point missing there is no aim: the countdown, target and link stay as they are,
  // and only the hit report runs.
  if (c.g_eax == 0) {
    sweep_hit_report(c, site, self);
    return;
  }
  c.icall_this(site(7), guest_addr::SceneObject_QueryAttachments, scene, TwentyFiveIds::kPointRear, rear, 0u, 0u);
  if (c.g_eax == 0) {
    sweep_hit_report(c, site, self);
    return;
  }
  // The aim direction: hand point minus rear point, normalised when long enough.
  uint32_t dir = frame + TwentyFiveFrame::kRecord108;
  // d stays on the x87 stack through its length and scaling; the frame's direction is stored.
  double d[4];
  for (uint32_t i = 0; i < 4; ++i) {
    d[i] = c.fprec_sub(sweep_f(emit + 4 * i), sweep_f(rear + 4 * i));
    // This unscaled store is what the cone test and the link get when the length is too small to
    // normalise.
    stf32(dir + 4 * i, static_cast<float>(d[i]));
  }
  double k0 = sweep_f(guest_data::FloatZero);
  double k1 = sweep_f(guest_data::FloatOne);
  double k2 = sweep_f(guest_data::FloatTen);
  double s = c.fprec_mul(d[0], d[0]);
  for (uint32_t i = 1; i < 4; ++i) s = c.fprec_add(s, c.fprec_mul(d[i], d[i]));
  // A NaN sum fails this test and skips the root. For d = (0, 0, 2, 0) the sum is 4, the length 2
  // and the scale 0.5, giving (0, 0, 1, 0).
  if (s >= k0) {
    double len = c.fprec_sqrt(s);
    if (len > sweep_f(guest_data::NormaliseMinLength)) {
      double k = c.fprec_div(k1, len);
      for (uint32_t i = 0; i < 4; ++i) stf32(dir + 4 * i, static_cast<float>(c.fprec_mul(d[i], k)));
    }
  }
  uint32_t countdown = self + TwentyFiveStateObject::kRetargetCountdown;
  // Written as "not below zero" so that exactly 0 still counts as running: with a step of 0.125 it
  // goes to -0.125, and the following call retargets.
  if (!(sweep_f(countdown) < k0)) {
    stf32(countdown, static_cast<float>(c.fprec(sweep_f(countdown) - sweep_f(guest_data::BaseOverFrameRate))));
    sweep_link(c, site, self, emit, dir);
    return;
  }
  // A draw of 0.3 gives 0.3 x 10 + 1 = 4. It is stored before the cone test, so the hit and
  // new-target paths both start a fresh countdown. The draws share one seed, so their order
  // (countdown, x, z) matters.
  stf32(countdown, static_cast<float>(c.fprec(c.fprec_mul(sweep_draw(c, site(8)), k2) + k1)));
  c.icall_std(site(9), guest_addr::TwentyFiveStateObject_IsTargetInCone, emit, dir,
              self + TwentyFiveStateObject::kSweepTarget);
  if (c.al() == 1) {
    // Within this body the guard is ticked only here, when the countdown has run out and the cone
    // test has answered 1.
    c.icall_this(site(10), guest_addr::CountdownTimer_TickRunning, self + TwentyFiveStateObject::kGuardTimer);
    if (c.al() == 0) {
      c.icall_this(site(11), guest_addr::TwentyFiveStateObject_EnterState22ReleaseAll, self);
      // As in the hit report, this zero stays beneath the value call; here it ends up as the last
      // of the hit's fourteen words.
      c.push(0);
      c.vcall(site(12), self, TwentyFiveStateObject::kSlotContactValue);
      uint32_t v = c.g_eax;
      uint32_t pos = ld32(self + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition;
      c.push(v);
      c.push(std::bit_cast<uint32_t>(kSweepHitStrength));
      // Pushed from W down to X, so each vector lies in memory in X, Y, Z, W order as a by-value
      // argument.
      for (uint32_t i = 4; i-- > 0;) c.push(ld32(dir + 4 * i));
      for (uint32_t i = 4; i-- > 0;) c.push(ld32(pos + 4 * i));
      c.push(1);
      c.push(0);
      c.push(TwentyFiveIds::kContactKind);
      uint32_t ch = ld32(guest_data::ActiveCharacter);
      c.g_ecx = ch;
      c.icall(site(13), ld32(ld32(ch) + 4 * kSweepCharSlotHit));
    }
    sweep_link(c, site, self, emit, dir);
    return;
  }
  // A new sweep target ahead of the opponent, further ahead as the state's time passes.
  c.fpush(sweep_f(dir + Vec4::kX));
  c.fpush(sweep_f(dir + Vec4::kZ));
  x87_op_fpatan(c);
  // The yaw and the elapsed share are kept in the frame as floats; each is loaded back from there.
  float yaw = static_cast<float>(c.fpop());
  c.fpush(yaw);
  x87_op_fcos(c);
  float co = static_cast<float>(c.fpop());
  c.fpush(yaw);
  x87_op_fsin(c);
  float si = static_cast<float>(c.fpop());
  uint32_t m = frame + TwentyFiveFrame::kRecord304;
  guest_fill32(m, 0, Matrix4::kSize / 4);
  // A turn about Y for row vectors. At a quarter turn (co 0, si 1) the offset (0.5, 0, 14.5)
  // becomes (14.5, 0, -0.5).
  stf32(m + Matrix4::element(0, 0), co);
  stf32(m + Matrix4::element(0, 2), -si);
  stf32(m + Matrix4::element(1, 1), 1.0f);
  stf32(m + Matrix4::element(2, 0), si);
  stf32(m + Matrix4::element(2, 2), co);
  stf32(m + Matrix4::element(3, 3), 1.0f);
  c.icall_this(site(14), guest_addr::CountdownTimer_UpdateB, self + TwentyFiveStateObject::kStateTimer);
  double r = c.fpop();
  double full = std::bit_cast<float>(twenty_five_row_word(self, DurationTable::kSweepTime));
  // With a full time of 4 and 2 remaining, the share is (4 - 2) / 4 = 0.5.
  float elapsed = static_cast<float>(c.fprec_div(c.fprec_sub(full, r), full));
  double a = sweep_draw(c, site(15));
  // Maps a draw from 0..1 to -1..1; 0.75 gives 0.5.
  double ox = c.fprec(c.fprec_add(a, a) - k1);
  double b = sweep_draw(c, site(16));
  double oz = c.fprec(c.fprec_add(b, b) - k1);
  uint32_t t = self + TwentyFiveStateObject::kSweepTarget;
  stf32(t + Vec4::kX, static_cast<float>(ox));
  stf32(t + Vec4::kZ, static_cast<float>(oz));
  st32(t + Vec4::kY, 0);
  st32(t + Vec4::kW, 0);
  double ahead = c.fprec(static_cast<double>(elapsed) * k2);
  // Z is read back from its float store, so that rounding is part of the result. With a share of
  // 0.5 and a z offset of -0.5 it becomes -0.5 + 5 + 10 = 14.5.
  stf32(t + Vec4::kZ, static_cast<float>(c.fprec(c.fprec(sweep_f(t + Vec4::kZ) + ahead) + k2)));
  uint32_t w = frame + TwentyFiveFrame::kToSelfCopy;
  c.icall_std(site(17), guest_addr::Xgx_VectorTransform, w, t, m);
  uint32_t self_pos = frame + TwentyFiveFrame::kSelfPos;
  for (uint32_t i = 0; i < 4; ++i) {
    // The turned offset has W 0, so the target takes its W from the own position.
    stf32(t + 4 * i, static_cast<float>(c.fprec(sweep_f(self_pos + 4 * i) + sweep_f(w + 4 * i))));
  }
  sweep_timer(self + TwentyFiveStateObject::kGuardTimer, kSweepGuardSeconds);
  sweep_link(c, site, self, emit, dir);
}
