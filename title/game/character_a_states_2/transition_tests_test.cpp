#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/segment_query.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_base/character_object.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_global_setup.h"

namespace transition_tests_test {

using Log = std::vector<std::string>;
namespace CA = CharacterAState;
namespace IS = CharacterInputSample;

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kSamples = 0x530000;
constexpr uint32_t kOwner = 0x540000;
constexpr uint32_t kCamera = 0x550000;

class TransitionTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + CA::kSceneObject, kScene);
    stf32(guest_data::FloatHundredth, 0.01f);
    stf32(guest_data::Float_2EE920, 0.2f);
    stf32(guest_data::Float_2F3018, 1.0f);
    stf32(guest_data::Float_31C0AC, 0.5f);
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    stf32(guest_data::FloatTenth, 0.1f);
    stf32(guest_data::Float_2F8EA8, 2.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatThreeTenths, 0.3f);
    stf32(guest_data::FloatPi, std::numbers::pi_v<float>);
    stf32(guest_data::FloatTwoPi, 2.0f * std::numbers::pi_v<float>);
    stf32(guest_data::Float_2F7758, 0.5f);
    stf32(guest_data::Float_31C0B0, 1.0f);
    stf32(guest_data::Float_318268, 0.3f);
    set_state_ = &fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
    flags_ = &fake(guest_addr::Character_TestModelFlags1Not8, "Flags").pops(4).does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = model_flag_; });
    sample_ = &fake(guest_addr::Character_GetInputSample, "Sample").pops(4).does(
        [](GuestContext& g, const FakeCall& k) { g.g_eax = kSamples + IS::kSize * k.args[0]; });
    fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) {
      double a = k.arg_f32(0);
      while (a > std::numbers::pi) a -= 2 * std::numbers::pi;
      while (a <= -std::numbers::pi) a += 2 * std::numbers::pi;
      g.fpush(a);
    });
  }
  void sample(uint32_t k, float angle, float magnitude) {
    stf32(kSamples + IS::kSize * k + IS::kAngle, angle);
    stf32(kSamples + IS::kSize * k + IS::kMagnitude, magnitude);
  }
  uint32_t model_flag_ = 0;
  FakeGuestFunction *set_state_, *flags_, *sample_;
};

TEST_F(TransitionTest, StickMovedTable) {
  struct Case {
    float magnitude;
    uint32_t set_state;
    uint32_t al;
    size_t sets;
  };
  for (Case t : {Case{0.02f, 1, 1, 1}, Case{0.02f, 0, 1, 0}, Case{0.01f, 1, 0, 0}, Case{0.0f, 1, 0, 0}}) {
    set_state_->clear();
    stf32(kChar + CA::kStickMagnitude, t.magnitude);
    c.g_eax = 0xFFFFFF00u | (t.al ^ 1);
    EXPECT_EQ(call_this(CharacterA_TestStickMoved, kChar, t.set_state), 4);
    EXPECT_EQ(c.al(), t.al) << t.magnitude;
    ASSERT_EQ(set_state_->count(), t.sets);
    if (t.sets) {
      EXPECT_EQ(set_state_->call(0).ecx, kChar);
      EXPECT_EQ(set_state_->call(0).args[0], 16u);
      EXPECT_EQ(set_state_->call(0).args[1], 0u);
      EXPECT_EQ(set_state_->call(0).args[2], 0u);
    }
  }
}

