// Character D's model orientation step: the body part takes the model record's orientation, the
// two angle parts ease towards the look frame along the direction of travel, turn towards the
// travel or stick heading and tilt with the stick, and the scene object moves to the record.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/character_d/character_d.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"

namespace {

double character_d_mo(uint32_t at) { return static_cast<double>(ldf32(at)); }

// ((x1² + x2²) + x3²) + x0².
double character_d_len2_1230(const GuestContext& c, const double x[4]) {
  // Each sum is rounded to the current x87 precision, so the order of the terms affects the last
  // bits and must stay as it is.
  double s = c.fprec(c.fprec_mul(x[1], x[1]) + c.fprec_mul(x[2], x[2]));
  s = c.fprec(s + c.fprec_mul(x[3], x[3]));
  return c.fprec(s + c.fprec_mul(x[0], x[0]));
}

// x scaled to unit length when its length is above the minimum; x itself otherwise.
void character_d_normalise(const GuestContext& c, double x[4]) {
  double q = character_d_len2_1230(c, x);
  // NaN needs its own test because every ordered comparison with it is false. A vector that is too
  // short also returns unchanged below, before the division by its length.
  if (q < character_d_mo(guest_data::FloatZero) || std::isnan(q)) return;
  double len = c.fprec_sqrt(q);
  if (!(len > character_d_mo(guest_data::NormaliseMinLength))) return;
  double f = c.fprec(character_d_mo(guest_data::FloatOne) / len);
  // The factor keeps x87 precision and each component is rounded to float only when stored. For
  // (4, 0, 0, 0) the length is 4, the factor 0.25 and the result (1, 0, 0, 0).
  for (int k = 0; k < 4; ++k) x[k] = static_cast<float>(c.fprec_mul(x[k], f));
}

double character_d_wrap(GuestContext& c, uint32_t ret, double a) {
  // The angle is narrowed to float because it travels as one stack word, while the result comes
  // back on the x87 stack and must be popped exactly once.
  c.icall_cdecl(ret, guest_addr::WrapAngle, static_cast<float>(a));
  return c.fpop();
}

// Makes a part take its rotation as angles, unlike the body, which gets its own rotation mode.
// Clearing the world-valid byte marks the part's world transform as out of date.
void character_d_set_angle_part(uint32_t part) {
  st8(part + SceneNode::kTransformFlags, CharacterDOrientation::kTransformFlags);
  st8(part + SceneNode::kRotationMode, CharacterDOrientation::kAngleRotationMode);
  st8(part + SceneNode::kWorldValid, 0);
}

}  // namespace

