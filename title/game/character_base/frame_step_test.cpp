/*
 * Runs the frame step, motion speed, look-mode, link side and placement routines on hand-built
 * guest memory and checks the words they leave behind. The fixture links a character to a scene
 * object and a model and sets the global floats to exact binary fractions, so most results can be
 * compared for equality. Calls out of the tested code land in fakes, which record ECX, arguments
 * and order. Fields are addressed by raw byte offset, so the tests also pin the layout constants.
 */
#include <bit>
#include "title/game/character_base/character_object.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_core.h"

namespace frame_step_test {

// The guest objects sit 0x10000 apart, so a write at a wrong offset in one does not quietly land
// in another's checked fields.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kModel = 0x520000;
constexpr uint32_t kCompanion = 0x530000;
constexpr uint32_t kOwner = 0x540000;
constexpr uint32_t kCamera = 0x550000;
constexpr uint32_t kCameraVtable = 0x560000;
constexpr uint32_t kRefresh = 0x570000;
constexpr uint32_t kOther = 0x580000;
constexpr uint32_t kOtherScene = 0x590000;

// The character's +4 leads to the scene object and the scene's +328 to the model, the pointer
// chain that the frame step and the placement follow.
class FrameStepTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    st32(kScene + 328, kModel);
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::Float_2F0AA4, 0.25f);  // recovery: 0.125 per frame here
    stf32(guest_data::Float_2F61A0, 4.0f);
    // Installed for the whole fixture because the common frame step makes this call on every run.
    small_ = &fake(guest_addr::FindSmallObjectAtCharacter, "FindSmall");
  }
  FakeGuestFunction* small_ = nullptr;
};

TEST_F(FrameStepTest, TrackedFloat) {
  // With a step of 0.125 the rows cover a full step up, a shortened step up, a full step down, a
  // shortened step down and no distance at all.
  const struct { float value, target, want; } cases[] = {
      {0.5f, 1.0f, 0.625f}, {0.95f, 1.0f, 1.0f}, {1.0f, 0.5f, 0.875f}, {0.6f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}};
  for (const auto& k : cases) {
    stf32(kChar + 1836, k.value);
    stf32(kChar + 1840, k.target);
    EXPECT_EQ(call_this(Character_StepTrackedFloat, kChar), 0);
    EXPECT_EQ(ldf32(kChar + 1836), k.want) << k.value << " " << k.target;
  }
}

TEST_F(FrameStepTest, CommonFrameStep) {
  // The fake removes its one stack argument, as the callee does in this calling convention.
  auto& carry = fake(guest_addr::ThirteenModeObject_OffsetPositionInMode3, "Carry").pops(4);
  st32(guest_data::PlacementCountdown, 2);
  stf32(kChar + 1836, 0.5f);
  stf32(kChar + 1840, 0.2f);
  stf32(kChar + 1824, 0.25f);
  stf32(kChar + 1828, 0.75f);
  stf32(guest_data::CharacterFloatCountdown, 0.75f);
  // Bit 0 is set next to 0x4000 to show that only the latter is dropped.
  st32(kChar + 1356, 0x4001);
  st32(kChar + 908, 1);
  st32(guest_data::CurrentThirteenModeObject, kCompanion);
  // Cleared first, so the 2 checked below must come from the call.
  c.g_eax = 0;
  EXPECT_EQ(call_this(Character_CommonFrameStep, kChar), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(guest_data::PlacementCountdown), 1u);
  EXPECT_EQ(ldf32(kChar + 1836), 0.375f);
  EXPECT_EQ(ldf32(kChar + 1840), 1.0f);
  ASSERT_EQ(carry.count(), 1u);
  EXPECT_EQ(carry.call(0).ecx, kCompanion);
  // The argument is the address of the vector in the model, not its contents.
  EXPECT_EQ(carry.call(0).args[0], kModel + 176);
  EXPECT_EQ(ldf32(kChar + 1824), -0.25f);
  EXPECT_EQ(ldf32(kChar + 1828), 0.25f);
  EXPECT_EQ(ld32(kChar + 1360) & 0x100, 0x100u);
  EXPECT_EQ(ldf32(guest_data::CharacterFloatCountdown), 0.25f);
  EXPECT_EQ(ld32(kChar + 1356), 0x1u);
  EXPECT_EQ(small_->call(0).args[0], 1u);
  // The carry has to come before the small-object lookup.
  EXPECT_EQ((std::vector<std::string>{"Carry", "FindSmall"}), call_log());

  // Second frame: the timers stop, the bit clears, the global stops at integer zero.
  call_this(Character_CommonFrameStep, kChar);
  EXPECT_EQ(ld32(guest_data::PlacementCountdown), 0u);
  EXPECT_EQ(ldf32(kChar + 1824), -0.25f);
  EXPECT_EQ(ldf32(kChar + 1828), -0.25f);
  EXPECT_EQ(ld32(kChar + 1360) & 0x100, 0x100u);
  // On this third frame the +1828 timer starts at -0.25, so its flag finally clears.
  call_this(Character_CommonFrameStep, kChar);
  EXPECT_EQ(ld32(kChar + 1360) & 0x100, 0u);
  // The global went 0.75, 0.25, then -0.25, which was stored as zero. Comparing the integer word
  // also rules out negative zero.
  EXPECT_EQ(ld32(guest_data::CharacterFloatCountdown), 0u);
  EXPECT_EQ(ld32(guest_data::PlacementCountdown), 0u);

  // Above the ceiling both snap to 1.0; exactly at it nothing snaps.
  stf32(kChar + 1836, 1.5f);
  // 1.5 steps to 1.625, which is above 1.0 and is pulled back. The target has to be written again
  // each time because every frame step resets it to 1.0.
  stf32(kChar + 1840, 2.0f);
  call_this(Character_CommonFrameStep, kChar);
  EXPECT_EQ(ldf32(kChar + 1836), 1.0f);
  stf32(kChar + 1836, 0.875f);
  stf32(kChar + 1840, 2.0f);
  call_this(Character_CommonFrameStep, kChar);
  EXPECT_EQ(ldf32(kChar + 1836), 1.0f);  // 0.875 + 0.125, not snapped
  // Unlinked: no carry.
  st32(kChar + 908, 0);
  // The companion is still set, so a count of zero here comes from the missing link alone.
  carry.clear();
  call_this(Character_CommonFrameStep, kChar);
  EXPECT_EQ(carry.count(), 0u);
}

