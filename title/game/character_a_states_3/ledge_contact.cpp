// Character A's ledge probe (a downward probe ahead, then a level probe at the found height,
// leading to the hanging state 45) and its contact check (a level contact it faces, at the right
// height and, by mode, with the stick pushed towards it, leading to state 44).
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_3/character_a_states_3.h"
#include "title/game/character_base/character_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"

namespace {
namespace CA = CharacterAState;
namespace CS = CharacterAScene;
namespace LH = LedgeHold;
namespace CR = ContactRecord;

constexpr uint32_t kHangState = 45;
constexpr uint32_t kHoldState = 44;
// The downward probe's whole vector is (0, -3.5, 0, 0), so the fraction the probe returns runs
// along this drop from a start raised above the point ahead.
constexpr float kLedgeDrop = -3.5f;
// Offsets from the hanging position up to the ledge point. They are turned by the yaw and then
// subtracted, so 1.2 or 0.4 lowers the anchor and the -1 along z moves it back against the
// heading.
constexpr float kLedgeHighY = 1.2f;
constexpr float kLedgeLowY = 0.4f;
constexpr float kLedgeBack = -1.0f;
constexpr uint32_t kContactProgress = 1u << 16;
constexpr uint32_t kHeldEndingBlocked = 1u << 13;
constexpr uint32_t kHeldSlot = 122;
constexpr uint32_t kHeldCode = 32;
constexpr uint32_t kHeldMode = 2;
constexpr float kHeldValue = 0.5f;
constexpr int32_t kModeStickOnly = -1;

// Rounds twice, first at the precision the FPU control word sets and then to a float. Both steps
// are needed to get the same bits as a computed x87 value that is stored to memory.
float lc_f32(GuestContext& c, double v) { return static_cast<float>(c.fprec(v)); }

// Returns the fraction of the vector at which the scene was met. The callee leaves it on the x87
// stack, so it must be popped exactly once, and it is handed back unrounded for the callers'
// tests.
double scene_probe(GuestContext& c, uint32_t ret, uint32_t start, uint32_t vector) {
  c.icall_std(ret, guest_addr::Character_FindScenePointForPosition, start, vector);
  return c.fpop();
}
}  // namespace

