#include <cmath>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_7/creature_fixture.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_world_entities_7.h"

namespace world_entity_331a38_turning_test {

using creature_fixture::kObj;
using creature_fixture::kScene;
using Log = std::vector<std::string>;

constexpr uint32_t kRec = 0x590000;
constexpr uint32_t kPoint = 0x580000;
constexpr uint32_t kChar = 0x570000;
constexpr float kTurn = 6.2831855f;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

class TurningTest : public creature_fixture::CreatureTest {
 protected:
  void SetUp() override {
    CreatureTest::SetUp();
    put_floats(guest_data::FloatTwoPi, {kTurn});
    put_floats(guest_data::Float_3026CC, {-3.1415927f});
    diff_ =
        &fake(guest_addr::AngleDifference, "Diff").does([this](GuestContext& g, const FakeCall&) {
          g.fpush(answers_.front());
          answers_.pop_front();
        });
  }
  // StepAngle with the differences AngleDifference answers in turn; the result from ST0.
  double step(float current, float target, float s, std::deque<double> answers) {
    answers_ = answers;
    clear_calls();
    EXPECT_EQ(call_this(WorldEntity331A38_StepAngle, kObj, current, target, s), 12);
    EXPECT_TRUE(answers_.empty());
    return c.fpop();
  }
  std::deque<double> answers_;
  FakeGuestFunction* diff_;
};

TEST_F(TurningTest, StepAngleIncreasingBranch) {
  stf32(kObj + 1504, 1.0f);
  EXPECT_EQ(step(1.0f, 0.5f, 0.25f, {-0.5, -0.25}), 1.25);
  EXPECT_EQ(diff_->calls()[0].arg_f32(0), 0.5f);  // (target, current)
  EXPECT_EQ(diff_->calls()[0].arg_f32(1), 1.0f);
  EXPECT_EQ(diff_->calls()[1].arg_f32(0), 0.5f);  // (target, v)
  EXPECT_EQ(diff_->calls()[1].arg_f32(1), 1.25f);
  EXPECT_EQ(step(1.0f, 0.5f, 0.25f, {-0.5, 0.1}), 0.5);  // the sign changed: the target
  EXPECT_EQ(step(1.0f, 0.5f, 0.25f, {-0.5, kNaN}), 1.25);
  // The wrap looks at +1504, not at v.
  stf32(kObj + 1504, 7.0f);
  EXPECT_EQ(step(1.0f, 0.5f, 0.25f, {-0.5, -0.1}), static_cast<double>(1.25f - kTurn));
}

// v = current + step stays on the x87 stack through the wrap and is answered in ST0 (and handed to
// AngleDifference as a float). Expected values from a model with exact fractions, each x87 step
// rounded to 53 or 24 bits as the control word says.
TEST_F(TurningTest, StepAngleKeepsTheSumThroughTheWrap) {
  stf32(kObj + 1504, 7.0f);
  struct Case {
    uint16_t cw;
    double v;
    float passed;
  };
  for (const Case& k : {Case{0x037F, 0x1.d15152p-3, 0x1.d15152p-3f}, Case{0x007F, 0x1.d1514p-3, 0x1.d1514p-3f}}) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(step(0x1.9301f4p+2f, 0.5f, 0x1.b50992p-3f, {-0.5, -0.25}), k.v);
    EXPECT_EQ(bits(diff_->calls()[1].arg_f32(1)), bits(k.passed));
  }
}

TEST_F(TurningTest, StepAngleDecreasingBranch) {
  EXPECT_EQ(step(1.0f, 1.0f, 0.25f, {0.0, 0.2}), 0.75);  // equal angles take this branch
  EXPECT_EQ(step(1.0f, 1.0f, 0.25f, {0.0, -0.2}), 1.0);
  EXPECT_EQ(step(1.0f, 2.0f, 0.25f, {kNaN, kNaN}), 0.75);
  // Below the lower bound the result is wrapped up by one turn.
  EXPECT_EQ(step(-3.0f, 2.0f, 0.5f, {1.0, 1.0}), static_cast<double>(-3.5f + kTurn));
  EXPECT_EQ(diff_->calls()[1].arg_f32(1), -3.5f + kTurn);
}

