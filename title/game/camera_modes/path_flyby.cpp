// The path-flyby object: waits for the player's character, rides its point list while a camera
// watches it, waits at the end, gives the camera back and remembers in the save data that it is
// done.
#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/game/camera_modes/camera.h"
#include "title/game/camera_modes/camera_vectors.h"
#include "title/game/character_base/character_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"

namespace {

using camera_vec::Vec;

// Set-up takes two of these small steps to get two nearby points: the second places the object and
// the pair gives its facing.
constexpr float kFlybySetupStep = 0.1f;
// Step taken once, on the frame the ride starts, before the camera is created.
constexpr float kFlybyFirstStep = 2.0f;
constexpr uint32_t kFlybyCameraType = 16;
constexpr uint32_t kFlybyCameraMode = 2;
// An index into the character's table of 4-byte entries, so byte offset 504.
constexpr uint32_t kFlybyCharacterSlotRide = 126;
// Serves both as the result that ends the object and, in the set-up, as the index meaning that no
// segment was found.
constexpr int32_t kFlybyFinished = -1;
constexpr uint32_t kFlybyStatusEnd = InterfaceMemberA::kStatusAtEnd;

// Reads the constant from guest memory at each use, so comparisons follow what is stored there and
// not a literal.
double flyby_const(uint32_t addr) { return ldf32(addr); }

// The yaw turned to the direction of the move from `from` to `to` when it is long enough.
void flyby_face_move(GuestContext& c, uint32_t scene, const Vec& from, const Vec& to) {
  camera_vec::Kept d = camera_vec::diff(c, to, from);  // not stored
  // The threshold is a squared length: with 0.0001 stored, the move must be longer than 0.01.
  // Shorter moves leave the yaw as it was, since their direction means little.
  if (camera_vec::length_sq(c, d) > flyby_const(guest_data::FloatTenThousandth)) {
    // Half a turn is added to the arctangent of x over z. A move along +x gives pi/2 + pi, about
    // 4.712; the sum stays within 0 to 2 pi, so no wrapping is needed.
    stf32(scene + CameraTarget::kYaw,
          static_cast<float>(
              c.fprec_add(x87_step::fpatan(c, d[0], d[2]), flyby_const(guest_data::FloatPi))));
  }
}

// A placement value kept between its limits: the upper one tested first.
float flyby_limit(float v, uint32_t upper, float upper_value, uint32_t lower, float lower_value) {
  // The limit tested comes from guest memory but the replacement is a literal from the caller, and
  // a replaced value still goes through the second test. With limits 1 and 50, 60 becomes 50, 0.5
  // becomes 1, and 50 stays.
  if (v > flyby_const(upper)) v = upper_value;
  if (v < flyby_const(lower)) v = lower_value;
  return v;
}

// The record's path step (slot 0) with the same local for both outputs; the status word.
uint32_t flyby_step(GuestContext& c, uint32_t call_site, uint32_t record, float step, uint32_t v) {
  // The call goes through the record's own table, so the record's first word must already hold its
  // vtable, which PathFlybyObject_Create puts there.
  c.vcall(call_site, record, InterfaceMemberA::kSlotStep, step, v, v);
  return c.g_eax;
}

}  // namespace

