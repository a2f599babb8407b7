/*
 * Runs the three mode steps on an object laid out by hand in guest memory, with the guest
 * functions they call replaced by fakes. The fixture builds the object, the character and the
 * chain's jump tables; each test then writes an event, an animation or a counter at its raw
 * offset, calls a step, and checks memory, EAX and the recorded calls. Steps clear most events
 * they handle, so the event is written again before a repeated case. Setting a fake again within a
 * test changes its answer for the calls that follow. Two tests also switch the x87 control word to
 * pin down where rounding happens.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_state_object.h"
#include "title/symbols/platform.h"

namespace mode_stack_chain_test {

using Log = std::vector<std::string>;

// The blocks must not overlap: the tests write up to offset 1624 from kSelf, well inside the
// 0x20000 bytes before kScene.
constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kCharacter = 0x530000;
constexpr uint32_t kCharacterScene = 0x532000;

class ModeStackChainTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Offset 4 holds the scene object pointer and offset 200 of the scene object its position. The
    // object stands at height 1, which the burst test counts on.
    st32(kSelf + 4, kScene);
    put_floats(kScene + 200, {0.0f, 1.0f, 0.0f, 0.0f});
    st32(guest_data::ActiveCharacter, kCharacter);
    st32(kCharacter + 4, kCharacterScene);
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::GameClock, {2.0f});
    const uint32_t b = guest_addr::ModeStackObject_StepAnimationChain;
    // Events: 0 the dispatch, 1..3 the spawns, 4 the default.
    const uint32_t events[5] = {b + 0x36, b + 0x2F4, b + 0x325, b + 0x356, b + 0x3C3};
    // The entries must equal the step's own body offsets from its start, because the step compares
    // addresses; any other address would be jumped to.
    for (uint32_t i = 0; i < 5; ++i) st32(guest_data::ModeStackObject_StepAnimationChain_EventTable + 4 * i, events[i]);
    // Offsets 4 to 24 share entry 4, so they are inside the range but still reach the default
    // body.
    for (uint32_t e = 0; e <= 24; ++e) st8(guest_data::ModeStackObject_StepAnimationChain_EventIndex + e, e < 4 ? e : 4);
    // Animations 0x0900018B + a: a = 0..5 the six blocks, others the default.
    const uint32_t anims[7] = {b + 0x58, b + 0x7F, b + 0xA6, b + 0xCD, b + 0x27F, b + 0x2DF, b + 0x3C3};
    // In table order the bodies request 0x09000204, 0x09000206, 0x09000207 and 0x09000205, then
    // come the wait and the end. The order of the table is therefore not the order of the
    // animation ids.
    for (uint32_t i = 0; i < 7; ++i) st32(guest_data::ModeStackObject_StepAnimationChain_AnimationTable + 4 * i, anims[i]);
    for (uint32_t a = 0; a <= 125; ++a) st8(guest_data::ModeStackObject_StepAnimationChain_AnimationIndex + a, a < 6 ? a : 6);
    // Any answer but 1 lets the chain go on. The 2 also shows up as EAX of the burst step, which
    // returns the trigger's answer unchanged.
    near_ = &fake(guest_addr::ModeStackObject_TriggerWhenCharacterNear, "Near").returns(2);
    fake(guest_addr::ModeStackObject_TurnToTarget, "Turn");
    anim_ = &fake(guest_addr::GameObject_RequestAnimation, "Anim").pops(4);
  }
  // Kept so that tests can change the trigger's answer and read the requested animations after
  // SetUp has installed both fakes.
  FakeGuestFunction* near_ = nullptr;
  FakeGuestFunction* anim_ = nullptr;
};

TEST_F(ModeStackChainTest, SpawningEventsAreCounted) {
  auto& spawn = fake(guest_addr::ModeStackObject_SpawnObjects, "Spawn").pops(4);
  st32(kSelf + 1624, 0);
  // Events 0x16000005 to 0x16000007 spawn with arguments 0 to 2. The count is not reset between
  // rounds, so it ends at 3.
  for (uint32_t e = 1; e <= 3; ++e) {
    st32(kSelf + 588, 0x16000004 + e);
    EXPECT_EQ(call_this(ModeStackObject_StepAnimationChain, kSelf), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(spawn.calls().back().args[0], e - 1);
    EXPECT_EQ(ld32(kSelf + 588), 0u);
  }
  EXPECT_EQ(ld32(kSelf + 1624), 3u);
  // Default: the event stays; the trigger answering 1 stops everything.
  clear_calls();
  // Offset 12 from the first event, which the index table sends to the default body.
  st32(kSelf + 588, 0x16000010);
  EXPECT_EQ(call_this(ModeStackObject_StepAnimationChain, kSelf), 0);
  EXPECT_EQ(call_log(), (Log{"Near", "Turn"}));
  EXPECT_EQ(ld32(kSelf + 588), 0x16000010u);
  clear_calls();
  // The fake answers 1 but EAX must be 2, so the value has to come from the step itself. The
  // missing "Turn" shows the early return.
  near_->returns(1);
  EXPECT_EQ(call_this(ModeStackObject_StepAnimationChain, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (Log{"Near"}));
}

TEST_F(ModeStackChainTest, TheAnimationDispatchRunsTheChain) {
  struct Case { uint32_t a; uint32_t want; };
  for (const Case& k : {Case{0, 0x09000204}, Case{1, 0x09000206}, Case{2, 0x09000207}}) {
    // Each round needs the animation-ended event again, since the body just run has cleared it;
    // without it the animation would not be looked at.
    st32(kSelf + 588, 0x16000004);
    st32(kSelf + 964, 0x0900018B + k.a);
    EXPECT_EQ(call_this(ModeStackObject_StepAnimationChain, kSelf), 0);
    EXPECT_EQ(anim_->calls().back().args[0], k.want);
    EXPECT_EQ(ld32(kSelf + 588), 0u);
  }
  // The wait block: a pause still running requests nothing; +1624 above 8 goes to 0x09000208.
  auto& running = fake(guest_addr::CountdownTimer_TickRunning, "Running").returns(1);
  (void)running;
  st32(kSelf + 964, 0x0900018B + 4);
  // 8 is the highest count that still waits for the pause.
  st32(kSelf + 1624, 8);
  st32(kSelf + 588, 0x16000004);
  // The earlier cases have already requested animations, so the check compares the count before
  // and after instead of expecting none.
  size_t before = anim_->count();
  EXPECT_EQ(call_this(ModeStackObject_StepAnimationChain, kSelf), 0);
  EXPECT_EQ(anim_->count(), before);
  EXPECT_EQ(ld32(kSelf + 588), 0u);
  // With the pause over, the wait body goes back to 0x09000204, the request of the first case.
  fake(guest_addr::CountdownTimer_TickRunning, "Running").returns(0);
  st32(kSelf + 588, 0x16000004);
  EXPECT_EQ(call_this(ModeStackObject_StepAnimationChain, kSelf), 0);
  EXPECT_EQ(anim_->calls().back().args[0], 0x09000204u);
  // The timer still answers 0 here, so 0x09000208 shows that the count limit is tested before the
  // pause.
  st32(kSelf + 1624, 9);
  st32(kSelf + 588, 0x16000004);
  EXPECT_EQ(call_this(ModeStackObject_StepAnimationChain, kSelf), 0);
  EXPECT_EQ(anim_->calls().back().args[0], 0x09000208u);
  // The end block: facing reset, the mode advanced, the event kept.
  fake(guest_addr::ModeStackObject_AdvanceMode, "Advance").returns(0x55);
  st32(kSelf + 964, 0x0900018B + 5);
  // Set to 1 so that the reset to 0 can be seen. The 0x55 in EAX shows that the answer of the mode
  // advance is passed through and not replaced by 2.
  st32(kSelf + 1292, 1);
  st32(kSelf + 588, 0x16000004);
  EXPECT_EQ(call_this(ModeStackObject_StepAnimationChain, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0x55u);
  EXPECT_EQ(ld32(kSelf + 1292), 0u);
  EXPECT_EQ(ld32(kSelf + 588), 0x16000004u);
}

TEST_F(ModeStackChainTest, SideTestPicksTheFacingAngle) {
  st32(kSelf + 964, 0x0900018B + 3);
  // Worked through: the first case gives 1 * 1 - 0 * 0 = 1, so 45; the second 0 * 0 - 1 * 1 = -1,
  // so -45. In the third the character has not moved, and the zero product goes to -45 at the last
  // count still tested. The fourth repeats the first with count 9 and gets 0.
  struct Case { float cx, cz, lx, lz; uint32_t count; float want; };
  // c.y = a.x b.z - a.z b.x with a = character - object, b = last seen - object.
  for (const Case& k : {Case{1, 0, 0, 1, 0, 45.0f}, Case{0, 1, 1, 0, 0, -45.0f}, Case{1, 0, 1, 0, 8, -45.0f},
                        Case{1, 0, 0, 1, 9, 0.0f}}) {
    put_floats(kCharacterScene + 200, {k.cx, 0.0f, k.cz, 0.0f});
    put_floats(kSelf + 1324, {k.lx, 0.0f, k.lz, 0.0f});
    st32(kSelf + 1624, k.count);
    st32(kSelf + 588, 0x16000004);
    EXPECT_EQ(call_this(ModeStackObject_StepAnimationChain, kSelf), 0);
    EXPECT_EQ(anim_->calls().back().args[0], 0x09000205u);
    EXPECT_EQ(ldf32(kSelf + 1296), k.want) << k.cx << " " << k.count;
    // The one-second pause starts in every case, also when the count has forced the angle to 0.
    EXPECT_EQ(ldf32(kSelf + 1404), 1.0f);
  }
}

// The side test's offsets are not rounded before the cross product: with the object at (-0.72,
// -2.39), the character at (-1.5, 1.39) and the last seen place at (-1.734, 2.524) nearly on one
// line, c.y is about -2.5e-8 at 0x037F (-45) but positive with 24-bit steps (+45), as it would be
// at 0x037F with the offsets rounded to floats. Worked out with exact fractions.
TEST_F(ModeStackChainTest, SideTestCrossesTheUnroundedOffsets) {
  // Bits 8 and 9 of the control word set the x87 precision: both set in 0x037F for 64-bit
  // significands, both clear in 0x007F for 24-bit ones.
  const struct {
    uint16_t cw;
    float want;
  } cases[] = {{0x037F, -45.0f}, {0x007F, 45.0f}};
  st32(kSelf + 964, 0x0900018B + 3);
  put_floats(kScene + 200, {-0.72f, 1.0f, -2.39f, 0.0f});
  put_floats(kCharacterScene + 200, {-1.5f, 0.0f, 1.39f, 0.0f});
  put_floats(kSelf + 1324, {-1.734f, -0.3f, 2.524f, 0.0f});
  // A count within the limit is needed here, or the angle would be 0 and the sign would go unseen.
  st32(kSelf + 1624, 0);
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    st32(kSelf + 588, 0x16000004);
    EXPECT_EQ(call_this(ModeStackObject_StepAnimationChain, kSelf), 0);
    EXPECT_EQ(ldf32(kSelf + 1296), k.want) << std::hex << k.cw;
  }
}

TEST_F(ModeStackChainTest, BurstsCircleTheObjectAndEndAfterTheThird) {
  // The character is 5 away along X and the object at X 0, so the first spot has X = 5.
  put_floats(kCharacterScene + 200, {5.0f, 0.0f, 0.0f, 0.0f});
  put_floats(guest_data::SpawnHeightOffset, {2.0f});
  stf64(guest_data::Double_317988, 0.0);
  fake(guest_addr::CountdownTimer_TickRunning, "Running").returns(1);
  fake(guest_addr::Random_Int, "Random").returns(4);  // (4 >> 1) mod 3 = 2
  fake(guest_addr::Character_TestFlags, "Test").pops(4).returns(0x100);
  std::vector<std::vector<uint32_t>> records;
  std::vector<float> xs;
  // Argument 4 points at the five-word record and argument 2 at the position. They are read during
  // the call because the step reuses both buffers for the next object. The height of 3 is the
  // object's 1 plus the offset of 2.
  auto& make = fake(guest_addr::ObjectFactory_Create, "Make").pops(20).does([&](GuestContext&, const FakeCall& k) {
    std::vector<uint32_t> r;
    for (uint32_t i = 0; i < 5; ++i) r.push_back(ld32(k.args[4] + 4 * i));
    records.push_back(r);
    xs.push_back(ldf32(k.args[2]));
    EXPECT_EQ(ldf32(k.args[2] + 4), 3.0f);
  });
  fake(guest_addr::Xgx_VectorTransform, "Transform").pops(12).does([](GuestContext&, const FakeCall& k) {
    // Copies the offset and ignores the matrix, so both created objects are expected at the same
    // X.
    for (uint32_t i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, ld32(k.args[1] + 4 * i));
  });
  // Two bursts are already counted, so this event makes the third and the long wait of 5 is
  // expected.
  st32(kSelf + 1412, 2);
  st32(kSelf + 588, 0x1600001A);
  EXPECT_EQ(call_this(ModeStackObject_StepBurstSpawns, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kSelf + 1412), 3u);
  EXPECT_EQ(ldf32(kSelf + 1404), 5.0f);
  EXPECT_EQ(ld32(kSelf + 588), 0u);
  EXPECT_EQ(make.count(), 2u);  // the first skipped: the character is busy
  EXPECT_EQ(records[0], (std::vector<uint32_t>{0x010000ED, 0x0200025B, 0x010000ED, 0x04000242, 0x1AF0060C}));
  EXPECT_EQ(xs, (std::vector<float>{5.0f, 5.0f}));
  EXPECT_EQ(make.call(0).args[0], 0x410000CCu);
  // Count 3 and the wait over: the mode ends.
  fake(guest_addr::CountdownTimer_TickRunning, "Running").returns(0);
  fake(guest_addr::ModeStackObject_AdvanceMode, "Advance").returns(0x55);
  // Count 3 is left over from the first call. With the timer at its end the step jumps to the mode
  // advance before it looks for a burst.
  EXPECT_EQ(call_this(ModeStackObject_StepBurstSpawns, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0x55u);
}

TEST_F(ModeStackChainTest, LaunchAlongTheTwoPoints) {
  put_floats(guest_data::FloatTwoPi, {2.0f});
  put_floats(guest_data::Float_2F61A0, {10.0f});
  put_floats(guest_data::NormaliseMinLength, {0.001f});
  fake(guest_addr::CountdownTimer_TickRunning, "Running").returns(1);
  // The launch point is (3, 0, 4) and the back point the origin, so the line has length 5; scaled
  // to 10 it becomes (6, 0, 8). Both queries answer 1, as the launch needs both points.
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([](GuestContext& g, const FakeCall& k) {
    bool launch = k.args[0] == 0x10000006;
    stf32(k.args[1], launch ? 3.0f : 0.0f);
    stf32(k.args[1] + 4, 0.0f);
    stf32(k.args[1] + 8, launch ? 4.0f : 0.0f);
    stf32(k.args[1] + 12, 0.0f);
    g.g_eax = 1;
  });
  // The draw of 0.25 times the 2 in FloatTwoPi gives the 0.5 expected in both X and Z of the
  // spread.
  fake(guest_addr::Random_Float, "Random").returns_st0(0.25);
  std::vector<float> spread, v;
  fake(guest_addr::ModeStackObject_LaunchObject, "Launch").pops(12).does([&](GuestContext&, const FakeCall& k) {
    for (uint32_t i = 0; i < 4; ++i) {
      spread.push_back(ldf32(k.args[1] + 4 * i));
      v.push_back(ldf32(k.args[2] + 4 * i));
    }
    EXPECT_EQ(ldf32(k.args[0]), 3.0f);
  });
  st32(kSelf + 588, 0x1600001A);
  EXPECT_EQ(call_this(ModeStackObject_StepLaunchBetweenPoints, kSelf), 0);
  EXPECT_EQ(spread, (std::vector<float>{0.5f, 0.0f, 0.5f, 0.0f}));
  EXPECT_EQ(v, (std::vector<float>{6.0f, 0.0f, 8.0f, 0.0f}));
  EXPECT_EQ(ld32(kSelf + 588), 0u);
  // The draw was left on the x87 stack by the fake, so a top of 0 shows that the step popped it.
  EXPECT_EQ(c.g_fpu_top, 0u);
  fake(guest_addr::CountdownTimer_TickRunning, "Running").returns(0);
  fake(guest_addr::ModeStackObject_AdvanceMode, "Advance").returns(0x55);
  EXPECT_EQ(call_this(ModeStackObject_StepLaunchBetweenPoints, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0x55u);
}

// The launch velocity: the line from (3.55, 7.13, 8.19) to (-5.8, -0.74, -8.23) is normalised
// and scaled by 10 without rounding on the way. Worked out with exact fractions at the precision
// of each control word; rounding the difference to floats gives 0xC0922C4A, 0xC0761227 at 0x037F.
TEST_F(ModeStackChainTest, LaunchVelocityKeepsTheLineOnTheStack) {
  // The velocities are held as bit patterns, since the two precisions differ only in the last bit
  // of X: 0xC0922C49 against 0xC0922C4A.
  const struct {
    uint16_t cw;
    uint32_t v[3];
  } cases[] = {{0x037F, {0xC0922C49u, 0xC0761226u, 0xC10059CFu}}, {0x007F, {0xC0922C4Au, 0xC0761226u, 0xC10059CFu}}};
  put_floats(guest_data::FloatTwoPi, {2.0f});
  put_floats(guest_data::Float_2F61A0, {10.0f});
  put_floats(guest_data::NormaliseMinLength, {0.001f});
  fake(guest_addr::CountdownTimer_TickRunning, "Running").returns(1);
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([this](GuestContext& g, const FakeCall& k) {
    // The id 0x10000006 is the launch point, the far end of the line; the other query gets the
    // start. Exchanging them would flip the sign of the velocity.
    if (k.args[0] == 0x10000006) {
      put_floats(k.args[1], {-5.8f, -0.74f, -8.23f, 0.0f});
    } else {
      put_floats(k.args[1], {3.55f, 7.13f, 8.19f, 0.0f});
    }
    g.g_eax = 1;
  });
  fake(guest_addr::Random_Float, "Random").returns_st0(0.25);
  std::vector<uint32_t> v;
  fake(guest_addr::ModeStackObject_LaunchObject, "Launch").pops(12).does([&](GuestContext&, const FakeCall& k) {
    for (uint32_t i = 0; i < 4; ++i) v.push_back(ld32(k.args[2] + 4 * i));
  });
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    // The fake appends to v, so without the clear the second case would be compared with eight
    // words instead of four.
    v.clear();
    st32(kSelf + 588, 0x1600001A);
    EXPECT_EQ(call_this(ModeStackObject_StepLaunchBetweenPoints, kSelf), 0);
    // The fourth word is W: both points have 0 there, so it stays 0 through the scaling.
    EXPECT_EQ(v, (std::vector<uint32_t>{k.v[0], k.v[1], k.v[2], 0u})) << std::hex << k.cw;
  }
}

}  // namespace mode_stack_chain_test