// (param); AL = 1 when state 45 was requested; pops 4.
GUEST_FUNCTION(0x1003B0, CharacterA_CheckLedgeProbeToState45) {
  uint32_t self = c.g_ecx;
  uint32_t param = c.arg(0);
  uint32_t esi = c.g_esi;
  uint32_t scene = ld32(self + CA::kSceneObject);
  uint32_t pos = scene + CS::kPosition;
  bool hang = false;
  {
    GuestLocal h(c, Vec4::kSize, 4);
    GuestLocal q(c, Vec4::kSize, 4);
    GuestLocal v(c, Vec4::kSize, 4);
    c.icall_this(site(1), guest_addr::Character_GetHeadingNegZAxis, self, h.addr());
    float hv[4];
    for (uint32_t k = 0; k < 4; ++k) hv[k] = ldf32(h + 4 * k);
    double ahead = ldf32(guest_data::FloatOneAndHalf);
    double lift = ldf32(guest_data::FloatThree);
    float p[4];
    for (uint32_t k = 0; k < 4; ++k) {
      // Each product is rounded to a float before it is added to the position. Folding the two
      // steps into one could change the last bit of the start point.
      float s = lc_f32(c, ahead * hv[k]);
      p[k] = lc_f32(c, static_cast<double>(ldf32(pos + 4 * k)) + s);
    }
    stf32(q + Vec4::kX, p[0]);
    stf32(q + Vec4::kY, lc_f32(c, static_cast<double>(p[1]) + lift));
    stf32(q + Vec4::kZ, p[2]);
    stf32(q + Vec4::kW, p[3]);
    stf32(v + Vec4::kX, 0.0f);
    stf32(v + Vec4::kY, kLedgeDrop);
    stf32(v + Vec4::kZ, 0.0f);
    stf32(v + Vec4::kW, 0.0f);
    // Scales the fraction to a distance below the raised start. t1 stays at FPU precision for the
    // lower bound, while t1f is the stored float that the upper bound and the later steps use.
    double t1 = c.fprec_mul(scene_probe(c, site(2), q.addr(), v.addr()),
                            ldf32(guest_data::RaisedPointHeight));
    float t1f = static_cast<float>(t1);
    // The negated comparisons let a value equal to either bound through, and a NaN too. Rewriting
    // them as t1 >= low && t1f <= high would refuse the NaN.
    if (!(t1 < ldf32(guest_data::Float_30B1D8)) && !(t1f > ldf32(guest_data::Float_31C758))) {
      stf32(q + Vec4::kX, ldf32(pos + Vec4::kX));
      stf32(q + Vec4::kY, lc_f32(c, static_cast<double>(ldf32(pos + Vec4::kY)) -
                                        c.fprec(static_cast<double>(t1f) + ldf32(guest_data::FloatTenth))));
      stf32(q + Vec4::kZ, ldf32(pos + Vec4::kZ));
      stf32(q + Vec4::kW, ldf32(pos + Vec4::kW));
      // The level probe spans lift times the heading, so multiplying its fraction by lift again
      // gives the distance along the heading: with lift 3, a fraction of 0.25 is 0.75.
      for (uint32_t k = 0; k < 4; ++k) stf32(v + 4 * k, lc_f32(c, lift * hv[k]));
      double t2 = c.fprec_mul(scene_probe(c, site(3), q.addr(), v.addr()), lift);
      if (!(t2 > ldf32(guest_data::FloatTwo))) {
        float t2f = static_cast<float>(t2);
        float r[4];
        // x, y and z round the product to a float before the sum. The w component below keeps its
        // product at FPU precision, so it cannot simply join this loop.
        for (uint32_t k = 0; k < 3; ++k) {
          r[k] = lc_f32(c, static_cast<double>(ldf32(pos + 4 * k)) + lc_f32(c, static_cast<double>(t2f) * hv[k]));
        }
        r[3] = lc_f32(c, static_cast<double>(ldf32(pos + Vec4::kW)) + c.fprec(static_cast<double>(t2f) * hv[3]));
        // The ledge lies t1f below a start that was lift above the position, so its height is lift
        // - t1f over the position: 3 - 1.5 raises the point by 1.5. This unshifted point is stored
        // as the anchor until the rotation below is done.
        float a[4] = {r[0], lc_f32(c, static_cast<double>(r[1]) + c.fprec(lift - t1f)), r[2], r[3]};
        for (uint32_t k = 0; k < 4; ++k) stf32(self + LH::kAnchor + 4 * k, a[k]);
        // A short drop from the raised start means a high ledge, which takes the larger offset and
        // sets bit 0 of the state parameter. A NaN compares false and takes the low one.
        bool high = t1f <= ldf32(guest_data::Float_2FD954);
        uint32_t param2 = high ? (param | 1u) : param;
        // The rotated offset is written over v, whose probe vector is no longer needed by now.
        c.icall_cdecl(site(4), guest_addr::RotateVectorAboutY, v.addr(), 0.0f, high ? kLedgeHighY : kLedgeLowY,
                      kLedgeBack, 0.0f, ldf32(scene + CS::kYaw));
        for (uint32_t k = 0; k < 4; ++k) {
          stf32(self + LH::kAnchor + 4 * k, lc_f32(c, static_cast<double>(a[k]) - ldf32(v + 4 * k)));
        }
        // Taken from the anchor as stored, after its rounding to floats, so that the offset agrees
        // with the anchor in memory.
        for (uint32_t k = 0; k < 4; ++k) {
          stf32(self + LH::kOffset + 4 * k,
                lc_f32(c, static_cast<double>(ldf32(self + LH::kAnchor + 4 * k)) - ldf32(pos + 4 * k)));
        }
        guest_copy(self + LH::kRotation, scene + CS::kOrientation, Vec4::kSize);
        c.icall_this(site(5), guest_addr::Character_SetBehaviourState, self, kHangState, 0u, param2);
        hang = true;
      }
    }
  }
  c.g_esi = esi;
  c.set_al(hang ? 1 : 0);
  c.ret(4);
}

