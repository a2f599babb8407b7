/*
 * Tests the set-up, target point, view hand-over and pad step of camera type 11 by running the
 * guest routines on cameras laid out by hand in guest memory. The base fixture loads the guest
 * constants first, so expected results follow from the round numbers chosen here. Calls into the
 * base camera and the scene object go to fakes, which supply the inputs under test and record how
 * they were called. The pad cases use a derived fixture that adds an idle check, a start distance
 * and two marked output words. Many checks read raw offsets, so they pin the memory layout as well
 * as the values.
 */
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/camera_types/camera_types.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_progress_flags.h"

namespace camera_type11_test {

constexpr uint32_t kCam = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kTarget = 0x520000;
constexpr uint32_t kOut = 0x530000;
constexpr uint32_t kPrev = 0x540000;
constexpr uint32_t kChar = 0x550000;
constexpr uint32_t kPad = 0x560000;
constexpr uint32_t kZoom = 0x570000;
// Sits directly after kZoom so that floats_at(kZoom, 2) reads both outputs of the pad step at
// once.
constexpr uint32_t kTurn = 0x570004;

class CameraType11Test : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Height added to the target's y when the target point is worked out, and taken off the y of
    // the offset stored on take-over.
    stf32(guest_data::FloatOneAndHalf, 1.5f);
    stf32(guest_data::Float_2F3018, 0.5f);
    // Extra length behind the eye on take-over: a distance of 5 becomes 5.25. The bit-exact
    // take-over test replaces it with 0.3.
    stf32(guest_data::Float_2F61A0, 0.25f);
    stf32(guest_data::FloatTenth, 0.1f);
    stf32(guest_data::Float_2EE920, 2.0f);
    stf32(guest_data::FloatTenThousandth, 0.0001f);
    stf32(guest_data::FloatTen, 10.0f);
    stf32(guest_data::Float_2F1A44, 3.0f);
    stf32(guest_data::Float_318B88, -0.1f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 1e-6f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    // One half is exact in binary, so scaling by it adds no rounding of its own to the expected
    // zoom and turn.
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    st32(guest_data::PadManagerObject, kPad);
    // Port 1 and not 0, so that a step ignoring the index would read the other port's words and
    // fail the decoy checks in the pad tests.
    st8(guest_data::ActivePadIndex, 1);
  }
  // The base hand-over as a fake that leaves the given eye and look-at in the camera.
  FakeGuestFunction& take_over_leaving(std::array<float, 4> eye, std::array<float, 4> look) {
    // The eye and look-at are captured by value because the lambda runs later, when the routine
    // under test calls it and these parameters are gone. It writes through ecx, so the values land
    // in whichever camera the routine passes as its object.
    return fake(guest_addr::Camera_TakeOverFrom, "TakeOver").pops(4).does([eye, look](GuestContext& g, const FakeCall&) {
      GuestVec4{g.g_ecx + Camera::kEye}.store(eye);
      GuestVec4{g.g_ecx + Camera::kLookAt}.store(look);
    });
  }
};

TEST_F(CameraType11Test, SetUpWritesTheDefaults) {
  // The fill tells a word that was set to zero from one that was never written, which would still
  // read 0x5A5A5A5A.
  guest_fill(kCam, 0x5A, CameraType11::kSize);
  st32(kCam + Camera::kSceneObject, kScene);
  auto& base = fake(guest_addr::ReturnTrue, "ReturnTrue").returns(1);
  // call_this gives the number of argument bytes the routine takes off the stack, 0 here; the
  // routine's own result is in eax.
  EXPECT_EQ(call_this(CameraType11_SetUp, kCam), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(base.call(0).ecx, kCam);
  EXPECT_EQ(ldf32(kCam + 564), 0.0f);
  EXPECT_EQ(ld32(kCam + 568), 0x3F98CE9Cu);
  EXPECT_EQ(ld32(kCam + 560), 0x3F860A92u);
  EXPECT_EQ(floats_at(kCam + 572, 2), (std::vector<float>{10.0f, 10.0f}));
  EXPECT_EQ(ld32(kCam + 580), 0u);
  EXPECT_EQ(ld32(kCam + 584), 0x5A5A5A5Au);  // left for the target point
  for (uint32_t off = 644; off < 676; off += 4) EXPECT_EQ(ld32(kCam + off), 0u) << off;
  EXPECT_EQ(floats_at(kCam + 708, 4), (std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f}));
  for (uint32_t off = 724; off < 740; off += 4) EXPECT_EQ(ld32(kCam + off), 0u) << off;
  EXPECT_EQ(floats_at(kCam + 756, 4), (std::vector<float>{6.0f, 6.0f, 6.0f, 0.0f}));
  EXPECT_EQ(floats_at(kCam + 772, 4), (std::vector<float>{6.0f, 6.0f, 6.0f, 0.0f}));
  for (uint32_t off : {900u, 904u, 912u, 948u, 996u, 1000u, 1004u, 1008u, 1012u})
    EXPECT_EQ(ld32(kCam + off), 0u) << off;
  // The pad step's idle counter is not among the words SetUp resets, so it keeps whatever it held
  // before.
  EXPECT_EQ(ld32(kCam + 908), 0x5A5A5A5Au);
  EXPECT_EQ(ld32(kScene + 384), 1u);
}

