// Character C's aim point in front of the camera and its three launchers: each fires one object
// from the object factory when its cooldown has run out.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_c/character_c.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_progress_flags.h"

namespace {

// Host copy of four guest floats. Arithmetic on it leaves guest memory alone until launch_store
// writes the result back.
struct LaunchVec {
  float v[4];
};

LaunchVec launch_load(uint32_t at) {
  GuestVec4 g{at};
  return {{g.get(0), g.get(1), g.get(2), g.get(3)}};
}

void launch_store(uint32_t at, const LaunchVec& f) {
  GuestVec4 g{at};
  for (int i = 0; i < 4; ++i) g.set(i, f.v[i]);
}

// The square stays a double rounded by the guest control word. Narrowing it to float here would
// change the later sums.
double launch_sq(const GuestContext& c, float x) { return c.fprec_mul(x, x); }

// Scales d by 1 / its length when q (its square sum) is not below the zero bound and the length
// is above the smallest normalised length.
void launch_normalise(const GuestContext& c, LaunchVec& d, double q) {
  // Written as a negated >= so that an unordered q (NaN) also leaves d as it was; a plain q <
  // bound would let NaN through.
  if (!(q >= ldf32(guest_data::FloatZero))) return;
  double len = c.fprec_sqrt(q);
  // A zero vector stops here: its length 0 is not above the minimum, so d stays zero and the
  // division below is not reached.
  if (!(len > ldf32(guest_data::NormaliseMinLength_2F03A0))) return;
  // The reciprocal is rounded once and then multiplied into each component. Dividing each
  // component by len instead could differ in the last bit.
  double inv = c.fprec(ldf32(guest_data::FloatOne) / len);
  for (int i = 0; i < 4; ++i) d.v[i] = static_cast<float>(c.fprec(d.v[i] * inv));
}

// The square sum over all four components, innermost last: x² + (y² + (z² + w²)).
double launch_sq4(const GuestContext& c, const LaunchVec& d) {
  // The fourth component counts towards the length. For two positions with the same w the
  // difference is 0 there and adds nothing. Each partial sum is rounded, so the grouping is part
  // of the result.
  double zw = c.fprec(launch_sq(c, d.v[2]) + launch_sq(c, d.v[3]));
  double yzw = c.fprec(launch_sq(c, d.v[1]) + zw);
  return c.fprec(launch_sq(c, d.v[0]) + yzw);
}

// a - b per component.
LaunchVec launch_diff(const GuestContext& c, const LaunchVec& a, const LaunchVec& b) {
  LaunchVec r;
  // One operand is widened first, so the subtraction is done in double and rounded by fprec before
  // it is narrowed to float.
  for (int i = 0; i < 4; ++i) r.v[i] = static_cast<float>(c.fprec(static_cast<double>(a.v[i]) - b.v[i]));
  return r;
}

// Read afresh on each call. The same byte decides whether the aim point is updated and whether
// launcher A uses it, so the two agree as long as it does not change between the calls.
bool launch_aim_point_on() {
  return ld8(ld32(guest_data::SettingsBlockPointer) + CharacterCLaunch::kSettingsAimPointOn) != 0;
}

// A cooldown above the zero bound (or unordered with it) still runs.
bool launch_cooling(uint32_t field) { return !(ldf32(field) <= ldf32(guest_data::FloatZero)); }

}  // namespace

// Puts the aim point on the line from the camera through the character point, FloatHundred units
// from the camera. With the camera at (1, 2, 3, 4), the character point at (1, 2, 7, 9) and a
// distance of 100, the difference (0, 0, 4) becomes the unit (0, 0, 1) and the result is (1, 2,
// 103, 4). If the flag, the owner or the current camera is missing, the previously stored point
// stays.
GUEST_FUNCTION(0x110630, CharacterC_UpdateCameraOffsetPoint) {
  uint32_t self = c.g_ecx;
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  if (launch_aim_point_on() && owner != 0 && ld32(owner + CameraOwner::kCurrent) != 0) {
    uint32_t cam = ld32(owner + CameraOwner::kCurrent);
    LaunchVec cp = launch_load(cam + CharacterCCamera::kPosition);
    LaunchVec n = launch_diff(c, launch_load(self + CharacterCLaunch::kCharacterPoint), cp);
    // The w difference is dropped before the length is taken, so it neither affects the unit
    // direction nor the distance, and with a zero bound of 0 the aim point takes its w from the
    // camera.
    n.v[3] = ldf32(guest_data::FloatZero);
    // Grouped as (z² + y²) + x², unlike launch_sq4. With rounding at each step the two orders can
    // give different last bits, so they are not interchangeable.
    double q = c.fprec(c.fprec(launch_sq(c, n.v[2]) + launch_sq(c, n.v[1])) + launch_sq(c, n.v[0]));
    launch_normalise(c, n, q);
    double dist = ldf32(guest_data::FloatHundred);
    LaunchVec aim;
    for (int i = 0; i < 4; ++i) aim.v[i] = static_cast<float>(c.fprec(c.fprec(n.v[i] * dist) + cp.v[i]));
    launch_store(self + CharacterCLaunch::kAimPoint, aim);
  }
  // Pops one 4-byte stack argument, which the function does not read.
  c.ret(4);
}