TEST_F(TransitionTest, StopOnReleaseNeedsThreeReleasedSamplesAndSpeed) {
  struct Case {
    const char* what;
    uint32_t flag;
    float delayed, s0, s1, speed, tail;
    uint32_t eax;
    Log log;
  };
  const Case cases[] = {
      {"stops", 0, 0.1f, 0.1f, 0.1f, 2.0f, 1.0f, 1, {"Flags", "Sample", "Sample", "SetState"}},
      {"model flag", 1, 0.1f, 0.1f, 0.1f, 2.0f, 1.0f, 0, {"Flags"}},
      {"delayed held", 0, 0.3f, 0.1f, 0.1f, 2.0f, 1.0f, 0, {"Flags"}},
      {"sample 0 held", 0, 0.1f, 0.2f, 0.1f, 2.0f, 1.0f, 0, {"Flags", "Sample"}},
      {"sample 1 held", 0, 0.1f, 0.1f, 0.3f, 2.0f, 1.0f, 0, {"Flags", "Sample", "Sample"}},
      {"slow", 0, 0.1f, 0.1f, 0.1f, 1.0f, 1.0f, 0, {"Flags", "Sample", "Sample"}},
      {"tail motion", 0, 0.1f, 0.1f, 0.1f, 2.0f, 2.0f, 0, {"Flags", "Sample", "Sample"}},
  };
  stf32(kChar + CA::kSpeedScale, 0.25f);  // v = tail x 0.25 against 0.5
  for (const Case& t : cases) {
    clear_calls();
    model_flag_ = t.flag;
    stf32(kChar + CA::kStickMagnitude, t.delayed);
    sample(0, 0.0f, t.s0);
    sample(1, 0.0f, t.s1);
    stf32(kChar + CA::kForwardSpeed, t.speed);
    stf32(kChar + CA::kTailMotion2092, t.tail);
    c.g_eax = 0xFFFFFFFFu;
    EXPECT_EQ(call_this(CharacterA_TryStopOnStickRelease, kChar), 0);
    EXPECT_EQ(c.g_eax, t.eax) << t.what;
    EXPECT_EQ(call_log(), t.log) << t.what;
    if (t.eax) {
      EXPECT_EQ(set_state_->call(0).args[0], 22u);
      EXPECT_EQ(sample_->call(0).args[0], 0u);
      EXPECT_EQ(sample_->call(1).args[0], 1u);
    }
  }
}

// v = +2092 x +1816 stays on the x87 stack for the compare; the bound is v as it rounds to 24
// bits, above v at 53 bits, so only the kept product stops. Both from a model of the step with
// exact fractions rounded to 53 or 24 bits as the control word says.
TEST_F(TransitionTest, StopOnReleaseComparesTheKeptProduct) {
  stf32(guest_data::Float_31C0AC, 0x1.6638f4p-2f);
  const std::pair<uint16_t, uint32_t> cases[] = {{0x037F, 1}, {0x007F, 0}};
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    clear_calls();
    c.g_fpu_cw = cw;
    stf32(kChar + CA::kStickMagnitude, 0.1f);
    sample(0, 0.0f, 0.1f);
    sample(1, 0.0f, 0.1f);
    stf32(kChar + CA::kForwardSpeed, 2.0f);
    stf32(kChar + CA::kTailMotion2092, 0x1.52e97ap-1f);
    stf32(kChar + CA::kSpeedScale, 0x1.0e9618p-1f);
    EXPECT_EQ(call_this(CharacterA_TryStopOnStickRelease, kChar), 0);
    EXPECT_EQ(c.g_eax, want);
    EXPECT_EQ(set_state_->count(), want);
  }
}

class ReversalTest : public TransitionTest {
 protected:
  void SetUp() override {
    TransitionTest::SetUp();
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + CameraOwner::kCurrent, kCamera);
    stf32(kCamera + CharacterCamera::kHeading, 0.5f);
    st32(kCamera + CharacterCamera::kType, 0);
    model_flag_ = 0;
    stf32(kScene + CharacterScene::kYaw, 0.0f);
    stf32(kChar + CA::kTailMotion2092, 0.1f);  // t = 0.1 / 0.5 = 0.2
    // A stick swung steadily round: 2.5 (+0.5 camera = 3.0, away from the facing), then 0.2 less
    // each older sample; turn 0.7 + 22 x 0.2 = 5.1, side 0.4 x sin(...) never above 0.5.
    sample(0, 2.5f, 1.0f);
    for (uint32_t k = 1; k < 32; ++k) sample(k, 2.5f - 0.2f * k, 0.4f);
  }
  uint32_t run() {
    c.g_eax = 0xFFFFFFFFu;
    EXPECT_EQ(call_this(CharacterA_TryStickReversalTurn, kChar, 0.05f), 4);
    return c.g_eax;
  }
};

TEST_F(ReversalTest, SwingRoundSetsState23AfterWalking23Samples) {
  EXPECT_EQ(run(), 1u);
  ASSERT_EQ(sample_->count(), 24u);
  for (uint32_t k = 0; k < 24; ++k) EXPECT_EQ(sample_->call(k).args[0], k);
  ASSERT_EQ(set_state_->count(), 1u);
  EXPECT_EQ(set_state_->call(0).args[0], 23u);
  EXPECT_EQ(c.g_esp, kStackTop);
}