// A refusal from the base call leaves the defaults unwritten yet still returns 2, so the result in
// eax does not tell the two outcomes apart. A missing scene object, by contrast, skips only the
// store into that object.
TEST_F(CameraType11Test, SetUpWithoutBaseOrSceneObject) {
  guest_fill(kCam, 0x5A, CameraType11::kSize);
  fake(guest_addr::ReturnTrue, "ReturnTrue").returns(0);
  EXPECT_EQ(call_this(CameraType11_SetUp, kCam), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kCam + 572), 0x5A5A5A5Au);
  fake(guest_addr::ReturnTrue, "ReturnTrue").returns(1);
  // The fill left 0x5A5A5A5A in this pointer, which would count as a scene object; it has to be
  // null for the second half of the test.
  st32(kCam + Camera::kSceneObject, 0);
  call_this(CameraType11_SetUp, kCam);
  EXPECT_EQ(ldf32(kCam + 572), 10.0f);
}

TEST_F(CameraType11Test, TargetPointWithoutTargetIsTheLookAt) {
  st32(kCam + Camera::kTarget, 0);
  // A stale value, so that the reset to zero checked below is seen to come from the call.
  stf32(kCam + 584, 9.0f);
  put_floats(kCam + Camera::kLookAt, {1.0f, 2.0f, 3.0f, 4.0f});
  EXPECT_EQ(call_this(CameraType11_GetTargetPoint, kCam, kOut), 4);
  EXPECT_EQ(c.g_eax, kOut);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(ldf32(kCam + 584), 0.0f);
}

// When the query succeeds, its point is returned unchanged, and its distance from the raised
// target position is stored at 724. Later calls without an attachment start from that offset, so
// the point does not jump when the attachment is lost.
TEST_F(CameraType11Test, TargetPointFromTheAttachmentRemembersTheOffset) {
  st32(kCam + Camera::kTarget, kTarget);
  put_floats(kTarget + CameraTarget::kPosition, {10.0f, 20.0f, 30.0f, 1.0f});
  // Four stack arguments make the 16 bytes popped. The second is the address the point is written
  // to, and a nonzero eax reports that it was found.
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([](GuestContext& g, const FakeCall& k) {
    GuestVec4{k.args[1]}.store({11.0f, 23.0f, 29.0f, 1.0f});
    g.g_eax = 1;
  });
  EXPECT_EQ(call_this(CameraType11_GetTargetPoint, kCam, kOut), 4);
  EXPECT_EQ(query.call(0).ecx, kTarget);
  EXPECT_EQ(query.call(0).args[0], 0x10000008u);
  EXPECT_EQ(query.call(0).args[2], 0x11u);
  EXPECT_EQ(query.call(0).args[3], 0u);
  EXPECT_EQ(c.g_eax, kOut);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{11.0f, 23.0f, 29.0f, 1.0f}));
  // Offset from the raised position (10, 21.5, 30, 1).
  EXPECT_EQ(floats_at(kCam + 724, 4), (std::vector<float>{1.0f, 1.5f, -1.0f, 0.0f}));
  EXPECT_EQ(ldf32(kCam + 584), 0.0f);
}