TEST_F(TurningTest, OnContactSkipsExcludedKinds) {
  auto& s153 = slot(153, 12);
  for (uint32_t kinds : {0x0u, 0x700u, 0x1u, 0x800u, 0x80u}) {
    clear_calls();
    st32(kRec + 64, kinds);
    c.g_eax = 5;
    EXPECT_EQ(call_this(WorldEntity331A38_OnContact, kObj, kRec), 4);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(call_log().size(), (kinds & 0x8FF) == 0 ? 1u : 0u);
    if ((kinds & 0x8FF) == 0) {
      EXPECT_EQ(s153.calls()[0].args[0], 0x3F000000u);
      EXPECT_EQ(s153.calls()[0].args[1], 0u);
      EXPECT_EQ(s153.calls()[0].args[2], 0u);
    }
  }
}

// The unit 1/360 of a turn: 3 units are 3 degrees.
TEST_F(TurningTest, ReadParametersFromTheRecord) {
  put_floats(guest_data::Float_2F619C, {1.0f / 360.0f});
  EXPECT_EQ(call_this(WorldEntity331A38_ReadParameters, kObj), 0);  // no record: nothing
  EXPECT_EQ(ld32(kObj + 1436), 0u);
  st32(kObj + 16, kRec);
  put_words(kRec + 36, {0x80});
  put_words(kRec + 52, {3, 0});
  put_words(kRec + 68, {0x3C03126F, 0, 0});
  put_floats(kObj + 1532, {1.5707964f, 0.2617994f, 0.008f, 0.006f});
  st32(kObj + 980, 0x77);
  EXPECT_EQ(call_this(WorldEntity331A38_ReadParameters, kObj), 0);
  EXPECT_EQ(ld32(kObj + 952), 0x80u);
  EXPECT_EQ(ldf32(kObj + 1536), (3.0f * kTurn) * (1.0f / 360.0f));
  EXPECT_NEAR(ldf32(kObj + 1536), 0.05235988, 1e-7);
  EXPECT_EQ(ldf32(kObj + 1532), 1.5707964f);
  EXPECT_EQ(ld32(kObj + 1544), 0x3C03126Fu);
  EXPECT_EQ(ldf32(kObj + 1540), 0.008f);
  EXPECT_EQ(ld32(kObj + 980), 0x77u);
  EXPECT_EQ(ldf32(kObj + 1436), 1.0f);
  put_words(kRec + 52, {0, static_cast<uint32_t>(-90)});
  st32(kRec + 76, 0x1234);
  EXPECT_EQ(call_this(WorldEntity331A38_ReadParameters, kObj), 0);
  EXPECT_EQ(ldf32(kObj + 1532), (-90.0f * kTurn) * (1.0f / 360.0f));
  EXPECT_EQ(ld32(kObj + 980), 0x1234u);
}

// n x one turn stays on the x87 stack before the product with the unit is stored. Expected bits
// from a model with exact fractions, each x87 step rounded to 53 or 24 bits as the control word
// says and the store rounded to f32.
TEST_F(TurningTest, RecordAngleKeepsTheProductInTurns) {
  put_floats(guest_data::Float_2F619C, {1.0f / 360.0f});
  st32(kObj + 16, kRec);
  put_words(kRec + 52, {21, 0});
  for (const auto& [cw, want] : {std::pair<uint16_t, float>{0x037F, 0x1.7750ccp-2f}, {0x007F, 0x1.7750cep-2f}}) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    EXPECT_EQ(call_this(WorldEntity331A38_ReadParameters, kObj), 0);
    EXPECT_EQ(bits(ldf32(kObj + 1536)), bits(want));
  }
}