TEST_F(ReversalTest, RefusalsTable) {
  struct Case {
    const char* what;
    std::function<void()> setup;
    size_t samples;
  };
  const Case cases[] = {
      {"camera type 3", [] { st32(kCamera + CharacterCamera::kType, 3); }, 1},
      {"model flag", [this] { model_flag_ = 1; }, 1},
      {"weak stick", [this] { sample(0, 2.5f, 0.1f); }, 1},
      {"fast tail", [] { stf32(kChar + CA::kTailMotion2092, 0.25f); }, 1},
      {"stick towards the facing", [this] { sample(0, 1.0f, 1.0f); }, 1},
      {"held still", [this] { for (uint32_t k = 1; k < 32; ++k) sample(k, 2.5f, 0.4f); }, 24},
      {"strong sideways", [this] { for (uint32_t k = 1; k < 32; ++k) sample(k, 2.5f - 0.2f * k, 1.0f); }, 24},
      {"too much turn", [this] { for (uint32_t k = 1; k < 32; ++k) sample(k, k % 2 ? -2.8f : 2.8f, 0.4f); }, 24},
  };
  for (const Case& t : cases) {
    SetUp();
    t.setup();
    EXPECT_EQ(run(), 0u) << t.what;
    EXPECT_EQ(sample_->count(), t.samples) << t.what;
    EXPECT_EQ(set_state_->count(), 0u) << t.what;
    TearDown();
  }
  SetUp();
}

// t = +2092 / the frame time stays on the x87 stack for the compare; the bound is t as it rounds
// to 24 bits, above t at 53 bits, so only the kept quotient walks the samples. Both from a model
// of the step with exact fractions rounded to 53 or 24 bits as the control word says.
TEST_F(ReversalTest, ComparesTheKeptTailRate) {
  stf32(guest_data::Float_31C0AC, 0x1.fb4c66p-3f);
  stf32(guest_data::BaseOverFrameRate, 0x1.2f67ccp-1f);
  stf32(kChar + CA::kTailMotion2092, 0x1.2c9e8ep-3f);
  const std::pair<uint16_t, uint32_t> cases[] = {{0x037F, 1}, {0x007F, 0}};
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    clear_calls();
    c.g_fpu_cw = cw;
    EXPECT_EQ(run(), want);
    EXPECT_EQ(sample_->count(), want ? 24u : 1u);
  }
}

// Sample 2's side share (magnitude x FSIN of its angle from sample 0, less 0.5) stays on the x87
// stack and the running sum is stored; the bound is that sum as it comes out at 24 bits, above
// the one at 53 bits, so only the kept share passes. Both sums from a model of the steps with
// exact fractions, the sine taken from the C library (the angle is below pi/4), each step rounded
// to 53 or 24 bits as the control word says and the sum to f32.
TEST_F(ReversalTest, KeepsTheSideShare) {
  stf32(guest_data::FloatThreeTenths, 0x1.2c1bp-4f);
  const std::pair<uint16_t, uint32_t> cases[] = {{0x037F, 1}, {0x007F, 0}};
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    clear_calls();
    c.g_fpu_cw = cw;
    sample(2, 0x1.c648b4p+0f, 0x1.ba6354p-1f);
    EXPECT_EQ(run(), want);
    EXPECT_EQ(sample_->count(), 24u);
  }
}

TEST_F(ReversalTest, MissingCameraCountsAsAngleZero) {
  st32(guest_data::CameraOwnerPtr, 0);
  // a = 2.5 alone, still away from the facing; turn 0.2 + 22 x 0.2 = 4.6.
  EXPECT_EQ(run(), 1u);
  st32(guest_data::CameraOwnerPtr, kOwner);
  st32(kOwner + CameraOwner::kCurrent, 0);
  EXPECT_EQ(run(), 1u);
}