// EAX = 2, or -1 without placement, for a single ride already done, or without its point list.
GUEST_FUNCTION(0x149D90, PathFlybyObject_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t rec = ld32(self + PathFlybyObject::kModelSet);
  if (rec == 0) {
    c.g_eax = static_cast<uint32_t>(kFlybyFinished);
    c.ret(0);
    return;
  }
  // The placement's flags are added to the object's, so a done bit already set is kept. The merged
  // word is stored before the refusal below and remains even when the set-up fails.
  uint32_t flags = ld32(self + PathFlybyObject::kFlags) | ld32(rec + PathFlybyObject::kSetFlags);
  st32(self + PathFlybyObject::kFlags, flags);
  uint32_t done = PathFlybyObject::kFlagSingleRide | PathFlybyObject::kFlagDone;
  // Both bits are needed to refuse: an object that is done but not limited to a single ride is set
  // up again.
  if ((flags & done) == done) {
    c.g_eax = static_cast<uint32_t>(kFlybyFinished);
    c.ret(0);
    return;
  }
  uint32_t q = self + PathFlybyObject::kQuery;
  uint32_t path = ld32(rec + PathFlybyObject::kSetPath);
  // The segment search works on this record, so its fields are reset first. The index is filled in
  // from the result afterwards.
  st32(q + InterfaceMemberA::kId, path);
  st32(q + InterfaceMemberA::kId2, 0);
  st32(q + InterfaceMemberA::kDistance, 0);
  st32(q + InterfaceMemberA::kFlags, 0);
  c.icall_this(site(1), guest_addr::PointListQuery_SegmentAtDistance, q, path, 0.0f, q + InterfaceMemberA::kStartLength);
  st32(q + InterfaceMemberA::kIndex, c.g_eax);
  // EAX already holds -1, which is also the result wanted, so it is returned as it stands. The
  // scene object and the state have not been touched yet.
  if (c.g_eax == static_cast<uint32_t>(kFlybyFinished)) {
    c.ret(0);
    return;
  }
  Vec a, b;
  {
    // The guest locals last only for this block, so both points are loaded into host values before
    // it closes.
    GuestLocal va(c, Vec4::kSize, 4), vb(c, Vec4::kSize, 4);
    flyby_step(c, site(2), q, kFlybySetupStep, va.addr());
    flyby_step(c, site(3), q, kFlybySetupStep, vb.addr());
    a = camera_vec::load(va.addr());
    b = camera_vec::load(vb.addr());
  }
  uint32_t scene = ld32(self + PathFlybyObject::kSceneObject);
  camera_vec::store(scene + CameraTarget::kPosition, b);
  // The position was written directly into the scene object, so this byte is cleared by hand with
  // it; the riding state does the same.
  st8(scene + CameraTarget::kTransformCurrent, 0);
  flyby_face_move(c, scene, a, b);
  st32(self + PathFlybyObject::kState, 0);
  // The three placement values are kept within 1 to 50, 0.01 to 5 and 0.01 to 10 in turn.
  stf32(self + PathFlybyObject::kParam, flyby_limit(ldf32(rec + PathFlybyObject::kSetParam), guest_data::FloatFifty,
                                                    50.0f, guest_data::FloatOne, 1.0f));
  stf32(self + PathFlybyObject::kSpeed, flyby_limit(ldf32(rec + PathFlybyObject::kSetSpeed), guest_data::FloatFive,
                                                    5.0f, guest_data::FloatHundredth, 0.01f));
  stf32(self + PathFlybyObject::kEndDelay, flyby_limit(ldf32(rec + PathFlybyObject::kSetEndDelay),
                                                       guest_data::FloatTen, 10.0f, guest_data::FloatHundredth, 0.01f));
  c.g_eax = 2;
  c.ret(0);
}

