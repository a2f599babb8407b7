/*
 * Runs single frames of the linked node set on a block of guest memory addressed by raw offsets,
 * with the guest functions it calls replaced by recording fakes. The base fixture writes the
 * constants and fakes the update needs; a test then fills the set's fields, runs a frame and
 * compares stored floats or the order of calls. The step fixture builds on the base one, because
 * the step of a shown set continues into the update and needs the same constants and fakes.
 */
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/float_objects/float_objects_shared.h"

namespace node_set_update_test {

constexpr uint32_t kSet = 0x500000;
constexpr uint32_t kOwner = 0x510000;
constexpr uint32_t kScene = 0x511000;
constexpr uint32_t kItems = 0x520000;  // item i at +0x1000 i (slots +340, +344, +348, +352)

// The frame time of 0.5 fixes the amounts expected below: strengths decay by 0.2 x 0.5 = 0.1 a
// frame, and a falling level drops by at most 0.4 x 0.5 = 0.2.
class NodeSetUpdateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::BaseOverFrameRate, {0.5f});
    put_floats(guest_data::FloatQuarter, {0.25f});
    put_floats(guest_data::FloatHundredth, {0.01f});
    put_floats(guest_data::FloatTwenty, {20.0f});
    put_floats(guest_data::Float_2F61A0, {0.1f});
    put_floats(guest_data::FloatTwoPi, {8.0f});
    put_floats(guest_data::Float_2F0AA4, {0.2f});
    put_floats(guest_data::FloatFive, {5.0f});
    put_floats(guest_data::Float_2FABC0, {0.4f});
    put_floats(guest_data::NormaliseMinLength_2F03A0, {1e-4f});
    st32(kOwner + 4, kScene);
    // The three stack arguments, 4 bytes each, are removed by the callee, so the fake has to pop
    // 12.
    frames_ = &fake(guest_addr::LinkedNodeSet_BuildPathFrames, "Frames").pops(12);
    phases_ = &fake(guest_addr::LinkedNodeSet_AdvancePhases, "Phases");
    // The update pops the x87 stack after this call, so the fake must leave a value there. It does
    // not write the level itself.
    move_ = &fake(guest_addr::MoveFloatTowards, "Move").returns_st0(0.0);
    // The count already includes the current call, so the first draw reads ints_[0]. A test that
    // draws more often than ints_ has entries would read past its end.
    rint_ = &fake(guest_addr::Random_Int, "RandInt").does([this](GuestContext& g, const FakeCall&) {
      g.g_eax = ints_[rint_->count() - 1];
    });
    fake(guest_addr::Random_Float, "Rand").returns_st0(0.5);
    // A countdown above zero keeps an update from drawing random numbers; pulse tests overwrite it
    // with 0.
    put_floats(kSet + 132, {1.0f});  // countdown running
  }
  void update() {
    c.g_ecx = kSet;
    EXPECT_EQ(call_this(LinkedNodeSet_Update, kSet), 0);
  }
  std::vector<uint32_t> ints_ = {4, 7, 0, 0};
  FakeGuestFunction *frames_, *phases_, *move_, *rint_;
};

// The direction (0, 0, -2) is normalised to (0, 0, -1) and h = 4 x 0.25 = 1, so B has z = -1 and
// the second point z = -1 + 0.25 x (-4 + 1) = -1.75. The last two points lie beyond the end, by a
// hundredth of the length and by the whole length.
TEST_F(NodeSetUpdateTest, PathPointsOfAStraightSet) {
  put_floats(kSet, {0, 0, 0, 1, 0, 0, -4, 1, 0, 0, -2, 0});
  update();
  EXPECT_EQ(floats_at(kSet + 172, 1)[0], 4.0f);
  EXPECT_EQ(floats_at(kSet + 48, 20), (std::vector<float>{0, 0, 0, 1, 0, 0, -1.75f, 1, 0, 0, -4, 1, 0, 0, -4.04f, 1,
                                                           0, 0, -8, 1}));
  EXPECT_EQ(frames_->calls()[0].ecx, kSet);
  EXPECT_EQ(frames_->calls()[0].args[0], kSet + 48);
  // Five points are written, but the count passed on is 4.
  EXPECT_EQ(frames_->calls()[0].args[1], 4u);
  EXPECT_EQ(frames_->calls()[0].args[2], 0u);
  EXPECT_EQ(call_log().back(), "Phases");
}

