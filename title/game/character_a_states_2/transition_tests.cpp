// Character A's ground transition tests: the stick leaving its dead zone, a stop when the stick is
// released at speed, a reversal turn when the stick swings round against the facing, and the
// ground ending just ahead.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/segment_query.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_base/character_object.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"

namespace {

namespace CA = CharacterAState;
namespace IS = CharacterInputSample;

// Four guest-callable tests decide whether character A should leave its present ground movement.
// Three read stick samples and speed values against bounds held in guest data and can request a
// new behaviour state; the fourth casts a segment down ahead of the character and only reports.
// Each helper gives up at the first condition that fails, so the guest calls happen in a fixed
// order that the tests check. Intermediate results go through the context's rounding helpers,
// because a compare can turn on whether a value was kept at x87 precision or stored as f32.
constexpr uint32_t kStateStickMoved = 16;
constexpr uint32_t kStateStop = 22;
constexpr uint32_t kStateReversal = 23;
constexpr uint32_t kLedgeProbeOff = 0x8000;  // bit 15 of +1356
constexpr uint32_t kCameraTypeNoTurn = 3;
constexpr uint32_t kReversalSamples = 23;    // samples 1..23 of the ring
constexpr float kLedgeDrop = -5.0f;
constexpr uint32_t kProbeRecordSize = 208;   // Segment_Set writes up to byte +193

// The argument is narrowed to f32 for the call, but the result is popped from the x87 stack as a
// double, so callers can compare it unrounded. The pop also keeps the stack balanced.
double wrap_angle(GuestContext& c, uint32_t ret, double a) {
  c.icall_cdecl(ret, guest_addr::WrapAngle, static_cast<float>(a));
  return c.fpop();
}

// Returns the guest address of sample k, not a value; callers add the field offset themselves.
uint32_t input_sample(GuestContext& c, uint32_t ret, uint32_t self, uint32_t k) {
  c.icall_this(ret, guest_addr::Character_GetInputSample, self, k);
  return c.g_eax;
}

bool model_flags_test(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::Character_TestModelFlags1Not8, self, 0u);
  return c.al() != 0;
}

// All conditions are strict and written negated, so a value equal to its bound, or a NaN, refuses
// the stop. With the tests' bound of 0.2, a magnitude of 0.2 in sample 0 still counts as held.
bool stop_on_release(GuestContext& c, const GuestSite& site, uint32_t self) {
  if (model_flags_test(c, site(1), self)) return false;
  // Kept unstored for the compare below: rounding it to f32 first could move it onto the bound and
  // change the answer. With tail motion 1.0 and scale 0.25 it is 0.25.
  double v = c.fprec(static_cast<double>(ldf32(self + CA::kTailMotion2092)) * ldf32(self + CA::kSpeedScale));
  double released = ldf32(guest_data::Float_2EE920);
  if (!(ldf32(self + CA::kStickMagnitude) < released)) return false;
  if (!(ldf32(input_sample(c, site(2), self, 0) + IS::kMagnitude) < released)) return false;
  if (!(ldf32(input_sample(c, site(3), self, 1) + IS::kMagnitude) < released)) return false;
  if (!(ldf32(self + CA::kForwardSpeed) > ldf32(guest_data::Float_2F3018))) return false;
  if (!(v < ldf32(guest_data::Float_31C0AC))) return false;
  c.icall_this(site(4), guest_addr::Character_SetBehaviourState, self, kStateStop, 0u, 0u);
  return true;
}

// Checks the cheap conditions on sample 0 first, then walks 23 more samples. The summed turn must
// lie strictly between pi and two pi, while strong deflection to the side of sample 0's direction
// must stay small.
bool reversal_turn(GuestContext& c, const GuestSite& site, uint32_t self) {
  uint32_t s0 = input_sample(c, site(1), self, 0);
  double a = ldf32(s0 + IS::kAngle);
  double first = a;
  double m = ldf32(s0 + IS::kMagnitude);
  double t = c.fprec(static_cast<double>(ldf32(self + CA::kTailMotion2092)) / ldf32(guest_data::BaseOverFrameRate));
  // The guest reads the camera without testing the owner or the camera: without one we treat
  // the type as not 3 and the camera's angle as 0.
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  uint32_t camera = owner != 0 ? ld32(owner + CameraOwner::kCurrent) : 0;
  if (camera != 0 && ld32(camera + CharacterCamera::kType) == kCameraTypeNoTurn) return false;
  if (model_flags_test(c, site(2), self)) return false;
  if (!(m > ldf32(guest_data::FloatTenth))) return false;
  if (!(t < ldf32(guest_data::Float_31C0AC))) return false;
  double cam = camera != 0 ? static_cast<double>(ldf32(camera + CharacterCamera::kHeading)) : 0.0;
  // The camera heading is added to sample 0 only, to compare the stick with the facing. The first
  // turn step below therefore includes it: sample 0 at 2.5, heading 0.5 and sample 1 at 2.3 give
  // 0.7, and 22 further steps of 0.2 bring the sum to 5.1.
  a = static_cast<float>(c.fprec(a + cam));
  uint32_t scene = ld32(self + CA::kSceneObject);
  double away = wrap_angle(c, site(3), c.fprec(a - ldf32(scene + CharacterScene::kYaw)));
  if (!(std::fabs(away) > ldf32(guest_data::Float_2F8EA8))) return false;
  double half = ldf32(guest_data::FloatHalf);
  float sum_turn = 0.0f;
  float sum_side = 0.0f;
  for (uint32_t k = 1; k <= kReversalSamples; ++k) {
    uint32_t sk = input_sample(c, site(4), self, k);
    double angle = ldf32(sk + IS::kAngle);
    double turn = std::fabs(wrap_angle(c, site(5), c.fprec(a - angle)));
    sum_turn = static_cast<float>(c.fprec_add(sum_turn, turn));
    a = angle;
    // The absolute wrapped difference lies between 0 and pi, so its sine is not negative and both
    // sides count alike.
    double off = std::fabs(wrap_angle(c, site(6), c.fprec(first - angle)));
    c.fpush(off);
    x87_op_fsin(c);
    double side = c.fprec_mul(static_cast<double>(ldf32(sk + IS::kMagnitude)), c.fpop());
    // Only the part above one half is summed: magnitude 0.8 at a right angle adds 0.3, while
    // magnitude 0.4 can add nothing at any angle.
    if (side > half) sum_side = static_cast<float>(c.fprec(sum_side + c.fprec(side - half)));
  }
  if (!(sum_side < ldf32(guest_data::FloatThreeTenths))) return false;
  if (!(sum_turn > ldf32(guest_data::FloatPi))) return false;
  if (!(sum_turn < ldf32(guest_data::FloatTwoPi))) return false;
  c.icall_this(site(7), guest_addr::Character_SetBehaviourState, self, kStateReversal, 0u, 0u);
  return true;
}

