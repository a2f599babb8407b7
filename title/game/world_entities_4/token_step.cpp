// The per-frame step of a piece: the spawn delay, the taker points shared by all pieces of a
// frame, and the six motion states (waiting, launched, flying, bouncing, resting, homing).
#include <cmath>
#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_4/token.h"
#include "title/game/world_entities_4/record_pool.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_world_entities_4.h"

namespace {

inline constexpr uint32_t kStepSoundLanding = 0x1AF00023;
inline constexpr uint32_t kStepSoundHoming = 0x1AF00022;
inline constexpr uint32_t kStepSoundCollected = 0x1AF00020;
// With the strict comparison the first four starts of a frame are heard; the fifth and later ones
// are only counted.
inline constexpr int32_t kStepSoundsPerFrame = 5;
inline constexpr float kStepGroundLift = 0.05f;
inline constexpr uint32_t kStepLargestFloatBits = 0x7F7FFFFFu;
inline constexpr uint32_t kStepVectorMode = 2;
// Two bits of one guard word, each recording that its shared point has been zeroed once.
inline constexpr uint32_t kStepGuardCharacter = 1;
inline constexpr uint32_t kStepGuardLinked = 2;

// The working values of one step, on the guest stack: the position and the result word.
namespace StepLocals {
inline constexpr uint32_t kPosition = 0;  // Vec4
// Begins at 0 and becomes the return value of Piece_Step. Piece_FallStep receives its address, and
// homing stores the collected result here.
inline constexpr uint32_t kResult = 16;
inline constexpr uint32_t kSize = 20;
}  // namespace StepLocals

// Loads widen to double and fl rounds to float, so a bare fl marks a place where the value is
// stored at single precision. Moving one changes the result bits.
double sk(uint32_t addr) { return ldf32(addr); }
float fl(double v) { return static_cast<float>(v); }

// Starts a sound at the working position when the frame counter, after the increase, is below 5.
void step_count_and_sound(GuestContext& c, uint32_t ret, uint32_t counter, uint32_t sound, uint32_t pos) {
  int32_t n = lds32(counter) + 1;
  st32(counter, static_cast<uint32_t>(n));
  if (n < kStepSoundsPerFrame) c.icall_cdecl(ret, guest_addr::Sound_StartAtPoint, sound, pos);
}

// Turns the offset to the goal into starting velocities, in one of two ways. Without the
// frame-count flag it derives a hop from gravity and fall limit; with it, it fixes a number of
// frames and solves for the vertical speed. step_flight tests the same flag, so it must not change
// in between.
void step_launch(GuestContext& c, uint32_t self, uint32_t pos) {
  const uint32_t goal = self + Piece::kGoal;
  const double c0 = sk(guest_data::FloatZero), c1 = sk(guest_data::FloatOne);
  if ((ld8(self + Piece::kFlagsB) & Piece::kFrameCountFlight) == 0) {
    // The differences stay on the x87 stack through the arc; the hop speed goes on from its store.
    double dx = c.fprec(sk(goal + Vec4::kX) - sk(pos + Vec4::kX));
    double dz = c.fprec(sk(goal + Vec4::kZ) - sk(pos + Vec4::kZ));
    // With no horizontal distance there is no direction to hop in, and d would be a zero divisor
    // below. The piece rests where it is, without taking over the goal's height.
    if (dx == c0 && dz == c0) {
      st8(self + Piece::kFlagsA, ld8(self + Piece::kFlagsA) | Piece::kAtRest);
      stf32(self + Piece::kVelocityY, 0.0f);
      stf32(self + Piece::kSpeed, 0.0f);
      stf32(self + Piece::kVelocityZ, 0.0f);
      stf32(self + Piece::kVelocityX, 0.0f);
      st8(self + Piece::kState, PieceState::kResting);
      return;
    }
    // Positive when the piece starts above its goal, that is, when it still has to fall after
    // returning to launch height.
    double h = -c.fprec(sk(goal + Vec4::kY) - sk(pos + Vec4::kY));
    double sum = c.fprec(c.fprec(dz * dz) + c.fprec(dx * dx));
    double d = sum >= c0 ? x87_step::fsqrt(c, sum) : 0.0;
    double g = sk(self + Piece::kGravity), k = sk(self + Piece::kFallLimit);
    // Speed is the root of 2 x limit x distance, and dividing by gravity gives the frames of the
    // rise. With limit 24, distance 3 and gravity 0.96 the speed is 12 and the rise takes 12.5
    // frames.
    double w = c.fprec(2.0 * c.fprec_mul(k, d));
    float u = fl(w >= c0 ? x87_step::fsqrt(c, w) : c0);
    stf32(self + Piece::kVelocityY, u);
    double r = c.fprec(c1 / g);
    double t_up = c.fprec(u * r);
    double e;
    // e is the number of frames needed for the height h below the launch point. Long rises use the
    // quotient h / g; short ones are counted frame by frame.
    if (!(t_up < sk(guest_data::Float_2FD964))) {
      e = c.fprec(h * r);
    } else {
      const double c3 = sk(guest_data::Float_2FCE58);
      // The count starts as the piece comes back through launch height, moving down as fast as it
      // went up. A goal level with it or higher skips the loop and adds no frames.
      double vy = -c.fprec(g * t_up);
      double n = c0;
      while (h > c0) {
        n = c.fprec(n + c1);
        double h_next = c.fprec(h + c.fprec(c3 * vy));
        double vy_next = c.fprec(vy - g);
        const bool vy_held = vy_next == vy, h_held = h_next == h;
        h = h_next;
        vy = vy_next;
        // At the fall limit the speed is constant, so the remaining height is divided by the drop
        // per frame and added as a fraction of frames.
        if (vy <= -k) {
          if (h > c0) n = c.fprec(n + c.fprec(h / c.fprec(c3 * k)));
          break;
        }
        if (!(h > c0)) break;
        // A fall that can no longer end: neither the height nor the speed moves any more, or the
        // speed can no longer fall to the limit (a gravity not above zero, or one too small to
        // change it) while the height can no longer fall (its steps stay at or above zero). The
        // frames counted so far stand for the fall time.
        const bool vy_cannot_fall = vy_held || g <= 0.0;
        const bool h_cannot_fall = vy_held ? c.fprec(c3 * vy) >= 0.0 : (c3 >= 0.0 && vy >= 0.0);
        if ((vy_held && h_held) || (vy_cannot_fall && h_cannot_fall)) break;
      }
      e = n;
    }
    // Rise and return take twice t_up, plus the extra fall. With the 12.5 frames above and a level
    // goal that is 25 frames, so a distance of 3 is covered at 0.12 per frame.
    double big_n = c.fprec(e + c.fprec(2.0 * t_up));
    double per = c.fprec_div(d, big_n);
    stf32(self + Piece::kSpeed, fl(per));
    double inv = c.fprec_div(c1, d);
    stf32(self + Piece::kVelocityX, fl(c.fprec(inv * c.fprec(dx * per))));
    stf32(self + Piece::kVelocityZ, fl(c.fprec(inv * c.fprec(dz * per))));
    st8(self + Piece::kState, PieceState::kFlying);
    return;
  }
  double v[4];
  for (uint32_t i = 0; i < 4; ++i) v[i] = fl(c.fprec(sk(goal + 4 * i) - sk(pos + 4 * i)));
  double sum = c.fprec(c.fprec(v[0] * v[0]) + c.fprec(v[2] * v[2]));
  double hd, s;
  if (sum >= c0) {
    hd = x87_step::fsqrt(c, sum);
    s = hd >= c0 ? x87_step::fsqrt(c, hd) : c0;
  } else {
    hd = c0;
    s = x87_step::fsqrt(c, c0);
  }
  // Horizontal speed grows with the root of the distance, so farther goals take longer but not in
  // proportion. With a factor of 0.1, a distance of 4 gives speed 0.2 and 20 frames.
  double a = std::fabs(c.fprec_mul(sk(guest_data::FloatTenth), s));
  st8(self + Piece::kState, PieceState::kFlying);
  double n = c.fprec_div(hd, a);
  // Solves dy = v x n + K x n x n for v, with K from Float_32ABE4, so that the height is made up
  // in exactly the n frames of the horizontal path.
  stf32(self + Piece::kVelocityY, fl(c.fprec(c.fprec(v[1] - c.fprec(sk(guest_data::Float_32ABE4) * c.fprec(n * n))) / n)));
  double inv = c.fprec_div(c1, hd);
  stf32(self + Piece::kVelocityX, fl(c.fprec(a * c.fprec(v[0] * inv))));
  stf32(self + Piece::kVelocityZ, fl(c.fprec(a * c.fprec(v[2] * inv))));
  stf32(self + Piece::kFlightCountdown, fl(n));
}

// Advances the flight by one frame and, on landing, turns it into a purely vertical bounce.
void step_flight(GuestContext& c, GuestSite site, uint32_t self, uint32_t locals) {
  const uint32_t pos = locals + StepLocals::kPosition;
  if ((ld8(self + Piece::kFlagsB) & Piece::kFrameCountFlight) != 0)
    c.icall_this(site(4), guest_addr::Piece_StepBallistic, self, pos);
  else
    c.icall_this(site(5), guest_addr::Piece_FallStep, self, pos, locals + StepLocals::kResult);
  if (c.al() != 0) {
    // Reverses the fall and scales it by a constant. This has to use the speed left by the fall
    // step, so it comes before anything else changes it.
    stf32(self + Piece::kVelocityY, fl(-c.fprec(sk(guest_data::Float_2F61A8) * sk(self + Piece::kVelocityY))));
    st8(self + Piece::kFlagsA, ld8(self + Piece::kFlagsA) & ~Piece::kSliding);
    // Only the height is snapped to the goal. X and Z stay where the flight ended, and the zeroed
    // velocities keep them there during the bounce.
    st32(pos + Vec4::kY, ld32(self + Piece::kGoal + Vec4::kY));
    stf32(self + Piece::kVelocityZ, 0.0f);
    stf32(self + Piece::kVelocityX, 0.0f);
    step_count_and_sound(c, site(6), guest_data::PieceStepLandings, kStepSoundLanding, pos);
    st8(self + Piece::kState, PieceState::kBouncing);
  }
  // The flag is 1 here so that the marker follows the piece; bouncing and resting pass 0 and leave
  // it in place.
  c.icall_this(site(7), guest_addr::Piece_UpdateGrowAndMarker, self, 1u, pos);
}

void step_bounce(GuestContext& c, GuestSite site, uint32_t self, uint32_t locals) {
  const uint32_t pos = locals + StepLocals::kPosition;
  c.icall_this(site(8), guest_addr::Piece_FallStep, self, pos, locals + StepLocals::kResult);
  if (c.al() != 0) {
    // The second landing takes the whole goal, which removes any horizontal error left over from
    // the flight.
    GuestVec4{pos}.copy_from(GuestVec4{self + Piece::kGoal});
    st8(self + Piece::kFlagsA, ld8(self + Piece::kFlagsA) | Piece::kAtRest);
    st8(self + Piece::kState, PieceState::kResting);
  }
  c.icall_this(site(9), guest_addr::Piece_UpdateGrowAndMarker, self, 0u, pos);
}

// Without a taker the piece keeps growing and spinning. Once a taker is set it prepares a hop and
// switches to homing, where movement starts on the next step.
void step_rest(GuestContext& c, GuestSite site, uint32_t self, uint32_t pos) {
  if (ld8(self + Piece::kTaker) == 0) {
    c.icall_this(site(10), guest_addr::Piece_UpdateGrowAndMarker, self, 0u, pos);
    c.icall_this(site(11), guest_addr::Piece_Spin, self);
    return;
  }
  stf32(self + Piece::kSpeed, 0.0f);
  stf32(self + Piece::kVelocityY, 0.0f);
  // The goal is already the taker's point here, so the hop grows with the distance to it, held
  // between two bounds. With a factor of 0.5, distance 4 gives x = 2, and a fall limit of 24 gives
  // the root of 96, about 9.8. A piece not marked at rest gets no hop.
  if ((ld8(self + Piece::kFlagsA) & Piece::kAtRest) != 0) {
    c.icall_cdecl(site(12), guest_addr::DistanceXZ, pos, self + Piece::kGoal);
    double x = c.fprec_mul(sk(guest_data::FloatHalf), c.fpop());
    if (x > sk(guest_data::FloatThree)) x = sk(guest_data::FloatThree);
    else if (x < sk(guest_data::FloatTenth)) x = sk(guest_data::FloatTenth);
    double w = c.fprec(2.0 * c.fprec(sk(self + Piece::kFallLimit) * x));
    stf32(self + Piece::kVelocityY, fl(w >= sk(guest_data::FloatZero) ? x87_step::fsqrt(c, w) : sk(guest_data::FloatZero)));
  }
  c.icall_this(site(13), guest_addr::Piece_MarkItemsScaled, self);
  step_count_and_sound(c, site(14), guest_data::PieceStepHomingStarts, kStepSoundHoming, pos);
  // Clears the launch point for its second use as the previous goal, against which
  // Piece_QueryGoalSegment measures movement.
  GuestVec4{self + Piece::kLaunch}.copy_from(GuestVec4{guest_data::DefaultOrientation});
  st8(self + Piece::kState, PieceState::kHoming);
}

// Moves the piece towards its taker, either straight or along the taker's recorded trail when the
// straight line is blocked, and collects it once it is close enough. kValueClass holds the current
// trail index between frames, or kNoValueClass while heading straight.
void step_homing(GuestContext& c, GuestSite site, uint32_t self, uint32_t locals, double speed_target) {
  const uint32_t pos = locals + StepLocals::kPosition;
  const double c0 = sk(guest_data::FloatZero);
  double vy = sk(self + Piece::kVelocityY);
  // Only the upward part of the hop is played. Once gravity has used up the speed, the height is
  // left to the steps towards the target.
  if (vy > c0) {
    stf32(pos + Vec4::kY, fl(c.fprec(sk(pos + Vec4::kY) + c.fprec(sk(guest_data::Float_2FCE58) * vy))));
    stf32(self + Piece::kVelocityY, fl(c.fprec(vy - sk(self + Piece::kGravity))));
  }
  double speed = sk(self + Piece::kSpeed);
  // Closes a fixed fraction of the gap to the target speed each frame, so the piece accelerates
  // smoothly from the 0 set in step_rest.
  stf32(self + Piece::kSpeed, fl(c.fprec(speed + c.fprec(sk(guest_data::Float_2F0AA4) * c.fprec(speed_target - speed)))));
  bool following = ld8(self + Piece::kValueClass) != Piece::kNoValueClass;
  // Stands for "not measured". It stays in place while the piece follows the trail, so the radius
  // test below is met only on frames with a direct approach.
  uint32_t dist_bits = kStepLargestFloatBits;
  float dist;
  std::memcpy(&dist, &dist_bits, 4);
  bool direct = true;
  uint32_t main = ld32(self + Piece::kMainItem);
  // Before the item is at full scale the piece heads straight for the goal, without a query or
  // trail.
  if (sk(main + SceneNode::kScale + Vec4::kX) == sk(guest_data::FloatOne)) {
    // Even and odd indices query on alternate frames, which halves the queries per frame. In
    // between, a stored trail index keeps the piece following.
    if ((ld32(guest_data::GameStateFrameCounter) & 1) == (ld8(self + Piece::kIndex) & 1u)) {
      c.icall_this(site(15), guest_addr::Piece_QueryGoalSegment, self, pos, 0.0f);
      following = c.al() != 0;
    }
    if (following) {
      direct = false;
      uint32_t trail = (ld8(self + Piece::kTaker) & PieceTaker::kLinkedObject) != 0 ? guest_data::LinkedObjectTrail
                                                                                   : guest_data::CharacterTrail;
      uint32_t count = ld32(trail + TrailPointList::kCount);
      if (ld8(self + Piece::kValueClass) == Piece::kNoValueClass) {
        double best = dist;
        // The strict comparison keeps the earlier of two equally near points. Squared distances
        // are enough to rank them.
        for (uint32_t i = 0; i < count; ++i) {
          c.icall_cdecl(site(16), guest_addr::DistanceSquared3D, pos, trail + TrailPointList::kPoints + i * Vec4::kSize);
          double d = c.fpop();
          if (d < best) {
            best = d;
            st8(self + Piece::kValueClass, static_cast<uint8_t>(i));
          }
        }
      }
      uint32_t idx = ld8(self + Piece::kValueClass);
      double step = sk(self + Piece::kSpeed);
      c.icall_cdecl(site(17), guest_addr::StepVectorTowards, pos, trail + TrailPointList::kPoints + idx * Vec4::kSize,
                    fl(step), kStepVectorMode);
      double r = c.fpop();
      // Moves on to the next point when the result drops below one step. At the last point the
      // index stays put.
      if (r < step && idx + 1 < count) st8(self + Piece::kValueClass, static_cast<uint8_t>(idx + 1));
    }
  }
  if (direct) {
    c.icall_cdecl(site(18), guest_addr::StepVectorTowards, pos, self + Piece::kGoal, ldf32(self + Piece::kSpeed),
                  kStepVectorMode);
    dist = fl(c.fpop());
    // Forgets the trail, so that a later obstruction starts again from the nearest point instead
    // of an old index.
    st8(self + Piece::kValueClass, Piece::kNoValueClass);
  }
  double radius = ld8(self + Piece::kTaker) == PieceTaker::kCharacter
                      ? sk(guest_data::RecordPool + PieceRecordPool::kKindPairA)
                      : sk(guest_data::FloatSixTenths);
  if (dist <= radius) {
    int32_t old = lds32(guest_data::PieceStepCollections);
    st32(guest_data::PieceStepCollections, static_cast<uint32_t>(old + 1));
    // Every collection is counted, but only the first of a frame starts the sound.
    if (old == 0) c.icall_cdecl(site(19), guest_addr::Sound_StartAtPoint, kStepSoundCollected, pos);
    c.icall_this(site(20), guest_addr::Piece_CreditValue, self);
    st32(locals + StepLocals::kResult, PieceStepResult::kCollected);
  } else {
    c.icall_this(site(21), guest_addr::Piece_ShrinkAndMoveMarker, self, dist, pos);
  }
}

}  // namespace

