// Character C's follow camera: a type-15 camera placed behind the character along an eased
// offset, pulled onto the point list, and moved towards its goal by a divisor that recovers after
// the camera came too close.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_c/character_c.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_world_entities_2.h"

namespace {

// A host-side copy of a guest vector, so the camera arithmetic works on fixed values while guest
// memory changes around it.
struct FollowVec {
  float v[4];
};

FollowVec follow_load(uint32_t at) {
  GuestVec4 g{at};
  return {{g.get(0), g.get(1), g.get(2), g.get(3)}};
}

void follow_store(uint32_t at, const FollowVec& f) {
  GuestVec4 g{at};
  for (int i = 0; i < 4; ++i) g.set(i, f.v[i]);
}

// x*x + y*y + z*z, each step as the x87 leaves it.
double follow_square_length(const GuestContext& c, const FollowVec& f) {
  double x = c.fprec(static_cast<double>(f.v[0]) * f.v[0]);
  double y = c.fprec(static_cast<double>(f.v[1]) * f.v[1]);
  double z = c.fprec(static_cast<double>(f.v[2]) * f.v[2]);
  return c.fprec(c.fprec(x + y) + z);
}

// a + k * (b - a) per component.
FollowVec follow_ease(const GuestContext& c, const FollowVec& a, const FollowVec& b, double k) {
  FollowVec r;
  for (int i = 0; i < 4; ++i) {
    double d = c.fprec(static_cast<double>(b.v[i]) - a.v[i]);
    r.v[i] = static_cast<float>(c.fprec(c.fprec(d * k) + a.v[i]));
  }
  return r;
}

// Returns 0 when there is no owner or no current camera. The result goes stale once a camera is
// created, so it must be fetched again then.
uint32_t follow_current_camera() {
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  return owner != 0 ? ld32(owner + CameraOwner::kCurrent) : 0;
}

}  // namespace