// The fallback adds the stored offset to the raised position and only then halves it, so the first
// call uses the full offset and the second uses half.
TEST_F(CameraType11Test, TargetPointWithoutAttachmentDecaysTheOffset) {
  st32(kCam + Camera::kTarget, kTarget);
  put_floats(kTarget + CameraTarget::kPosition, {10.0f, 20.0f, 30.0f, 1.0f});
  put_floats(kCam + 724, {2.0f, 4.0f, -8.0f, 0.5f});
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);
  call_this(CameraType11_GetTargetPoint, kCam, kOut);
  // (10, 21.5, 30, 1) + (2, 4, -8, 0.5). The w component is offset and decayed like the others.
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{12.0f, 25.5f, 22.0f, 1.5f}));
  // The bits of -0.75. This word is zero when there is no target or when the attachment was found,
  // and takes this value in the fallback.
  EXPECT_EQ(ld32(kCam + 584), 0xBF400000u);
  EXPECT_EQ(floats_at(kCam + 724, 4), (std::vector<float>{1.0f, 2.0f, -4.0f, 0.25f}));
  call_this(CameraType11_GetTargetPoint, kCam, kOut);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{11.0f, 23.5f, 26.0f, 1.25f}));
}

// The height at 5008 replaces the target's y only if the word at 1352 is 6 and bit 0x40 of the
// byte at 4968 is set; 1.5 is added in either case, giving 7 + 1.5 = 8.5 or 20 + 1.5 = 21.5.
TEST_F(CameraType11Test, FallbackTargetUsesTheCharactersFloorHeight) {
  st32(kCam + Camera::kTarget, kTarget);
  put_floats(kTarget + CameraTarget::kPosition, {10.0f, 20.0f, 30.0f, 0.0f});
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);
  st32(guest_data::ActiveCharacter, kChar);
  stf32(kChar + 5008, 7.0f);
  struct Case { uint32_t kind; uint8_t bits; float y; };
  // 0xBF is every bit except 0x40, so the second case proves that this one bit decides. The third
  // has the bit but another kind.
  for (const Case& k : {Case{6, 0x40, 8.5f}, Case{6, 0xBF, 21.5f}, Case{5, 0x40, 21.5f}}) {
    st32(kChar + 1352, k.kind);
    st8(kChar + 4968, k.bits);
    call_this(CameraType11_GetTargetPoint, kCam, kOut);
    EXPECT_EQ(floats_at(kOut + 4, 1)[0], k.y) << k.kind;
  }
  st32(guest_data::ActiveCharacter, 0);  // none: the target's own height
  call_this(CameraType11_GetTargetPoint, kCam, kOut);
  EXPECT_EQ(floats_at(kOut + 4, 1)[0], 21.5f);
}

TEST_F(CameraType11Test, TakeOverPlacesTheOrbitEyeBehindTheEye) {
  auto& base = take_over_leaving({1.0f, 2.0f, 3.0f, 1.0f}, {4.0f, 6.0f, 3.0f, 1.0f});
  // The offset is asked of the previous camera, not of the one taking over, and is returned
  // through the pointer passed in.
  auto& offset = fake(guest_addr::Camera_TargetOffset, "Offset").pops(4).does([](GuestContext& g, const FakeCall& k) {
    GuestVec4{k.args[0]}.store({0.5f, 2.0f, -1.0f, 0.0f});
    g.g_eax = k.args[0];
  });
  EXPECT_EQ(call_this(CameraType11_TakeOverView, kCam, kPrev), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"TakeOver", "Offset"}));
  EXPECT_EQ(base.call(0).args[0], kPrev);
  EXPECT_EQ(offset.call(0).ecx, kPrev);
  // d = (3, 4, 0), |d| = 5, L = 5.25, unit d = (0.6, 0.8, 0, 0):
  // orbit eye = look-at - unit d x 5.25 = (0.85, 1.8, 3, 1).
  std::vector<float> orbit = floats_at(kCam + 996, 4);
  EXPECT_NEAR(orbit[0], 0.85f, 1e-6);
  EXPECT_NEAR(orbit[1], 1.8f, 1e-6);
  EXPECT_EQ(orbit[2], 3.0f);
  EXPECT_EQ(orbit[3], 1.0f);
  // The previous camera's offset with 1.5 taken off its y, 2.0 - 1.5 = 0.5, since the target point
  // adds that height back.
  EXPECT_EQ(floats_at(kCam + 724, 4), (std::vector<float>{0.5f, 0.5f, -1.0f, 0.0f}));
}

// A zero distance is under the minimum length of 1e-6, so there is no division by it. The
// direction has no x, y or z, and the orbit eye falls on the look-at, including its w of 2.
TEST_F(CameraType11Test, TakeOverWithCoincidentPointsLeavesTheDirectionUnscaled) {
  take_over_leaving({1.0f, 2.0f, 3.0f, 0.0f}, {1.0f, 2.0f, 3.0f, 2.0f});
  fake(guest_addr::Camera_TargetOffset, "Offset").pops(4);
  call_this(CameraType11_TakeOverView, kCam, kPrev);
  EXPECT_EQ(floats_at(kCam + 996, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 2.0f}));
}

