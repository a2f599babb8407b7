// The companion follows the active character along a trail of the character's past positions,
// at the speed of the character's own latest move.
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_base/character_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/game_character_f_states.h"

namespace {

// Moves the object one step after the active character and leaves a distance on the x87 stack. The
// speed is worked out first, then the gap to the character decides whether anything moves. With
// waypoints stored, the object flies to the first one, and a new one is added when the character
// loses its clear line to the last. With none stored, a clear line means flying straight at the
// character, and a blocked one starts a new trail.
constexpr float kTrailLeastSpeed = 0.25f;
constexpr uint32_t kTrailMarginBits = 0x38D1B717;  // 0.0001
constexpr uint32_t kTrailKindTall = 2;
constexpr uint32_t kTrailKindFour = 4;
constexpr float kTrailHeightTall = 3.0f;
constexpr float kTrailHeightFour = 1.5f;
constexpr float kTrailHeight = 0.5f;
constexpr uint32_t kTrailState17 = 17;
constexpr uint32_t kTrailState18 = 18;
constexpr uint32_t kTrailState49 = 49;
constexpr uint32_t kTrailState49Animation = 0x0900008A;

float tr_f32(double v) { return static_cast<float>(v); }

// True for kinds 1, 7 and 8 in state 17 or 18, or in state 49 while one particular animation is
// set. A null character gives false.
bool trail_character_in_watched_state(uint32_t ch) {
  if (ch == 0) return false;
  uint32_t kind = ld32(ch + CharacterObject::kKind);
  if (kind != 1 && kind != 7 && kind != 8) return false;
  uint32_t state = ld32(ch + CharacterObject::kState);
  if (state == kTrailState17 || state == kTrailState18) return true;
  // The scene object pointer is followed only in state 49, because the && stops earlier for other
  // states.
  return state == kTrailState49 &&
         ld32(ld32(ch + CharacterObject::kSceneObject) + CharacterScene::kAnimationId) ==
             kTrailState49Animation;
}

// tmp = p with y raised by K1.
void trail_lift(GuestContext& c, GuestVec4 tmp, GuestVec4 p) {
  // The copy comes first so that x, z and w carry over: (0, 0, 10, 1) becomes (0, 1, 10, 1) with
  // K1 = 1.
  tmp.copy_from(p);
  tmp.set(1, tr_f32(c.fprec(static_cast<double>(p.get(1)) + ldf32(guest_data::FloatOne))));
}

}  // namespace