// Runs one frame of a piece and returns a result in eax: 0 normally, the collected code from
// homing, or Piece_Spawn's own result while waiting. The first piece stepped in a frame refreshes
// the shared taker points and counters, and the others reuse them.
GUEST_FUNCTION(0x17A280, Piece_Step) {
  uint32_t self = c.g_ecx;
  if (ld8(self + Piece::kState) == PieceState::kWaiting) {
    uint16_t delay = ld16(self + Piece::kSpawnDelay);
    // A delay of 3 is counted down over three steps and the spawn comes on the fourth.
    if (delay != 0) {
      st16(self + Piece::kSpawnDelay, static_cast<uint16_t>(delay - 1));
      c.g_eax = 0;
      c.ret(0);
      return;
    }
    // eax is passed on untouched, so a failed spawn reports 2. The state is then still waiting and
    // the delay 0, so the next step tries again.
    c.icall_this(site(1), guest_addr::Piece_Spawn, self);
    c.ret(0);
    return;
  }
  uint32_t result;
  {
    GuestLocal locals(c, StepLocals::kSize, 4);
    const uint32_t pos = locals + StepLocals::kPosition;
    // The state cases move this copy and the piece's own position changes only at the end, so a
    // called function that reads the piece directly sees last frame's position.
    GuestVec4{pos}.copy_from(GuestVec4{self + Piece::kPosition});
    st32(locals + StepLocals::kResult, 0);
    double speed_target = 0.0;
    uint32_t guard = ld32(guest_data::PieceStepGuard);
    if ((guard & kStepGuardCharacter) == 0) {
      guard |= kStepGuardCharacter;
      st32(guest_data::PieceStepGuard, guard);
      guest_fill32(guest_data::PieceStepCharacterPoint, 0, 4);
    }
    if ((guard & kStepGuardLinked) == 0) {
      // Uses the local guard, which already includes the character bit if it was set just above,
      // so neither bit is lost.
      st32(guest_data::PieceStepGuard, guard | kStepGuardLinked);
      guest_fill32(guest_data::PieceStepLinkedPoint, 0, 4);
    }
    uint8_t present;
    int32_t counter = lds32(guest_data::GameStateFrameCounter);
    // The stamp lets this block run for the first piece of a new frame only. Resetting the three
    // counters here is what makes the sound limits apply per frame.
    if (lds32(guest_data::PieceStepStamp) < counter) {
      st32(guest_data::PieceStepStamp, static_cast<uint32_t>(counter));
      c.icall_cdecl(site(2), guest_addr::TrailPoints_Record);
      st32(guest_data::PieceStepCollections, 0);
      st32(guest_data::PieceStepHomingStarts, 0);
      st32(guest_data::PieceStepLandings, 0);
      uint32_t linked = ld32(guest_data::CurrentThirteenModeObject);
      present = (linked != 0 && lds32(linked + PieceLinkedObject::kMode) != PieceLinkedObject::kAbsentMode) ? 1 : 0;
      GuestVec4{guest_data::PieceStepCharacterPoint}.copy_from(
          GuestVec4{guest_data::RecordPool + PieceRecordPool::kCharacterPoint});
      st8(guest_data::PieceStepLinkedPresent, present);
      // When the object is absent the old point stays in memory; the present byte keeps it from
      // being used as a goal.
      if (present != 0)
        GuestVec4{guest_data::PieceStepLinkedPoint}.copy_from(
            GuestVec4{ld32(linked + RegisteredObject::kSceneObject) + SceneNode::kPosition});
    } else {
      present = ld8(guest_data::PieceStepLinkedPresent);
    }
    uint8_t taker = ld8(self + Piece::kTaker);
    const uint32_t goal = self + Piece::kGoal;
    // Tested before the character bit, so the linked object wins if both are set.
    if ((taker & PieceTaker::kLinkedObject) != 0) {
      if (present != 0) {
        GuestVec4{goal}.copy_from(GuestVec4{guest_data::PieceStepLinkedPoint});
        speed_target = sk(guest_data::RecordPool + PieceRecordPool::kReachB);
      } else {
        // The linked object has gone, so the piece gives up homing and drops: a new goal is looked
        // up from its own position, its speeds are zeroed and the taker is cleared.
        const uint32_t p = self + Piece::kPosition;
        c.icall_cdecl(site(3), guest_addr::FindGroundBelowPoint, ld32(p + Vec4::kX), ld32(p + Vec4::kY),
                      ld32(p + Vec4::kZ), ld32(p + Vec4::kW), goal, kStepGroundLift);
        stf32(self + Piece::kVelocityY, 0.0f);
        stf32(self + Piece::kSpeed, 0.0f);
        st8(self + Piece::kTaker, PieceTaker::kNone);
        st8(self + Piece::kState, PieceState::kFlying);
      }
    } else if ((taker & PieceTaker::kCharacter) != 0) {
      GuestVec4{goal}.copy_from(GuestVec4{guest_data::PieceStepCharacterPoint});
      speed_target = sk(guest_data::RecordPool + PieceRecordPool::kReachA);
    }
    // Read after the taker handling, so a piece that was just dropped already runs its flight case
    // in this same step.
    uint8_t state = ld8(self + Piece::kState);
    if (state >= PieceState::kLaunched && state <= PieceState::kHoming) {
      // The title's jump table names the case of each state; the bodies lie in state order.
      static const uint32_t kCaseOffsets[] = {0x24C, 0x4FC, 0x586, 0x5D6, 0x6CB};
      // States 1 to 5 index the table from 0. The case comes from the address stored there, not
      // from the state itself, so a changed table entry is respected.
      uint32_t target = ld32(guest_data::Piece_Step_JumpTable + 4 * (state - 1u));
      int which = -1;
      for (int i = 0; i < 5; ++i)
        if (target == guest_addr::Piece_Step + kCaseOffsets[i]) which = i;
      switch (which) {
        case 0: step_launch(c, self, pos); break;
        case 1: step_flight(c, site, self, locals.addr()); break;
        case 2: step_bounce(c, site, self, locals.addr()); break;
        case 3: step_rest(c, site, self, pos); break;
        case 4: step_homing(c, site, self, locals.addr(), speed_target); break;
        default:
          // The stack locals have to be released before leaving by a guest jump, since the code at
          // the target expects the stack as it was on entry.
          locals.release();
          c.ijump(target);
          return;
      }
    }
    GuestVec4{self + Piece::kPosition}.copy_from(GuestVec4{pos});
    // The copy's w may come from a goal or from a step function, so it is set back to 1 on every
    // pass.
    stf32(self + Piece::kPosition + Vec4::kW, 1.0f);
    result = ld32(locals + StepLocals::kResult);
  }
  c.g_eax = result;
  c.ret(0);
}