TEST_F(CameraType11Test, TakeOverKeepsTheLengthAndTheDistanceBehindTheEye) {
  // |d|, |d| + 0.3 and 1 / |d| are kept; the unit direction and the orbit eye are stored.
  // Expected bits from exact fractions, each x87 step rounded to 53 or 24 bits, the stores to
  // floats.
  stf32(guest_data::Float_2F61A0, 0.3f);
  // These points lie about 6.56 apart, so the orbit eye ends 0.3 behind the eye; in x that is
  // about -0.37 - 0.3 x 0.615 = -0.555.
  take_over_leaving({-0x1.7acdfep-2f, -0x1.44524ap+0f, -0x1.ceab68p+1f, 1.0f},
                    {0x1.d532fcp+1f, -0x1.3be1aep+2f, 0x1.c7d0e6p-6f, 1.0f});
  fake(guest_addr::Camera_TargetOffset, "Offset").pops(4);
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> orbit;
  };
  for (const Case& k : {Case{0x037F, {0xBF0DF542, 0xBF8CAE07, 0xC071FF86, 0x3F800000}},
                        Case{0x007F, {0xBF0DF540, 0xBF8CAE08, 0xC071FF85, 0x3F800000}}}) {
    // Bits 8 and 9 of the control word select the x87 precision; both are clear in 0x007F, which
    // means 24 bits. The two settings differ in the last bits of x, y and z, so a step rounded in
    // the wrong place shows up.
    c.g_fpu_cw = k.cw;
    call_this(CameraType11_TakeOverView, kCam, kPrev);
    EXPECT_EQ(words_at(kCam + CameraType11::kOrbitEye, 4), k.orbit) << std::hex << k.cw;
  }
}

