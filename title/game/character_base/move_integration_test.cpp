/*
 * Checks the character's movement step by running it on hand-built guest memory and comparing the
 * fields it writes with values worked out beforehand. The fixture lays out a character, scene
 * object, model and vtable, fills in the shared constants and replaces the routines the step calls
 * with fakes. A case then changes a few fields, runs the step and reads back results such as the
 * move vector, position, momentum or timer. Cases that loop over rows rebuild or rewrite the state
 * for every row, because the step consumes its request and accumulator A.
 */
#include "title/game/character_base/character_object.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_2.h"

namespace move_integration_test {

// The blocks lie 0x10000 apart, well beyond the largest field offset used here, so writes to one
// cannot reach the next.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kModel = 0x520000;
constexpr uint32_t kVtable = 0x530000;
constexpr uint32_t kSlot140 = 0x540000;
constexpr uint32_t kExtra = 0x550000;

class MoveIntegrationTest : public GuestTest {
 protected:
  // Some cases also call this directly to start again from the same state. It does not touch
  // answer_, so a changed answer outlives such a call.
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar, kVtable);
    // Vtable entries are 4 bytes wide, so slot 140 lies 560 bytes into the table.
    st32(kVtable + 4 * 140, kSlot140);
    st32(kChar + 4, kScene);
    st32(kScene + 328, kModel);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatQuarter, 0.25f);
    stf32(guest_data::NormaliseMinLength, 0.01f);
    // Set well above the 0.01 of the other threshold, which leaves a range of lengths, such as
    // 0.4, that move the character without being normalised.
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.5f);
    stf32(guest_data::FloatTenThousandth, 0.0001f);
    stf32(guest_data::Float_30E270, 0.5f);
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    // Subtracts at the time of the call, so it would give zero if the step had already copied the
    // position into the reference point.
    fake(guest_addr::Character_GetOffsetPosition, "Offset").pops(4).does([](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, ldf32(kScene + 200 + 4 * i) - ldf32(kChar + 2164 + 4 * i));
    });
    // The orientation doubles a vector: shows that A and E pass through it and B does not.
    fake(guest_addr::Character_RotateVecByOrientation, "Rotate").pops(8).does([](GuestContext& g, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, 2.0f * ldf32(k.args[1] + 4 * i));
      g.g_eax = k.args[0];
    });
    // Reads answer_ when called, so a case can change it after the fixture is set up.
    slot_ = &fake(kSlot140, "Slot140").pops(4).does([this](GuestContext& g, const FakeCall&) { g.g_eax = answer_ ? 1 : 0; });
    // Position (10, 0, 10, 1), one unit on in x since the last integration; velocity scale 2.
    put_floats(kScene + 200, {10.0f, 0.0f, 10.0f, 1.0f});
    put_floats(kChar + 2164, {9.0f, 0.0f, 10.0f, 1.0f});
    stf32(kChar + 1816, 2.0f);
    st32(kChar + 1356, 0x8);
    st32(kChar + 1912, 3);
    put_floats(kChar + 2100, {0.0f, 0.0f, 1.0f, 0.0f});  // A
    put_floats(kChar + 2116, {0.0f, 0.0f, 1.0f, 0.0f});  // B
    put_floats(kChar + 2084, {0.0f, 0.0f, 0.0f, 0.0f});  // E
    put_floats(kChar + 2292, {0.5f, 0.0f, 0.0f, 0.0f});  // momentum
    // Response and target are both 1, so easing leaves the response alone and the commanded speed
    // is taken in full. Cases that need visible smoothing lower the first value.
    stf32(kChar + 1716, 1.0f);
    stf32(kChar + 1720, 1.0f);
    stf32(kChar + 1836, 0.75f);
    stf32(kChar + 1820, 2.0f);
    // Starts at 1 so that the step's clearing of it shows.
    st8(kScene + 126, 1);
  }
  // The 4 is the number of argument bytes the step pops, for its single stack argument.
  void run(uint32_t extra = 0) { EXPECT_EQ(call_this(Character_FrameStepC6F10, kChar, extra), 4); }
  bool answer_ = true;
  FakeGuestFunction* slot_ = nullptr;
};

