// The motion query of the animated model: one sample of a motion key, or the change between two
// samples (translation and rotation scaled by the model's rate, optionally scaled by the node's
// scale and expressed in the frame of one sample's rotation).
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/lists/animated_model.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace {

// A sample is eight floats: four of translation, then the rotation. The loop clears the first
// seven, and w is copied as a raw word from the guest's constant, which makes the rotation the
// identity.
void motion_set_empty(uint32_t sample) {
  for (uint32_t n = 0; n < 7; ++n) stf32(sample + 4 * n, 0.0f);
  st32(sample + MotionSample::kRotation + Vec4::kW, ld32(guest_data::FloatOne));
}

// One row per jump-table body. A count of 1 samples straight into out; 2 asks for two samples and
// their difference.
struct MotionCase {
  uint32_t body;
  uint32_t key;
  uint32_t count;
  // ORed into the sampler's flags only; the later tests on flags use the caller's word.
  uint32_t extra_flags;
  uint32_t frame_sample;  // 0 or 1: which sample's rotation gives the local frame
};

}  // namespace

// out = the sample of a motion key (modes naming one sample) or the change from the first to
// the second sample of a key; AL = the sampler's answer, 8 for a mode above 5.
GUEST_FUNCTION(0x1FB780, AnimatedModel_QueryMotion) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t mode = c.arg(1);
  uint32_t flags = c.arg(2);
  // The compare is unsigned, so 0xFFFFFFFF is turned away too, before mode can index past the jump
  // table.
  if (mode >= MotionQuery::kModes) {
    motion_set_empty(out);
    c.set_al(MotionQuery::kBadMode);
    c.ret(12);
    return;
  }
  const MotionCase cases[] = {
      {QueryMotionCase::kSingleA, guest_data::MotionKey_33A3B8, 1, MotionQuery::kSamplerSingle, 0},
      {QueryMotionCase::kSingleB, guest_data::MotionKey_33A3C0, 1, MotionQuery::kSamplerSingle, 0},
      {QueryMotionCase::kSingleC, guest_data::MotionKey_33A3C8, 1, MotionQuery::kSamplerSingle, 0},
      {QueryMotionCase::kDeltaFromFirst, guest_data::MotionKey_33A3D0, 2, 0, 0},
      {QueryMotionCase::kDeltaMarked, guest_data::MotionKey_33A3D8, 2, MotionQuery::kSamplerFirst, 1},
      {QueryMotionCase::kDeltaFromSecond, guest_data::MotionKey_33A3D8, 2, 0, 1},
  };
  // The table is read from guest memory and the case found by address, so the guest's table, not
  // the order of the rows above, decides what a mode does.
  uint32_t body = ld32(guest_data::AnimatedModel_QueryMotion_JumpTable + 4 * mode);
  const MotionCase* k = nullptr;
  for (const MotionCase& m : cases)
    if (m.body == body) k = &m;
  if (k == nullptr) {
    // The jump target returns to the caller with the 12 argument bytes removed, so no c.ret
    // follows here.
    c.ijump(body, 12);
    return;
  }
  // The rate, scale and local-frame steps below apply to changes only; a single sample stays as
  // the sampler wrote it, with its AL.
  if (k->count == 1) {
    c.icall_this(site(1), guest_addr::AnimatedModel_SampleChannels, self, out,
                 flags | k->extra_flags, k->key, 1u);
    c.ret(12);
    return;
  }
  uint8_t result;
  float eps = ldf32(guest_data::FloatThousandth);
  float one = ldf32(guest_data::FloatOne);
  float rate = ldf32(self + AnimatedModel::kRate);
  {
    // Two samples, four vectors and a matrix, 192 bytes. The enclosing braces release them before
    // c.ret(12) pops the arguments.
    GuestLocal locals(c, 64 + 16 * 4 + 64, 4);
    uint32_t r0 = locals.addr();
    uint32_t r1 = r0 + MotionSample::kSize;
    uint32_t v0 = r1 + MotionSample::kSize;  // four 16-byte locals
    uint32_t v1 = v0 + 16;
    uint32_t v2 = v1 + 16;
    uint32_t v3 = v2 + 16;
    uint32_t matrix = v3 + 16;
    c.icall_this(site(2), guest_addr::AnimatedModel_SampleChannels, self, r0,
                 flags | k->extra_flags, k->key, 2u);
    // Kept now because later calls may overwrite AL.
    result = c.al();
    for (uint32_t n = 0; n < 4; ++n)
      stf32(out + 4 * n, (ldf32(r1 + 4 * n) - ldf32(r0 + 4 * n)) * rate);
    uint32_t a = r0 + MotionSample::kRotation;
    uint32_t b = r1 + MotionSample::kRotation;
    uint32_t out_rot = out + MotionSample::kRotation;
    // The lane test is a negated less-than, so a NaN counts as changed. It goes lane by lane: b =
    // -a is the same rotation but also counts as changed.
    bool unchanged = true;
    for (uint32_t n = 0; n < 4 && unchanged; ++n)
      if (!(std::fabs(ldf32(a + 4 * n) - ldf32(b + 4 * n)) < eps)) unchanged = false;
    if (unchanged) {
      for (uint32_t n = 0; n < 3; ++n) stf32(out_rot + 4 * n, 0.0f);
      stf32(out_rot + Vec4::kW, one);
    } else if ((flags & MotionQuery::kFlagEulerTurn) != 0) {
      c.icall_this(site(3), guest_addr::Transform_GetAngles, a, v0, MotionQuery::kAngleOrder);
      c.icall_this(site(4), guest_addr::Transform_GetAngles, b, v1, MotionQuery::kAngleOrder);
      float d[3];
      uint32_t n = 5;
      // Angles are compared z, y, x, but d is indexed by axis, so v2 still gets x, y, z.
      for (uint32_t axis : {2u, 1u, 0u}) {
        c.icall_cdecl(site(n++), guest_addr::AngleDifference, ldf32(v0 + 4 * axis),
                      ldf32(v1 + 4 * axis));
        d[axis] = static_cast<float>(c.fpop());
      }
      stf32(v2, d[0] * rate);
      stf32(v2 + Vec4::kY, d[1] * rate);
      stf32(v2 + Vec4::kZ, d[2] * rate);
      stf32(v2 + Vec4::kW, ldf32(guest_data::FloatZero) * rate);
      c.icall_this(site(8), guest_addr::QuatFromEuler, out_rot, v2, MotionQuery::kAngleOrder);
    } else {
      float ax = ldf32(a), ay = ldf32(a + Vec4::kY), az = ldf32(a + Vec4::kZ),
            aw = ldf32(a + Vec4::kW);
      float bx = ldf32(b), by = ldf32(b + Vec4::kY), bz = ldf32(b + Vec4::kZ),
            bw = ldf32(b + Vec4::kW);
      // v2 = b times the conjugate of a, the turn that leads from a to b; with a = (0, 0, 0, 1) it
      // is b itself.
      stf32(v2, aw * bx - ax * bw - az * by + ay * bz);
      stf32(v2 + Vec4::kY, aw * by - ax * bz - ay * bw + az * bx);
      stf32(v2 + Vec4::kZ, aw * bz - ay * bx - az * bw + ax * by);
      stf32(v2 + Vec4::kW, aw * bw + ax * bx + ay * by + az * bz);
      // v3 is the identity, so the slerp takes the fraction rate of the turn.
      for (uint32_t m = 0; m < 3; ++m) stf32(v3 + 4 * m, 0.0f);
      stf32(v3 + Vec4::kW, one);
      c.icall_this(site(9), guest_addr::QuatSlerp, v3, out_rot, v2, rate);
    }
    if ((flags & MotionQuery::kFlagScaled) != 0 &&
        (ld8(self + MotionQuery::kTransformFlags) & MotionQuery::kHasScale) != 0) {
      for (uint32_t n = 0; n < 4; ++n)  // x87 products (rounded with the x87's wide exponent), stored
        stf32(out + 4 * n,
              static_cast<float>(c.fprec_mul(ldf32(out + 4 * n), ldf32(self + MotionQuery::kScale + 4 * n))));
    }
    // Done after the scale, so the scale acts along the axes of the unturned vector.
    if ((flags & MotionQuery::kFlagLocalFrame) != 0) {
      uint32_t r = (k->frame_sample == 0 ? r0 : r1) + MotionSample::kRotation;
      float rx = ldf32(r), ry = ldf32(r + Vec4::kY), rz = ldf32(r + Vec4::kZ),
            rw = ldf32(r + Vec4::kW);
      bool identity = std::fabs(rx) < eps && std::fabs(ry) < eps && std::fabs(rz) < eps &&
                      std::fabs(rw - one) < eps;
      if (!identity) {
        // The conjugate undoes the sample's rotation; v0 is free to reuse, as its angles were
        // consumed above.
        stf32(v0, -rx);
        stf32(v0 + Vec4::kY, -ry);
        stf32(v0 + Vec4::kZ, -rz);
        stf32(v0 + Vec4::kW, rw);
        c.icall_this(site(10), guest_addr::QuatToMatrix, matrix, v0);
        GuestVec4{v1}.copy_from({out});
        c.icall_std(site(11), guest_addr::Xgx_VectorTransform, out, v1, matrix);
      }
    }
  }
  c.set_al(result);
  c.ret(12);
}