// With a null previous camera the base hand-over still runs, but no offset is requested and the
// one already stored at 724 survives.
TEST_F(CameraType11Test, TakeOverWithoutPreviousCameraKeepsTheOffset) {
  fake(guest_addr::Camera_TakeOverFrom, "TakeOver").pops(4);
  fake(guest_addr::Camera_TargetOffset, "Offset").pops(4);
  put_floats(kCam + 724, {1.0f, 2.0f, 3.0f, 4.0f});
  EXPECT_EQ(call_this(CameraType11_TakeOverView, kCam, 0u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"TakeOver"}));
  EXPECT_EQ(floats_at(kCam + 724, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
}

class CameraType11PadTest : public CameraType11Test {
 protected:
  void SetUp() override {
    CameraType11Test::SetUp();
    idle_ = &fake(guest_addr::ActivePadIsIdle, "Idle").returns(0);
    stf32(kCam + Camera::kDistance, 6.0f);
    // Marker values that the pad step could not plausibly produce, so an output left alone can be
    // recognised.
    put_floats(kZoom, {-99.0f, -98.0f});
  }
  void step() { EXPECT_EQ(call_this(CameraType11_PadInputStep, kCam, kZoom, kTurn), 8); }
  void sticks(float turn, float zoom) {
    // Each port's sticks lie 64 bytes after the previous port's, so the added 64 selects port 1.
    stf32(kPad + 140 + 64, turn);
    stf32(kPad + 144 + 64, zoom);
  }
  FakeGuestFunction* idle_ = nullptr;
};

TEST_F(CameraType11PadTest, InputsScaleTheSticksByTheFrameTime) {
  sticks(0.5f, 2.0f);
  stf32(kPad + 140, 9.0f);  // another port's stick counts for nothing
  step();
  // zoom = 0.1 x 0.5 x 2.0, turn = 2.0 x 0.5 x 0.5.
  EXPECT_EQ(ldf32(kZoom), static_cast<float>(static_cast<double>(0.1f) * 0.5 * 2.0));
  EXPECT_EQ(ldf32(kTurn), 0.5f);
  // The distance moves by the zoom as stored, already rounded to a float, and not by the unrounded
  // product.
  EXPECT_EQ(ldf32(kCam + Camera::kDistance), static_cast<float>(6.0 + static_cast<double>(ldf32(kZoom))));
}

struct DistanceCase {
  float start;
  float stick;  // zoom = 0.05 x stick
  float want;
};

// Leaving the range does not simply clamp: going over the top stops at 10, but dropping under 3
// jumps out to 8. In the last case 3.1f - 0.1f is about 2.9999999 in double precision and becomes
// 3.0 as a float, so the sum must be rounded to a float before it is compared, or the result would
// be 8.
TEST_F(CameraType11PadTest, DistanceStaysWithinItsLimits) {
  const DistanceCase cases[] = {
      {6.0f, 0.0f, 10.0f},      // dead zone: back to 10
      {2.0f, 0.001f, 10.0f},    // 0.00005 is inside the dead zone too
      {9.99f, 2.0f, 10.0f},     // past 10: 10
      {3.0f, -2.0f, 8.0f},      // below 3: 8
      {3.1f, -2.0f, 3.0f},      // 3.0 itself is not below
  };
  for (const DistanceCase& k : cases) {
    stf32(kCam + Camera::kDistance, k.start);
    sticks(0.0f, k.stick);
    step();
    EXPECT_FLOAT_EQ(ldf32(kCam + Camera::kDistance), k.want) << k.start << " " << k.stick;
  }
}

// Bit 2 is set on each idle update, while bit 1 waits until the counter passes 120. The counter
// then restarts from 0, so 119 goes to 120 and then to 0 with both bits set.
TEST_F(CameraType11PadTest, IdleCountSetsTheLongIdleBitOnThe121stUpdate) {
  idle_->returns(1);
  st32(kCam + Camera::kFlags, 0);
  st32(kCam + 908, 119);
  step();
  EXPECT_EQ(ld32(kCam + 908), 120u);
  EXPECT_EQ(ld32(kCam + Camera::kFlags), 2u);
  step();
  EXPECT_EQ(ld32(kCam + 908), 0u);
  EXPECT_EQ(ld32(kCam + Camera::kFlags), 3u);
  idle_->returns(0);
  // Activity with no button held clears 0x40, 2 and 1 out of 0x47 and leaves bit 4, which the step
  // does not own.
  st32(kCam + Camera::kFlags, 0x47);
  st32(kCam + 908, 50);
  step();
  EXPECT_EQ(ld32(kCam + 908), 0u);
  EXPECT_EQ(ld32(kCam + Camera::kFlags), 0x4u);
}

TEST_F(CameraType11PadTest, ButtonSetsBitSix) {
  st32(kCam + Camera::kFlags, 0);
  // Button words are 4 bytes apart per port, unlike the sticks with their 64, so this is port 1's
  // word.
  st32(kPad + 4 + 4, 1u << 20);
  st32(kPad + 4, 0);
  step();
  EXPECT_EQ(ld32(kCam + Camera::kFlags) & 0x40u, 0x40u);
  st32(kPad + 4 + 4, 0);
  st32(kPad + 4, 1u << 20);  // another port's button
  // Flags are cleared by hand so that the second step has to set the bit itself for it to appear.
  st32(kCam + Camera::kFlags, 0);
  step();
  EXPECT_EQ(ld32(kCam + Camera::kFlags), 0u);
}

struct NoInputCase {
  float start;
  float want;  // eased toward 3.0 by a quarter of the gap, at most 0.1 a step
};

// Either flag bit turns the pad off: the outputs keep their markers, the idle check is not called
// and the flags do not change. Only the distance moves.
TEST_F(CameraType11PadTest, WithoutInputTheDistanceEasesToTheLowerLimit) {
  // From 3.2 a quarter of the gap is -0.05, within the limit, giving 3.15. From 10 it would be
  // -1.75 and is held to -0.1; from 1 it would be 0.5 and is held to 0.1.
  const NoInputCase cases[] = {{3.2f, static_cast<float>(3.2f + static_cast<float>((3.0f - 3.2f) * 0.25f))},
                               {10.0f, static_cast<float>(10.0 + static_cast<double>(-0.1f))},
                               {1.0f, static_cast<float>(1.0 + static_cast<double>(0.1f))}};
  for (uint32_t bits : {0x100u, 0x200u}) {
    for (const NoInputCase& k : cases) {
      // Drops the calls recorded so far, so the zero idle count below refers to this step alone.
      clear_calls();
      st32(kCam + Camera::kFlags, bits);
      stf32(kCam + Camera::kDistance, k.start);
      step();
      EXPECT_EQ(ldf32(kCam + Camera::kDistance), k.want) << k.start;
      EXPECT_EQ(floats_at(kZoom, 2), (std::vector<float>{-99.0f, -98.0f}));
      EXPECT_EQ(idle_->count(), 0u);
      EXPECT_EQ(ld32(kCam + Camera::kFlags), bits);
    }
  }
}

}  // namespace camera_type11_test