// Answers 1 both while the cooldown still runs and after a launch; 0 means that the factory gave
// no object. A caller therefore cannot tell from 1 that something was fired.
GUEST_FUNCTION(0x110860, CharacterC_LaunchObjectA) {
  uint32_t self = c.g_ecx;
  if (launch_cooling(self + CharacterCLaunch::kCooldownA)) {
    c.g_eax = 1;
    c.ret(0);
    return;
  }
  // The lowest bit alone picks both the cooldown and the factory key: 0x81 gives 5 and the variant
  // key, 0x80 gives 8 and the normal key.
  bool variant = (ld8(self + CharacterCLaunch::kVariantByte) & 1) != 0;
  // Restarted before the factory is asked, so a failed creation also costs the full wait.
  stf32(self + CharacterCLaunch::kCooldownA, variant ? 5.0f : 8.0f);
  uint32_t scene = ld32(self + CharacterC::kSceneObject);
  uint32_t result = 0;
  {
    // Guest-side buffers, because the called guest functions take addresses. The block ends their
    // lifetime before the result is set and c.ret runs.
    GuestLocal facing(c, 16), start(c, 16), vel(c, 16), orientation(c, 16);
    c.icall_this(site(1), guest_addr::Character_GetRotatedNegZAxis, self, facing.addr());
    GuestVec4{start.addr()}.copy_from(GuestVec4{scene + CharacterCSetup::kScenePosition});
    c.icall_this(site(2), guest_addr::RegisteredObject_CreateFromFactory, self,
                 variant ? CharacterCLaunch::kKeyAVariant : CharacterCLaunch::kKeyA, CharacterCLaunch::kAnySecondKey,
                 start.addr(), 0u, 0u);
    // Kept in a local because g_eax is the shared return register and later calls can overwrite
    // it.
    uint32_t obj = c.g_eax;
    if (obj != 0) {
      LaunchVec v;
      if (launch_aim_point_on()) {
        // Uses the point last stored by CharacterC_UpdateCameraOffsetPoint, so that update has to
        // run first for the direction to be current. If the point coincides with the scene
        // position, the vector stays zero and so does the motion.
        v = launch_diff(c, launch_load(self + CharacterCLaunch::kAimPoint),
                        launch_load(scene + CharacterCSetup::kScenePosition));
        launch_normalise(c, v, launch_sq4(c, v));
      } else {
        // The facing axis is taken as returned, without normalising, so its length carries into
        // the speed.
        v = launch_load(facing.addr());
      }
      double speed = ldf32(guest_data::FloatOneAndHalf);
      LaunchVec s;
      // Both branches are scaled by the same factor: a facing of (-1, 0, 0, 0) with 1.5 gives a
      // motion of (-1.5, 0, 0, 0).
      for (int i = 0; i < 4; ++i) s.v[i] = static_cast<float>(c.fprec(v.v[i] * speed));
      launch_store(vel.addr(), s);
      c.icall_this(site(3), guest_addr::Character_SetMotionFromVector, obj, vel.addr());
      GuestVec4{orientation.addr()}.copy_from(GuestVec4{scene + CharacterCSetup::kSceneOrientation});
      c.icall_this(site(4), guest_addr::ObjectModel_SetVector216, obj, orientation.addr());
      stf32(obj + CharacterCLaunch::kLaunchedFloat1056, 0.05f);
      result = 1;
    }
  }
  c.g_eax = result;
  c.ret(0);
}