TEST_F(FrameStepTest, MotionSpeed) {
  std::vector<float> offset;
  // Stands in for the offset routine by writing the case's four floats into the caller's buffer
  // and returning its address.
  fake(guest_addr::Character_GetOffsetPosition, "Offset").pops(4).does([&](GuestContext& g, const FakeCall& k) {
    for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, offset[i]);
    g.g_eax = k.args[0];
  });
  stf32(kChar + 1816, 2.0f);
  // Each offset is doubled by the scale at +1816. The 9 in Y would spoil the speeds if it were
  // counted. In the second row X and Z become 3 and 4, giving speed 5; its expected value is not
  // used, since the loop checks that row against zero.
  const struct { std::vector<float> m; float target, rate; double want; } cases[] = {
      {{1.5f, 9, 0, 0}, 0.0f, 1.0f, 2.5},    // speed 3 towards 0 by 0.5
      {{1.5f, 9, 2.0f, 0}, 0.0f, 1.0f, 0.2f - 0.5f > 0 ? 0 : -0.0},  // speed 5 >= 4: from 0.2
      {{2.0f, 0, 0, 0}, 10.0f, 1.0f, 0.7f},  // speed 4 equals the cap: from 0.2
      {{0.5f, 0, 0, 0}, 1.25f, 1.0f, 1.25},  // within one step
  };
  for (const auto& k : cases) {
    offset = k.m;
    EXPECT_EQ(call_this(Character_MotionSpeedTowards, kChar, k.target, k.rate), 8);
    // The pop both reads the result and leaves the x87 stack balanced for the next case.
    double got = c.fpop();
    if (k.m[2] == 2.0f) {
      EXPECT_NEAR(got, 0.0, 1e-7);  // 0.2 - 0.5 passes zero: the step is the whole difference
    } else {
      EXPECT_NEAR(got, k.want, 1e-6) << k.m[0];
    }
  }
}

TEST_F(FrameStepTest, MotionSpeedKeepsEveryStepAtX87Precision) {
  // m = (-0.82, 1.41) x 0.66 kept, speed = sqrt(mx^2 + mz^2) kept, the step 0.80 x 0.074 kept,
  // and the result speed - step comes back unrounded in ST0. Expected doubles from a python
  // model of those steps (exact fractions, one rounding per x87 step to 53 or 24 bits); rounding
  // any one of them changes the result at 53 bits.
  fake(guest_addr::Character_GetOffsetPosition, "Offset").pops(4).does([this](GuestContext& g, const FakeCall& k) {
    put_floats(k.args[0], {-0.82f, 9.0f, 1.41f, 0.0f});
    g.g_eax = k.args[0];
  });
  stf32(kChar + 1816, 0.66f);
  stf32(guest_data::BaseOverFrameRate, 0.074f);
  // The second control word has its precision bits clear, which selects 24-bit rounding, so its
  // expected value needs fewer hex digits.
  for (auto [cw, want] : {std::pair{0x037Fu, 0x1.046fa5c9dd5b5p+0}, std::pair{0x007Fu, 0x1.046fa6p+0}}) {
    c.g_fpu_cw = cw;
    call_this(Character_MotionSpeedTowards, kChar, 0.32f, 0.80f);
    // Comparing bit patterns catches a difference in the last place that a tolerance would hide.
    EXPECT_EQ(std::bit_cast<uint64_t>(c.fpop()), std::bit_cast<uint64_t>(want)) << cw;
  }
}