bool ledge_ahead(GuestContext& c, const GuestSite& site, uint32_t self) {
  if (ld32(self + CA::kInputFlags) & kLedgeProbeOff) return false;
  uint32_t scene = ld32(self + CA::kSceneObject);
  GuestLocal axis(c, Vec4::kSize, 4);
  GuestLocal start(c, Vec4::kSize, 4);
  GuestLocal drop(c, Vec4::kSize, 4);
  GuestLocal record(c, kProbeRecordSize, 4);
  c.icall_this(site(1), guest_addr::Character_GetHeadingNegZAxis, self, axis.addr());
  GuestVec4 h{axis.addr()}, pos{scene + CharacterScene::kPosition}, p{start.addr()}, d{drop.addr()};
  double ahead = ldf32(guest_data::Float_2F7758);
  // With position (10, 2, 20, 1), heading (0, 0, -1, 0), a reach of 0.5 and a lift of 1.0, the
  // start becomes (10, 3, 19.5, 1).
  for (uint32_t i = 0; i < 4; ++i) {
    p.set(i, static_cast<float>(c.fprec(static_cast<double>(pos.get(i)) + c.fprec(ahead * h.get(i)))));
  }
  p.set(1, static_cast<float>(c.fprec(static_cast<double>(p.get(1)) + ldf32(guest_data::Float_31C0B0))));
  d.set(0, 0.0f);
  d.set(1, kLedgeDrop);
  d.set(2, 0.0f);
  d.set(3, 0.0f);
  // The local's memory may hold old stack contents, so this field is cleared before the record is
  // set up.
  st32(record + SegmentQuery::kHitPart, 0);
  c.icall_this(site(2), guest_addr::Segment_Set, record.addr(), start.addr(), drop.addr(), 0u, 0u, 0u, 0u);
  // Both queries work on the same record, so the limit read afterwards reflects the package query
  // and then the object query.
  c.icall_this(site(3), guest_addr::AssetManager_SegmentQueryPackage, guest_data::AssetManager, record.addr(),
               0.0f);
  c.icall_this(site(4), guest_addr::AssetManager_SegmentQueryObjects, guest_data::AssetManager, record.addr());
  return ldf32(record + SegmentQuery::kLimit) > ldf32(guest_data::Float_318268);
}

}  // namespace

// (setState): AL = the stick is out of its dead zone; with setState, state 16 is set.
GUEST_FUNCTION(0xF4970, CharacterA_TestStickMoved) {
  uint32_t self = c.g_ecx;
  uint32_t set_state = c.arg(0);
  bool moved = ldf32(self + CA::kStickMagnitude) > ldf32(guest_data::FloatHundredth);
  if (moved && set_state != 0) {
    c.icall_this(site(1), guest_addr::Character_SetBehaviourState, self, kStateStickMoved, 0u, 0u);
  }
  // Set after the state call, which may change EAX; only the low byte is written.
  c.set_al(moved ? 1 : 0);
  c.ret(4);
}

// EAX = 1 after state 22 was set for a stick released at speed.
GUEST_FUNCTION(0xF49A0, CharacterA_TryStopOnStickRelease) {
  c.g_eax = stop_on_release(c, site, c.g_ecx) ? 1 : 0;
  c.ret(0);
}

// (unused f32): EAX = 1 after state 23 was set for a stick swung round against the facing.
GUEST_FUNCTION(0xF4A50, CharacterA_TryStickReversalTurn) {
  c.g_eax = reversal_turn(c, site, c.g_ecx) ? 1 : 0;
  c.ret(4);
}

// AL = no ground close enough below the point just ahead.
GUEST_FUNCTION(0xF5620, CharacterA_TestLedgeAhead) {
  bool ledge = ledge_ahead(c, site, c.g_ecx);
  c.set_al(ledge ? 1 : 0);
  c.ret(0);
}
