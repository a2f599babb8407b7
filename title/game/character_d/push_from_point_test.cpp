/*
 * Checks the point push by running it on hand-built guest memory with its callees replaced by
 * fakes. The fixture lays out a character, scene node, model record and vtable, and each test then
 * changes the point, the two faked distances or a guard field. Results are read back from the
 * velocity words in the model record, from the arguments the fakes captured, or from the order of
 * calls in the log. One test pins exact float bits under two x87 control words, as the rounding of
 * each step is part of the result.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_d/character_d.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_objects_2.h"

namespace push_from_point_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kModel = 0x530000;
constexpr uint32_t kModelVtable = 0x531000;
constexpr uint32_t kPoint = 0x540000;
constexpr uint32_t kFn = 0x600000;

// The default state passes both guards and leads to the throw, so a test has to set only what
// makes its case different.
class PushFromPointTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    st32(kChar + 4908, kModel);
    put_object(kModel, kModelVtable);
    // Vtable slots are four bytes wide, so slot 16 sits at byte 64 and slot 19 at byte 76. The
    // addresses stored there serve as keys for the fakes below.
    st32(kModelVtable + 4 * 16, kFn + 16);
    st32(kModelVtable + 4 * 19, kFn + 19);
    // The ground byte must be nonzero, or the function returns before it measures any distance.
    st8(kModel + 346, 1);
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 0.0f});
    put_floats(kModel + 120, {9.0f, 0.5f, 9.0f, 0.25f});
    put_floats(guest_data::FloatFour, {4.0f});
    put_floats(guest_data::Float_30ADD4, {100.0f});
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::NormaliseMinLength, {0.000001f});
    put_floats(guest_data::Float_2F61A0, {2.0f});
    // The distance comes back on the x87 stack, so the fake pushes it. The member is read at call
    // time, which lets a test change it after set-up.
    near_ = &fake(guest_addr::DistanceSquaredFromActiveCharacter, "Near").does(
        [this](GuestContext& g, const FakeCall&) { g.fpush(near_value_); });
    ground_ = &fake(guest_addr::GroundDistanceSqFromActiveCharacter, "Ground").does(
        [this](GuestContext& g, const FakeCall&) { g.fpush(ground_value_); });
    // Copies the velocity from the same four words the function later overwrites, and returns the
    // buffer address in EAX.
    fake(kFn + 16, "GetVelocity").pops(4).does([](GuestContext& g, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, ld32(kModel + 120 + 4 * i));
      g.g_eax = k.args[0];
    });
    // The four floats are copied during the call because the buffer they sit in is released before
    // the function returns.
    stop_ = &fake(kFn + 19, "SetDirection").pops(8).returns(0x77).does(
        [this](GuestContext&, const FakeCall& k) { direction_ = floats_at(k.args[0], 4); });
    params_ = &fake(guest_addr::RollingBody_SetParams, "SetParams").pops(4);
  }
  // 50 is not below the near limit of 4 but is below the ground limit of 100, so the defaults
  // select the throw.
  double near_value_ = 50.0, ground_value_ = 50.0;
  std::vector<float> direction_;
  FakeGuestFunction* near_ = nullptr;
  FakeGuestFunction* ground_ = nullptr;
  FakeGuestFunction* stop_ = nullptr;
  FakeGuestFunction* params_ = nullptr;
};

// Dividing by 5 and scaling by 2 gives x = 3 / 5 * 2 = 1.2 and z = 4 / 5 * 2 = 1.6, while y and w
// keep 0.5 and 0.25.
TEST_F(PushFromPointTest, ThrownAwayFromThePoint) {
  put_floats(kPoint, {4.0f, 7.0f, 7.0f, 0.0f});  // d = (3, 5, 4, 0): horizontal length 5
  EXPECT_EQ(call_this(CharacterD_PushFromPoint, kChar, kPoint, 0u), 8);
  EXPECT_EQ(near_->call(0).args[0], kPoint);
  EXPECT_EQ(near_->call(0).args[1], 0u);
  EXPECT_EQ(ground_->call(0).args[0], kPoint);
  EXPECT_EQ(floats_at(kModel + 120, 4), (std::vector<float>{1.2f, 0.5f, 1.6f, 0.25f}));
}

TEST_F(PushFromPointTest, ThrowUsesTheKeptLengthAtBothControlWords) {
  // The horizontal length, its root and 1 / len stay on the x87 stack (the direction is stored),
  // and k x w + v.w is one kept chain. Worked out in python, each x87 step rounded to 53 or to 24
  // bits, each store to a float. The second point's squares d.x^2 and d.z^2 round to 24 bits
  // before their sum at 0x007F: summed unrounded, x and z come out one or two units lower.
  put_floats(guest_data::Float_2F61A0, {0.35f});
  struct Case {
    uint16_t cw;
    std::vector<float> point;
    std::vector<uint32_t> velocity;
  };
  const std::vector<float> first = {0x1.593e48p+0f, 0x1.d71916p+1f, 0x1.dac04ep-3f, 0x1.34cd68p+1f};
  const std::vector<float> second = {0x1.33d7b6p+2f, -0x1.504ca2p+1f, 0x1.ef125cp+1f,
                                     -0x1.5dc2a8p-1f};
  // Results are compared as raw words because the two control words differ only in the last bits.
  // The y word is 0.5 in each case, since the direction has no vertical part.
  for (const Case& k : {Case{0x037F, first, {0x3D077E78, 0x3F000000, 0xBE867D73, 0x3EF535CB}},
                        Case{0x007F, first, {0x3D077E77, 0x3F000000, 0xBE867D73, 0x3EF535CC}},
                        Case{0x037F, second, {0x3EAC1D89, 0x3F000000, 0x3D9CCC90, 0x3E4247DF}},
                        Case{0x007F, second, {0x3EAC1D8A, 0x3F000000, 0x3D9CCC91, 0x3E4247DF}}}) {
    c.g_fpu_cw = k.cw;
    // The previous case overwrote the velocity, and w is added to rather than replaced, so it must
    // be reset before each run.
    put_floats(kModel + 120, {9.0f, 0.5f, 9.0f, 0.25f});
    put_floats(kPoint, {k.point[0], k.point[1], k.point[2], k.point[3]});
    call_this(CharacterD_PushFromPoint, kChar, kPoint, 0u);
    EXPECT_EQ(words_at(kModel + 120, 4), k.velocity) << std::hex << k.cw << " " << k.point[0];
  }
}

// 3 is below the limit of 4. The log has no ground call, which shows that the stop returns before
// the second distance is asked for.
TEST_F(PushFromPointTest, VeryNearStops) {
  near_value_ = 3.0;
  put_floats(kPoint, {4.0f, 7.0f, 7.0f, 0.0f});
  EXPECT_EQ(call_this(CharacterD_PushFromPoint, kChar, kPoint, 0u), 8);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Near", "SetParams", "SetDirection"}));
  EXPECT_EQ(params_->call(0).args[0], kModel + 360);
  EXPECT_EQ(direction_, (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(stop_->call(0).args[1], 0x41A00000u);  // 20.0
}

TEST_F(PushFromPointTest, NoPushInTheAirInApproachOrFarAway) {
  put_floats(kPoint, {4.0f, 7.0f, 7.0f, 0.0f});
  st8(kModel + 346, 0);
  call_this(CharacterD_PushFromPoint, kChar, kPoint, 0u);
  st8(kModel + 346, 1);
  // Sets the approach bit in the mode word; with the ground byte restored, this guard alone has to
  // stop the call.
  st32(kChar + 4968, 2);
  call_this(CharacterD_PushFromPoint, kChar, kPoint, 0u);
  EXPECT_TRUE(call_log().empty());
  st32(kChar + 4968, 0);
  // Exactly the limit: the comparison is strict, so 100 against 100 must not throw.
  ground_value_ = 100.0;
  call_this(CharacterD_PushFromPoint, kChar, kPoint, 0u);
  EXPECT_EQ(floats_at(kModel + 120, 4), (std::vector<float>{9.0f, 0.5f, 9.0f, 0.25f}));
}

// The differences are (0, 7, 0, 0) and y is dropped, so the length is 0 and no division takes
// place. The throw still replaces x and z, taking them from 9 to 0.
TEST_F(PushFromPointTest, PointStraightAboveKeepsTheDirectionUnnormalised) {
  put_floats(kPoint, {1.0f, 9.0f, 3.0f, 0.0f});
  call_this(CharacterD_PushFromPoint, kChar, kPoint, 0u);
  EXPECT_EQ(floats_at(kModel + 120, 4), (std::vector<float>{0.0f, 0.5f, 0.0f, 0.25f}));
}

}  // namespace push_from_point_test
