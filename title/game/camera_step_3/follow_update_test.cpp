/*
 * Runs the follow camera's per-frame update against a small guest memory image and checks what it
 * writes and which guest routines it calls. The base fixture puts constants, a camera, an object
 * and a view record at fixed addresses and puts fakes in place of the routines the update calls.
 * The fakes log their calls, capture arguments and write chosen results through the guest's own
 * pointers, which lets a test inspect the update partway through. Derived fixtures follow the
 * update's order: focus query, approach, ray path, reset placement, steering, orbit distance and
 * angle, probes, arrival. A call site is told from another to the same routine by its return
 * address, an offset from the start of the update. Tests that run the update more than once must
 * put back the fields it changes.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/camera_modes/camera.h"
#include "title/game/camera_step_3/follow_update.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_step_2.h"
#include "title/symbols/game_camera_step_3.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/platform.h"

namespace follow_update_test {

namespace C = FollowUpdateCamera;

// The blocks are at least 0x10000 bytes apart, so camera fields, whose offsets here stay near
// 1000, cannot run into the object or the records. kFocus is the point the fake focus query hands
// back, so a test moves the focus by writing there.
constexpr uint32_t kCam = 0x500000;
constexpr uint32_t kObject = 0x510000;
constexpr uint32_t kVtable = 0x520000;
constexpr uint32_t kRecord = 0x530000;
constexpr uint32_t kFocus = 0x540000;
// The value placed in the camera's vtable; a fake registered at this address receives the update's
// virtual call.
constexpr uint32_t kSlot34 = 0x560000;  // a test routine behind the camera's slot 34
constexpr uint32_t kOwner = 0x570000;

using V4 = std::vector<float>;

// Rounds to 32 bits at the points where the expected arithmetic stores a float. Nested calls mean
// one rounding per step, for instance product first, then sum, which can differ in the last bit
// from rounding the whole expression once.
float f32(double v) { return static_cast<float>(v); }

// The defaults let an update with no flags set run to its end, and derived fixtures replace the
// fakes they want to watch. A fake registered again at the same address takes over from the
// earlier one, so the order is base SetUp first, then the replacements.
class FollowUpdateTest : public GuestTest {
 protected:
  // The constants must be in guest memory before the first run, because the update loads them from
  // there. With an unwritten threshold the comparisons would take other branches.
  void SetUp() override {
    GuestTest::SetUp();
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::FloatHalf, {0.5f});
    put_floats(guest_data::NormaliseMinLength_2F03A0, {1e-6f});
    put_floats(guest_data::Float_2F61A0, {0.25f});
    // The frame time used throughout. A timer at 1.0 therefore reads 0.98 after one update, and a
    // speed of 0.25 gives a step of 0.005.
    stf32(guest_data::BaseOverFrameRate, 0.02f);
    st32(kCam, kVtable);
    // Vtable entries are 32-bit pointers, hence the factor of 4 on the slot index.
    st32(kVtable + 4 * Camera::kSlotLookAtPoint, kSlot34);
    st32(kCam + Camera::kTarget, kObject);
    st32(kCam + Camera::kTuning, kRecord);
    // Starts non-zero so that the clearing at the start of the update can be seen, and so that an
    // early exit can be shown to leave the word alone.
    st32(kCam + C::kProbeFlags, 0xFF);
    put_floats(kFocus, {7.0f, 8.0f, 9.0f, 1.0f});
    // Takes one stack argument, the result buffer, and answers with a pointer to the focus point.
    // It notes the probe flags at the moment of the call, which is how a test sees that they were
    // cleared before the query and not after it.
    slot34_ = &fake(kSlot34, "Slot34").pops(4).returns(kFocus).does(
        [this](GuestContext&, const FakeCall&) { flags_at_query_.push_back(ld32(kCam + C::kProbeFlags)); });
    // The opening's callees, as the main path's entry needs them.
    fake(guest_addr::Item_GetFloat24, "ViewAngle").returns_st0(0.5);
    fake(guest_addr::DampedStepTowards, "Damped").returns_st0(0.5);
    fake(guest_addr::View_SetViewportFromIntRect, "SetViewport").pops(8);
    fake(guest_addr::Item_SetFloatPair104, "SetPair").pops(4);
    // The main path's steering callees; the turn direction bits stay clear by default.
    fake(guest_addr::Camera_StickInputStep, "Stick").pops(8);
    // Answers the current angle unchanged. The turn is the current angle less this answer, so by
    // default the steering has nothing left to turn.
    fake(guest_addr::ApproachAngle, "Approach").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(k.arg_f32(0));
    });
    // Returns a number but does not write through its pointer argument, so the speed field it is
    // asked to move keeps its value unless a test installs a fake that stores one.
    fake(guest_addr::MoveFloatTowards, "Move").returns_st0(0.0);
    // The polar-angle curve and the forward casts answer on the x87 stack (tests that look at
    // them put their own fakes over these).
    fake(guest_addr::PiecewiseFloatCurve, "Curve").returns_st0(1.0);
    fake(guest_addr::Camera_QueryForward, "Segment").returns_st0(1.0);
    // Its ten argument words make the 40 bytes popped: an output pointer, two four-float vectors
    // and a rate. The output pointer comes back in eax, since the caller reads the result through
    // it.
    fake(guest_addr::Camera_ProbeStep, "ProbeStep").pops(40).does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.args[0];
    });
    // The arrival and the common tail.
    fake(guest_addr::Camera_CollideDesiredEye, "PushOut").pops(4).does([](GuestContext& g, const FakeCall& k) {
      // Hands back the buffer it was given without filling it. Tests that care about the
      // pushed-out point install a fake that writes one.
      g.g_eax = k.args[0];
    });
    fake(guest_addr::Camera_EaseTowardsGoals, "Step");
    fake(guest_addr::SceneObject_GetFirstAttachment, "Attachment").returns(0);
    fake(guest_addr::Camera_ApplyTimedEffect, "Effect").pops(12);
    fake(guest_addr::Camera_DebugPrintVectors, "Print").pops(12);
    fake(guest_addr::ReturnFalse, "ReturnFalse");
    fake(guest_addr::CameraViewMaths, "ViewMaths");
    // These two are the bounds a turn must pass before a direction bit is set. At 1000 and -1000
    // the turns in these tests stay between them; the direction test narrows them to 0.1 and -0.1.
    put_floats(guest_data::FloatThousandth, {1000.0f});
    put_floats(guest_data::Float_318B8C, {-1000.0f});
    // Four arguments: output pointer, yaw, polar angle and distance. The fake ignores the angles
    // and writes orbit_point_, so a test chooses where the orbit point lands and checks the
    // arguments separately.
    orbit_ = &fake(guest_addr::Camera_OrbitPoint, "OrbitPoint").pops(16).does(
        [this](GuestContext&, const FakeCall& k) {
          for (size_t i = 0; i < orbit_point_.size(); ++i) stf32(k.args[0] + 4 * static_cast<uint32_t>(i), orbit_point_[i]);
        });
  }
  // Runs one update. The orbit point and centre (which an update rewrites) start every run of a
  // test as they stood before its first.
  int run() {
    // The eight words from kEyeGoal are kept at the first run and written back before later ones.
    // A test that changes either vector after its first run therefore has no effect; it has to set
    // them before that run.
    if (kept_orbit_.empty()) {
      for (uint32_t i = 0; i < 8; ++i) kept_orbit_.push_back(ld32(kCam + Camera::kEyeGoal + 4 * i));
    } else {
      for (uint32_t i = 0; i < 8; ++i) st32(kCam + Camera::kEyeGoal + 4 * i, kept_orbit_[i]);
    }
    return call_this(FollowCamera_Update, kCam);
  }
  // Kept as raw words, so restoring them reproduces the same bits whatever floats they hold.
  std::vector<uint32_t> kept_orbit_;
  FakeGuestFunction* slot34_ = nullptr;
  FakeGuestFunction* orbit_ = nullptr;
  // One entry for each focus query, in call order, written by the default slot 34 fake. A test
  // that gives that fake another action stops the recording.
  std::vector<uint32_t> flags_at_query_;
  V4 orbit_point_ = {0.0f, 0.0f, 0.0f, 0.0f};
};

// The size check returns from this helper before the loop can index past the shorter vector; it
// does not end the calling test. Lanes are compared with gtest's tolerance of four units in the
// last place, so the bit-exact tests compare words instead.
void expect_vec(const V4& got, const V4& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) EXPECT_FLOAT_EQ(got[i], want[i]) << what << " lane " << i;
}

// --- entry ----------------------------------------------------------------------------------

TEST_F(FollowUpdateTest, NoTargetOrNoViewRecordReturnsAtOnce) {
  // The two pointers are tested one at a time. Both are written back at the top of the pass, so
  // exactly one of them is null when the update runs.
  for (uint32_t field : {Camera::kTarget, Camera::kTuning}) {
    st32(kCam + Camera::kTarget, kObject);
    st32(kCam + Camera::kTuning, kRecord);
    st32(kCam + field, 0);
    // Distinct markers in the four registers a callee must preserve. Together with the stack
    // pointer they show that the early exit unwinds the prologue fully.
    c.g_ebx = 0x11;
    c.g_ebp = 0x22;
    c.g_esi = 0x33;
    c.g_edi = 0x44;
    uint32_t esp = c.g_esp;
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(c.g_esp, esp);
    EXPECT_EQ(c.g_ebx, 0x11u);
    EXPECT_EQ(c.g_ebp, 0x22u);
    EXPECT_EQ(c.g_esi, 0x33u);
    EXPECT_EQ(c.g_edi, 0x44u);
    // The probe flags still hold their starting value and no guest routine was called, so both
    // pointer tests come before the clearing and before the focus query.
    EXPECT_EQ(ld32(kCam + C::kProbeFlags), 0xFFu);
    EXPECT_TRUE(call_log().empty());
  }
}

TEST_F(FollowUpdateTest, FocusQueryClearsTheProbeFlagsFirst) {
  c.g_ebp = 0x22;
  // The call pushes a 4-byte return address, so the update starts with ESP four below the value
  // the test sees. Frame addresses below are measured from there.
  uint32_t esp0 = c.g_esp - 4;  // the entry ESP, at the return address
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(c.g_ebp, 0x22u);
  ASSERT_EQ(slot34_->calls().size(), 1u);
  const FakeCall& k = slot34_->calls()[0];
  EXPECT_EQ(k.ret, guest_addr::FollowCamera_Update + 0x8D);
  EXPECT_EQ(k.ecx, kCam);
  // The buffer is the frame's: 68 bytes above the frame base, which lies 188 below the entry ESP.
  EXPECT_EQ(k.args[0], esp0 - 188 + 68);
  // At the fake's entry ESP points at the return address and the single argument follows it, so
  // the caller's frame base is 8 higher. The 188 is 172 bytes of locals plus four pushed registers
  // of 4 bytes.
  EXPECT_EQ(k.esp + 8, esp0 - 188);
  EXPECT_EQ(flags_at_query_, std::vector<uint32_t>{0u});
  EXPECT_EQ(ld32(kCam + C::kProbeFlags), 0u);
}

TEST_F(FollowUpdateTest, UnresolvedFocusQueryStopsTheUpdate) {
  // A null focus pointer must stop the update before either flagged step. With the shift bit set
  // and a shift of 5, an update that went on would have moved the eye's y from 2 to 7, and the
  // approach bit would have caused an orbit call.
  slot34_->returns(0);
  st32(kCam + Camera::kFlags, C::kFlagApproach | C::kFlagShiftY);
  put_floats(kCam + Camera::kEye, {1.0f, 2.0f, 3.0f, 4.0f});
  stf32(kCam + C::kShiftY, 5.0f);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_TRUE(orbit_->calls().empty());
  EXPECT_FLOAT_EQ(ldf32(kCam + Camera::kEye + 4), 2.0f);
}

TEST_F(FollowUpdateTest, HeightShiftRaisesTheFiveVectors) {
  st32(kCam + Camera::kFlags, C::kFlagShiftY);
  stf32(kCam + C::kShiftY, 0.5f);
  const uint32_t fields[] = {Camera::kLookAt, Camera::kCentre, Camera::kEye, Camera::kEyeGoal,
                             Camera::kAuxVector};
  // Read back at the stick input, before the main path moves any of them.
  std::vector<float> seen;
  // The stick input is the first main-path call after the shift, so the fields are captured there.
  // Reading them after the run would show what the later phases made of them.
  fake(guest_addr::Camera_StickInputStep, "Stick").pops(8).does([&](GuestContext&, const FakeCall&) {
    seen.clear();
    for (uint32_t n : fields) seen.push_back(ldf32(kCam + n + 4));
    seen.push_back(ldf32(kCam + Camera::kTypeVector + 4));
  });
  // Gives the five y values 1 to 5 in the order of the list, so a mix-up between fields would
  // show. With a shift of 0.5 they become 1.5 to 5.5, while the up vector's 10 has to stay.
  float y = 1.0f;
  for (uint32_t n : fields) stf32(kCam + n + 4, y++);
  stf32(kCam + Camera::kTypeVector + 4, 10.0f);  // the up vector is not shifted
  run();
  expect_vec(seen, {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 10.0f}, "shifted");
  // Without the bit nothing moves.
  st32(kCam + Camera::kFlags, 0);
  y = 1.0f;
  for (uint32_t n : fields) stf32(kCam + n + 4, y++);
  run();
  expect_vec(seen, {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 10.0f}, "unshifted");
}

// --- approach test --------------------------------------------------------------------------

class ApproachTest : public FollowUpdateTest {
 protected:
  // The base state is an approach in progress: eye at the origin, look-at point 5 away at (3, 0,
  // 4), one second on the timer and a count of 7.
  void SetUp() override {
    FollowUpdateTest::SetUp();
    // The extra bit 0x1 has no part in the approach. It must still be there afterwards, which
    // shows that ending the approach clears its own bit and leaves others.
    st32(kCam + Camera::kFlags, C::kFlagApproach | 0x1);
    // With the height of 1.5 the followed point is (1, 3.5, 3, 4): the height goes onto y, and w
    // is taken over as it stands.
    put_floats(kObject + C::kObjectPosition, {1.0f, 2.0f, 3.0f, 4.0f});
    stf32(kCam + C::kTargetHeight, 1.5f);
    put_floats(kCam + Camera::kEye, {0.0f, 0.0f, 0.0f, 1.0f});
    put_floats(kCam + Camera::kLookAt, {3.0f, 0.0f, 4.0f, 1.0f});
    stf32(kCam + Camera::kPolar, 1.25f);
    stf32(kCam + Camera::kDistance, 6.0f);
    stf32(kCam + C::kApproachTimer, 1.0f);
    st32(kCam + C::kApproachCount, 7);
    // The stored constants differ from the numbers their names suggest, for example 1.5 for half
    // pi and 3.0 for pi. Expected results follow the stored values, so code using a built-in
    // number in their place would give another answer.
    put_floats(guest_data::FloatHundredth, {0.01f});
    put_floats(guest_data::FloatThreeTenths, {0.4f});
    put_floats(guest_data::FloatHalfPi, {1.5f});
    put_floats(guest_data::Float_2EE920, {0.25f});
    put_floats(guest_data::FloatPi, {3.0f});
    st32(guest_data::CameraOwnerPtr, kOwner);
    stf32(kCam + Camera::kViewAngle, 0.9f);
    stf32(kCam + C::kEyeSpeed, 0.2f);
    view_angle_ = &fake(guest_addr::Item_GetFloat24, "ViewAngle").returns_st0(0.75);
    // Adds a fixed 0.125 to the current value whatever the target is. The sum is exact in binary
    // for the inputs used, so the eased fields can be predicted without modelling the damping.
    damped_ = &fake(guest_addr::DampedStepTowards, "Damped").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(static_cast<double>(k.arg_f32(0)) + 0.125);  // current + 0.125
    });
    viewport_ = &fake(guest_addr::View_SetViewportFromIntRect, "SetViewport").pops(8);
    pair_ = &fake(guest_addr::Item_SetFloatPair104, "SetPair").pops(4);
    // The operand arrives in the top x87 register and the result replaces it there. Pushing
    // instead would leave the register stack one deeper than the caller expects.
    asin_ = &fake(guest_addr::Crt_asin, "Asin").does([this](GuestContext& g, const FakeCall&) {
      asin_in_.push_back(g.st(0));
      g.st(0) = 0.5;
    });
    // Stores the new speed through the pointer and returns an unrelated 99. If the update used the
    // returned number, the speed would end at its upper limit in each row of the bounds test.
    move_ = &fake(guest_addr::MoveFloatTowards, "Move").does([this](GuestContext& g, const FakeCall& k) {
      stf32(k.args[0], speed_after_);
      g.fpush(99.0);
    });
    wrap_ = &fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(static_cast<double>(k.arg_f32(0)) * 2.0);
    });
    // Skips the return address and the output pointer to read five floats: the vector to rotate,
    // then the angle. The written result is a fixed vector, so the next rotation's input is known.
    rot_x_ = &fake(guest_addr::RotateVectorAboutX, "RotX").does([this](GuestContext&, const FakeCall& k) {
      rot_x_in_ = floats_at(k.esp + 8, 5);
      put_floats(k.args[0], {0.0f, 0.6f, -0.8f, 0.0f});
    });
    // The rotated vector is returned by address in eax as well as written, because the caller
    // reads it through the returned pointer.
    rot_y_ = &fake(guest_addr::RotateVectorAboutY, "RotY").does([this](GuestContext& g, const FakeCall& k) {
      rot_y_in_ = floats_at(k.esp + 8, 5);
      put_floats(k.args[0], {-0.48f, 0.6f, -0.64f, 0.0f});
      g.g_eax = k.args[0];
    });
    print_ = &fake(guest_addr::Camera_DebugPrintVectors, "Print").pops(12);
    fake(guest_addr::ReturnFalse, "ReturnFalse");
    fake(guest_addr::CameraViewMaths, "ViewMaths");
  }
  FakeGuestFunction *view_angle_ = nullptr, *damped_ = nullptr, *viewport_ = nullptr,
                    *pair_ = nullptr, *asin_ = nullptr, *move_ = nullptr, *wrap_ = nullptr,
                    *rot_x_ = nullptr, *rot_y_ = nullptr, *print_ = nullptr;
  std::vector<double> asin_in_;
  std::vector<float> rot_x_in_, rot_y_in_;
  // What the fake speed routine stores in the speed field; the bounds test varies it.
  float speed_after_ = 0.25f;
};

TEST_F(ApproachTest, OrbitPointTakesTheViewYaw) {
  // The approach ends below a distance of 0.25, so at 5 it carries on.
  orbit_point_ = {3.0f, 0.0f, 4.0f, 1.0f};  // 5 from the eye: the approach goes on
  run();
  ASSERT_EQ(orbit_->calls().size(), 1u);
  const FakeCall& k = orbit_->calls()[0];
  EXPECT_EQ(k.ret, guest_addr::FollowCamera_Update + 0x292);
  EXPECT_EQ(k.ecx, kCam);
  EXPECT_EQ(k.ebx, kCam + Camera::kEyeGoal);
  EXPECT_EQ(k.args[0], kCam + Camera::kEyeGoal);
  // Direction (3, 0, 4) normalised by k = f32(1/5): yaw = atan2(3k, 4k).
  float kk = f32(1.0 / 5.0);
  // Compared as bits, because the yaw passes through a stored 32-bit factor first: k is 1/5
  // rounded to float, and rounding only the final angle could give a neighbouring value.
  EXPECT_EQ(k.args[1], std::bit_cast<uint32_t>(f32(std::atan2(3.0 * kk, 4.0 * kk))));
  EXPECT_NEAR(k.arg_f32(1), 0.6435011f, 1e-6);
  EXPECT_EQ(k.arg_f32(2), 1.25f);
  // The stored distance is 6, and the approach asks for an orbit point half a unit nearer.
  EXPECT_EQ(k.arg_f32(3), 5.5f);  // distance less one half
  EXPECT_EQ(ld32(kCam + Camera::kFlags), C::kFlagApproach | 0x1);
  EXPECT_FLOAT_EQ(ldf32(kCam + C::kApproachTimer), 0.98f);
  EXPECT_EQ(ld32(kCam + C::kApproachCount), 7u);
  // A single focus query shows that the approach did not end; ending it makes a second one.
  EXPECT_EQ(slot34_->calls().size(), 1u);
}

// The normalised x and z of the view direction stay on the x87 stack for the arctangent, the
// factor k is stored: atan2 of (-0.93 k, 5.33 k) from the eye (1.98, 1.02, -1.18) is 0xBE30E412
// at 53 bits and 0xBE30E411 at 24 (worked out with exact fractions rounded per operation).
TEST_F(ApproachTest, OrbitYawIsBitExactAtBothPrecisions) {
  orbit_point_ = {3.0f, 0.0f, 4.0f, 1.0f};
  // Bits 8 and 9 of the x87 control word choose the precision. They are both set in 0x037F and
  // both clear in 0x007F, which rounds each operation to 24 bits.
  for (uint32_t cw : {0x037Fu, 0x007Fu}) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    // Drops the earlier pass's calls so that index 0 is this pass's. Eye, look-at point and flags
    // are rewritten for the same reason: the run before has changed the camera.
    orbit_->clear();
    put_floats(kCam + Camera::kEye, {1.98f, 1.02f, -1.18f, 1.0f});
    put_floats(kCam + Camera::kLookAt, {1.05f, 4.59f, 4.15f, 1.0f});
    st32(kCam + Camera::kFlags, C::kFlagApproach | 0x1);
    run();
    ASSERT_EQ(orbit_->calls().size(), 1u);
    EXPECT_EQ(orbit_->calls()[0].args[1], cw == 0x037F ? 0xBE30E412u : 0xBE30E411u);
  }
}

TEST_F(ApproachTest, EyeOnTheTargetGivesAZeroYaw) {
  // With no direction to normalise, both components passed to the arctangent are zero, and the yaw
  // must be exactly +0, compared here as the word 0.
  put_floats(kCam + Camera::kLookAt, {0.0f, 0.0f, 0.0f, 1.0f});
  orbit_point_ = {3.0f, 0.0f, 4.0f, 1.0f};
  run();
  EXPECT_EQ(orbit_->calls()[0].args[1], 0u);
}

TEST_F(ApproachTest, DistanceOrTimerEndsTheApproach) {
  struct Row {
    float orbit_x;  // orbit point (x, 0, 0): its distance from the eye
    float timer;
    bool ends;
    float timer_after;
  };
  // A distance of 0.2 ends the approach and 0.25 does not, so the test is strictly below. The
  // timer runs down only while above 0: 0.01 becomes -0.01, while 0 and -1 stay as they are.
  // Reaching exactly 0 also ends it, as 0.02 less 0.02 shows.
  for (Row r : {Row{0.2f, 1.0f, true, 0.98f}, Row{0.25f, 1.0f, false, 0.98f},
                Row{0.3f, 0.0f, true, 0.0f}, Row{0.3f, 0.01f, true, -0.01f},
                Row{0.3f, 0.02f, true, 0.0f}, Row{0.3f, -1.0f, true, -1.0f}}) {
    SCOPED_TRACE(r.orbit_x);
    SCOPED_TRACE(r.timer);
    st32(kCam + Camera::kFlags, C::kFlagApproach | 0x1);
    st32(kCam + C::kApproachCount, 7);
    // The easing moves the eye during a run, so it goes back to the origin to keep orbit_x equal
    // to the distance.
    put_floats(kCam + Camera::kEye, {0.0f, 0.0f, 0.0f, 1.0f});
    stf32(kCam + C::kApproachTimer, r.timer);
    orbit_point_ = {r.orbit_x, 0.0f, 0.0f, 1.0f};
    // The fake's call list grows over the rows, so the queries of one run are counted as a
    // difference.
    size_t before = slot34_->calls().size();
    run();
    EXPECT_FLOAT_EQ(ldf32(kCam + C::kApproachTimer), r.timer_after);
    EXPECT_EQ(ld32(kCam + Camera::kFlags), r.ends ? 0x1u : (C::kFlagApproach | 0x1));
    EXPECT_EQ(ld32(kCam + C::kApproachCount), r.ends ? 8u : 7u);
    EXPECT_EQ(slot34_->calls().size() - before, r.ends ? 2u : 1u);
  }
}

TEST_F(ApproachTest, NotANumberTimerLetsTheApproachGoOn) {
  // The orbit point is 0.3 away, beyond the distance limit, so the timer alone decides. A NaN
  // timer fails the ordered comparison and does not count as run out.
  stf32(kCam + C::kApproachTimer, std::nanf(""));
  orbit_point_ = {0.3f, 0.0f, 0.0f, 1.0f};
  run();
  EXPECT_EQ(ld32(kCam + Camera::kFlags), C::kFlagApproach | 0x1);
  // A NaN distance (an eye lane not a number) counts as 0: below the threshold, the end.
  put_floats(kCam + Camera::kEye, {std::nanf(""), 0.0f, 0.0f, 1.0f});
  run();
  EXPECT_EQ(ld32(kCam + Camera::kFlags), 0x1u);
}

TEST_F(ApproachTest, EndPutsThePivotHalfAUnitBeyondTheEye) {
  orbit_point_ = {0.1f, 0.0f, 0.0f, 1.0f};
  put_floats(kCam + Camera::kEye, {1.0f, 2.0f, 3.0f, 5.0f});
  put_floats(kCam + Camera::kLookAt, {4.0f, 2.0f, 7.0f, 1.0f});  // eye - target = (-3, 0, -4)
  // The orbit point is 0.1 from the eye at (1, 2, 3), which ends the approach and exposes the
  // pivot placement.
  orbit_point_ = {1.1f, 2.0f, 3.0f, 1.0f};
  run();
  float k = f32(1.0 / 5.0);
  // The unit vector from the look-at point to the eye is (-0.6, 0, -0.8). Half of it added to the
  // eye gives (0.7, 2, 2.6), and w is the eye's 5. The nested roundings follow the stores between
  // scaling and adding.
  expect_vec(floats_at(kCam + Camera::kAuxVector, 4),
             {f32(f32(f32(-3.0f * k) * 0.5f) + 1.0f), 2.0f, f32(f32(f32(-4.0f * k) * 0.5f) + 3.0f),
              5.0f},
             "pivot");
  EXPECT_NEAR(ldf32(kCam + Camera::kAuxVector), 0.7f, 1e-6);
  EXPECT_NEAR(ldf32(kCam + Camera::kAuxVector + 8), 2.6f, 1e-6);
  ASSERT_EQ(slot34_->calls().size(), 2u);
  const FakeCall& k2 = slot34_->calls()[1];
  EXPECT_EQ(k2.ret, guest_addr::FollowCamera_Update + 0x544);
  // The second query writes into the same frame buffer as the first, so nothing from the first
  // answer may still be needed in it.
  EXPECT_EQ(k2.args[0], slot34_->calls()[0].args[0]);
}

TEST_F(ApproachTest, EndWithTheEyeOnTheTargetKeepsThePivotOnTheEye) {
  // The two points agree in x, y and z and differ in w. No direction can be formed, so the
  // half-unit offset is zero; the pivot's w of 5 shows that it is copied from the eye and not from
  // the look-at point.
  put_floats(kCam + Camera::kEye, {1.0f, 2.0f, 3.0f, 5.0f});
  put_floats(kCam + Camera::kLookAt, {1.0f, 2.0f, 3.0f, 9.0f});
  orbit_point_ = {1.0f, 2.0f, 3.0f, 1.0f};
  run();
  expect_vec(floats_at(kCam + Camera::kAuxVector, 4), {1.0f, 2.0f, 3.0f, 5.0f}, "pivot");
}

// --- approach easing ------------------------------------------------------------------------

TEST_F(ApproachTest, EasingCallsInOrderAndReturnsTwo) {
  orbit_point_ = {3.0f, 0.0f, 4.0f, 1.0f};
  uint32_t esp = c.g_esp;
  c.g_ebp = 0x77;
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(c.g_esp, esp);
  EXPECT_EQ(c.g_ebp, 0x77u);
  // The first Damped eases the view angle and the other three ease the eye's x, y and z. The speed
  // step has to come between them, because the eye's step limit is the frame time multiplied by
  // the new speed.
  std::vector<std::string> want = {"Slot34", "OrbitPoint", "ViewAngle", "Damped", "SetViewport",
                                   "SetPair", "Asin", "Move", "Damped", "Damped", "Damped",
                                   "Wrap", "RotX", "RotY", "Print", "ReturnFalse", "ViewMaths"};
  EXPECT_EQ(call_log(), want);
  uint32_t base = guest_addr::FollowCamera_Update;
  EXPECT_EQ(view_angle_->calls()[0].ret, base + 0x555);
  EXPECT_EQ(view_angle_->calls()[0].ecx, kRecord);
  const auto& d = damped_->calls();
  EXPECT_EQ(d[0].ret, base + 0x574);
  EXPECT_EQ(d[1].ret, base + 0x655);
  EXPECT_EQ(d[2].ret, base + 0x67D);
  EXPECT_EQ(d[3].ret, base + 0x6A9);
  EXPECT_EQ(viewport_->calls()[0].ret, base + 0x595);
  EXPECT_EQ(pair_->calls()[0].ret, base + 0x5AA);
  EXPECT_EQ(asin_->calls()[0].ret, base + 0x5B3);
  EXPECT_EQ(move_->calls()[0].ret, base + 0x606);
  EXPECT_EQ(wrap_->calls()[0].ret, base + 0x6CC);
  EXPECT_EQ(rot_x_->calls()[0].ret, base + 0x70E);
  EXPECT_EQ(rot_y_->calls()[0].ret, base + 0x71B);
  EXPECT_EQ(print_->calls()[0].ret, base + 0x7FD);
  EXPECT_EQ(call_log().size(), 17u);
  EXPECT_EQ(ld8(kCam + 593), 0u);  // the approach path does not mark the view
}

TEST_F(ApproachTest, ViewAngleIsEasedAndHandedBack) {
  run();
  const FakeCall& d = damped_->calls()[0];
  // The angle read from the view record is the current value and the camera's own field is the
  // target. The 0.875 handed back below is 0.75 plus the fake's 0.125.
  EXPECT_EQ(d.arg_f32(0), 0.75f);
  EXPECT_EQ(d.arg_f32(1), 0.9f);
  // The word for 40.0f. The limits passed to the damping are compared as words so that a rounding
  // difference in a literal cannot slip through.
  EXPECT_EQ(d.args[2], 0x42200000u);
  EXPECT_EQ(d.args[3], 0x3D00ADFDu);
  const FakeCall& v = viewport_->calls()[0];
  EXPECT_EQ(v.ecx, kRecord);
  EXPECT_EQ(v.args[0], kOwner + 56);
  EXPECT_EQ(v.arg_f32(1), 0.875f);
  EXPECT_EQ(pair_->calls()[0].ecx, kRecord);
  EXPECT_EQ(pair_->calls()[0].args[0], kOwner + 104);
}

TEST_F(ApproachTest, PitchCentreAndEyeSpeed) {
  // The look direction (0, 3, 4) has length 5, so the arcsine receives 0.6.
  put_floats(kCam + Camera::kLookAt, {0.0f, 3.0f, 4.0f, 1.0f});
  orbit_point_ = {3.0f, 0.0f, 4.0f, 1.0f};
  run();
  // The arcsine takes the normalised y of the view direction.
  ASSERT_EQ(asin_in_.size(), 1u);
  EXPECT_EQ(static_cast<float>(asin_in_[0]), static_cast<float>(3.0f * f32(1.0 / 5.0)));
  // The object stands at y 2 and the target height is 1.5, which gives 3.5.
  expect_vec(floats_at(kCam + Camera::kCentre, 4), {1.0f, 3.5f, 3.0f, 4.0f}, "centre");
  const FakeCall& m = move_->calls()[0];
  EXPECT_EQ(m.args[0], kCam + C::kEyeSpeed);
  // The word for 0.3f, the value the eye speed is moved towards. The step limit is 0.02 x 0.01 =
  // 0.0002.
  EXPECT_EQ(m.args[1], 0x3E99999Au);
  EXPECT_EQ(m.arg_f32(2), f32(0.02f * 0.01f));
}

TEST_F(ApproachTest, EyeSpeedBounds) {
  struct Row {
    float eased, kept;
  };
  // The bound compared against is the stored constant, here 0.4, but the value put in its place is
  // 0.3. So 0.5 becomes 0.3, while 0.4 is not above the bound and stays. Negative speeds become
  // exactly 0.
  for (Row r : {Row{0.5f, 0.3f}, Row{0.4f, 0.4f}, Row{-0.1f, 0.0f}, Row{0.0f, 0.0f},
                Row{0.2f, 0.2f}}) {
    speed_after_ = r.eased;
    // A run can end the approach and clear its bit, so the bit is set again before the next one.
    st32(kCam + Camera::kFlags, C::kFlagApproach);
    run();
    EXPECT_EQ(bits(ldf32(kCam + C::kEyeSpeed)), bits(r.kept)) << r.eased;
  }
  // A NaN speed fails both comparisons and is kept, so neither bound replaces it.
  speed_after_ = std::nanf("");
  st32(kCam + Camera::kFlags, C::kFlagApproach);
  run();
  EXPECT_TRUE(std::isnan(ldf32(kCam + C::kEyeSpeed)));
}

TEST_F(ApproachTest, EyeMovesTowardsTheOrbitPointAxisByAxis) {
  put_floats(kCam + Camera::kEye, {1.0f, 2.0f, 3.0f, 4.0f});
  put_floats(kCam + Camera::kLookAt, {1.0f, 2.0f, 13.0f, 4.0f});
  orbit_point_ = {5.0f, 6.0f, 7.0f, 8.0f};
  speed_after_ = 0.25f;
  run();
  const auto& d = damped_->calls();
  ASSERT_EQ(d.size(), 4u);
  // Calls 1 to 3 take x, y and z in turn: current values 1, 2, 3 and targets 5, 6, 7. The step
  // limit is the frame time multiplied by the speed just stored, 0.02 x 0.25 = 0.005. The eye's w
  // has no call and stays 4.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(d[1 + i].arg_f32(0), 1.0f + i);
    EXPECT_EQ(d[1 + i].arg_f32(1), 5.0f + i);
    EXPECT_EQ(d[1 + i].args[2], 0x41200000u);
    EXPECT_EQ(d[1 + i].arg_f32(3), f32(0.02f * 0.25f));
  }
  expect_vec(floats_at(kCam + Camera::kEye, 4), {1.125f, 2.125f, 3.125f, 4.0f}, "eye");
}

TEST_F(ApproachTest, TargetIsPlacedFromThePitchAndYaw) {
  put_floats(kCam + Camera::kEye, {1.0f, 2.0f, 3.0f, 4.0f});
  put_floats(kCam + Camera::kLookAt, {4.0f, 2.0f, 7.0f, 4.0f});  // yaw atan2(3, 4)
  stf32(kCam + Camera::kPolar, 2.0f);
  orbit_point_ = {5.0f, 6.0f, 7.0f, 8.0f};
  run();
  // Pitch error (2 - 1.5) - 0.5 = 0, wrapped (x2) = 0; eased pitch 0 x 0.25 + 0.5 = 0.5.
  EXPECT_EQ(wrap_->calls()[0].arg_f32(0), 0.0f);
  ASSERT_EQ(rot_x_in_.size(), 5u);
  // The rotation starts from (0, 0, -1, 0), and its angle is the eased pitch.
  expect_vec(rot_x_in_, {0.0f, 0.0f, -1.0f, 0.0f, 0.5f}, "rotate about x");
  const FakeCall& rx = rot_x_->calls()[0];
  const FakeCall& ry = rot_y_->calls()[0];
  // The first rotation writes straight into the stack words that hold the second one's vector.
  // Changing the argument layout of either call would break the other.
  EXPECT_EQ(rx.args[0], ry.esp + 8);  // the output is the next call's vector argument
  expect_vec(rot_y_in_, {0.0f, 0.6f, -0.8f, 0.0f, f32(f32(std::atan2(0.6, 0.8)) + 3.0f)},
             "rotate about y");
  // Target = eased eye + r x distance 6.
  expect_vec(floats_at(kCam + Camera::kLookAt, 4),
             {f32(-0.48f * 6.0f) + 1.125f, f32(0.6f * 6.0f) + 2.125f, f32(-0.64f * 6.0f) + 3.125f,
              4.0f},
             "target");
  const FakeCall& p = print_->calls()[0];
  EXPECT_EQ(p.ecx, kCam);
  EXPECT_EQ(p.args[0], kCam + Camera::kLookAt);
  EXPECT_EQ(p.args[1], kCam + Camera::kEye);
  expect_vec(floats_at(p.args[2], 4), {0.0f, 1.0f, 0.0f, 0.0f}, "up");
}

TEST_F(ApproachTest, ZeroFrameTimeStillPlacesTheTarget) {
  // A frame time of 0 gives the three eye calls a step limit of 0 and must not cut the update
  // short; the look-at point is still placed through both rotations.
  stf32(guest_data::BaseOverFrameRate, 0.0f);
  run();
  for (int i = 1; i < 4; ++i) EXPECT_EQ(damped_->calls()[i].arg_f32(3), 0.0f);
  EXPECT_EQ(rot_y_->calls().size(), 1u);
}

// --- opening and the ray path ---------------------------------------------------------------

class RayPathTest : public FollowUpdateTest {
 protected:
  // The eye lies 10 from the focus point along +z and 6 from the look-at point. The two lengths
  // differ, so a test can tell which of them sets the orbit distance.
  void SetUp() override {
    FollowUpdateTest::SetUp();
    put_floats(guest_data::FloatHalfPi, {1.5f});
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kCam + Camera::kFlags, C::kFlagRayPath);
    stf32(kCam + Camera::kViewAngle, 0.9f);
    put_floats(kFocus, {1.0f, 2.0f, 3.0f, 4.0f});  // P
    put_floats(kCam + Camera::kEye, {1.0f, 2.0f, 13.0f, 6.0f});  // 10 beyond P along z
    put_floats(kCam + Camera::kLookAt, {1.0f, 2.0f, 7.0f, 0.0f});  // 6 from the eye
    stf32(kCam + Camera::kDistance, 8.0f);
    view_angle_ = &fake(guest_addr::Item_GetFloat24, "ViewAngle").returns_st0(0.75);
    damped_ = &fake(guest_addr::DampedStepTowards, "Damped").returns_st0(0.8);
    viewport_ = &fake(guest_addr::View_SetViewportFromIntRect, "SetViewport").pops(8);
    pair_ = &fake(guest_addr::Item_SetFloatPair104, "SetPair").pops(4);
    step_ = &fake(guest_addr::Camera_EaseTowardsGoals, "Step");
    print_ = &fake(guest_addr::Camera_DebugPrintVectors, "Print").pops(12);
    fake(guest_addr::ReturnFalse, "ReturnFalse");
    fake(guest_addr::CameraViewMaths, "ViewMaths");
  }
  FakeGuestFunction *view_angle_ = nullptr, *damped_ = nullptr, *viewport_ = nullptr,
                    *pair_ = nullptr, *step_ = nullptr, *print_ = nullptr;
};

TEST_F(RayPathTest, OpeningEasesTheViewAngleWithItsOwnRate) {
  uint32_t esp = c.g_esp;
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(c.g_esp, esp);
  // The ray path ends without the view maths call that closes the approach path, and it asks for
  // no orbit point.
  std::vector<std::string> want = {"Slot34", "ViewAngle", "Damped", "SetViewport", "SetPair",
                                   "Step", "Print", "ReturnFalse"};
  EXPECT_EQ(call_log(), want);
  uint32_t base = guest_addr::FollowCamera_Update;
  EXPECT_EQ(view_angle_->calls()[0].ret, base + 0x826);
  EXPECT_EQ(view_angle_->calls()[0].ecx, kRecord);
  const FakeCall& d = damped_->calls()[0];
  EXPECT_EQ(d.ret, base + 0x845);
  EXPECT_EQ(d.arg_f32(0), 0.75f);
  EXPECT_EQ(d.arg_f32(1), 0.9f);
  // The word for 20.0f. The approach path eases the same angle with 40.0f, and its step limit is
  // half the one checked on the next line.
  EXPECT_EQ(d.args[2], 0x41A00000u);
  EXPECT_EQ(d.args[3], 0x3D80ADFDu);
  const FakeCall& v = viewport_->calls()[0];
  EXPECT_EQ(v.ret, base + 0x865);
  EXPECT_EQ(v.ecx, kRecord);
  EXPECT_EQ(v.args[0], kOwner + 56);
  EXPECT_EQ(v.arg_f32(1), 0.8f);
  EXPECT_EQ(pair_->calls()[0].ret, base + 0x87A);
  EXPECT_EQ(pair_->calls()[0].ecx, kRecord);
  EXPECT_EQ(pair_->calls()[0].args[0], kOwner + 104);
  EXPECT_EQ(step_->calls()[0].ret, base + 0xB33);
  EXPECT_EQ(step_->calls()[0].ecx, kCam);
  const FakeCall& p = print_->calls()[0];
  EXPECT_EQ(p.ret, base + 0xB4A);
  EXPECT_EQ(p.args[0], kCam + Camera::kLookAt);
  // The second vector printed here is the pivot; the approach path prints the eye in that place.
  EXPECT_EQ(p.args[1], kCam + Camera::kAuxVector);
  expect_vec(floats_at(p.args[2], 4), {0.0f, 1.0f, 0.0f, 0.0f}, "up");
  EXPECT_EQ(ld8(kCam + 593), 0u);
}

TEST_F(RayPathTest, OrbitPointLiesOnTheRayFromTheFocusPoint) {
  struct Row {
    float orbit_distance;  // eye 6 from the target, 10 from P along +z
    float m;
  };
  // The length used is the smaller of the 6 between eye and look-at point and the stored orbit
  // distance: 8 and 6 both give 6, and 5 gives 5. A NaN distance fails the comparison, so 6
  // stands.
  for (Row r : {Row{8.0f, 6.0f}, Row{6.0f, 6.0f}, Row{5.0f, 5.0f}, Row{std::nanf(""), 6.0f}}) {
    SCOPED_TRACE(r.orbit_distance);
    stf32(kCam + Camera::kDistance, r.orbit_distance);
    run();
    // k = f32(1 / 10): the unit direction's z is f32(10 x k) = 1; w = P.w + m x (k x 0).
    expect_vec(floats_at(kCam + Camera::kEyeGoal, 4), {1.0f, 2.0f, 3.0f + r.m, 4.0f}, "orbit");
    // The centre becomes the focus point itself, w included.
    expect_vec(floats_at(kCam + Camera::kCentre, 4), {1.0f, 2.0f, 3.0f, 4.0f}, "centre");
  }
}

TEST_F(RayPathTest, EyeOnTheFocusPointLeavesTheOrbitPointThere) {
  // A zero offset has no direction, so the orbit point stays on the focus point with the focus
  // point's w of 4, not the eye's 9.
  put_floats(kCam + Camera::kEye, {1.0f, 2.0f, 3.0f, 9.0f});
  run();
  expect_vec(floats_at(kCam + Camera::kEyeGoal, 4), {1.0f, 2.0f, 3.0f, 4.0f}, "orbit");
}

TEST_F(RayPathTest, ShortOffsetIsUsedUnnormalised) {
  put_floats(guest_data::NormaliseMinLength_2F03A0, {1.0f});
  put_floats(kCam + Camera::kEye, {1.0f, 2.0f, 3.5f, 9.0f});   // 0.5 from P: not normalised
  put_floats(kCam + Camera::kLookAt, {1.0f, 2.0f, 5.5f, 9.0f});  // la = 2
  run();
  // The offset of 0.5 is under the minimum length of 1 and is scaled as it is: 3 + 2 x 0.5 = 4.
  // Normalising it would have given 5.
  expect_vec(floats_at(kCam + Camera::kEyeGoal, 4), {1.0f, 2.0f, 4.0f, 4.0f}, "orbit");
}

TEST_F(RayPathTest, BitFifteenClearGoesOnToTheMainPath) {
  st32(kCam + Camera::kFlags, 0);
  run();
  // The same easing routine also runs later on the main path, so the check is on the return
  // address of the ray path's own call and not on the number of calls.
  for (const FakeCall& k : step_->calls()) EXPECT_NE(k.ret, guest_addr::FollowCamera_Update + 0xB33);
  EXPECT_EQ(damped_->calls()[0].ret, guest_addr::FollowCamera_Update + 0x845);
}

// --- reset placement ------------------------------------------------------------------------

class ResetTest : public FollowUpdateTest {
 protected:
  // Sets a reset request with the orbit point and centre well away from the origin, so the request
  // bit alone causes the placement. The stored constants give round results: pi is 3, and the
  // eye's offset length is 2.
  void SetUp() override {
    FollowUpdateTest::SetUp();
    put_floats(guest_data::NormaliseMinLength, {0.01f});
    put_floats(guest_data::FloatPi, {3.0f});
    put_floats(guest_data::Float_315094, {0.5f});
    stf64(guest_data::Double_2F8958, 6.25);  // offset length sqrt(6.25) - 0.5 = 2
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kCam + Camera::kFlags, C::kFlagReset | 0x2);
    stf32(kObject + C::kObjectYaw, 0.5f);
    stf32(kCam + Camera::kHeading, 0.25f);
    stf32(kCam + Camera::kPolar, 1.25f);
    stf32(kCam + Camera::kDistance, 8.0f);
    put_floats(kCam + Camera::kEyeGoal, {5.0f, 5.0f, 5.0f, 5.0f});
    put_floats(kCam + Camera::kCentre, {5.0f, 5.0f, 5.0f, 5.0f});
    // These words read as NaN floats until the placement zeroes them, so a missed clear cannot
    // look like success.
    guest_fill32(kCam + Camera::kTargetOffset, 0xFFFFFFFF, 4);
    // The eye orbit moves the focus the second query returns; the pivot orbit puts the pivot
    // 10 beyond the centre along +z.
    orbit_ = &fake(guest_addr::Camera_OrbitPoint, "OrbitPoint").pops(16).does(
        [this](GuestContext&, const FakeCall& k) {
          // The output pointer tells the two placement calls apart. Moving the focus inside the
          // eye's call means the second focus query returns another point, and a placement still
          // using the first answer would fail the position checks.
          if (k.args[0] == kCam + Camera::kEye) {
            put_floats(k.args[0], {-1.0f, -1.0f, -1.0f, -1.0f});
            put_floats(kFocus, {10.0f, 20.0f, 30.0f, 2.0f});
          } else {
            put_floats(k.args[0], {10.0f, 20.0f, 40.0f, 2.0f});
          }
        });
    wrap_ = &fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) {
      // Subtracting 2 makes the wrapped angle differ from the input: 3.5 goes in and 1.5 must
      // appear both in the pivot's orbit call and in the stored heading.
      g.fpush(static_cast<double>(k.arg_f32(0)) - 2.0);
    });
    cast_ = &fake(guest_addr::Camera_QueryForward, "Segment").does([this](GuestContext& g, const FakeCall& k) {
      // Later phases of the same update cast again through this fake, so only the first call's
      // arguments are kept.
      if (cast_args_.empty()) {  // the reset placement's cast, the first of the update
        cast_args_ = floats_at(k.esp + 4, 8);
        cast_ptr_ = ld32(k.esp + 36);
        cast_word_ = ld32(k.esp + 40);
      }
      // Writes 0.5 through the pointer and returns the clear distance on the x87 stack. The
      // placement works with the returned distance: a return of 6 puts the pivot 6 from the
      // centre.
      stf32(ld32(k.esp + 36), 0.5f);
      g.fpush(clear_);
    });
    print_ = &fake(guest_addr::Camera_DebugPrintVectors, "Print").pops(12);
    // The camera as the reset placement leaves it, before the later phases move it again.
    fake(guest_addr::Camera_StickInputStep, "Stick").pops(8).does([this](GuestContext&, const FakeCall&) {
      // Copies the camera byte by byte at the stick input, the first call after the placement,
      // since the phases that follow rewrite several of the same fields.
      snapshot_ = std::vector<uint8_t>(kSnapshotBytes);
      for (uint32_t i = 0; i < kSnapshotBytes; ++i) snapshot_[i] = ld8(kCam + i);
    });
  }
  // Reaches to the end of the probe flag word, at 1008 plus 4 bytes. A field beyond that would
  // need a larger snapshot.
  static constexpr uint32_t kSnapshotBytes = 1012;
  std::vector<uint8_t> snapshot_;
  // A field of the camera as the reset placement left it.
  uint32_t seen32(uint32_t off) const {
    // Puts the word together from its highest byte down, because guest memory is little-endian. If
    // the stick fake has not run the snapshot is empty, and at() throws instead of returning
    // rubbish.
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | snapshot_.at(off + i);
    return v;
  }
  float seenf(uint32_t off) const { return std::bit_cast<float>(seen32(off)); }
  V4 seen4(uint32_t off) const { return {seenf(off), seenf(off + 4), seenf(off + 8), seenf(off + 12)}; }
  // The reset placement's own orbit calls (the eye, then the pivot).
  size_t reset_orbits() {
    // The probe phases also ask for orbit points, so the calls are picked by return address: 0xC6D
    // follows the eye's call and 0xD1B the pivot's.
    size_t n = 0;
    for (const FakeCall& k : orbit_->calls()) {
      if (k.ret == guest_addr::FollowCamera_Update + 0xC6D ||
          k.ret == guest_addr::FollowCamera_Update + 0xD1B) {
        ++n;
      }
    }
    return n;
  }
  FakeGuestFunction *wrap_ = nullptr, *cast_ = nullptr, *print_ = nullptr;
  std::vector<float> cast_args_;
  uint32_t cast_ptr_ = 0, cast_word_ = 0;
  double clear_ = 6.0;
};

TEST_F(ResetTest, NoRequestAndNoDegenerateVectorsChangesNothing) {
  st32(kCam + Camera::kFlags, 0x2);
  // The orbit point remains at (5, 5, 5), so one vector near the origin is not enough to raise a
  // reset.
  put_floats(kCam + Camera::kCentre, {0.0f, 0.0f, 0.0f, 0.0f});  // only one of the two near 0
  run();
  EXPECT_EQ(seen32(Camera::kFlags), 0x2u);
  EXPECT_EQ(reset_orbits(), 0u);
  EXPECT_EQ(seen32(Camera::kTargetOffset), 0xFFFFFFFFu);
}

TEST_F(ResetTest, BothVectorsNearTheOriginRaiseAndServeTheRequest) {
  st32(kCam + Camera::kFlags, 0x2);
  // The squared length is 3 x 0.05 x 0.05 = 0.0075, under the 0.01 limit. The w of 9 would put it
  // far over, so w takes no part in the test.
  put_floats(kCam + Camera::kEyeGoal, {0.05f, 0.05f, 0.05f, 9.0f});  // 0.0075 < 0.01
  put_floats(kCam + Camera::kCentre, {0.0f, 0.0f, 0.0f, 9.0f});
  run();
  EXPECT_EQ(reset_orbits(), 2u);
  EXPECT_EQ(seen32(Camera::kFlags), 0x2u);  // served and cleared again
}

TEST_F(ResetTest, PlacementCallsInOrder) {
  run();
  std::vector<std::string> want = {"Slot34", "ViewAngle", "Damped", "SetViewport", "SetPair",
                                   "OrbitPoint", "Slot34", "Wrap", "OrbitPoint", "Segment",
                                   "Print", "Stick"};
  std::vector<std::string> log = call_log();
  // The log must be at least as long as the expected list before it is cut; otherwise resize would
  // pad it with empty names.
  ASSERT_GE(log.size(), want.size());
  log.resize(want.size());  // the reset placement, up to the stick input that follows it
  EXPECT_EQ(log, want);
  uint32_t base = guest_addr::FollowCamera_Update;
  const FakeCall& eye = orbit_->calls()[0];
  EXPECT_EQ(eye.ret, base + 0xC6D);
  EXPECT_EQ(eye.ecx, kCam);
  EXPECT_EQ(eye.args[0], kCam + Camera::kEye);
  EXPECT_EQ(eye.arg_f32(1), 0.25f);
  EXPECT_EQ(eye.arg_f32(2), 1.25f);
  EXPECT_EQ(eye.arg_f32(3), 8.0f);
  EXPECT_EQ(slot34_->calls()[1].ret, base + 0xC7C);
  EXPECT_EQ(wrap_->calls()[0].ret, base + 0xCED);
  EXPECT_EQ(wrap_->calls()[0].arg_f32(0), 3.5f);  // object yaw + pi
  const FakeCall& pivot = orbit_->calls()[1];
  EXPECT_EQ(pivot.ret, base + 0xD1B);
  EXPECT_EQ(pivot.args[0], kCam + Camera::kAuxVector);
  EXPECT_EQ(pivot.arg_f32(1), 1.5f);
  EXPECT_FLOAT_EQ(seenf(Camera::kHeading), 1.5f);
  EXPECT_EQ(cast_->calls()[0].ret, base + 0xDCC);
  // The cast starts at the centre and carries the whole offset to the pivot, (0, 0, 10), not a
  // unit vector. Its w is 0.
  expect_vec(cast_args_, {10.0f, 20.0f, 30.0f, 2.0f, 0.0f, 0.0f, 10.0f, 0.0f}, "cast");
  // The first query's buffer lies at frame offset 68, so adding 152 - 68 gives the frame slot that
  // receives the cast's fraction.
  EXPECT_EQ(cast_ptr_, slot34_->calls()[0].args[0] + 152 - 68);
  EXPECT_EQ(cast_word_, 0u);
  const FakeCall& p = print_->calls()[0];
  EXPECT_EQ(p.ret, base + 0x1157);
  EXPECT_EQ(p.args[0], kCam + Camera::kCentre);
  EXPECT_EQ(p.args[1], kCam + Camera::kEye);
  EXPECT_EQ(p.args[2], kCam + Camera::kTypeVector);
}

TEST_F(ResetTest, PivotIsPulledInFrontOfAnObstruction) {
  struct Row {
    double clear;
    float z;  // the pivot's z: centre 30 + the distance along the unit cast direction
  };
  // Clear distances of 6 and 4 are used as they are, while 3 is cut by a half to 2.5. For 1.5 that
  // gives 1, and a clear distance of 1 also ends at 1 and not at 0.5.
  for (Row r : {Row{6.0, 36.0f}, Row{4.0, 34.0f}, Row{3.0, 32.5f}, Row{1.0, 31.0f},
                Row{1.5, 31.0f}}) {
    SCOPED_TRACE(r.clear);
    // The placement clears its request and the orbit fake moves the focus, so both are set again
    // for each row.
    st32(kCam + Camera::kFlags, C::kFlagReset | 0x2);
    put_floats(kFocus, {7.0f, 8.0f, 9.0f, 1.0f});
    clear_ = r.clear;
    run();
    const V4 pivot = {10.0f, 20.0f, r.z, 2.0f};
    expect_vec(seen4(Camera::kAuxVector), pivot, "pivot");
    // The pulled-in pivot, not the one the orbit routine returned, also becomes the orbit point
    // and the placement copy.
    expect_vec(seen4(Camera::kEyeGoal), pivot, "orbit point");
    expect_vec(seen4(C::kPlacementCopy), pivot, "placement copy");
    expect_vec(seen4(Camera::kLookAt), {10.0f, 20.0f, 30.0f, 2.0f}, "target");
    expect_vec(seen4(Camera::kCentre), {10.0f, 20.0f, 30.0f, 2.0f}, "centre");
    // The eye offset words are the prologue's zeros: the eye ends on the target.
    expect_vec(seen4(Camera::kEye), {10.0f, 20.0f, 30.0f, 2.0f}, "eye");
    EXPECT_EQ(seen32(Camera::kFlags), 0x2u);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(seen32(Camera::kTargetOffset + 4 * i), 0u);
  }
}

TEST_F(ResetTest, EyeSitsTheOffsetLengthShortOfTheTarget) {
  // A focus query that also fills the 16 bytes after its buffer gives the eye offset a direction.
  slot34_->does([this](GuestContext&, const FakeCall& k) {
    // The words after the 16-byte query buffer are the frame's next vector, which the placement
    // uses as the eye's offset direction. A length of 4 normalises to (0, 0, 1), so the eye ends
    // at 30 - 2 = 28; the 7 in w does not reach the result.
    put_floats(k.args[0] + 16, {0.0f, 0.0f, 4.0f, 7.0f});
  });
  run();
  // Unit offset (0, 0, 1) scaled by sqrt(6.25) - 0.5 = 2; the w part is 2 x (k x 0).
  expect_vec(seen4(Camera::kEye), {10.0f, 20.0f, 28.0f, 2.0f}, "eye");
}

// --- stick input and turn steering ---------------------------------------------------------

class SteerTest : public FollowUpdateTest {
 protected:
  // Places the orbit point so that the bearing is atan2(3, 4), about 0.6435, far from the object's
  // yaw target of 3.25. Both stored bearings, 1 and -1, differ from these, so the second argument
  // of a turn call shows which mode made it.
  void SetUp() override {
    FollowUpdateTest::SetUp();
    put_floats(guest_data::NormaliseMinLength, {0.01f});
    put_floats(guest_data::FloatPi, {3.0f});
    put_floats(guest_data::Float_2EE920, {2.0f});
    put_floats(guest_data::FloatTenth, {0.1f});
    put_floats(guest_data::Float_2F0AA4, {0.5f});
    put_floats(guest_data::Float_2F7758, {0.01f});
    put_floats(guest_data::Float_2F7768, {3.0f});
    put_floats(guest_data::Float_2F61A8, {5.0f});
    put_floats(guest_data::ProximityStrengthScale, {0.001f});
    st32(guest_data::CameraOwnerPtr, kOwner);
    stf32(kObject + C::kObjectYaw, 0.25f);  // yaw target 3.25
    put_floats(kCam + Camera::kEyeGoal, {4.0f, 8.0f, 5.0f, 1.0f});  // P - orbit = (3, 0, 4, 0)
    stf32(kCam + Camera::kDistance, 8.0f);
    stf32(kCam + C::kBearing14, 1.0f);
    stf32(kCam + C::kBearing10, -1.0f);
    stick_ = &fake(guest_addr::Camera_StickInputStep, "Stick").pops(8).does(
        [this](GuestContext&, const FakeCall& k) {
          // The routine gets two output pointers, the distance step and the turn delta, which are
          // neighbouring words in the update's frame. The second address is kept as an anchor from
          // which later checks reach other frame slots.
          turn_addr_ = k.args[1];
          stf32(k.args[0], 0.5f);
          stf32(k.args[1], stick_turn_);
        });
    approach_ = &fake(guest_addr::ApproachAngle, "Approach").does([this](GuestContext& g, const FakeCall& k) {
      // The turn is the bearing less this answer, so an offset of 0.25 must show up as a turn of
      // -0.25.
      g.fpush(approach_offset_ + k.arg_f32(0));
    });
    wrap_ = &fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(k.arg_f32(0));
    });
    fake(guest_addr::PiecewiseFloatCurve, "Curve").does([this](GuestContext& g, const FakeCall&) {
      // The curve is the first call after the steering, so the turn slot is read here before the
      // frame can be used for anything else.
      turn_seen_ = ldf32(turn_addr_);
      g.fpush(1.0);
    });
  }
  // The turn delta as the steering left it, read when the next phase starts.
  float turn() { return turn_seen_; }
  FakeGuestFunction *stick_ = nullptr, *approach_ = nullptr, *wrap_ = nullptr;
  // Starts as NaN, so a comparison with turn() fails if the update left before reaching the curve.
  float turn_seen_ = std::nanf("");
  uint32_t turn_addr_ = 0;
  float stick_turn_ = 0.0f;
  double approach_offset_ = 0.0;  // ApproachAngle answers cur + this
  const float bearing_ = f32(std::atan2(3.0, 4.0));
};

TEST_F(SteerTest, StickInputAndBearing) {
  st32(kCam + Camera::kFlags, C::kFlagTurnBearing14);
  run();
  const FakeCall& k = stick_->calls()[0];
  EXPECT_EQ(k.ret, guest_addr::FollowCamera_Update + 0x1168);
  EXPECT_EQ(k.ecx, kCam);
  // Frame offsets 56 and 60; the checks that use turn_addr_ rely on the second one.
  EXPECT_EQ(k.args[1], k.args[0] + 4);  // frame+56, frame+60
  EXPECT_EQ(approach_->calls()[0].arg_f32(0), bearing_);
}

TEST_F(SteerTest, FixedBearingModesSetTheOrbitDistance) {
  approach_offset_ = 0.25;
  // Three turn requests at once: bit 14 is served first and its single call turns towards its own
  // stored bearing of 1. The others make no call.
  st32(kCam + Camera::kFlags, C::kFlagTurnBearing14 | C::kFlagTurnYaw11 | C::kFlagTurnSmall);
  run();
  ASSERT_EQ(approach_->calls().size(), 1u);
  const FakeCall& a = approach_->calls()[0];
  EXPECT_EQ(a.ret, guest_addr::FollowCamera_Update + 0x1226);
  EXPECT_EQ(a.arg_f32(1), 1.0f);
  EXPECT_EQ(a.args[2], 0x3D4CCCCDu);
  EXPECT_EQ(a.args[3], 0x3D80ADFDu);
  EXPECT_FLOAT_EQ(turn(), -0.25f);
  // Bit 14 sets the orbit distance to 15 and bit 11, in the second half, to 12, both replacing the
  // 8 from the setup.
  EXPECT_EQ(ldf32(kCam + Camera::kDistance), 15.0f);
  EXPECT_TRUE(wrap_->calls().empty());

  st32(kCam + Camera::kFlags, C::kFlagTurnYaw11);
  run();
  ASSERT_EQ(wrap_->calls().size(), 1u);
  EXPECT_EQ(wrap_->calls()[0].ret, guest_addr::FollowCamera_Update + 0x1262);
  // The target is the object's yaw 0.25 plus the stored pi of 3, wrapped before it is used as the
  // turn's goal.
  EXPECT_EQ(wrap_->calls()[0].arg_f32(0), 3.25f);
  const FakeCall& b = approach_->calls()[1];
  EXPECT_EQ(b.ret, guest_addr::FollowCamera_Update + 0x127B);
  EXPECT_EQ(b.arg_f32(1), 3.25f);
  EXPECT_EQ(b.args[2], 0x3D4CCCCDu);
  EXPECT_EQ(b.args[3], 0x3D80ADFDu);
  EXPECT_EQ(ldf32(kCam + Camera::kDistance), 12.0f);
  EXPECT_FLOAT_EQ(turn(), -0.25f);
}

TEST_F(SteerTest, BearingTenTurnsOnlyWhileTheStickIsQuiet) {
  approach_offset_ = 0.25;
  st32(kCam + Camera::kFlags, C::kFlagTurnBearing10 | C::kFlagNearDistance);
  // The stick's size is what counts: -0.001 is within 0.004 and lets the bearing turn run, and its
  // value is replaced by the turn.
  stick_turn_ = -0.001f;  // below dt x 2 x 0.1 = 0.004
  run();
  ASSERT_EQ(approach_->calls().size(), 1u);
  const FakeCall& a = approach_->calls()[0];
  EXPECT_EQ(a.ret, guest_addr::FollowCamera_Update + 0x12F0);
  EXPECT_EQ(a.arg_f32(1), -1.0f);
  EXPECT_EQ(a.args[2], 0x3DCCCCCDu);
  EXPECT_EQ(a.args[3], 0x3D00ADFDu);
  EXPECT_FLOAT_EQ(turn(), -0.25f);
  // The near-distance bit makes this mode also set the orbit distance to 5. The second half leaves
  // the bit out, and the stick overrides the turn, so 8 stays.
  EXPECT_EQ(ldf32(kCam + Camera::kDistance), 5.0f);
  stick_turn_ = 0.01f;
  st32(kCam + Camera::kFlags, C::kFlagTurnBearing10);
  stf32(kCam + Camera::kDistance, 8.0f);
  run();
  EXPECT_EQ(approach_->calls().size(), 1u);
  EXPECT_EQ(turn(), 0.01f);
  EXPECT_EQ(ldf32(kCam + Camera::kDistance), 8.0f);
}

TEST_F(SteerTest, AutomaticModeWaitsForTheOptionAndTheHoldOff) {
  stick_turn_ = 0.03f;
  run();  // option word 0: the stick value stands
  EXPECT_EQ(turn(), 0.03f);
  EXPECT_TRUE(approach_->calls().empty());
  // The remaining runs use the automatic turn, which stays off while this word is 0.
  st32(guest_data::CameraOptionFlag, 1);
  stick_turn_ = 1.0f;  // above dt x 2: the hold-off restarts
  run();
  EXPECT_EQ(ldf32(kCam + C::kHoldOffTimer), 60.0f);
  EXPECT_EQ(turn(), 1.0f);
  // The run before set the timer to 60, which would hold the automatic turn back by itself.
  // Clearing it leaves the stick value as the only reason to wait.
  stf32(kCam + C::kHoldOffTimer, 0.0f);
  stick_turn_ = 0.03f;  // not above 0.04, but above half of it: zeroed, and the hold-off restarts
  run();
  EXPECT_EQ(ldf32(kCam + C::kHoldOffTimer), 60.0f);
  EXPECT_EQ(turn(), 0.0f);
  EXPECT_TRUE(wrap_->calls().empty());
}

TEST_F(SteerTest, AutomaticModeTurnsBehindTheObject) {
  st32(guest_data::CameraOptionFlag, 1);
  st32(kCam + Camera::kFlags, 0x2);
  approach_offset_ = 0.5;
  run();
  ASSERT_EQ(wrap_->calls().size(), 2u);
  EXPECT_EQ(wrap_->calls()[0].ret, guest_addr::FollowCamera_Update + 0x13B5);
  EXPECT_EQ(wrap_->calls()[1].ret, guest_addr::FollowCamera_Update + 0x13C9);
  // The first wrap gives the goal 3.25, the second the remaining angle from it, about 0.6435 -
  // 3.25 = -2.6065. The second decides whether a turn is needed before the goal goes into the turn
  // call.
  EXPECT_EQ(wrap_->calls()[1].arg_f32(0), f32(bearing_ - 3.25f));
  const FakeCall& a = approach_->calls()[0];
  EXPECT_EQ(a.ret, guest_addr::FollowCamera_Update + 0x13FF);
  EXPECT_EQ(a.arg_f32(1), 3.25f);
  EXPECT_EQ(a.args[2], 0x3DCCCCCDu);
  // The step limit follows the frame time here, 0.02 x 3 = 0.06, while the fixed bearing modes
  // pass a constant.
  EXPECT_EQ(a.arg_f32(3), f32(0.02f * 3.0f));
  EXPECT_FLOAT_EQ(turn(), -0.5f);
  // Already behind it: no turn, and the settled turn ends the requests.
  stf32(kObject + C::kObjectYaw, f32(bearing_ - 3.0f));
  run();
  EXPECT_EQ(approach_->calls().size(), 1u);
  EXPECT_EQ(turn(), 0.0f);
}

TEST_F(SteerTest, RequestModes) {
  struct Row {
    uint32_t flags;
    uint32_t ret;       // of the turn call
    uint32_t rate, step;
  };
  uint32_t base = guest_addr::FollowCamera_Update;
  // With both request bits set the scaled turn is served, with a limit of 0.02 x 5 = 0.1; the
  // small turn needs its bit alone. The extra 0x2 belongs to neither and must survive when the
  // requests are cleared.
  for (Row r : {Row{C::kFlagTurnScaled | C::kFlagTurnSmall, base + 0x1456, 0x3F000000u,
                    std::bit_cast<uint32_t>(f32(0.02f * 5.0f))},
                Row{C::kFlagTurnSmall, base + 0x1474, 0x3D4CCCCDu, 0x3C80ADFDu}}) {
    st32(kCam + Camera::kFlags, r.flags | 0x2);
    // Calls pile up over the rows, so the old count is the index of this row's call.
    size_t n = approach_->calls().size();
    run();
    ASSERT_EQ(approach_->calls().size(), n + 1);
    const FakeCall& a = approach_->calls()[n];
    EXPECT_EQ(a.ret, r.ret);
    EXPECT_EQ(a.arg_f32(1), 3.25f);
    EXPECT_EQ(a.args[2], r.rate);
    EXPECT_EQ(a.args[3], r.step);
    // ApproachAngle answered the bearing itself: settled, both requests end.
    EXPECT_EQ(ld32(kCam + Camera::kFlags), 0x2u);
    EXPECT_EQ(turn(), 0.0f);
  }
  // A fraction-mode bit: a tenth of the wrapped remaining angle.
  st32(kCam + Camera::kFlags, (1u << 8) | 0x2);
  run();
  EXPECT_EQ(wrap_->calls().back().ret, base + 0x1492);
  // The remaining angle is 3.25 less 0.6435, about 2.6065, and a tenth of it is taken in one
  // update. The sign is reversed because the turn is later subtracted from the bearing.
  float w = f32(3.25f - bearing_);
  EXPECT_EQ(wrap_->calls().back().arg_f32(0), w);
  EXPECT_FLOAT_EQ(turn(), -f32(w * 0.1f));
}

TEST_F(SteerTest, TurnDirectionBits) {
  // Narrows the bounds so that a turn of 0.5 passes them and one of 0.05 does not.
  put_floats(guest_data::FloatThousandth, {0.1f});
  put_floats(guest_data::Float_318B8C, {-0.1f});
  struct Row {
    double offset;
    uint32_t bits;
  };
  for (Row r : {Row{-0.5, C::kFlagTurnRight}, Row{0.5, C::kFlagTurnLeft}, Row{0.05, 0u}}) {
    // Both direction bits start set, so the last row shows that old directions are cleared even
    // when the new turn sets neither.
    st32(kCam + Camera::kFlags, C::kFlagTurnBearing14 | C::kFlagTurnLeft | C::kFlagTurnRight);
    // The turn has the opposite sign of the offset: -0.5 gives a turn of +0.5 and the right bit.
    approach_offset_ = r.offset;
    run();
    EXPECT_EQ(ld32(kCam + Camera::kFlags), C::kFlagTurnBearing14 | r.bits) << r.offset;
  }
}

TEST_F(SteerTest, DegenerateOrbitRaisesTheResetRequest) {
  st32(kCam + Camera::kFlags, C::kFlagTurnBearing14);
  // The zero offset between centre and orbit point gives no direction to work from. The update
  // asks for a reset placement and returns its usual 2.
  put_floats(kCam + Camera::kCentre, {4.0f, 8.0f, 5.0f, 0.0f});  // the orbit point itself
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kCam + Camera::kFlags) & C::kFlagReset, C::kFlagReset);
  // The exit runs no later phase and no common tail, and leaves the view mark alone.
  std::vector<std::string> log = call_log();
  EXPECT_EQ(std::count(log.begin(), log.end(), "Effect"), 0);
  EXPECT_EQ(std::count(log.begin(), log.end(), "ViewMaths"), 0);
  EXPECT_EQ(ld8(kCam + C::kViewMarked), 0u);
}

// --- orbit distance and polar angle ----------------------------------------------------------

class OrbitTest : public SteerTest {
 protected:
  // The orbit point is 3 above the focus point and (-3, -4) away in x and z, so the bearing of the
  // steering tests is unchanged and the radius is sqrt(9 + 9 + 16), about 5.83.
  void SetUp() override {
    SteerTest::SetUp();
    st32(kCam + Camera::kFlags, 0x2);  // automatic turn mode, switched off: no turn calls
    put_floats(kCam + Camera::kEyeGoal, {4.0f, 11.0f, 5.0f, 1.0f});  // V2 = (-3, 3, -4, 0)
    put_floats(kCam + Camera::kCentre, {4.0f, 11.0f, 2.0f, 1.0f});   // V1 = (0, 0, 3, 0)
    stf32(kCam + Camera::kDistance, 8.0f);
    stf32(kCam + C::kMinDistance, 2.0f);
    stf32(kCam + Camera::kPolar, 1.25f);
    stf32(kObject + C::kObjectAngle216, 0.25f);
    stf32(kCam + C::kPolarOwn, 0.5f);
    put_floats(guest_data::FloatHalfPi, {1.5f});
    put_floats(guest_data::FloatThreeQuarterPi, {2.25f});
    put_floats(guest_data::Float_315CBC, {0.3f});
    put_floats(guest_data::Float_31EDBC, {2.5f});
    put_floats(guest_data::Float_315CB4, {0.6f});
    put_floats(guest_data::FloatQuarterPi, {0.75f});
    curve_ = &fake(guest_addr::PiecewiseFloatCurve, "Curve").returns_st0(1.0);
    // The answer depends on the current value and a settable offset, so a test can push the polar
    // angle past either end of its range.
    damped_ = &fake(guest_addr::DampedStepTowards, "Damped").does([this](GuestContext& g, const FakeCall& k) {
      g.fpush(k.arg_f32(0) + damped_offset_);
    });
  }
  // The latest damping call from the given return offset.
  const FakeCall* damped_at(uint32_t offset) {
    // Keeps overwriting the match, so with several runs the newest call wins. It gives null when
    // the site was not reached, and callers need to check or be sure of that.
    const FakeCall* found = nullptr;
    for (const FakeCall& k : damped_->calls()) {
      if (k.ret == guest_addr::FollowCamera_Update + offset) found = &k;
    }
    return found;
  }
  // The slot 4 bytes below the turn delta. It holds the stick's distance step first and the eased
  // polar angle later, so the value read after a run is the angle.
  float polar() { return ldf32(turn_addr_ - 4); }       // frame+56
  // 60 + 88 = 148. The same slot later takes the up vector's roll, so this reading holds only for
  // updates that do not roll it.
  float distance() { return ldf32(turn_addr_ + 88); }   // frame+148
  FakeGuestFunction *curve_ = nullptr, *damped_ = nullptr;
  double damped_offset_ = 0.125;
  const float radius_ = f32(std::sqrt(34.0));
};

TEST_F(OrbitTest, OrbitPointOnTheFocusPointTakesTheDegenerateExit) {
  put_floats(kCam + Camera::kEyeGoal, {7.0f, 8.0f, 9.0f, 1.0f});
  put_floats(kCam + Camera::kCentre, {0.0f, 0.0f, 0.0f, 0.0f});
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // Bit 0x4, the reset request, joins the 0x2 already there.
  EXPECT_EQ(ld32(kCam + Camera::kFlags), 0x6u);
  EXPECT_TRUE(curve_->calls().empty());
  // The exit comes before the centre is overwritten with the focus point, so the zeros remain.
  expect_vec(floats_at(kCam + Camera::kCentre, 4), {0.0f, 0.0f, 0.0f, 0.0f}, "centre");
}

TEST_F(OrbitTest, RadiusPolarAngleAndTheirDamping) {
  run();
  ASSERT_EQ(curve_->calls().size(), 1u);
  EXPECT_EQ(curve_->calls()[0].ret, guest_addr::FollowCamera_Update + 0x16B5);
  // The curve's input is the height over the radius, 3 / 5.83, about 0.51.
  EXPECT_EQ(curve_->calls()[0].arg_f32(0), f32(3.0f / radius_));
  const FakeCall* d = damped_at(0x1760);
  const FakeCall* p = damped_at(0x1782);
  ASSERT_TRUE(d && p);
  EXPECT_EQ(d->arg_f32(0), radius_);
  EXPECT_EQ(d->arg_f32(1), 8.0f);
  EXPECT_EQ(d->args[2], 0x41200000u);
  EXPECT_EQ(d->arg_f32(3), 0.5f);  // the stick's distance step, not below the threshold
  // Without a polar selector bit the angle from the curve, 1.0, is damped towards the camera's
  // stored polar angle.
  EXPECT_EQ(p->arg_f32(0), 1.0f);
  EXPECT_EQ(p->arg_f32(1), 1.25f);
  EXPECT_EQ(p->args[2], 0x41200000u);
  EXPECT_EQ(p->args[3], 0x3C80ADFDu);
  // The caller leaves the first call's four arguments on the stack and removes them later, so the
  // second call runs 16 bytes lower.
  EXPECT_EQ(p->esp, d->esp - 16);  // the first call's arguments are still on the stack
  EXPECT_EQ(distance(), f32(radius_ + 0.125));
  EXPECT_EQ(polar(), 1.125f);
  expect_vec(floats_at(kCam + Camera::kCentre, 4), {7.0f, 8.0f, 9.0f, 1.0f}, "centre");
}

TEST_F(OrbitTest, RadiusLimitsAndStepLimit) {
  struct Row {
    float most, least, step;
    float radius, limit;
  };
  // The radius of 5.83 is cut to 4 by the longest distance and raised to 7 by the shortest. When
  // the two conflict, 4 against 6, the shortest wins. A distance step of 0.5 is used as it is,
  // whereas 0.25 and NaN are replaced by 0.05.
  for (Row r : {Row{8.0f, 2.0f, 0.5f, radius_, 0.5f}, Row{4.0f, 2.0f, 0.5f, 4.0f, 0.5f},
                Row{8.0f, 7.0f, 0.25f, 7.0f, 0.05f}, Row{4.0f, 6.0f, std::nanf(""), 6.0f, 0.05f}}) {
    SCOPED_TRACE(r.radius);
    stf32(kCam + Camera::kDistance, r.most);
    stf32(kCam + C::kMinDistance, r.least);
    stick_->does([this, r](GuestContext&, const FakeCall& k) {
      // This action replaces the fixture's, so it has to record the turn address itself or the
      // frame readers would use an old one.
      turn_addr_ = k.args[1];
      stf32(k.args[0], r.step);
    });
    run();
    const FakeCall& d = *damped_at(0x1760);
    EXPECT_EQ(d.arg_f32(0), r.radius);
    EXPECT_EQ(d.arg_f32(3), r.limit);
  }
}

TEST_F(OrbitTest, LongerCentreOffsetSetsTheRadius) {
  // The offset from the centre, 10, is longer than the 5.83 from the focus point and becomes the
  // radius. The longest distance is raised to 20 so that it does not cut it.
  put_floats(kCam + Camera::kCentre, {4.0f, 11.0f, -5.0f, 1.0f});  // V1 = (0, 0, 10)
  stf32(kCam + Camera::kDistance, 20.0f);
  run();
  EXPECT_EQ(curve_->calls()[0].arg_f32(0), f32(3.0f / 10.0f));
  EXPECT_EQ(damped_at(0x1760)->arg_f32(0), 10.0f);
}

TEST_F(OrbitTest, PolarSelectorsDampTowardsTheirTargetsWithinTheirRange) {
  struct Row {
    uint32_t flags;
    uint32_t wrap_ret, damp_ret;  // wrap_ret 0: no WrapAngle call
    float target;
    double offset;                // the damping answers theta (1.0) + offset
    uint32_t polar;
  };
  auto b = [](float f) { return std::bit_cast<uint32_t>(f); };
  // Each answer is 1.0 plus the offset, then kept within the range of its bit. For bit 16, 2.0
  // becomes about 1.571, 0.2 becomes about 0.314 and 1.25 stays. Bit 17 allows about 0.628 to
  // 2.513; bits 9, 12 and 14 share an upper end of about 2.356. The replacement values are not the
  // stored constants, as 1.571 against a stored 1.5 shows.
  for (Row r : {Row{1u << 16, 0x17AE, 0x17CD, 2.5f, 1.0, 0x3FC90FDBu},
                Row{1u << 16, 0x17AE, 0x17CD, 2.5f, -0.8, 0x3EA0D97Cu},
                Row{1u << 16, 0x17AE, 0x17CD, 2.5f, 0.25, b(1.25f)},
                Row{(1u << 16) | (1u << 14), 0x17AE, 0x17CD, 2.5f, 0.5, b(1.5f)},
                Row{1u << 13, 0x182D, 0x184C, 1.75f, -0.75, 0x3EA0D97Cu},
                Row{1u << 17, 0x188C, 0x18AB, 1.75f, 1.75, 0x4020D97Cu},
                Row{1u << 17, 0x188C, 0x18AB, 1.75f, -0.5, 0x3F20D97Cu},
                Row{1u << 9, 0x190B, 0x192A, 1.75f, 1.5, 0x4016CBE4u},
                Row{1u << 12, 0x190B, 0x192A, 1.75f, -0.5, 0x3F490FDBu},
                Row{1u << 14, 0, 0x1959, 2.0f, 1.5, 0x4016CBE4u}}) {
    SCOPED_TRACE(r.flags);
    SCOPED_TRACE(r.offset);
    st32(kCam + Camera::kFlags, r.flags | 0x2);
    // Some of these bits also choose a steering mode that changes the orbit distance, so it is set
    // back for each row.
    stf32(kCam + Camera::kDistance, 8.0f);
    damped_offset_ = r.offset;
    size_t wraps = wrap_->calls().size();
    run();
    if (r.wrap_ret != 0) {
      bool found = false;
      // The steering may wrap angles in the same run, so the selector's call is looked for by its
      // return address among the calls this run added.
      for (size_t i = wraps; i < wrap_->calls().size(); ++i) {
        const FakeCall& w = wrap_->calls()[i];
        if (w.ret == guest_addr::FollowCamera_Update + r.wrap_ret) {
          found = true;
          EXPECT_EQ(w.arg_f32(0), 0.25f);
        }
      }
      EXPECT_TRUE(found);
    }
    const FakeCall* d = nullptr;
    for (const FakeCall& k : damped_->calls()) {
      if (k.ret == guest_addr::FollowCamera_Update + r.damp_ret) d = &k;
    }
    ASSERT_TRUE(d);
    EXPECT_EQ(d->arg_f32(0), 1.0f);
    EXPECT_EQ(d->arg_f32(1), r.target);
    EXPECT_EQ(d->args[2], 0x41200000u);
    EXPECT_EQ(d->args[3], 0x3C80ADFDu);
    EXPECT_EQ(bits(polar()), r.polar);
  }
}

// --- new orbit point and the probe towards it ------------------------------------------------

class OrbitProbeTest : public OrbitTest {
 protected:
  // The new orbit point N is placed 10 along +x from the raised position, so a probe result reads
  // directly as a distance: a fraction of 0.6 means 6 units.
  void SetUp() override {
    OrbitTest::SetUp();
    st32(guest_data::CameraOptionFlag, 1);
    // Half of the height is added here, 7 + 0.5 x 2 = 8, which makes the raised position equal to
    // the focus point. The approach path adds the whole height instead.
    put_floats(kObject + C::kObjectPosition, {7.0f, 7.0f, 9.0f, 1.0f});  // raised: P itself
    stf32(kCam + C::kTargetHeight, 2.0f);
    stf32(kCam + C::kUpperDistance, 10.0f);
    stf32(kCam + C::kProbeSpeed, 0.75f);
    put_floats(guest_data::Float_2FCE58, {0.1f});
    put_floats(guest_data::FloatQuarter, {0.25f});
    put_floats(guest_data::FloatHundredth, {0.01f});
    orbit_ = &fake(guest_addr::Camera_OrbitPoint, "OrbitPoint").pops(16).does(
        [this](GuestContext&, const FakeCall& k) {
          // Only the call for the new point gets N. The present point and the later placed point
          // both fall on the focus point.
          bool is_new = k.ret == guest_addr::FollowCamera_Update + 0x19B8;
          put_floats(k.args[0], is_new ? std::initializer_list<float>{17.0f, 8.0f, 9.0f, 3.0f}
                                       : std::initializer_list<float>{7.0f, 8.0f, 9.0f, 1.0f});
        });
    cast_ = &fake(guest_addr::Camera_QueryForward, "Segment").does([this](GuestContext& g, const FakeCall& k) {
      cast_args_ = floats_at(k.esp + 4, 8);
      cast_ptr_ = ld32(k.esp + 36);
      cast_word_ = ld32(k.esp + 40);
      stf32(cast_ptr_, fraction_);
      // The 123 on the x87 stack is far from the fraction stored through the pointer, so the
      // expected points show that this probe goes by the stored fraction.
      g.fpush(123.0);
    });
    move_ = &fake(guest_addr::MoveFloatTowards, "Move").does([](GuestContext& g, const FakeCall&) {
      g.fpush(7.0);
    });
  }
  // Frame offset 60 + 56 = 116. It has to be read before another run starts.
  V4 arriving() { return floats_at(turn_addr_ + 56, 4); }  // frame+116
  FakeGuestFunction *cast_ = nullptr, *move_ = nullptr;
  std::vector<float> cast_args_;
  uint32_t cast_ptr_ = 0, cast_word_ = 0;
  float fraction_ = 0.6f;
};

TEST_F(OrbitProbeTest, NewAndPresentOrbitPoints) {
  run();
  ASSERT_GE(orbit_->calls().size(), 2u);
  const FakeCall& n = orbit_->calls()[0];
  const FakeCall& x = orbit_->calls()[1];
  EXPECT_EQ(n.ret, guest_addr::FollowCamera_Update + 0x19B8);
  EXPECT_EQ(n.ecx, kCam);
  EXPECT_EQ(n.args[0], turn_addr_ + 56);
  // The new point uses the damped angle and distance, 1.125 and about 5.96, while the present
  // point uses the undamped 1.0 and 5.83. The difference between the two is this update's
  // movement.
  EXPECT_EQ(n.arg_f32(1), bearing_);  // the turn settled at 0
  EXPECT_EQ(n.arg_f32(2), 1.125f);
  EXPECT_EQ(n.arg_f32(3), f32(radius_ + 0.125));
  EXPECT_EQ(x.ret, guest_addr::FollowCamera_Update + 0x19CE);
  EXPECT_EQ(x.args[0], turn_addr_ + 112);
  EXPECT_EQ(x.arg_f32(1), bearing_);
  EXPECT_EQ(x.arg_f32(2), 1.0f);
  EXPECT_EQ(x.arg_f32(3), radius_);
}

TEST_F(OrbitProbeTest, NoProbeBitSendsTheNewPointOn) {
  st32(kCam + Camera::kFlags, C::kFlagNoProbe | 0x2);
  // Read at the arrival, before it reuses the frame.
  V4 raised, arrived;
  // The push-out is the first call of the arrival, so the orbit point and the raised position in
  // the frame are still as the earlier phase left them.
  fake(guest_addr::Camera_CollideDesiredEye, "PushOut").pops(4).does([&](GuestContext& g, const FakeCall& k) {
    raised = floats_at(turn_addr_ + 40, 4);
    arrived = floats_at(kCam + Camera::kEyeGoal, 4);
    g.g_eax = k.args[0];
  });
  run();
  EXPECT_TRUE(cast_->calls().empty());
  expect_vec(arrived, {17.0f, 8.0f, 9.0f, 3.0f}, "N");
  expect_vec(raised, {7.0f, 8.0f, 9.0f, 1.0f}, "raised position");
}

TEST_F(OrbitProbeTest, ProbeFromTheRaisedPosition) {
  run();
  ASSERT_EQ(cast_->calls().size(), 1u);
  EXPECT_EQ(cast_->calls()[0].ret, guest_addr::FollowCamera_Update + 0x1B8C);
  // N has w 3 and the raised position w 1, yet the direction's w is 0, so the cast gets a pure
  // offset.
  expect_vec(cast_args_, {7.0f, 8.0f, 9.0f, 1.0f, 10.0f, 0.0f, 0.0f, 0.0f}, "cast");
  EXPECT_EQ(cast_ptr_, turn_addr_ + 92);  // frame+152
  EXPECT_EQ(cast_word_, 0u);
}

TEST_F(OrbitProbeTest, ProbePointArrivesOrTheProbeGoesOn) {
  struct Row {
    float fraction, least, option;
    bool arrives;
    float distance;  // C[572] afterwards
  };
  for (Row r : {Row{0.6f, 2.0f, 1, true, 8.0f},    // m 6 near R 5.83, above 2 - 0.25
                Row{0.1f, 2.0f, 1, false, 8.0f},   // m 1: not above the shortest distance
                Row{0.9f, 2.0f, 1, false, 7.0f},   // m 9: pulled in, the gap is too wide
                Row{0.9f, 2.0f, 0, false, 8.0f},   // no option and no turn bits: no pull-in
                Row{0.6f, 7.0f, 1, false, 8.0f},   // m 6 not above 7 - 0.25, nor above 7
                Row{0.55f, 2.0f, 1, true, 7.0f}}) {  // m 5.5: pulled in, gap below one half
    SCOPED_TRACE(r.fraction);
    SCOPED_TRACE(r.least);
    // A pull-in shortens this field for good, so it returns to 8 before each row; otherwise one
    // row's result would feed the next.
    stf32(kCam + Camera::kDistance, 8.0f);
    stf32(kCam + C::kMinDistance, r.least);
    st32(guest_data::CameraOptionFlag, static_cast<uint32_t>(r.option));
    stf32(kCam + C::kProbeSpeed, 0.75f);
    fraction_ = r.fraction;
    size_t moves = move_->calls().size();
    run();
    // The pull-in takes 1 off the 8 in this setup. It can happen whether or not the probe point is
    // accepted, as the rows for 0.9 and 0.55 show.
    EXPECT_FLOAT_EQ(ldf32(kCam + Camera::kDistance), r.distance);
    if (r.arrives) {
      // Q is the raised position plus the fraction of the cast, 7 + 10 x 0.6 = 13, and keeps that
      // position's w of 1.
      expect_vec(arriving(), {f32(7.0f + f32(10.0f * r.fraction)), 8.0f, 9.0f, 1.0f}, "Q");
      ASSERT_EQ(move_->calls().size(), moves + 1);
      const FakeCall& m = move_->calls().back();
      EXPECT_EQ(m.ret, guest_addr::FollowCamera_Update + 0x1DB5);
      EXPECT_EQ(m.args[0], kCam + C::kProbeSpeed);
      EXPECT_EQ(m.args[1], 0x3DCCCCCDu);
      EXPECT_EQ(m.arg_f32(2), f32(0.02f * 0.01f));
    } else {
      // The probe goes on towards the placed point: its orbit call comes next.
      EXPECT_EQ(orbit_->calls().back().ret, guest_addr::FollowCamera_Update + 0x1DD7);
      ASSERT_GE(move_->calls().size(), moves + 1);
      // The first speed change of the run must come from another site, which shows that the
      // accepting branch was not entered before the second probe began.
      EXPECT_NE(move_->calls()[moves].ret, guest_addr::FollowCamera_Update + 0x1DB5);
    }
  }
}

TEST_F(OrbitProbeTest, PullInStopsAtTheShortestDistance) {
  // Ten times the usual value makes the pull-in step 10, more than the whole distance of 8, so the
  // shortest distance of 2 has to stop it.
  stf32(kCam + C::kUpperDistance, 100.0f);
  fraction_ = 0.9f;
  run();
  EXPECT_EQ(ldf32(kCam + Camera::kDistance), 2.0f);
}

TEST_F(OrbitProbeTest, SmallMoveIsNotProbed) {
  orbit_->does([this](GuestContext&, const FakeCall& k) {
    put_floats(k.args[0], {7.0005f, 8.0f, 9.0f, 1.0f});  // both points: moved by 0.0005 at most
  });
  run();
  // Both points are the same, so there is no movement to probe and the first cast is skipped.
  ASSERT_EQ(cast_->calls().size(), 1u);  // only the probe towards the placed point
  EXPECT_EQ(cast_->calls()[0].ret, guest_addr::FollowCamera_Update + 0x1EA5);
}

// --- probe towards the placed point --------------------------------------------------------

class PlacedProbeTest : public OrbitProbeTest {
 protected:
  // Only the placed point differs from the focus point, so the first probe is skipped and the
  // tests see the second one alone.
  void SetUp() override {
    OrbitProbeTest::SetUp();
    // The new orbit point does not move: the probe goes towards the placed point.
    orbit_ = &fake(guest_addr::Camera_OrbitPoint, "OrbitPoint").pops(16).does(
        [this](GuestContext&, const FakeCall& k) {
          bool placed = k.ret == guest_addr::FollowCamera_Update + 0x1DD7;
          put_floats(k.args[0], placed ? std::initializer_list<float>{17.0f, 8.0f, 9.0f, 5.0f}
                                       : std::initializer_list<float>{7.0f, 8.0f, 9.0f, 1.0f});
        });
    cast_->does([this](GuestContext& g, const FakeCall& k) {
      cast_args_ = floats_at(k.esp + 4, 8);
      cast_ptr_ = ld32(k.esp + 36);
      cast_word_ = ld32(k.esp + 40);
      // This probe uses the distance returned on the x87 stack, so nothing is written through the
      // fraction pointer.
      g.fpush(reach_);
    });
    step_ = &fake(guest_addr::Camera_ProbeStep, "ProbeStep").pops(40).does(
        [this](GuestContext& g, const FakeCall& k) {
          // Nine floats after the return address and the output pointer: two points of four lanes
          // and the rate.
          step_in_ = floats_at(k.esp + 8, 9);
          put_floats(k.args[0], {1.0f, 2.0f, 3.0f, 4.0f});
          g.g_eax = k.args[0];
        });
  }
  FakeGuestFunction* step_ = nullptr;
  std::vector<float> step_in_;
  double reach_ = 6.0;
};

TEST_F(PlacedProbeTest, PlacedPointAndItsProbe) {
  run();
  const FakeCall& p = orbit_->calls().back();
  EXPECT_EQ(p.ret, guest_addr::FollowCamera_Update + 0x1DD7);
  EXPECT_EQ(p.args[0], turn_addr_ + 56);
  EXPECT_EQ(p.arg_f32(1), bearing_);
  // The placed point is asked for with the undamped polar angle and radius, since the damped ones
  // have already had their probe.
  EXPECT_EQ(p.arg_f32(2), 1.0f);
  EXPECT_EQ(p.arg_f32(3), radius_);
  ASSERT_EQ(cast_->calls().size(), 1u);
  EXPECT_EQ(cast_->calls()[0].ret, guest_addr::FollowCamera_Update + 0x1EA5);
  expect_vec(cast_args_, {7.0f, 8.0f, 9.0f, 1.0f, 10.0f, 0.0f, 0.0f, 0.0f}, "cast");
  EXPECT_EQ(cast_ptr_, turn_addr_ + 92);
  EXPECT_EQ(cast_word_, 0u);
}

TEST_F(PlacedProbeTest, ProbePointKeepingTheRadiusArrives) {
  reach_ = 6.0;  // Q = (13, 8, 9, 1), 6 from P, near the radius 5.83
  run();
  // The unit direction (1, 0, 0) times the returned 6 gives 7 + 6 = 13.
  expect_vec(arriving(), {13.0f, 8.0f, 9.0f, 1.0f}, "Q");
  const FakeCall& m = move_->calls().back();
  EXPECT_EQ(m.ret, guest_addr::FollowCamera_Update + 0x20EC);
  // The word for 0.33f. The speed limit moves towards it by at most 0.02 x 0.5 = 0.01 when the
  // probe point is accepted.
  EXPECT_EQ(m.args[0], kCam + C::kProbeSpeed);
  EXPECT_EQ(m.args[1], 0x3EA8F5C3u);
  EXPECT_EQ(m.arg_f32(2), f32(0.02f * 0.5f));
  EXPECT_TRUE(step_->calls().empty());
}

TEST_F(PlacedProbeTest, ShortProbeDirectionIsUsedAsItIs) {
  put_floats(guest_data::NormaliseMinLength_2F03A0, {20.0f});
  // The direction of length 10 is under the raised minimum of 20 and is not normalised, so 0.6 of
  // it gives the same 13 as a unit direction times 6.
  reach_ = 0.6;  // Q = O + 0.6 x (10, 0, 0)
  run();
  expect_vec(arriving(), {13.0f, 8.0f, 9.0f, 1.0f}, "Q");
  EXPECT_TRUE(step_->calls().empty());
}

TEST_F(PlacedProbeTest, OtherwiseTheProbeStepPlacesThePoint) {
  struct Row {
    double reach;
    float least;
  };
  // The radius missed (m 9); or m 6 keeps it but is not above the shortest distance 7 - 0.25.
  for (Row r : {Row{9.0, 2.0f}, Row{6.0, 7.0f}}) {
    SCOPED_TRACE(r.reach);
    reach_ = r.reach;
    stf32(kCam + C::kMinDistance, r.least);
    size_t steps = step_->calls().size();
    run();
    ASSERT_EQ(step_->calls().size(), steps + 1);
    const FakeCall& m = move_->calls().back();
    EXPECT_EQ(m.ret, guest_addr::FollowCamera_Update + 0x2119);
    // The word for 0.75f, with a step of 0.02 x 2 = 0.04. The speed limit is changed before the
    // probe step is called, because that routine works under it.
    EXPECT_EQ(m.args[1], 0x3F400000u);
    EXPECT_EQ(m.arg_f32(2), f32(0.02f * 2.0f));
    const FakeCall& k = step_->calls().back();
    EXPECT_EQ(k.ret, guest_addr::FollowCamera_Update + 0x2180);
    EXPECT_EQ(k.ecx, kCam);
    // The step writes to frame offset 68 and its result is then copied to the arriving vector,
    // which the last check reads.
    EXPECT_EQ(k.args[0], turn_addr_ + 8);  // frame+68
    expect_vec(step_in_, {7.0f, 8.0f, 9.0f, 1.0f, 17.0f, 8.0f, 9.0f, 5.0f, 0.031415928f},
               "centre, placed point, rate");
    EXPECT_EQ(bits(step_in_[8]), 0x3D00ADFDu);
    expect_vec(arriving(), {1.0f, 2.0f, 3.0f, 4.0f}, "placed by the step");
  }
}

// --- arrival and the common tail --------------------------------------------------------------

constexpr uint32_t kItem = 0x580000;

// The probe is switched off, so the new orbit point N arrives unchanged and the arrival works from
// a known input.
class ArrivalTest : public OrbitProbeTest {
 protected:
  void SetUp() override {
    OrbitProbeTest::SetUp();
    st32(kCam + Camera::kFlags, C::kFlagNoProbe | 0x2);
    push_out_ = &fake(guest_addr::Camera_CollideDesiredEye, "PushOut").pops(4).does(
        [this](GuestContext& g, const FakeCall& k) {
          // Reads the stored orbit point before giving back another, so the tests see the value
          // before and after the push-out separately.
          arrived_ = floats_at(kCam + Camera::kEyeGoal, 4);
          put_floats(k.args[0], {20.0f, 21.0f, 22.0f, 23.0f});
          g.g_eax = k.args[0];
        });
    step_ = &fake(guest_addr::Camera_EaseTowardsGoals, "Step").does([this](GuestContext&, const FakeCall&) {
      // The easing step leaves the pivot at the origin and the look-at point at (3, 5, 4), which
      // fixes the view offset for the eye, the heading and the roll.
      put_floats(kCam + Camera::kAuxVector, {0.0f, 0.0f, 0.0f, 1.0f});
      put_floats(kCam + Camera::kLookAt, {3.0f, 5.0f, 4.0f, 7.0f});
    });
    attachment_ = &fake(guest_addr::SceneObject_GetFirstAttachment, "Attachment").returns(0);
    rot_z_ = &fake(guest_addr::RotateVectorAboutZ, "RotZ").does([this](GuestContext&, const FakeCall& k) {
      rot_z_in_ = floats_at(k.esp + 8, 5);
      put_floats(k.args[0], {-0.25f, 0.75f, 0.0f, 0.0f});
    });
    rot_y_ = &fake(guest_addr::RotateVectorAboutY, "RotY").does([this](GuestContext& g, const FakeCall& k) {
      rot_y_in_ = floats_at(k.esp + 8, 5);
      put_floats(k.args[0], {0.5f, 0.25f, 0.125f, 0.0f});
      g.g_eax = k.args[0];
    });
    effect_ = &fake(guest_addr::Camera_ApplyTimedEffect, "Effect").pops(12).does(
        [this](GuestContext&, const FakeCall& k) {
          // Copies the vectors during the call, because the pointers lead into the update's frame
          // and its contents do not outlast it.
          for (int i = 0; i < 3; ++i) tail_in_.push_back(floats_at(k.args[i], 4));
        });
    print_ = &fake(guest_addr::Camera_DebugPrintVectors, "Print").pops(12);
    maths_ = &fake(guest_addr::CameraViewMaths, "ViewMaths").does([this](GuestContext&, const FakeCall&) {
      // Shows whether the mark was already set when the view maths ran. The member starts at -1,
      // so a call that did not happen is not taken for 0.
      marked_at_maths_ = ld8(kCam + C::kViewMarked);
    });
  }
  FakeGuestFunction *push_out_ = nullptr, *step_ = nullptr, *attachment_ = nullptr, *rot_z_ = nullptr,
                    *rot_y_ = nullptr, *effect_ = nullptr, *print_ = nullptr, *maths_ = nullptr;
  V4 arrived_, rot_z_in_, rot_y_in_;
  std::vector<V4> tail_in_;
  int marked_at_maths_ = -1;
};

TEST_F(ArrivalTest, OrbitPointIsPushedOutAndTheEyePlaced) {
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(c.g_eax, 2u);
  expect_vec(arrived_, {17.0f, 8.0f, 9.0f, 3.0f}, "arriving");
  EXPECT_EQ(push_out_->calls()[0].ret, guest_addr::FollowCamera_Update + 0x21D5);
  EXPECT_EQ(push_out_->calls()[0].ecx, kCam);
  // The result returned in the buffer replaces the stored orbit point, w included.
  expect_vec(floats_at(kCam + Camera::kEyeGoal, 4), {20.0f, 21.0f, 22.0f, 23.0f}, "pushed out");
  EXPECT_EQ(step_->calls().back().ret, guest_addr::FollowCamera_Update + 0x21FF);
  // d = target - pivot = (3, 5, 4, 6); the eye is 0.5 short of the pivot... measured from it:
  // eye = target - d / |d| x (|d| - 0.5), |d| = sqrt(50).
  EXPECT_FLOAT_EQ(ldf32(kCam + Camera::kHeading), f32(std::atan2(3.0, 4.0)));
  // With a length of about 7.07 the eye comes to about (0.21, 0.35, 0.28), half a unit from the
  // pivot on the line to the look-at point.
  const double len = std::sqrt(50.0), back = (len - 0.5) / len;
  V4 eye = floats_at(kCam + Camera::kEye, 4);
  EXPECT_NEAR(eye[0], 3.0 - 3.0 * back, 1e-5);
  EXPECT_NEAR(eye[1], 5.0 - 5.0 * back, 1e-5);
  EXPECT_NEAR(eye[2], 4.0 - 4.0 * back, 1e-5);
  EXPECT_EQ(eye[3], 7.0f);  // target w less k x D, k = inverse x 0
  EXPECT_TRUE(attachment_->calls().empty());
  // Up vector (0, 0, 0, 0) eased a tenth of the way to (0, 1, 0, 0).
  expect_vec(floats_at(kCam + Camera::kTypeVector, 4), {0.0f, 0.1f, 0.0f, 0.0f}, "up");
}

// The length of the view offset stays on the x87 stack until D = L - 0.5 is stored; the length
// that the direction divides by is stored first. Expected eye bits worked out with exact
// fractions rounded to float64 or float32 per operation, float32 at each store.
TEST_F(ArrivalTest, EyeIsBitExactAtBothPrecisions) {
  fake(guest_addr::Camera_EaseTowardsGoals, "Step").does([this](GuestContext&, const FakeCall&) {
    put_floats(kCam + Camera::kAuxVector, {-0.36f, -0.92f, 0.84f, 1.0f});
    put_floats(kCam + Camera::kLookAt, {5.44f, 4.61f, 3.46f, 7.0f});
  });
  struct Row {
    uint32_t cw;
    std::vector<uint32_t> eye;
  };
  // Lanes 1 and 2 differ between the two precisions by a few units in the last place, which the
  // tolerant comparison could let pass, so the words are compared.
  for (const Row& r : {Row{0x037F, {0xBC836600, 0xBF1790B0, 0x3F7ED0E8, 0x40E00000}},
                       Row{0x007F, {0xBC836600, 0xBF1790B8, 0x3F7ED0E4, 0x40E00000}}}) {
    SCOPED_TRACE(r.cw);
    c.g_fpu_cw = r.cw;
    run();
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(kCam + Camera::kEye + 4 * i), r.eye[i]) << "lane " << i;
  }
}

TEST_F(ArrivalTest, CommonTailGetsTheCopies) {
  run();
  std::vector<std::string> tail = call_log().last(4);
  EXPECT_EQ(tail, (std::vector<std::string>{"Effect", "Print", "ReturnFalse", "ViewMaths"}));
  uint32_t base = guest_addr::FollowCamera_Update;
  const FakeCall& e = effect_->calls()[0];
  EXPECT_EQ(e.ret, base + 0x26CB);
  EXPECT_EQ(e.ecx, kCam);
  ASSERT_EQ(tail_in_.size(), 3u);
  expect_vec(tail_in_[0], {3.0f, 5.0f, 4.0f, 7.0f}, "target copy");
  // The eye copy is compared with the camera's field after the run, so the copy was taken after
  // the eye had been placed.
  expect_vec(tail_in_[1], floats_at(kCam + Camera::kEye, 4), "eye copy");
  expect_vec(tail_in_[2], {0.0f, 0.1f, 0.0f, 0.0f}, "up copy");
  const FakeCall& p = print_->calls().back();
  EXPECT_EQ(p.ret, base + 0x26E4);
  // The print gets the same three pointers as the timed effect. Whatever the effect writes into
  // the copies is therefore what the print receives, and the camera's own fields are not touched
  // by it.
  EXPECT_EQ(p.args[0], e.args[0]);
  EXPECT_EQ(p.args[1], e.args[1]);
  EXPECT_EQ(p.args[2], e.args[2]);
  EXPECT_EQ(maths_->calls().back().ret, base + 0x26F2);
  // The mark is still 0 while the view maths runs and 1 after the update, so it is set after that
  // call.
  EXPECT_EQ(marked_at_maths_, 0);
  EXPECT_EQ(ld8(kCam + C::kViewMarked), 1u);
}

TEST_F(ArrivalTest, AttachmentRollsTheUpVector) {
  // One of the two roll bits is enough to look up the attachment; the test without an attachment
  // uses the other.
  st32(kCam + Camera::kFlags, C::kFlagNoProbe | (1u << 13) | 0x2);
  put_floats(kItem + C::kAttachmentAngle, {0.8f});
  attachment_->returns(kItem);
  // A marker in edi, to show that the register is 0 by the time the common tail starts, on the
  // path with an attachment as well as without.
  c.g_edi = 0x1234;
  run();
  ASSERT_EQ(attachment_->calls().size(), 1u);
  EXPECT_EQ(attachment_->calls()[0].ecx, kObject);
  EXPECT_EQ(attachment_->calls()[0].ret, guest_addr::FollowCamera_Update + 0x24BD);
  const FakeCall& w = wrap_->calls().back();
  EXPECT_EQ(w.ret, guest_addr::FollowCamera_Update + 0x24D9);
  EXPECT_EQ(w.arg_f32(0), 0.8f);
  // Roll b = 0.8 x 0.5 about z, then the view heading c about y.
  const FakeCall& z = rot_z_->calls()[0];
  const FakeCall& y = rot_y_->calls()[0];
  EXPECT_EQ(z.ret, guest_addr::FollowCamera_Update + 0x2523);
  // The upright vector (0, 1, 0, 0) is rotated by half of the wrapped attachment angle, 0.8 x 0.5
  // = 0.4.
  expect_vec(rot_z_in_, {0.0f, 1.0f, 0.0f, 0.0f, 0.4f}, "about z");
  EXPECT_EQ(y.ret, guest_addr::FollowCamera_Update + 0x2530);
  EXPECT_EQ(z.args[0], y.esp + 8);
  EXPECT_EQ(y.args[0], push_out_->calls()[0].args[0]);  // frame+68
  expect_vec(rot_y_in_, {-0.25f, 0.75f, 0.0f, 0.0f, f32(std::atan2(3.0, 4.0))}, "about y");
  // The rotated vector (0.5, 0.25, 0.125) is a goal and not the result: from zero the up vector
  // covers a tenth of the way in one update.
  expect_vec(floats_at(kCam + Camera::kTypeVector, 4), {0.05f, 0.025f, 0.0125f, 0.0f}, "up");
  EXPECT_EQ(effect_->calls()[0].edi, 0u);
}

TEST_F(ArrivalTest, NoAttachmentKeepsTheUpVectorUpright) {
  st32(kCam + Camera::kFlags, C::kFlagNoProbe | (1u << 17) | 0x2);
  c.g_edi = 0x1234;
  run();
  EXPECT_EQ(attachment_->calls().size(), 1u);
  // Without an attachment there is no angle to roll by, so the goal stays (0, 1, 0, 0) and the up
  // vector still eases towards it.
  EXPECT_TRUE(rot_z_->calls().empty());
  expect_vec(floats_at(kCam + Camera::kTypeVector, 4), {0.0f, 0.1f, 0.0f, 0.0f}, "up");
  EXPECT_EQ(effect_->calls()[0].edi, 0u);
}

TEST_F(ArrivalTest, UpVectorAtItsGoalStays) {
  // The difference to the goal is zero, so the easing adds nothing and the vector does not drift
  // over repeated updates.
  put_floats(kCam + Camera::kTypeVector, {0.0f, 1.0f, 0.0f, 0.0f});
  run();
  expect_vec(floats_at(kCam + Camera::kTypeVector, 4), {0.0f, 1.0f, 0.0f, 0.0f}, "up");
}

}  // namespace follow_update_test
