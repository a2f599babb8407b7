/*
 * Runs the hazard's setup and update guest functions on hand-laid guest memory, with the engine
 * calls they make replaced by fakes. One fixture covers setup, which attaches a model and draws a
 * random lifetime and heading. The other covers updates: while the timer runs the hazard pushes a
 * near character, and once it has run out the linked item fades until the function answers
 * 0xFFFFFFFF. Both fixtures use the same object and scene addresses, and each SetUp writes the
 * fields its function reads.
 */
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_5.h"

namespace fading_push_hazard_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;

class FadingPushHazardTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj + 4, kScene);
    // The byte starts at 1 and the heading at 0.25, so a test can tell a field that setup wrote
    // from one it left alone.
    st8(kScene + 126, 1);
    put_floats(kScene + 220, {0.25f});
    st16(kNode + 100, 0x8001);
    put_floats(guest_data::FloatFive, {5.0f});
    // With 6.0 in this word a draw of 0.5 must give a heading of exactly 3.0, which shows that the
    // factor comes from guest memory.
    put_floats(guest_data::FloatTwoPi, {6.0f});
    stf32(guest_data::GameClock, 42.0f);
    attach_ = &fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(kNode);
    rint_ = &fake(guest_addr::Random_Int, "Int");
    rfloat_ = &fake(guest_addr::Random_Float, "Float").returns_st0(0.5);
  }
  FakeGuestFunction* attach_ = nullptr;
  FakeGuestFunction* rint_ = nullptr;
  FakeGuestFunction* rfloat_ = nullptr;
};