class LedgeTest : public TransitionTest {
 protected:
  void SetUp() override {
    TransitionTest::SetUp();
    put_floats(kScene + CharacterScene::kPosition, {10.0f, 2.0f, 20.0f, 1.0f});
    heading_ = &fake(guest_addr::Character_GetHeadingNegZAxis, "Heading").pops(4).does(
        [this](GuestContext&, const FakeCall& k) {
          for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, axis_[i]);
        });
    seg_ = &fake(guest_addr::Segment_Set, "Segment").pops(24).does([this](GuestContext&, const FakeCall& k) {
      start_ = floats_at(k.args[0], 4);
      drop_ = floats_at(k.args[1], 4);
      part_at_set_ = ld32(k.ecx + SegmentQuery::kHitPart);
      stf32(k.ecx + SegmentQuery::kLimit, 1.0f);
    });
    pkg_ = &fake(guest_addr::AssetManager_SegmentQueryPackage, "Package").pops(8).does(
        [this](GuestContext&, const FakeCall& k) { stf32(k.args[0] + SegmentQuery::kLimit, limit_); });
    obj_ = &fake(guest_addr::AssetManager_SegmentQueryObjects, "Objects").pops(4);
  }
  float limit_ = 0.5f;
  std::vector<float> axis_ = {0.0f, 0.0f, -1.0f, 0.0f};
  std::vector<float> start_, drop_;
  uint32_t part_at_set_ = 0xFFFFFFFFu;
  FakeGuestFunction *heading_, *seg_, *pkg_, *obj_;
};

TEST_F(LedgeTest, ProbesDownFromHalfAUnitAhead) {
  // Leave junk where the record will lie so the cleared +156 shows.
  guest_fill32(kStackTop - 0x400, 0xDEADBEEF, 0x100);
  EXPECT_EQ(call_this(CharacterA_TestLedgeAhead, kChar), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(call_log(), (Log{"Heading", "Segment", "Package", "Objects"}));
  EXPECT_EQ(start_, (std::vector<float>{10.0f, 3.0f, 19.5f, 1.0f}));
  EXPECT_EQ(drop_, (std::vector<float>{0.0f, -5.0f, 0.0f, 0.0f}));
  EXPECT_EQ(part_at_set_, 0u);
  EXPECT_EQ(heading_->call(0).ecx, kChar);
  EXPECT_EQ(pkg_->call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(pkg_->call(0).args[0], seg_->call(0).ecx);
  EXPECT_EQ(pkg_->call(0).args[1], 0u);
  EXPECT_EQ(obj_->call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(obj_->call(0).args[0], seg_->call(0).ecx);
  EXPECT_EQ(c.g_esp, kStackTop);
}

// Each product with the axis stays on the x87 stack for its sum; the start point is stored.
// Expected bits from a model of the steps with exact fractions, each rounded to 53 or 24 bits as
// the control word says and every component to f32.
TEST_F(LedgeTest, StartPointKeepsTheProducts) {
  stf32(guest_data::Float_2F7758, 0x1.3368acp-1f);
  stf32(guest_data::Float_31C0B0, 0x1.a40aecp-1f);
  axis_ = {-0x1.8f8506p-1f, 0.0f, 0x1.6318a6p-1f, 0.0f};
  put_floats(kScene + CharacterScene::kPosition, {0x1.78a52ep+3f, 0x1.48b4dep+1f, 0x1.7f96f8p+4f, 1.0f});
  struct Case {
    uint16_t cw;
    std::vector<float> start;
  };
  const Case cases[] = {
      {0x037F, {0x1.69a72ep+3f, 0x1.b1b798p+1f, 0x1.864096p+4f, 1.0f}},
      {0x007F, {0x1.69a73p+3f, 0x1.b1b798p+1f, 0x1.864098p+4f, 1.0f}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    call_this(CharacterA_TestLedgeAhead, kChar);
    ASSERT_EQ(start_.size(), 4u);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(bits(start_[i]), bits(k.start[i])) << i;
  }
}

TEST_F(LedgeTest, AnswerFollowsTheHitValue) {
  for (auto [limit, al] : {std::pair{0.5f, 1u}, std::pair{0.3f, 0u}, std::pair{0.1f, 0u}}) {
    limit_ = limit;
    call_this(CharacterA_TestLedgeAhead, kChar);
    EXPECT_EQ(c.al(), al) << limit;
  }
}

TEST_F(LedgeTest, FlagBit15SkipsTheProbe) {
  st32(kChar + CA::kInputFlags, 0x8000);
  c.g_eax = 0xFFFFFFFFu;
  call_this(CharacterA_TestLedgeAhead, kChar);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_TRUE(call_log().empty());
}

}  // namespace transition_tests_test