// h = L x c_b and the difference P1 - B inside Q1 stay on the x87 stack; A and B are floats.
// P0 (0.3, 1.1, -0.7, 1), P1 (2.9, -0.4, 4.3, 1), direction (0.2, 0.9, -0.35), c_b 0.43: point
// Q1. Worked out with exact fractions, each step rounded to 53 or 24 bits and the stored values
// to float; a float h and difference give 0x3FDA9C1C, 0x3FE13752, 0x3F715468 at 0x037F.
TEST_F(NodeSetUpdateTest, SecondPathPointKeepsItsIntermediates) {
  put_floats(guest_data::FloatQuarter, {0.43f});
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> q1;
  };
  const Case cases[] = {{0x037F, {0x3FDA9C1Du, 0x3FE13753u, 0x3F715469u, 0x3F800000u}},
                        {0x007F, {0x3FDA9C1Cu, 0x3FE13750u, 0x3F71546Cu, 0x3F800000u}}};
  for (const Case& k : cases) {
    // The control word selects the precision each x87 step is rounded to; 0x007F rounds to 24
    // bits.
    c.g_fpu_cw = k.cw;
    put_floats(kSet, {0.3f, 1.1f, -0.7f, 1, 2.9f, -0.4f, 4.3f, 1, 0.2f, 0.9f, -0.35f, 0});
    update();
    std::vector<uint32_t> got;
    // Bit patterns are compared because the results differ only in their last few bits.
    for (float f : floats_at(kSet + 64, 4)) got.push_back(bits(f));
    EXPECT_EQ(got, k.q1) << k.cw;
  }
}

// A zero direction is not above the minimum length, so it is left as it is instead of being
// divided by zero. With h and the differences also zero, all five points fall on the start.
TEST_F(NodeSetUpdateTest, CoincidentEndsAndAShortDirection) {
  put_floats(kSet, {1, 2, 3, 1, 1, 2, 3, 1, 0, 0, 0, 0});
  update();
  EXPECT_EQ(floats_at(kSet + 172, 1)[0], 0.0f);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(floats_at(kSet + 48 + 16 * i, 4), (std::vector<float>{1, 2, 3, 1})) << i;
}

TEST_F(NodeSetUpdateTest, PulseCountdownAndNewPulse) {
  update();
  EXPECT_EQ(floats_at(kSet + 132, 1)[0], 0.5f);
  EXPECT_EQ(rint_->count(), 0u);
  put_floats(kSet + 132, {0.0f});
  clear_calls();
  update();
  // k = 4 mod 3 = 1; angle 8 x 0.5; strength 1 + 0.2 x 7 = 2.4, decayed by 0.1; countdown 1.5 x 5.
  EXPECT_EQ(rint_->calls()[0].ecx, guest_data::GameRandomSeed);
  EXPECT_EQ(floats_at(kSet + 140, 1)[0], 4.0f);
  EXPECT_FLOAT_EQ(floats_at(kSet + 152, 1)[0], 2.3f);
  // The new countdown is stored whole; the frame time is first taken off in the next frame.
  EXPECT_EQ(floats_at(kSet + 132, 1)[0], 7.5f);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Frames", "RandInt", "Rand", "RandInt", "Rand", "Move", "Phases"}));
}

// The draw picks slot 4 mod 3 = 1, whose 0.5 is not below 0.01, so neither the angle nor the level
// is drawn. The countdown stays at 0, which makes the next frame try again.
TEST_F(NodeSetUpdateTest, StrongSlotStartsNoPulseAndStrengthsDecayToZero) {
  put_floats(kSet + 132, {0.0f});
  put_floats(kSet + 148, {0.05f, 0.5f, 0.15f});
  update();
  EXPECT_EQ(rint_->count(), 1u);
  EXPECT_EQ(floats_at(kSet + 132, 1)[0], 0.0f);
  EXPECT_EQ(floats_at(kSet + 148, 3)[0], 0.0f);
  EXPECT_FLOAT_EQ(floats_at(kSet + 148, 3)[1], 0.4f);
  EXPECT_FLOAT_EQ(floats_at(kSet + 148, 3)[2], 0.05f);
}

// The item at +340 takes the level as its alpha; those at +344 to +352 take their pulse strength
// times w. The last one gives 4.9 x 0.4 = 1.96, which is capped at 1.
TEST_F(NodeSetUpdateTest, ItemColours) {
  for (uint32_t i = 0; i < 4; ++i) {
    st32(kSet + 340 + 4 * i, kItems + 0x1000 * i);
    st16(kItems + 0x1000 * i + 100, 0x10);
    st8(kItems + 0x1000 * i + 126, 1);
  }
  // An empty slot is skipped, so the item it pointed to must keep its flags.
  st32(kSet + 348, 0);
  put_floats(kSet, {0, 0, 0, 1, 0, 0, -6, 1});  // L = 6: t = 5 x 0.1 = 0.5
  put_floats(kSet + 148, {1.1f, 3.0f, 5.0f});
  put_floats(kSet + 160, {0.8f, 0.8f});
  update();
  // w = 0.8 x 0.5 = 0.4; strengths after decay 1.0, -, 4.9.
  EXPECT_EQ(floats_at(kItems + 76, 4), (std::vector<float>{1, 1, 1, 0.8f}));
  EXPECT_FLOAT_EQ(floats_at(kItems + 0x1000 + 88, 1)[0], 0.4f);
  EXPECT_EQ(floats_at(kItems + 0x3000 + 88, 1)[0], 1.0f);
  EXPECT_EQ(ld16(kItems + 100), 0x12u);
  EXPECT_EQ(ld8(kItems + 126), 0u);
  EXPECT_EQ(ld16(kItems + 0x2000 + 100), 0x10u);
}