TEST_F(FadingPushHazardTest, SetupArmsTimerAndHeading) {
  struct Case {
    uint32_t draw;
    float seconds;
  };
  uint32_t top0 = c.g_fpu_top;
  // The expected seconds are the draw modulo 5, plus 5: a draw of 7 gives 2 + 5 = 7. The last draw
  // pins the division as unsigned, since 4294967295 divides evenly by 5 and gives 5, where a
  // signed -1 would give 4.
  for (const Case& k : {Case{0, 5.0f}, Case{4, 9.0f}, Case{7, 7.0f}, Case{0xFFFFFFFFu, 5.0f}}) {
    clear_calls();
    rint_->returns(k.draw);
    EXPECT_EQ(call_this(FadingPushHazard_Setup, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(attach_->call(0).ecx, kObj);
    EXPECT_EQ(attach_->call(0).args[0], 0x02000186u);
    EXPECT_EQ(attach_->call(0).args[1], 0x010000EEu);
    EXPECT_EQ(attach_->call(0).args[2], 0u);
    EXPECT_EQ(attach_->call(0).args[3], 0u);
    EXPECT_EQ(attach_->call(0).args[4], 1u);
    EXPECT_EQ(rint_->call(0).ecx, guest_data::GameRandomSeed);
    EXPECT_EQ(rfloat_->call(0).ecx, guest_data::GameRandomSeed);
    EXPECT_EQ(floats_at(kObj + 1020, 2), (std::vector<float>{k.seconds, 42.0f})) << k.draw;
    EXPECT_EQ(floats_at(kScene + 220, 1), (std::vector<float>{3.0f}));
    EXPECT_EQ(ld8(kScene + 126), 0u);
    // Bit 1 is set and the bits already in the halfword survive: 0x8001 becomes 0x8003.
    EXPECT_EQ(ld16(kNode + 100), 0x8003u);
    // The float draw comes back on the x87 stack, so a changed top would mean that setup left a
    // value there or popped one too many.
    EXPECT_EQ(c.g_fpu_top, top0);
  }
}

TEST_F(FadingPushHazardTest, NoModelChangesNothing) {
  // A failed attachment must end setup before either random draw, so the timer, heading and byte
  // keep their old contents.
  attach_->returns(0);
  EXPECT_EQ(call_this(FadingPushHazard_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(rint_->count(), 0u);
  EXPECT_EQ(ld32(kObj + 1020), 0u);
  EXPECT_EQ(floats_at(kScene + 220, 1), (std::vector<float>{0.25f}));
  EXPECT_EQ(ld8(kScene + 126), 1u);
}

constexpr uint32_t kObjVt = 0x5D0000;
constexpr uint32_t kChar = 0x540000;
constexpr uint32_t kCharVt = 0x5D2000;
constexpr uint32_t kCharScene = 0x541000;
constexpr uint32_t kItem = 0x550000;

class FadingPushUpdateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kObjVt);
    st32(kObjVt + 32 * 4, 0x5D1000);
    kind_ = &fake(0x5D1000, "Kind").returns(0x66);
    st32(kChar, kCharVt);
    st32(kCharVt + 122 * 4, 0x5D3000);
    // The callee removes its 14 words of 4 bytes, hence 56. At entry esp points at the return
    // address, so the first argument lies at esp + 4.
    push_ = &fake(0x5D3000, "Push").pops(56).does([this](GuestContext&, const FakeCall& k) {
      args_.clear();
      for (uint32_t i = 0; i < 14; ++i) args_.push_back(ld32(k.esp + 4 + 4 * i));
    });
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    st32(kObj + 4, kScene);
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
    // By default the height differs by 0.5 and the squared distance is 1, both inside the limits,
    // so a test that moves nothing gets a push.
    put_floats(kCharScene + 200, {2.0f, 2.5f, 3.0f, 1.0f});
    put_floats(kCharScene + 220, {0.0f});
    put_floats(guest_data::Float_2F61A0, {1.0f});
    put_floats(guest_data::Float_2FC2AC, {4.0f});
    put_floats(guest_data::FloatPi, {std::numbers::pi_v<float>});
    put_floats(guest_data::FloatHalf, {0.5f});
    // A step of 0.25 is exact in binary, so an alpha of 0.5 reaches 0.25 and then exactly 0.
    put_floats(guest_data::FloatHundredth, {0.25f});
    put_floats(guest_data::FloatZero, {0.0f});
    timer_ = &fake(guest_addr::CountdownTimer_Update, "Timer").returns(0);
  }
  // Answers the function's EAX: 2 while the hazard goes on, 0xFFFFFFFF when it has ended.
  uint32_t update() {
    EXPECT_EQ(call_this(FadingPushHazard_Update, kObj), 0);
    return c.g_eax;
  }
  float f(size_t i) const { return std::bit_cast<float>(args_.at(i)); }
  std::vector<uint32_t> args_;
  FakeGuestFunction* kind_ = nullptr;
  FakeGuestFunction* push_ = nullptr;
  FakeGuestFunction* timer_ = nullptr;
};

TEST_F(FadingPushUpdateTest, PushesANearCharacter) {
  put_floats(kCharScene + 220, {std::numbers::pi_v<float> / 2.0f});
  EXPECT_EQ(update(), 2u);
  EXPECT_EQ(timer_->call(0).ecx, kObj + 1020);
  EXPECT_EQ(kind_->call(0).ecx, kObj);
  EXPECT_EQ(push_->call(0).ecx, kChar);
  ASSERT_EQ(args_.size(), 14u);
  EXPECT_EQ(args_[0], 32u);
  EXPECT_EQ(args_[1], 0u);
  EXPECT_EQ(args_[2], 1u);
  // The position handed over is the hazard's own, not that of the character being pushed.
  EXPECT_EQ(f(3), 1.0f);
  EXPECT_EQ(f(4), 2.0f);
  EXPECT_EQ(f(5), 3.0f);
  EXPECT_EQ(f(6), 1.0f);
  // a = pi/2 + pi: D = (-0.5 sin a, 0, -0.5 cos a, 0) = (0.5, 0, ~0, 0).
  EXPECT_NEAR(f(7), 0.5f, 1e-6);
  EXPECT_EQ(args_[8], 0u);
  EXPECT_NEAR(f(9), 0.0f, 1e-6);
  EXPECT_EQ(args_[10], 0u);
  EXPECT_EQ(f(11), 2.0f);
  EXPECT_EQ(args_[12], 0x66u);
  EXPECT_EQ(args_[13], 0u);
}

TEST_F(FadingPushUpdateTest, LimitsAreStrict) {
  struct Case {
    float cy, cx;
    size_t pushes;
  };
  // Height 2 vs band 1; squared distance (1 - cx)^2 vs 4.
  for (const Case& k : {Case{3.0f, 2.0f, 0}, Case{2.9f, 2.0f, 1}, Case{2.5f, 3.0f, 0}, Case{2.5f, -0.9f, 1},
                        Case{1.0f, 1.0f, 0}}) {
    clear_calls();
    // Only x and y are rewritten. The z stays at 3.0, level with the hazard, so x alone sets the
    // distance: -0.9 gives 1.9 squared = 3.61 and a push, 3.0 gives exactly 4 and none.
    put_floats(kCharScene + 200, {k.cx, k.cy});
    EXPECT_EQ(update(), 2u);
    EXPECT_EQ(push_->count(), k.pushes) << k.cy << " " << k.cx;
  }
  clear_calls();
  // The character stands right on the hazard, so only the zero scene object can hold back the
  // push.
  put_floats(kCharScene + 200, {1.0f, 2.0f});
  st32(guest_data::ActiveCharacterSceneObject, 0);
  EXPECT_EQ(update(), 2u);
  EXPECT_EQ(push_->count(), 0u);
}

TEST_F(FadingPushUpdateTest, SquaredDistanceIsComparedAsTheX87HoldsIt) {
  // dx = 2 - 2^-22, dz = 2^-10 - 2^-34: dx² + dz² = 4 - 2^-44 with 53-bit steps, below the limit
  // 4; with 24-bit steps dx² = 4 - 2^-20, dz² = 2^-20 - 2^-43 and the sum rounds up to 4 (exact
  // fractions, each step rounded).
  put_floats(kScene + 200, {3.0f, 2.0f, 0x1.fffffep-11f, 1.0f});
  put_floats(kCharScene + 200, {0x1.000004p+0f, 2.5f, 0.0f, 1.0f});
  // Bits 8 and 9 of the control word choose the precision; 0x007F clears both, which selects
  // 24-bit results.
  for (auto [cw, pushes] : {std::pair<uint16_t, size_t>{0x037F, 1}, {0x007F, 0}}) {
    clear_calls();
    c.g_fpu_cw = cw;
    EXPECT_EQ(update(), 2u);
    EXPECT_EQ(push_->count(), pushes) << std::hex << cw;
  }
}

TEST_F(FadingPushUpdateTest, FadesOutThenEnds) {
  timer_->returns(1);
  // The scene's link points 4 bytes into the item, so the update has to step back by 4 before it
  // reaches the colour at offset 72.
  st32(kScene + 316, kItem + 4);
  put_floats(kItem + 72, {0.0f, 0.0f, 0.0f, 0.5f});
  EXPECT_EQ(update(), 2u);
  EXPECT_EQ(floats_at(kItem + 72, 4), (std::vector<float>{1.0f, 1.0f, 1.0f, 0.25f}));
  EXPECT_EQ(update(), 0xFFFFFFFFu);
  EXPECT_EQ(floats_at(kItem + 84, 1), (std::vector<float>{0.0f}));
  EXPECT_EQ(push_->count(), 0u);
  // NaN less the step is still NaN and compares false with zero, so the fade counts as unfinished.
  stf32(kItem + 84, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(update(), 2u);
  // With no linked item, and below with no scene object, there is nothing to fade and the update
  // ends at once.
  st32(kScene + 316, 0);
  EXPECT_EQ(update(), 0xFFFFFFFFu);
  st32(kObj + 4, 0);
  EXPECT_EQ(update(), 0xFFFFFFFFu);
}

}  // namespace fading_push_hazard_test