// Takes the character in ecx and no stack arguments. The look frame runs first and may rewrite
// both angle parts; the turn and tilt then start from those eased angles, so the two stages cannot
// be swapped. Guest calls keep their order and site numbers, and pointers are read again from the
// character after calls.
GUEST_FUNCTION(0x11B690, CharacterD_UpdateModelOrientation) {
  uint32_t self = c.g_ecx;
  // Holds twelve 16-byte vector slots and a 64-byte matrix at offset 192. They live in guest
  // memory because the called guest functions take guest addresses.
  GuestLocal locals(c, 16 * 12 + 64, 4);
  uint32_t vbuf = locals.addr();
  uint32_t rbuf = vbuf + 16;
  uint32_t obuf = vbuf + 32;
  uint32_t bvec = vbuf + 48, pvec = vbuf + 64, qvec = vbuf + 80, uvec = vbuf + 96, evec = vbuf + 112;
  uint32_t avec = vbuf + 128;
  uint32_t matrix = vbuf + 192;

  c.vcall(site(1), ld32(self + CharacterD::kModelRecord), CharacterDModelRecord::kSlotGetVelocity, vbuf);
  GuestVec4 vv{vbuf};
  double v0 = vv.get(0), v1 = vv.get(1), v2 = vv.get(2), v3 = vv.get(3);
  // Squared speed of the raw velocity, all four components included. It must be kept from here,
  // since the later copy is normalised and has lost the speed.
  double s = c.fprec(c.fprec(v0 * v0) + c.fprec(v2 * v2));
  s = c.fprec(s + c.fprec(v3 * v3));
  s = c.fprec(s + c.fprec(v1 * v1));

  float h = 0.0f;
  // With the stick below the limit, h stays 0. Otherwise the camera heading is added to make the
  // stick angle relative to the view; a missing owner or camera counts as heading 0.
  if (ldf32(self + CharacterD::kStickMagnitude) > ldf32(guest_data::Float_31C098)) {
    uint32_t owner = ld32(guest_data::CameraOwnerPtr);
    uint32_t camera = owner != 0 ? ld32(owner + CameraOwner::kCurrent) : 0;
    float heading = camera != 0 ? ldf32(camera + CharacterDSetup::kCameraHeading) : 0.0f;
    h = static_cast<float>(c.fprec(character_d_mo(self + CharacterD::kStickAngle) + static_cast<double>(heading)));
  }
  c.icall_this(site(2), guest_addr::Character_TestFlags, self, CharacterDOrientation::kGateFlags);
  bool path_mode = (ld8(self + CharacterD::kMode) & CharacterD::kModePath) != 0;
  uint32_t body = ld32(self + CharacterD::kPart1);
  // The flag test blocks the update only in path mode, while a missing body ends it in any mode.
  // Either way the heading and the scene position keep their old values.
  if ((c.g_eax != 0 && path_mode) || body == 0) {
    locals.release();
    c.ret(0);
    return;
  }
  st8(body + SceneNode::kTransformFlags, CharacterDOrientation::kTransformFlags);
  st8(body + SceneNode::kRotationMode, CharacterDOrientation::kBodyRotationMode);
  st8(body + SceneNode::kWorldValid, 0);
  // The orientation call leaves the address of its result in eax, and the next line passes that
  // on, so no other guest call may come between them.
  c.icall_this(site(3), guest_addr::RollingBody_GetOrientation, ld32(self + CharacterD::kModelRecord), obuf);
  c.icall_this(site(4), guest_addr::SceneObject_SetVector216, ld32(self + CharacterD::kPart1), c.g_eax);
  uint32_t part2 = ld32(self + CharacterD::kPart2);
  if (part2 != 0) character_d_set_angle_part(part2);
  uint32_t part3 = ld32(self + CharacterD::kPart3);
  if (part3 != 0) character_d_set_angle_part(part3);

  uint32_t model = ld32(self + CharacterD::kModelRecord);
  c.vcall(site(5), model, CharacterDModelRecord::kSlotGetVelocity, rbuf);
  double v[4];
  for (int k = 0; k < 4; ++k) v[k] = GuestVec4{rbuf}.get(k);
  character_d_normalise(c, v);

  model = ld32(self + CharacterD::kModelRecord);
  if (path_mode) {
    double thr = character_d_mo(guest_data::FloatThousandth);
    bool moving = false;
    // Written as a negated comparison so that a component equal to the bound counts as moving, as
    // does NaN. A vector of unit length has a component of at least 0.5, so in practice this
    // filters velocities too short to normalise.
    for (int k = 0; k < 4; ++k) moving = moving || !(std::fabs(v[k]) < thr);
    if (moving) {
      double p[4], q[4], a[4], w[4], d[4];
      double scale = character_d_mo(guest_data::Float_2F1A40);
      for (int k = 0; k < 4; ++k) {
        p[k] = GuestVec4{model + CharacterDModelRecord::kPublished}.get(k);
        q[k] = GuestVec4{model + CharacterDModelRecord::kUp}.get(k);
        a[k] = static_cast<float>(c.fprec(v[k] * scale));
      }
      for (int k = 0; k < 4; ++k) {
        // The look point p + a is rounded to float before it is subtracted from p. The result is
        // close to -a but can differ in the last bits, so it must not be shortened to that.
        double b = static_cast<float>(c.fprec(p[k] + a[k]));
        w[k] = static_cast<float>(c.fprec(p[k] - b));
        d[k] = w[k];
      }
      character_d_normalise(c, d);
      double dot = c.fprec(c.fprec(d[3] * q[3]) + c.fprec(d[2] * q[2]));
      dot = c.fprec(dot + c.fprec(d[1] * q[1]));
      dot = c.fprec(dot + c.fprec(d[0] * q[0]));
      // Skips the look frame when the line of sight runs nearly along the up vector, where the two
      // cannot span a stable basis. Travel (0, 3, 0, 0) with up (0, 1, 0, 0) gives a dot product
      // of -1 and is skipped.
      if (!(std::fabs(dot) > character_d_mo(guest_data::Float_31D7D4))) {
        GuestVec4 bv{bvec}, pv{pvec}, qv{qvec}, uv{uvec}, av{avec};
        for (int k = 0; k < 4; ++k) {
          av.set(k, static_cast<float>(a[k]));
          bv.set(k, static_cast<float>(c.fprec(p[k] + a[k])));
          pv.set(k, static_cast<float>(p[k]));
          qv.set(k, static_cast<float>(q[k]));
        }
        uv.set(0, 0.0f);
        uv.set(1, 0.0f);
        uv.set(2, 1.0f);
        uv.set(3, 0.0f);
        // The basis runs from the look point ahead back to the record's position, with the
        // record's up vector and a fixed z axis as the last two arguments.
        c.icall_this(site(6), guest_addr::Matrix_BasisFromPoints, matrix, bvec, pvec, qvec, uvec);
        c.icall_this(site(7), guest_addr::RotationToEuler, matrix, evec, CharacterDOrientation::kEulerOrder);
        part3 = ld32(self + CharacterD::kPart3);
        GuestVec4 ev{evec};
        GuestVec4 rot{part3 + SceneNode::kRotation};
        double ease = character_d_mo(guest_data::Float_2F61A0);
        for (int k = 0; k < 3; ++k) {
          double r = rot.get(k);
          // Wrapping the difference, not the angles, keeps the ease on the wrapped turn. From 0.5
          // towards 1.0 with an ease of 0.5 the new angle is 0.75. Only three values are eased;
          // the fourth stays as the Euler conversion wrote it.
          double wrapped = character_d_wrap(c, site(8 + k), c.fprec(static_cast<double>(ev.get(k)) - r));
          ev.set(k, static_cast<float>(c.fprec(r + c.fprec_mul(ease, wrapped))));
        }
        c.icall_this(site(11), guest_addr::SceneObject_SetVector216, part3, evec);
        // Part 2 receives the rotation eased from part 3's angles, so its own earlier angles are
        // replaced here.
        c.icall_this(site(12), guest_addr::SceneObject_SetVector216, ld32(self + CharacterD::kPart2), evec);
      }
    }
  }

  part3 = ld32(self + CharacterD::kPart3);
  part2 = ld32(self + CharacterD::kPart2);
  bool suspended = (ld8(self + CharacterD::kControlFlags) & CharacterD::kControlSuspended) != 0;
  double d;
  float mag = ldf32(self + CharacterD::kStickMagnitude);
  // The threshold is compared with the squared speed, so it is in squared units too. Travel takes
  // priority over the stick, which steers only when the character is slow.
  if (s > character_d_mo(guest_data::Float_2F0AA4) && !suspended) {
    // The first push is y and the second x, giving atan2(-v0, -v2). Travel along negative z is
    // therefore heading 0, and travel along positive x is minus a quarter turn.
    c.fpush(-v[0]);
    c.fpush(-v[2]);
    x87_op_fpatan(c);
    double travel = character_d_wrap(c, site(13), c.fpop());
    d = character_d_wrap(
        c, site(14), c.fprec_sub(travel, character_d_mo(part3 + SceneNode::kRotation + Vec4::kY)));
  } else if (mag > ldf32(guest_data::Float_2FABC0)) {
    d = character_d_wrap(c, site(15),
                         c.fprec(static_cast<double>(h) - character_d_mo(part3 + SceneNode::kRotation + Vec4::kY)));
  } else {
    d = character_d_mo(guest_data::FloatZero);
  }
  // Part 2 and part 3 angles are worked on as floats, so each sum below is rounded to float when
  // stored.
  float rb[4], rc[4];
  for (int k = 0; k < 4; ++k) {
    rb[k] = GuestVec4{part2 + SceneNode::kRotation}.get(k);
    rc[k] = GuestVec4{part3 + SceneNode::kRotation}.get(k);
  }
  if (!suspended) {
    double f = character_d_mo(guest_data::BaseOverFrameRate);
    double m = mag;
    // The turn is proportional to the remaining angle and scaled by the frame factor. With d =
    // -0.25, gain 2 and factor 0.5 the step is -0.25. Both parts get the same step, so any offset
    // between their headings is kept.
    double dh = c.fprec(f * c.fprec_mul(character_d_mo(guest_data::Float_2FC2A8), d));
    rb[1] = static_cast<float>(c.fprec(rb[1] + dh));
    rc[1] = static_cast<float>(c.fprec(rc[1] + dh));
    double a = -character_d_mo(self + CharacterD::kStickAngle);
    c.fpush(a);
    x87_op_fcos(c);
    double ca = c.fpop();
    c.fpush(a);
    x87_op_fsin(c);
    double sa = c.fpop();
    double tilt = character_d_mo(guest_data::FloatQuarterPi);
    double rate = character_d_mo(guest_data::Float_2F0AA4);
    // The target tilt grows with the stick magnitude and is split between x and z by the cosine
    // and sine of the negated stick angle. A centred stick gives target 0, so the parts ease back
    // upright: with rate 1 and factor 0.5, an x angle of 0.2 becomes 0.1. The error is measured on
    // part 2 only, and part 3 takes the same step.
    double w0 = character_d_wrap(c, site(16), c.fprec(c.fprec(tilt * c.fprec_mul(m, ca)) - rb[0]));
    double t0 = c.fprec(f * c.fprec_mul(rate, w0));
    rb[0] = static_cast<float>(c.fprec(rb[0] + t0));
    rc[0] = static_cast<float>(c.fprec(rc[0] + t0));
    double w2 = character_d_wrap(c, site(17), c.fprec(c.fprec(tilt * c.fprec_mul(m, sa)) - rb[2]));
    double t2 = c.fprec(f * c.fprec_mul(rate, w2));
    rb[2] = static_cast<float>(c.fprec(rb[2] + t2));
    rc[2] = static_cast<float>(c.fprec(rc[2] + t2));
    GuestVec4 r3{part3 + SceneNode::kRotation};
    // Only the three angles are written, leaving the fourth component alone. These are direct
    // stores, so the world-valid byte has to be cleared by hand.
    for (int k = 0; k < 3; ++k) r3.set(k, rc[k]);
    st8(part3 + SceneNode::kWorldValid, 0);
    GuestVec4 r2{part2 + SceneNode::kRotation};
    for (int k = 0; k < 3; ++k) r2.set(k, rb[k]);
    st8(part2 + SceneNode::kWorldValid, 0);
  }
  // Also runs while control is suspended; rc[1] then holds part 3's current heading, including any
  // look-frame ease from this call.
  stf32(self + CharacterD::kHeading, rc[1]);
  uint32_t scene = ld32(self + CharacterD::kSceneObject);
  model = ld32(self + CharacterD::kModelRecord);
  // The scene object follows the record's published position even when turning and tilting are
  // suspended, and its world transform is marked out of date to match.
  GuestVec4{scene + SceneNode::kPosition}.copy_from(GuestVec4{model + CharacterDModelRecord::kPublished});
  st8(scene + SceneNode::kWorldValid, 0);
  locals.release();
  c.ret(0);
}