TEST_F(FrameStepTest, LookModeFlagAndLinkSide) {
  constexpr uint32_t kItem = 0x5A0000;
  constexpr uint32_t kSub = 0x5B0000;
  st32(kItem + 396, kSub);
  st32(kChar + 1504, 0x6);
  EXPECT_EQ(call_this(Character_SetFlag1504OrController, kChar, 1u, 0u), 8);
  EXPECT_EQ(ld32(kChar + 1504), 0x7u);
  // 0x100 has a zero low byte, so it means off.
  call_this(Character_SetFlag1504OrController, kChar, 0x100u, 1u);  // no attachment: the flag
  EXPECT_EQ(ld32(kChar + 1504), 0x6u);
  // The list head holds the address of the node, 4 bytes into the item.
  st32(kScene + 316, kItem + 4);
  call_this(Character_SetFlag1504OrController, kChar, 1u, 1u);
  EXPECT_EQ(ld32(kSub + 140), 10u);
  // The controller path leaves the look mode alone although the first argument asks for on.
  EXPECT_EQ(ld32(kChar + 1504), 0x6u);

  // The first row has the side bit set but no link and still gives 0; the last has every bit but
  // bit 0 set and gives 2.
  const struct { uint32_t a, b; uint8_t side; uint32_t want; } cases[] = {
      {0, 0, 1, 0}, {1, 0, 0, 2}, {0, 1, 1, 1}, {1, 1, 0xFE, 2}};
  for (const auto& k : cases) {
    st32(kChar + 908, k.a);
    st32(kChar + 912, k.b);
    st8(kChar + 948, k.side);
    EXPECT_EQ(call_this(Character_GetLinkSide, kChar), 0);
    EXPECT_EQ(c.g_eax, k.want);
  }
}

TEST_F(FrameStepTest, PlaceAt) {
  st32(kOther + 4, kOtherScene);
  // The active character differs from the one in ECX, so the checks can tell whose scene object
  // was written.
  st32(guest_data::ActiveCharacter, kOther);
  st32(guest_data::CameraOwnerPtr, kOwner);
  st32(kOwner + 1208, kCamera);
  put_object(kCamera, kCameraVtable);
  st32(kCameraVtable + 64, kRefresh);
  uint32_t flags_during = 0;
  // Records the flag word as the refresh sees it, then clears it, so the final check proves that
  // the bit is set a second time.
  auto& refresh = fake(kRefresh, "Refresh").does([&](GuestContext& g, const FakeCall&) {
    flags_during = ld32(g.g_ecx + 904);
    st32(g.g_ecx + 904, 0);
  });
  auto& spot = fake(guest_addr::PlaceCompanionAtRandomSpot, "Spot");
  st32(guest_data::CurrentThirteenModeObject, kCompanion);
  st8(kOtherScene + 126, 1);
  EXPECT_EQ(call_this(Character_PlaceAt, kChar, 1.0f, 2.0f, 3.0f, 4.0f, 0x11u, 0x22u, 0x33u, 0x44u), 32);
  EXPECT_EQ(floats_at(kOtherScene + 200, 4), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(ld32(kOtherScene + 216), 0x11u);
  EXPECT_EQ(ld32(kOtherScene + 228), 0x44u);
  EXPECT_EQ(ld8(kOtherScene + 126), 0u);
  EXPECT_EQ(ld32(kScene + 200), 0u);  // this character's scene object is not moved
  // The three position copies in the model of the character passed in ECX.
  for (uint32_t off : {76u, 304u, 320u}) EXPECT_EQ(floats_at(kModel + off, 4), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(floats_at(kChar + 2164, 4), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(refresh.count(), 1u);
  EXPECT_EQ(flags_during, 4u);
  EXPECT_EQ(ld32(kCamera + 904), 4u);
  EXPECT_EQ(ld32(guest_data::PlacementCountdown), 2u);
  EXPECT_EQ(spot.call(0).ecx, kCompanion);
  EXPECT_EQ((std::vector<std::string>{"Refresh", "Spot"}), call_log());
}

}  // namespace frame_step_test