// EAX = 2 while the object carries on, -1 on the frame its ride ends.
GUEST_FUNCTION(0x1473E0, PathFlybyObject_Update) {
  // State 0 waits for the character, 1 rides and 2 counts down. One branch runs per call, so a new
  // state takes effect on the next one, and other state values just return 2. The character is
  // tested first, so a ride or countdown also pauses while there is none.
  uint32_t self = c.g_ecx;
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  uint32_t result = 2;
  uint32_t scene = ld32(self + PathFlybyObject::kSceneObject);
  uint32_t q = self + PathFlybyObject::kQuery;
  uint32_t state = ld32(self + PathFlybyObject::kState);
  if (ch == 0) {
    // No character: nothing moves.
  } else if (state == 0) {
    Vec pos = camera_vec::load(scene + CameraTarget::kPosition);
    camera_vec::Kept d = camera_vec::diff(
        c, camera_vec::load(ld32(ch + CharacterObject::kSceneObject) + CameraTarget::kPosition),
        pos);
    // Compares squared distances: with 100 stored, the character must be nearer than 10, and
    // exactly 10 is still too far.
    if (camera_vec::length_sq(c, d) < flyby_const(guest_data::Float_2FD964)) {
      GuestLocal v(c, Vec4::kSize, 4), r(c, Vec4::kSize, 4), eye(c, Vec4::kSize, 4), look(c, Vec4::kSize, 4);
      camera_vec::store(v.addr(), pos);
      flyby_step(c, site(1), q, kFlybyFirstStep, v.addr());
      c.icall_this(site(2), guest_addr::SceneObject_SetPosition, scene, v.addr());
      c.icall_cdecl(site(3), guest_addr::RotateVectorAboutY, r.addr(), 0.0f, 1.0f, 2.0f, 0.0f,
                    ldf32(scene + CameraTarget::kYaw));
      Vec rv = camera_vec::load(r.addr());
      // Read again after SceneObject_SetPosition, so the camera looks at the new position, while
      // the eye is built from the position before the step. From (0, 3, 0) with a rotated offset
      // of (0.5, 1, 2), the eye is (0.5, 4, 2).
      Vec now = camera_vec::load(scene + CameraTarget::kPosition);
      for (uint32_t i = 0; i < 3; ++i) {
        stf32(eye + 4 * i, static_cast<float>(c.fprec(static_cast<double>(pos[i]) + rv[i])));
        stf32(look + 4 * i, now[i]);
      }
      c.icall_cdecl(site(4), guest_addr::CameraCreateByTypeAt, kFlybyCameraType, kFlybyCameraMode, eye.addr(),
                    look.addr(), scene, 0.0f, 0.0f);
      c.vcall(site(5), ch, kFlybyCharacterSlotRide, 0u);
      st32(self + PathFlybyObject::kState, 1);
    }
  } else if (state == 1) {
    // Taken before the step, because the facing needs both ends of the move.
    Vec old = camera_vec::load(scene + CameraTarget::kPosition);
    Vec v;
    {
      GuestLocal lv(c, Vec4::kSize, 4);
      uint32_t status = flyby_step(c, site(6), q, ldf32(self + PathFlybyObject::kSpeed), lv.addr());
      // The step that reaches the end still moves and turns the object below; only the next call
      // starts counting. With a factor of 30, a delay of 0.05 gives a countdown of 1.5.
      if ((status & kFlybyStatusEnd) != 0) {
        st32(self + PathFlybyObject::kState, 2);
        stf32(self + PathFlybyObject::kCountdown,
              static_cast<float>(c.fprec(flyby_const(guest_data::Float_2F0790) * ldf32(self + PathFlybyObject::kEndDelay))));
      }
      v = camera_vec::load(lv.addr());
    }
    camera_vec::store(scene + CameraTarget::kPosition, v);
    st8(scene + CameraTarget::kTransformCurrent, 0);
    flyby_face_move(c, scene, old, v);
  } else if (state == 2) {
    float left = ldf32(self + PathFlybyObject::kCountdown);
    // Tested before subtracting, so the call that brings the countdown to zero still returns 2 and
    // the one after it finishes.
    if (left > flyby_const(guest_data::FloatZero)) {
      stf32(self + PathFlybyObject::kCountdown,
            static_cast<float>(c.fprec(static_cast<double>(left) - ldf32(guest_data::BaseOverFrameRate))));
    } else {
      c.icall_cdecl(site(7), guest_addr::Camera_SwitchToFollowCamera);
      // This bit is what PathFlybyObject_SerializeDone passes to the save stream and what the
      // set-up tests for a single ride.
      st32(self + PathFlybyObject::kFlags, ld32(self + PathFlybyObject::kFlags) | PathFlybyObject::kFlagDone);
      result = static_cast<uint32_t>(kFlybyFinished);
    }
  }
  c.g_eax = result;
  c.ret(0);
}

// The done bit through the save stream; nothing for an object without placement.
GUEST_FUNCTION(0x147770, PathFlybyObject_SerializeDone) {
  uint32_t self = c.g_ecx;
  if (ld32(self + PathFlybyObject::kModelSet) != 0) {
    c.icall_cdecl(site(1), guest_addr::GetBitStream);
    // EAX is the stream just returned, so no call may come between the two. The mask limits the
    // transfer to the done bit of the flags word.
    c.icall_this(site(2), guest_addr::BitStream_SerializeBits, c.g_eax, PathFlybyObject::kFlagDone,
                 self + PathFlybyObject::kFlags);
  }
  c.ret(0);
}

// The exception frame the title links around the construction has no handler address we know of
// and no effect the caller sees; it is left out.
GUEST_FUNCTION(0x14A000, PathFlybyObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, PathFlybyObject::kSize, 0u);
  uint32_t block = c.g_eax;
  // If the allocation fails, construction is skipped and 0 is returned.
  if (block != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, block);
    // Written after the base construction, so this table is the one that stays. The query record
    // inside the object needs its own table for the virtual path step.
    st32(block, guest_data::PathFlybyObject_vtable);
    st32(block + PathFlybyObject::kQuery, guest_data::InterfaceMemberA_vtable);
  }
  c.g_eax = block;
  c.ret(0);
}

// PathFlybyObject_Create already performs the guest return, so a second ret here would unbalance
// the stack.
GUEST_FUNCTION(0x14A080, PathFlybyObject_CreateForward) { PathFlybyObject_Create(); }

GUEST_FUNCTION(0x149FF0, PathFlybyObject_GetDescriptor) {
  c.g_eax = guest_data::PathFlybyObject_Descriptor;
  c.ret(0);
}