TEST_F(NodeSetUpdateTest, LevelFallsByAtMostTheRateOrMovesUp) {
  put_floats(kSet + 160, {1.0f, 0.0f});
  update();
  EXPECT_EQ(floats_at(kSet + 160, 1)[0], 0.8f);  // by 0.4 x 0.5
  EXPECT_EQ(move_->count(), 0u);
  // The remaining gap of 0.1 is smaller than the 0.2 step, so the level lands on the target
  // without passing it.
  put_floats(kSet + 160, {0.1f, 0.0f});
  update();
  EXPECT_EQ(floats_at(kSet + 160, 1)[0], 0.0f);
  put_floats(kSet + 160, {0.25f, 1.0f});
  update();
  ASSERT_EQ(move_->count(), 1u);
  EXPECT_EQ(move_->calls()[0].args[0], kSet + 160);
  EXPECT_EQ(move_->calls()[0].args[1], bits(1.0f));
  EXPECT_EQ(move_->calls()[0].args[2], bits(0.1f));
}

class NodeSetStepTest : public NodeSetUpdateTest {
 protected:
  void SetUp() override {
    NodeSetUpdateTest::SetUp();
    stop_ = &fake(guest_addr::LinkedNodeSet_Stop, "Stop");
    shown_ = &fake(guest_addr::LinkedNodeSet_SetShown, "Shown").pops(4);
    active_ = &fake(guest_addr::SoundList_IsAnyActive, "Active").returns(0);
    start_ = &fake(guest_addr::Sound_StartOnListAtObject, "Loop").pops(8);
    st32(kSet + 196, kOwner);
  }
  void step(uint32_t flags) {
    // Flag bits used here: 0x1 shown, 0x2 fading, 0x4 running, 0x10 silent. They are written anew
    // for each step, since a step can clear the fading bit.
    st32(kSet + 128, flags);
    EXPECT_EQ(call_this(LinkedNodeSet_Step, kSet), 0);
  }
  FakeGuestFunction *stop_, *shown_, *active_, *start_;
};

TEST_F(NodeSetStepTest, NotRunningFadesOut) {
  step(0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Stop"}));
}

// A start needs a list with nothing active, a set that is not silent and an owner. The later steps
// break one condition each, so the count stays at 1.
TEST_F(NodeSetStepTest, RunningKeepsTheLoopSoundPlaying) {
  step(0x4);
  EXPECT_EQ(start_->calls()[0].ecx, kSet + 332);
  EXPECT_EQ(start_->calls()[0].args[0], 0x1AF000D3u);
  EXPECT_EQ(start_->calls()[0].args[1], kScene);
  active_->returns(1);
  step(0x4);
  EXPECT_EQ(start_->count(), 1u);
  active_->returns(0);
  step(0x14);
  st32(kSet + 196, 0);
  step(0x4);
  EXPECT_EQ(start_->count(), 1u);
}

// A gap of 0.005 is under 0.01, so the fade ends: its bit is cleared and the set is hidden. A gap
// of 0.5 leaves the bit set, and the shown bit then leads into the update.
TEST_F(NodeSetStepTest, FinishedFadeHidesAndShownSetsUpdate) {
  put_floats(kSet + 160, {0.005f, 0.0f});
  step(0x2 | 0x4);
  EXPECT_EQ(ld32(kSet + 128), 0x4u);
  EXPECT_EQ(shown_->calls()[0].args[0], 0u);
  EXPECT_EQ(frames_->count(), 0u);
  put_floats(kSet + 160, {0.5f, 0.0f});
  step(0x2 | 0x4 | 0x1);
  EXPECT_EQ(shown_->count(), 1u);
  EXPECT_EQ(ld32(kSet + 128) & 0x2, 0x2u);
  EXPECT_EQ(frames_->count(), 1u);  // the update ran
  step(0x0);  // not shown: the sounds are handled, the update does not run
  EXPECT_EQ(frames_->count(), 1u);
}

}  // namespace node_set_update_test