TEST_F(TurningTest, TargetInRangeIsStrict) {
  put_floats(kObj + 740, {3.0f, 4.0f, 0.0f, 0.0f});
  const std::pair<float, uint8_t> rows[] = {{5.0f, 0}, {5.001f, 1}, {4.0f, 0}, {std::nanf(""), 0}};
  for (const auto& r : rows) {
    stf32(kObj + 1368, r.first);
    EXPECT_EQ(call_this(WorldEntity331A38_TargetInRange, kObj), 0);
    EXPECT_EQ(c.al(), r.second) << r.first;
  }
  put_floats(kObj + 740, {0.0f, 0.0f, 0.0f, 0.0f});
  stf32(kObj + 1368, 0.0f);
  EXPECT_EQ(call_this(WorldEntity331A38_TargetInRange, kObj), 0);
  EXPECT_EQ(c.al(), 0);
}

TEST_F(TurningTest, PointSide) {
  auto& test = fake(guest_addr::Character_TestFlags, "Test").pops(4).returns(0);
  fake(guest_addr::GameObject_YawFromPoint, "Yaw").pops(4).returns_st0(0.5);
  answers_ = {};
  put_floats(kPoint, {3.0f, 4.0f, 0.0f, 0.0f});  // distance 5
  stf32(kObj + 1376, 2.5f);
  struct Row {
    bool flagged;
    uint32_t bits;
    float factor;
    double angle;
    uint32_t answer;
    uint8_t near_bit;
  } rows[] = {{true, 0x80, 4.0f, -1.0, 0, 0x00},  {false, 0x00, 4.0f, -1.0, 0, 0x00},
              {false, 0x80, 4.0f, -1.0, 1, 0x04}, {false, 0x80, 4.0f, 1.0, 2, 0x04},
              {false, 0x80, 4.0f, kNaN, 2, 0x04}, {false, 0x80, 2.0f, -1.0, 0, 0x00}};
  st32(guest_data::ActiveCharacter, kChar);
  for (const Row& r : rows) {
    clear_calls();
    test.returns(r.flagged ? 0x100 : 0);
    st32(kObj + 952, r.bits);
    st8(kObj + 1346, 0x41);
    answers_ = {r.angle};
    EXPECT_EQ(call_this(WorldEntity331A38_PointSide, kObj, kPoint, r.factor), 8);
    EXPECT_EQ(c.g_eax, r.answer);
    EXPECT_EQ(ld8(kObj + 1346), 0x41 | r.near_bit);
    if (r.answer == 0) answers_.clear();
  }
  EXPECT_EQ(test.calls()[0].args[0], 0x103u);
}

// The differences, the sum of squares, the distance and the range (chase distance x factor) stay
// on the x87 stack. The inputs put the range just above the distance at 53 bits, while at 24 bits
// the distance rounds up to the rounded range: near at 0x037F, not at 0x007F (a stored sum or a
// stored range would not be near either). Worked out with exact fractions, each x87 step rounded
// to 53 or 24 bits as the control word says.
TEST_F(TurningTest, PointSideComparesTheKeptDistanceWithTheKeptRange) {
  fake(guest_addr::GameObject_YawFromPoint, "Yaw").pops(4).returns_st0(0.5);
  put_floats(kScene + 200, {-0x1.7e4172p+1f, -0x1.b38b5ep+1f, -0x1.384b7cp+1f, -0x1.f02b5ep-2f});
  put_floats(kPoint, {0x1.5de092p+0f, -0x1.294862p-5f, 0x1.323b4cp+1f, 0x1.1d1bd0p+2f});
  stf32(kObj + 1376, 0x1.a1db12p+3f);
  st32(kObj + 952, 0x80);
  for (const auto& [cw, answer] : {std::pair<uint16_t, uint32_t>{0x037F, 1}, {0x007F, 0}}) {
    c.g_fpu_cw = cw;
    answers_ = {-1.0};
    EXPECT_EQ(call_this(WorldEntity331A38_PointSide, kObj, kPoint, 0x1.5a5b5cp-1f), 8);
    EXPECT_EQ(c.g_eax, answer) << cw;
    answers_.clear();
  }
}

}  // namespace world_entity_331a38_turning_test