// Gets a goal behind the character, corrects it with the point list, and eases the camera there.
// CameraFollowDivisor is guest-global and carries the speed from call to call. A nonzero argument
// keeps the camera at its old height. Without a current camera the function returns before
// changing anything.
GUEST_FUNCTION(0x10F7C0, CharacterC_UpdateCamera) {
  uint32_t self = c.g_ecx;
  uint32_t keep_height = c.arg(0);
  uint32_t cam = follow_current_camera();
  if (cam == 0) {
    c.ret(4);
    return;
  }
  bool created = false;
  if (ld32(cam + CharacterCCamera::kType) != CharacterCCamera::kFollowType) {
    c.icall_cdecl(site(1), guest_addr::CameraCreateByType, CharacterCCamera::kFollowType,
                  CharacterCCamera::kCreateMode, ld32(self + CharacterC::kSceneObject), 0u, 0u);
    cam = ld32(ld32(guest_data::CameraOwnerPtr) + CameraOwner::kCurrent);
    // A new camera starts with the offset already at its goal, so the ease below has no distance
    // to cover.
    GuestVec4{self + CharacterC::kCameraOffset}.copy_from(GuestVec4{self + CharacterC::kCameraOffsetGoal});
    created = true;
  }
  // Read after the possible creation, so the old vectors belong to the camera that will be
  // written.
  const FollowVec old_pos = follow_load(cam + CharacterCCamera::kPosition);
  const FollowVec third = follow_load(cam + CharacterCCamera::kThirdVector);
  const double k_zero = ldf32(guest_data::FloatZero);
  const double k_one = ldf32(guest_data::FloatOne);
  const double k_keep = ldf32(guest_data::Float_2F7754);

  FollowVec e = follow_ease(c, follow_load(self + CharacterC::kCameraOffset),
                            follow_load(self + CharacterC::kCameraOffsetGoal), ldf32(guest_data::Float_315084));
  // Stored for the next call, which goes on easing from here.
  follow_store(self + CharacterC::kCameraOffset, e);

  const uint32_t scene = ld32(self + CharacterC::kSceneObject);
  const FollowVec p = follow_load(scene + CharacterCSetup::kScenePosition);
  FollowVec goal;
  const double k_back = ldf32(guest_data::FloatFour);
  for (int i = 0; i < 4; ++i) {
    // Position minus offset times distance: an offset of 1, a distance of 4 and a position of 10
    // give 6.
    goal.v[i] = static_cast<float>(c.fprec(c.fprec(-static_cast<double>(e.v[i]) * k_back) + p.v[i]));
  }

  // The divisor walks towards its goal; the last small remainder is taken whole.
  double g = ldf32(guest_data::CameraFollowDivisor);
  double diff = c.fprec(k_keep - g);
  double step = ldf32(guest_data::FloatHundredth);
  // When less than this limit remains, the whole remainder becomes the step, so the divisor lands
  // on its goal instead of swinging around it.
  if (std::fabs(ldf64(guest_data::Double_31BE30)) > std::fabs(diff)) step = diff;
  // fabs makes the sign right in both cases, since step may already hold the negative remainder.
  // With a goal of 5, a divisor of 6 and a step of 0.01 the result is 5.99.
  if (diff < k_zero) step = -std::fabs(step);
  // Rounded to a float before use, so the division further down works with the same value that is
  // stored.
  g = static_cast<float>(c.fprec(g + step));
  stf32(guest_data::CameraFollowDivisor, static_cast<float>(g));

  uint8_t found;
  FollowVec nearest{};
  {
    // These guest buffers last until the end of the block, so the answer and the point are copied
    // out before it closes.
    GuestLocal test_point(c, 16), out_point(c, 16), scratch(c, 16), up(c, 16), out_float(c, 4);
    follow_store(test_point.addr(), goal);
    follow_store(up.addr(), FollowVec{{0.0f, 1.0f, 0.0f, 0.0f}});
    c.icall_this(site(2), guest_addr::PointListQuery_FindNearest, self + CharacterC::kPointQuery,
                 test_point.addr(), out_point.addr(), scratch.addr(), up.addr(), 0u, out_float.addr(), 1u);
    found = c.al();
    nearest = follow_load(out_point.addr());
  }
  if (found != 0) {
    FollowVec gap;
    for (int i = 0; i < 4; ++i) gap.v[i] = static_cast<float>(c.fprec(static_cast<double>(nearest.v[i]) - goal.v[i]));
    // The comparison is between squared distances and leaves out w. A goal near enough to its
    // point stays where it is.
    if (follow_square_length(c, gap) > ldf32(guest_data::Float_306484)) {
      FollowVec n;
      for (int i = 0; i < 3; ++i) n.v[i] = static_cast<float>(c.fprec(static_cast<double>(goal.v[i]) - nearest.v[i]));
      n.v[3] = static_cast<float>(k_zero);
      double q = follow_square_length(c, n);
      if (q >= k_zero) {
        double len = c.fprec_sqrt(q);
        // A direction too short to normalise is used at its own length, which avoids dividing by a
        // length near zero.
        if (len > ldf32(guest_data::NormaliseMinLength_2F03A0)) {
          double inv = c.fprec(k_one / len);
          for (int i = 0; i < 4; ++i) n.v[i] = static_cast<float>(c.fprec(n.v[i] * inv));
        }
      }
      for (int i = 0; i < 4; ++i) {
        // Puts the goal k_keep away from the nearest point, on the side where it already was. With
        // the point at 0, the goal at 10 and k_keep 3, the goal becomes 3.
        goal.v[i] = static_cast<float>(c.fprec(c.fprec(n.v[i] * k_keep) + nearest.v[i]));
      }
    }
  }

  FollowVec look;
  FollowVec pos;
  FollowVec third_new;
  if (created) {
    GuestVec4{self + CharacterC::kLookOffset}.copy_from(GuestVec4{self + CharacterC::kLookOffsetGoal});
    look = follow_load(self + CharacterC::kLookOffset);
    for (int i = 0; i < 4; ++i) {
      // This is the ease with a factor of 1. The subtraction and addition are both kept because
      // their rounding can leave a result slightly different from the goal.
      pos.v[i] = static_cast<float>(c.fprec(c.fprec(static_cast<double>(goal.v[i]) - old_pos.v[i]) + old_pos.v[i]));
    }
    third_new = third;
  } else {
    const double k_ease = ldf32(guest_data::Float_2F0AA4);
    look = follow_ease(c, follow_load(self + CharacterC::kLookOffset), follow_load(self + CharacterC::kLookOffsetGoal),
                       k_ease);
    follow_store(self + CharacterC::kLookOffset, look);
    // The camera covers 1/g of the way: from 0 to 8 with g = 4 it reaches 2. A divisor of 1 goes
    // straight to the goal, and larger ones follow more slowly.
    pos = follow_ease(c, old_pos, goal, c.fprec(k_one / g));
    third_new = follow_ease(c, third, follow_load(self + CharacterC::kThirdVectorGoal), k_ease);
  }

  FollowVec near_gap;
  for (int i = 0; i < 4; ++i) near_gap.v[i] = static_cast<float>(c.fprec(static_cast<double>(pos.v[i]) - p.v[i]));
  if (follow_square_length(c, near_gap) < ldf32(guest_data::FloatQuarter)) {
    // The move for this call is already worked out, so the reset counts from the next call, which
    // first steps the divisor on from 1.
    st32(guest_data::CameraFollowDivisor, 0x3F800000u);  // 1.0
  }

  FollowVec target;
  // The target is taken before the old height is put back, so keeping the height changes the eye
  // alone and the camera may tilt.
  for (int i = 0; i < 4; ++i) target.v[i] = static_cast<float>(c.fprec(static_cast<double>(look.v[i]) + pos.v[i]));
  if (keep_height != 0) pos.v[1] = old_pos.v[1];

  c.icall_this(site(3), guest_addr::View_SetVectorsFromArgs, cam, pos.v[0], pos.v[1], pos.v[2], pos.v[3]);
  c.icall_this(site(4), guest_addr::View_SetVector660FromArgs, cam, target.v[0], target.v[1], target.v[2],
               target.v[3]);
  // Written before CameraViewMaths, so that call finds position, target and third vector all from
  // this update.
  follow_store(cam + CharacterCCamera::kThirdVector, third_new);
  c.icall_this(site(5), guest_addr::CameraViewMaths, cam);
  c.ret(4);
}