// (mode, height); AL = 1 when every test passed; pops 8. Mode 0 and -1 also need the stick
// pushed towards the contact; -1 requests no state of its own.
GUEST_FUNCTION(0x100020, CharacterA_CheckContactToState44) {
  uint32_t self = c.g_ecx;
  int32_t mode = static_cast<int32_t>(c.arg(0));
  double height = c.arg_f32(1);
  uint32_t scene = ld32(self + CA::kSceneObject);
  uint32_t m = ld32(scene + kCharacterASceneMotionRecord);
  // Sets AL and pops both arguments, so each path must call it once and return straight after.
  auto answer = [&](bool ok) {
    c.set_al(ok ? 1 : 0);
    c.ret(8);
  };
  // A NaN in the table float passes here, because the less-than test is false for it.
  if ((ld32(guest_data::ProgressDerivedBits) & kContactProgress) == 0 ||
      (ld8(m + CR::kFlags) & CR::kContact) == 0 ||
      ldf32(self + CharacterObject::kTableFloats) < ldf32(guest_data::FloatOne)) {
    answer(false);
    return;
  }
  float h[4];
  {
    GuestLocal hl(c, Vec4::kSize, 4);
    c.icall_this(site(1), guest_addr::Character_GetHeadingNegZAxis, self, hl.addr());
    for (uint32_t k = 0; k < 4; ++k) h[k] = ldf32(hl + 4 * k);
  }
  float v[4];
  for (uint32_t k = 0; k < 4; ++k) v[k] = ldf32(m + CR::kVector + 4 * k);
  if (std::fabs(static_cast<double>(v[1])) > ldf32(guest_data::FloatTenth)) {
    answer(false);
    return;
  }
  // The products are summed in the order y, z, w, x with rounding after each step. Another order
  // can change the low bits and so the outcome at the bound.
  double d = c.fprec(c.fprec(c.fprec(c.fprec(static_cast<double>(h[1]) * v[1]) + c.fprec(static_cast<double>(h[2]) * v[2])) +
                             c.fprec(static_cast<double>(h[3]) * v[3])) +
                     c.fprec(static_cast<double>(h[0]) * v[0]));
  // The contact vector has to point against the heading. Heading (0, 0, -1) and vector (0, 0, 1)
  // give d = -1, and values above the bound are refused.
  if (d > ldf32(guest_data::Float_31509C)) {
    answer(false);
    return;
  }
  uint32_t pos = scene + CS::kPosition;
  // Serves both as the height tolerance and as the least stick magnitude.
  double near = ldf32(guest_data::FloatHalf);
  double dy = c.fprec(c.fprec(static_cast<double>(ldf32(pos + Vec4::kY)) + height) -
                      ldf32(m + CR::kPoint + Vec4::kY));
  if (std::fabs(dy) > near) {
    answer(false);
    return;
  }
  // fpatan takes the arctangent of the value pushed first over the one pushed second, so a is
  // atan2(v.x, v.z) and a contact facing +z gives 0.
  c.fpush(v[0]);
  c.fpush(v[2]);
  x87_op_fpatan(c);
  float a = static_cast<float>(c.fpop());
  c.icall_cdecl(site(2), guest_addr::WrapAngle,
                lc_f32(c, static_cast<double>(ldf32(scene + CS::kYaw)) - a));
  // Written before the stick tests, so a refusal from them still leaves the new yaw offset behind.
  stf32(self + SideClearance::kYawOffset, static_cast<float>(c.fpop()));
  if (mode == 0 || mode == kModeStickOnly) {
    if (ldf32(self + CA::kStickMagnitude) < near) {
      answer(false);
      return;
    }
    c.icall_cdecl(site(3), guest_addr::CameraOwner_GetCurrentCamera);
    uint32_t cam = c.g_eax;
    // Without a camera the stick has no direction to be measured against.
    if (cam == 0) {
      answer(false);
      return;
    }
    // Camera angle plus stick angle gives the stick's direction in the scene, which may differ
    // from the contact's angle by a quarter of pi at most, to either side.
    double aim = c.fprec(static_cast<double>(ldf32(cam + CameraModeState::kAngle)) +
                         ldf32(self + CharacterObject::kDelayedStickAngle));
    c.icall_cdecl(site(4), guest_addr::WrapAngle, lc_f32(c, aim - a));
    if (std::fabs(c.fpop()) > ldf32(guest_data::FloatQuarterPi)) {
      answer(false);
      return;
    }
  }
  // Copied only once the tests have passed, but ahead of both endings, so mode -1 gets the guide
  // vector as well.
  guest_copy(self + GuidedDriftState::kGuide, m + CR::kVector, Vec4::kSize);
  // This ending replaces the state request in every mode, including -1, unless the blocking
  // progress bit is set.
  if ((ld16(m + CR::kFlags) & CR::kHeldEnding) != 0 &&
      (ld32(guest_data::ProgressDerivedBits) & kHeldEndingBlocked) == 0) {
    uint32_t cp = m + CR::kPoint;
    float dx = lc_f32(c, static_cast<double>(ldf32(pos + Vec4::kX)) - ldf32(cp + Vec4::kX));
    float dz = lc_f32(c, static_cast<double>(ldf32(pos + Vec4::kZ)) - ldf32(cp + Vec4::kZ));
    float dw = lc_f32(c, static_cast<double>(ldf32(pos + Vec4::kW)) - ldf32(cp + Vec4::kW));
    // The offset is the position minus the contact point, with its y passed as 0.
    c.vcall(site(5), self, kHeldSlot, kHeldCode, 0u, kHeldMode, 0u, 0u, 0u, 0u, dx, 0.0f, dz, dw, kHeldValue,
            guest_data::Data_31C744, 0u);
    answer(true);
    return;
  }
  if (mode != kModeStickOnly) {
    c.icall_this(site(6), guest_addr::Character_SetBehaviourState, self, kHoldState, 1u, static_cast<uint32_t>(mode));
  }
  answer(true);
}