// thiscall -> ST0: the distance to the character (or, with an empty list and a clear line, the
// distance left after flying straight at it).
GUEST_FUNCTION(0x0A2F80, ThirteenModeObject_FollowCharacterTrail) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Character_DistanceToPoint2164, ld32(guest_data::ActiveCharacter));
  double d0 = c.fpop();
  // Dividing by the frame time turns a distance into a rate. A distance of 0.5 with a frame time
  // of 0.5 and a factor of 2 gives v = 0.5 x 2 x 2 = 2.
  double per_frame = c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) /
                             static_cast<double>(ldf32(guest_data::BaseOverFrameRate)));
  // v is compared as the x87 holds it; the speed is one of the routine's float locals, stored
  // before the state factor takes it.
  double v = c.fprec(c.fprec_mul(d0, per_frame) * static_cast<double>(ldf32(guest_data::Float_30B7E0)));
  // The threshold comes from guest data while the floor is a constant. A v equal to the threshold
  // also takes the floor.
  float speed = v <= ldf32(guest_data::FloatQuarter) ? kTrailLeastSpeed : tr_f32(v);
  if (trail_character_in_watched_state(ld32(guest_data::ActiveCharacter))) {
    speed = tr_f32(c.fprec_mul(speed, ldf32(guest_data::FloatOneAndHalf)));
  }
  uint32_t scene = ld32(self + ThirteenModeObject::kSceneObject);
  GuestVec4 cp{ld32(guest_data::ActiveCharacterSceneObject) + CharacterScene::kPosition};
  GuestVec4 op{scene + SceneObjectApi::kPosition};
  double d[3];  // D is not one of the routine's locals: kept
  for (uint32_t i = 0; i < 3; ++i) d[i] = c.fprec_sub(cp.get(i), op.get(i));
  // The squares are added in the order y, z, x. Each sum is rounded to the control word's
  // precision, so another order can change the last bits.
  double d2 = c.fprec_mul(d[1], d[1]);
  d2 = c.fprec_add(d2, c.fprec_mul(d[2], d[2]));
  d2 = c.fprec_add(d2, c.fprec_mul(d[0], d[0]));
  // The negated test also catches a NaN sum, which then counts as distance 0.
  float dist = !(d2 >= static_cast<double>(ldf32(guest_data::FloatZero))) ? 0.0f : tr_f32(c.fprec_sqrt(d2));
  // This exit comes before the guest locals are made, so there is nothing to release.
  if (dist < ldf32(guest_data::Float_3150C4)) {
    c.fpush(dist);
    c.ret(0);
    return;
  }
  GuestLocal work(c, 16, 4);
  GuestLocal first(c, 16, 4);
  GuestVec4 tmp{work.addr()};
  // The trail records this position stored in the object, not the one in the character's scene
  // object; the two can differ.
  uint32_t character_copy = self + ThirteenModeObject::kCharacterPosition;
  if (lds32(self + ThirteenModeObject::kWaypointCount) > 0) {
    GuestVec4 p{first.addr()};
    // The waypoint is copied because it is still needed after the pop below, both for the jump and
    // as the flight target.
    p.copy_from(GuestVec4{self + ThirteenModeObject::kWaypoints});
    c.icall_cdecl(site(2), guest_addr::PointInCameraViewCone, p.get(0), p.get(1), p.get(2), p.get(3));
    if (c.al() == 0) {
      GuestVec4 o{ld32(self + ThirteenModeObject::kSceneObject) + SceneObjectApi::kPosition};
      c.icall_cdecl(site(3), guest_addr::PointInCameraViewCone, o.get(0), o.get(1), o.get(2), o.get(3));
      // The jump needs both the waypoint and the object to be outside the camera's view, so it is
      // not seen on screen.
      if (c.al() == 0) {
        c.icall_this(site(4), guest_addr::ThirteenModeObject_PopWaypoint, self);
        c.icall_this(site(5), guest_addr::SceneObject_SetPosition,
                     ld32(self + ThirteenModeObject::kSceneObject), first.addr());
      }
    }
    trail_lift(c, tmp, p);
    c.icall_this(site(6), guest_addr::ThirteenModeObject_TurnAndMoveTowardsC, self, work.addr(), speed);
    double r = c.fpop();
    // The returned distance is what remains to the waypoint. Once it is small enough the waypoint
    // counts as reached, and the next call heads for the following one.
    if (r < static_cast<double>(ldf32(guest_data::Float_2F61A0))) {
      c.icall_this(site(7), guest_addr::ThirteenModeObject_PopWaypoint, self);
    }
    // The count is read again because the pops above may have changed it. The newest waypoint is
    // at n - 1, so a count of 3 reads index 2.
    int32_t n = lds32(self + ThirteenModeObject::kWaypointCount);
    if (n > 0) {
      trail_lift(c, tmp,
                 GuestVec4{self + ThirteenModeObject::kWaypoints +
                           static_cast<uint32_t>(n - 1) * ThirteenModeObject::kWaypointSize});
      c.icall_cdecl(site(8), guest_addr::ActiveCharacterKindValue);
      float h = tr_f32(c.fpop());
      // The point goes in by value and the result comes back in work, so the lifted waypoint is
      // replaced by the clamped point.
      c.icall_cdecl(site(9), guest_addr::ClampToClearLineFromActiveCharacter, tmp.get(0), tmp.get(1),
                    tmp.get(2), tmp.get(3), work.addr(), std::bit_cast<float>(kTrailMarginBits), h);
      // A nonzero AL means the line is blocked. While the newest waypoint is still in clear sight
      // of the character, no new one is needed.
      if (c.al() != 0) {
        c.icall_this(site(10), guest_addr::ThirteenModeObject_PushWaypoint, self, character_copy);
        // The push was refused because the list is full. The object is put at the clamped point
        // and the oldest waypoint dropped, which has to happen before the second push can find
        // room.
        if (c.al() == 0) {
          c.icall_this(site(11), guest_addr::SceneObject_SetPosition,
                       ld32(self + ThirteenModeObject::kSceneObject), work.addr());
          c.icall_this(site(12), guest_addr::ThirteenModeObject_PopWaypoint, self);
          c.icall_this(site(13), guest_addr::ThirteenModeObject_PushWaypoint, self, character_copy);
        }
      }
    }
    first.release();
    work.release();
    c.fpush(dist);
    c.ret(0);
    return;
  }
  uint32_t kind = ld32(ld32(guest_data::ActiveCharacter) + CharacterObject::kKind);
  // These are the heights that ActiveCharacterKindValue picks from guest data, here as constants:
  // kind 2 gives 3.0, kind 4 gives 1.5, others 0.5.
  float h = kind == kTrailKindTall ? kTrailHeightTall : kind == kTrailKindFour ? kTrailHeightFour : kTrailHeight;
  GuestVec4 o{ld32(self + ThirteenModeObject::kSceneObject) + SceneObjectApi::kPosition};
  c.icall_cdecl(site(14), guest_addr::ClampToClearLineFromActiveCharacter, o.get(0), o.get(1), o.get(2),
                o.get(3), work.addr(), std::bit_cast<float>(kTrailMarginBits), h);
  if (c.al() == 0) {
    trail_lift(c, tmp, GuestVec4{ld32(guest_data::ActiveCharacterSceneObject) + CharacterScene::kPosition});
    c.icall_this(site(15), guest_addr::ThirteenModeObject_TurnAndMoveTowardsC, self, work.addr(), speed);
    double r = c.fpop();
    first.release();
    work.release();
    // This path returns the distance left after the move, whereas the others return the distance
    // measured before it.
    c.fpush(r);
    c.ret(0);
    return;
  }
  c.icall_this(site(16), guest_addr::ThirteenModeObject_PushWaypoint, self, character_copy);
  trail_lift(c, tmp, GuestVec4{character_copy});
  c.icall_this(site(17), guest_addr::ThirteenModeObject_TurnAndMoveTowardsA, self, work.addr(), speed);
  // The result is not used, but it must leave the x87 stack before dist is pushed as the return
  // value.
  c.fpop();
  first.release();
  work.release();
  c.fpush(dist);
  c.ret(0);
}