namespace {

// Launchers B and C: fire away from the camera from one facing-axis length ahead of the
// character, and use up one unit of their game-progress counter.
void launch_away_from_camera(GuestContext& c, GuestSite site, uint32_t cooldown, float reset, uint32_t key,
                             uint32_t counter, bool count_without_object) {
  uint32_t self = c.g_ecx;
  if (launch_cooling(self + cooldown)) {
    c.g_eax = 1;
    c.ret(0);
    return;
  }
  // As in launcher A, the wait restarts whether or not an object comes out of the factory.
  stf32(self + cooldown, reset);
  uint32_t scene = ld32(self + CharacterC::kSceneObject);
  uint32_t result = 1;
  {
    GuestLocal facing(c, 16), start(c, 16), dir(c, 16), orientation(c, 16);
    c.icall_this(site(1), guest_addr::Character_GetRotatedNegZAxis, self, facing.addr());
    LaunchVec f = launch_load(facing.addr());
    LaunchVec pos = launch_load(scene + CharacterCSetup::kScenePosition);
    LaunchVec s;
    // All four components are added: position (0, 0, 0, 1) and facing (-1, 0, 0, 0) give the start
    // (-1, 0, 0, 1). A facing with a nonzero w would shift the w of the start too.
    for (int i = 0; i < 4; ++i) s.v[i] = static_cast<float>(c.fprec(static_cast<double>(pos.v[i]) + f.v[i]));
    launch_store(start.addr(), s);
    c.icall_this(site(2), guest_addr::RegisteredObject_CreateFromFactory, self, key, CharacterCLaunch::kAnySecondKey,
                 start.addr(), 0u, 0u);
    uint32_t obj = c.g_eax;
    // With count_without_object false, a failed creation returns 0 and leaves the counter alone.
    // With it true, control goes on to lower the counter and answer 1, and the inner test skips
    // the object setup.
    if (obj == 0 && !count_without_object) {
      result = 0;
    } else {
      if (obj != 0) {
        uint32_t owner = ld32(guest_data::CameraOwnerPtr);
        uint32_t cam = owner != 0 ? ld32(owner + CameraOwner::kCurrent) : 0;
        LaunchVec v;
        if (cam != 0) {
          // Measured from the scene position, not from the shifted start point, so the step ahead
          // does not bend the direction.
          v = launch_diff(c, launch_load(scene + CharacterCSetup::kScenePosition),
                          launch_load(cam + CharacterCCamera::kPosition));
          launch_normalise(c, v, launch_sq4(c, v));
        } else {
          // Without a camera there is nothing to fire away from: the object goes along the
          // character's facing axis instead of reading a camera that does not exist.
          v = f;
        }
        // No speed factor is applied here, unlike launcher A; the unit vector itself is the
        // motion.
        launch_store(dir.addr(), v);
        c.icall_this(site(3), guest_addr::Character_SetMotionFromVector, obj, dir.addr());
        GuestVec4{orientation.addr()}.copy_from(GuestVec4{scene + CharacterCSetup::kSceneOrientation});
        c.icall_this(site(4), guest_addr::ObjectModel_SetVector216, obj, orientation.addr());
        stf32(obj + CharacterCLaunch::kLaunchedFloat1056, 0.25f);
      }
      uint32_t at = guest_data::GameProgressRecord + counter;
      // Sixteen-bit arithmetic: 5 becomes 4, and 0 wraps to 0xFFFF without touching the
      // neighbouring halfword.
      st16(at, static_cast<uint16_t>(ld16(at) - 1));
    }
  }
  c.g_eax = result;
  c.ret(0);
}

}  // namespace

// Waits 60 between launches and spends its counter only when an object was created.
GUEST_FUNCTION(0x110B40, CharacterC_LaunchObjectB) {
  launch_away_from_camera(c, site, CharacterCLaunch::kCooldownB, 60.0f, CharacterCLaunch::kKeyB,
                          CharacterCLaunch::kProgressCounterB, false);
}

// Waits 10 between launches and spends its counter even when the factory returns 0, answering 1 in
// that case too.
GUEST_FUNCTION(0x110E00, CharacterC_LaunchObjectC) {
  launch_away_from_camera(c, site, CharacterCLaunch::kCooldownC, 10.0f, CharacterCLaunch::kKeyC,
                          CharacterCLaunch::kProgressCounterC, true);
}