TEST_F(MoveIntegrationTest, BlendsTheCommandedMoveWithTheCarriedOverStep) {
  // D = B + 2A + 2E = (0, 0, 3, 0), L = 3 = S; commanded velocity (0, 0, 3, 0); T = momentum + it
  // = (0.5, 0, 3, 0); P = V x dt = (2, 0, 0, 0) x 0.5; F = 0.75 T + 0.25 P.
  run();
  // The offset is taken first, then A and E are rotated, and the slot is asked last.
  EXPECT_EQ((std::vector<std::string>{"Offset", "Rotate", "Rotate", "Slot140"}), call_log());
  // In x, 0.75 x 0.5 + 0.25 x 1 = 0.625; in z, 0.75 x 3 = 2.25.
  EXPECT_EQ(floats_at(kChar + 2132, 4), (std::vector<float>{0.625f, 0.0f, 2.25f, 0.0f}));
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{10.625f, 0.0f, 12.25f, 1.0f}));
  // The reference point holds the position from before the move, 10 and not 10.625.
  EXPECT_EQ(floats_at(kChar + 2164, 4), (std::vector<float>{10.0f, 0.0f, 10.0f, 1.0f}));
  // The move used the full 0.5; the halving comes afterwards.
  EXPECT_EQ(floats_at(kChar + 2292, 4), (std::vector<float>{0.25f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(floats_at(kChar + 2100, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(ld32(kChar + 1356), 0u);
  EXPECT_EQ(ld32(kChar + 1912), 2u);
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(ldf32(kChar + 1820), 2.0f);  // the slot answered true: no smoothing
}

TEST_F(MoveIntegrationTest, WithoutARequestOnlyTheCountdownRuns) {
  // The rows are no request, a held request with the countdown running and at zero, and one held
  // bit without a request. A countdown of 0 has to stay 0 and not wrap.
  const struct { uint32_t flags; uint32_t countdown; uint32_t after; } cases[] = {
      {0x0, 3, 2}, {0xC08, 3, 2}, {0xC08, 0, 0}, {0x400, 1, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.flags);
    st32(kChar + 1356, k.flags);
    st32(kChar + 1912, k.countdown);
    clear_calls();
    run();
    // The offset call precedes the request test, so it is logged even when nothing moves.
    EXPECT_EQ((std::vector<std::string>{"Offset"}), call_log());
    EXPECT_EQ(ld32(kChar + 1912), k.after);
    // A held request keeps its pending bit and can still be served later.
    EXPECT_EQ(ld32(kChar + 1356), k.flags);
    EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{10.0f, 0.0f, 10.0f, 1.0f}));
    EXPECT_EQ(floats_at(kChar + 2100, 4), (std::vector<float>{0.0f, 0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(floats_at(kChar + 2292, 4), (std::vector<float>{0.5f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(ldf32(kChar + 1716), 1.0f);
    EXPECT_EQ(ld8(kScene + 126), 1u);
  }
}

TEST_F(MoveIntegrationTest, SmoothingFollowsThePreviousHorizontalStep) {
  // Slot false, no links, bit 14 clear, timer 2 > 0: h = |P horizontal| = 1, timer 2 - 0.5; the
  // model moves, so the timer is re-armed to 5. Response 0.5 eased to 0.625; S = 1 + q (3 - 1).
  answer_ = false;
  put_floats(kChar + 2292, {0.0f, 0.0f, 0.0f, 0.0f});
  // With a weight of 1 the carried step adds nothing directly, so it can affect the move only
  // through the smoothed speed.
  stf32(kChar + 1836, 1.0f);
  stf32(kChar + 1716, 0.5f);
  st8(kModel + 10, 0x2);
  // This is the z part of the model's velocity; the cases that write offset 416 use the x part,
  // and either one re-arms the timer.
  stf32(kModel + 424, 0.5f);
  run();
  float eased = 0.5f + 0.25f * (1.0f - 0.5f);
  float q = 1.0f / (1.0f / eased);
  // Comes to 1 + 0.625 x 2 = 2.25.
  float s = 1.0f + q * (3.0f - 1.0f);
  EXPECT_EQ(ldf32(kChar + 1716), eased);
  EXPECT_EQ(floats_at(kChar + 2132, 4), (std::vector<float>{0.0f, 0.0f, s, 0.0f}));
  EXPECT_EQ(ldf32(kChar + 1820), 5.0f);
}

TEST_F(MoveIntegrationTest, SmoothingIsBlockedByTheSlotLinksOrBit14) {
  st8(kModel + 10, 0x2);
  stf32(kModel + 416, 0.5f);
  // Each row has a single blocker: the slot's answer, one of the two links, or bit 14.
  const struct { bool answer; uint32_t link908; uint32_t link912; uint32_t flags; } cases[] = {
      {true, 0, 0, 0x8}, {false, 1, 0, 0x8}, {false, 0, 1, 0x8}, {false, 0, 0, 0x4008},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.answer << k.link908 << k.link912 << k.flags);
    SetUp();
    st8(kModel + 10, 0x2);
    stf32(kModel + 416, 0.5f);
    answer_ = k.answer;
    st32(kChar + 908, k.link908);
    st32(kChar + 912, k.link912);
    st32(kChar + 1356, k.flags);
    put_floats(kChar + 2292, {0.0f, 0.0f, 0.0f, 0.0f});
    stf32(kChar + 1836, 1.0f);
    run();
    // Counting down would give 1.5 and re-arming 5, so an unchanged 2 shows that the whole
    // smoothing block was skipped.
    EXPECT_EQ(ldf32(kChar + 1820), 2.0f);
    EXPECT_EQ(floats_at(kChar + 2132, 4), (std::vector<float>{0.0f, 0.0f, 3.0f, 0.0f}));
  }
}

TEST_F(MoveIntegrationTest, TimerAtRestUsesTheDesiredSpeedAndIsRearmed) {
  answer_ = false;
  // Zero is not above zero, so nothing is counted down, yet the moving model still re-arms the
  // timer.
  stf32(kChar + 1820, 0.0f);
  st8(kModel + 10, 0x2);
  stf32(kModel + 416, 0.5f);
  put_floats(kChar + 2292, {0.0f, 0.0f, 0.0f, 0.0f});
  stf32(kChar + 1836, 1.0f);
  run();
  EXPECT_EQ(floats_at(kChar + 2132, 4), (std::vector<float>{0.0f, 0.0f, 3.0f, 0.0f}));
  EXPECT_EQ(ldf32(kChar + 1820), 5.0f);
}

TEST_F(MoveIntegrationTest, NoCommandedSpeedLeavesMomentumExtraAndTheFullCarriedStep) {
  // D = 0: S = 0, no commanded velocity. Model flags bit 0 keeps P's vertical part.
  put_floats(kChar + 2100, {0.0f, 0.0f, 0.0f, 0.0f});
  put_floats(kChar + 2116, {0.0f, 0.0f, 0.0f, 0.0f});
  put_floats(kChar + 2164, {9.0f, -2.0f, 10.0f, 1.0f});  // V = 2 (1, 2, 0, 0), P = (1, 2, 0, 0)
  put_floats(kChar + 2292, {0.0f, 0.0f, 0.0f, 0.0f});
  put_floats(kExtra, {0.0f, 1.0f, 0.0f, 2.0f});
  stf32(kChar + 1836, 0.5f);
  st32(kModel + 344, 0x1);
  run(kExtra);
  // In y, half of the extra's 1 plus half of the carried 2 gives 1.5; in w, half of the extra's 2
  // gives 1.
  EXPECT_EQ(floats_at(kChar + 2132, 4), (std::vector<float>{0.5f, 1.5f, 0.0f, 1.0f}));
  // The w of the move is added as well, taking the position's w from 1 to 2.
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{10.5f, 1.5f, 10.0f, 2.0f}));
  // Bits 0 and 3: the vertical part is dropped again.
  SetUp();
  put_floats(kChar + 2100, {0.0f, 0.0f, 0.0f, 0.0f});
  put_floats(kChar + 2116, {0.0f, 0.0f, 0.0f, 0.0f});
  put_floats(kChar + 2164, {9.0f, -2.0f, 10.0f, 1.0f});
  put_floats(kChar + 2292, {0.0f, 0.0f, 0.0f, 0.0f});
  stf32(kChar + 1836, 0.5f);
  st32(kModel + 344, 0x9);
  run();
  EXPECT_EQ(floats_at(kChar + 2132, 4), (std::vector<float>{0.5f, 0.0f, 0.0f, 0.0f}));
}

TEST_F(MoveIntegrationTest, AShortDirectionIsUsedUnnormalised) {
  // D = (0, 0, 0.4, 0): length 0.4 not above 0.5, S = L = 0.4, velocity z = 0.4 x 0.4.
  put_floats(kChar + 2100, {0.0f, 0.0f, 0.0f, 0.0f});
  put_floats(kChar + 2116, {0.0f, 0.0f, 0.4f, 0.0f});
  put_floats(kChar + 2292, {0.0f, 0.0f, 0.0f, 0.0f});
  stf32(kChar + 1836, 1.0f);
  run();
  float d = 0.4f;
  float l = std::sqrt(d * d);
  // The result is about 0.16; a normalised direction would have given 0.4.
  EXPECT_EQ(floats_at(kChar + 2132, 4), (std::vector<float>{0.0f, 0.0f, l * d, 0.0f}));
}

TEST_F(MoveIntegrationTest, MomentumDecaysAndComesToRest) {
  // The w of 4 takes no part in the rest test. In the last row 0.015 squared is 0.000225, above
  // 0.0001, so w is halved and kept.
  const struct { float x; float y; float w; std::vector<float> want; } cases[] = {
      {0.5f, 0.0f, 4.0f, {0.25f, 0.0f, 0.0f, 2.0f}},
      {0.015f, 0.0f, 4.0f, {0.0f, 0.0f, 0.0f, 0.0f}},  // 0.0075^2 below 0.0001: all four zeroed
      {0.0f, 0.03f, 4.0f, {0.0f, 0.015f, 0.0f, 2.0f}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.x);
    SetUp();
    put_floats(kChar + 2292, {k.x, k.y, 0.0f, k.w});
    run();
    EXPECT_EQ(floats_at(kChar + 2292, 4), k.want);
  }
}

// One integration at the two control words with values whose steps are not floats: V, D, P, T
// and F are f32 values, the lengths and the speed x87 values. Expected bits from the steps
// evaluated apart, each x87 result rounded once (a double at 0x037F, a float at 0x007F).
TEST_F(MoveIntegrationTest, MoveAtBothPrecisions) {
  // Only the x of the move depends on the control word, by one unit in the last place; the other
  // expected words are shared.
  const struct {
    uint32_t cw;
    uint32_t move_x;
  } cases[] = {{0x037F, 0x3F530BE0}, {0x007F, 0x3F530BE1}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    stf32(guest_data::BaseOverFrameRate, 1.0f / 60.0f);
    put_floats(kScene + 200, {10.3f, 0.7f, 10.1f, 1.0f});
    put_floats(kChar + 2164, {9.1f, 0.2f, 10.0f, 1.0f});
    stf32(kChar + 1816, 1.7f);
    // The previous row's run cleared the pending bit, so it has to be set again.
    st32(kChar + 1356, 0x8);
    put_floats(kChar + 2100, {0.3f, 0.0f, 1.1f, 0.0f});
    put_floats(kChar + 2116, {0.2f, 0.1f, 0.9f, 0.0f});
    put_floats(kChar + 2084, {0.05f, 0.0f, 0.4f, 0.0f});
    put_floats(kChar + 2292, {0.35f, 0.0f, 0.1f, 0.0f});
    stf32(kChar + 1716, 0.8f);
    stf32(kChar + 1720, 1.3f);
    stf32(kChar + 1836, 0.65f);
    run();
    EXPECT_EQ(ld32(kChar + 2132), k.move_x);
    // The y word is about 0.65 x 0.1 = 0.065, from B alone, because the carried vertical step is
    // dropped.
    EXPECT_EQ((std::vector<uint32_t>{ld32(kChar + 2136), ld32(kChar + 2140), ld32(kChar + 2144)}),
              (std::vector<uint32_t>{0x3D851EB8, 0x402676A5, 0}));
    EXPECT_EQ((std::vector<uint32_t>{ld32(kScene + 200), ld32(kScene + 204), ld32(kScene + 208), ld32(kScene + 212)}),
              (std::vector<uint32_t>{0x4131FD8B, 0x3F43D70A, 0x414B3743, 0x3F800000}));
    // The response eases from 0.8 to 0.8 + 0.25 x 0.5 = 0.925.
    EXPECT_EQ(ld32(kChar + 1716), 0x3F6CCCCDu);
  }
}

}  // namespace move_integration_test
