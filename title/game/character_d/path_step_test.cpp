#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_d/character_d.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"

namespace path_step_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kModel = 0x530000;
constexpr uint32_t kFollower = 0x540000;
constexpr uint32_t kHeader = 0x550000;
constexpr uint32_t kTable = 0x550100;
constexpr uint32_t kBlock = 0x560000;

float as_float(uint32_t w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}

class PathStepTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    st32(kChar + 4908, kModel);
    put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 0.0f});
    put_floats(guest_data::FloatHalf, {0.5f});
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::FloatHalfPi, {1.5f});
    put_floats(guest_data::Float_2FD954, {2.5f});
    header_ = &fake(guest_addr::AssetManager_GetSectionHeader, "SectionHeader").pops(4).returns(kHeader);
    st32(kHeader + 4, kTable - (kHeader + 4));
    start_ = &fake(guest_addr::CharacterDModelRecord_StartPath, "StartPath").pops(4).does(
        [this](GuestContext& g, const FakeCall& k) {
          bound_ = k.args[0];
          st32(kModel + 496, bound_ == 0x0B000000u && !bind_none_ ? 0 : kFollower);
          g.g_eax = 1;
        });
    step_ = &fake(guest_addr::PathFollower_PlaceAtNearest, "Step").pops(20).does(
        [this](GuestContext&, const FakeCall&) {
          auto full = points_.find(bound_);
          std::vector<float> p = full != points_.end() ? full->second
                                                       : std::vector<float>{distance_[bound_], 0.0f, 0.0f, 0.0f};
          for (uint32_t i = 0; i < 4; ++i) stf32(kFollower + 8 + 4 * i, p[i]);
        });
    advance_ = &fake(guest_addr::PathFollower_Advance, "Advance").pops(8).does(
        [this](GuestContext&, const FakeCall&) {
          for (int i = 0; i < 4; ++i) stf32(kFollower + 8 + 4 * i, ldf32(kFollower + 8 + 4 * i) - ahead_[i]);
        });
    angle_diff_ = &fake(guest_addr::AngleDifference, "AngleDifference").does(
        [this](GuestContext& g, const FakeCall&) { g.fpush(diff_); });
    wrap_ = &fake(guest_addr::WrapAngle, "WrapAngle").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(static_cast<double>(as_float(k.args[0])) + 100.0);
    });
    stick_ = &fake(guest_addr::CharacterD_StickMoveStep, "StickMove").pops(8);
  }
  void put_entry(uint32_t i, uint32_t id, uint32_t flags) {
    st32(kTable + 80 * i, id);
    st32(kTable + 80 * i + 16, flags);
    st16(kHeader, static_cast<uint16_t>(i + 1));
  }
  std::map<uint32_t, float> distance_;
  std::map<uint32_t, std::vector<float>> points_;  // a whole point where the distance alone is not enough
  uint32_t bound_ = 0;
  bool bind_none_ = false;
  float ahead_[4] = {0.0f, 0.0f, 1.0f, 0.0f};  // the advance moves the point along +z: angle 0
  double diff_ = 0.0;
  FakeGuestFunction* header_ = nullptr;
  FakeGuestFunction* start_ = nullptr;
  FakeGuestFunction* step_ = nullptr;
  FakeGuestFunction* advance_ = nullptr;
  FakeGuestFunction* angle_diff_ = nullptr;
  FakeGuestFunction* wrap_ = nullptr;
  FakeGuestFunction* stick_ = nullptr;
};

TEST_F(PathStepTest, BindsTheNearestMarkedPath) {
  put_entry(0, 0x0B000001, 0x100);
  put_entry(1, 0x0B000002, 0x0FF);  // not marked
  put_entry(2, 0x0B000003, 0x100);
  put_entry(3, 0x0B000004, 0x300);
  distance_ = {{0x0B000001, 3.0f}, {0x0B000002, 0.5f}, {0x0B000003, 2.0f}, {0x0B000004, 2.0f}};
  put_floats(kChar + 1704, {0.3f});
  put_floats(kChar + 1708, {0.9f});
  st32(kChar + 4896, 0x3F800000);
  EXPECT_EQ(call_this(CharacterD_PathStep, kChar, kBlock, 0.7f), 8);
  EXPECT_EQ(header_->call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(header_->call(0).args[0] & 0xFFFF, 0xFFFFu);
  std::vector<uint32_t> ids;
  for (const auto& k : start_->calls()) ids.push_back(k.args[0]);
  // The two at distance 2 tie: the first in table order wins.
  EXPECT_EQ(ids, (std::vector<uint32_t>{0x0B000001, 0x0B000003, 0x0B000004, 0x0B000003}));
  EXPECT_EQ(start_->call(0).ecx, kModel);
  EXPECT_EQ(advance_->call(0).ecx, kFollower);
  EXPECT_EQ(as_float(advance_->call(0).args[0]), 0.25f);
  EXPECT_EQ(advance_->call(0).args[1], 0u);
  EXPECT_EQ(as_float(angle_diff_->call(0).args[0]), 0.0f);
  EXPECT_EQ(as_float(angle_diff_->call(0).args[1]), 0.7f);
  EXPECT_EQ(stick_->call(0).ecx, kChar);
  EXPECT_EQ(stick_->call(0).args[0], kBlock);
  EXPECT_EQ(as_float(stick_->call(0).args[1]), 0.7f);  // small deviation: the stick heading
  EXPECT_EQ(ld32(kChar + 4896), 0u);
  EXPECT_EQ(ldf32(kChar + 1708), 0.9f);
}

TEST_F(PathStepTest, NearestPathByTheKeptSquaredDistanceAtBothControlWords) {
  // Two paths whose squared distances from the position part below a float step: the differences
  // need more than 24 bits, and with 53-bit steps the second comes out below the stored best of the
  // first (half a step, so that float would equal it); with 24-bit steps both give the same float
  // and the first stays. Worked out in python, each x87 step rounded to 53 or to 24 bits.
  put_floats(kScene + 200, {0x1.1eeeb8p+2f, 0x1.2fdaf0p+1f, 0x1.ce1ab2p+1f, 0x1.6faa06p+2f});
  put_entry(0, 0x0B000001, 0x100);
  put_entry(1, 0x0B000002, 0x100);
  points_ = {{0x0B000001, {-0x1.a3db06p-8f, 0x1.945d2ap-9f, -0x1.c65e1ap-9f, -0x1.056234p-8f}},
             {0x0B000002, {-0x1.a3db2ep-8f, 0x1.945cd8p-9f, -0x1.c65dccp-9f, -0x1.056218p-8f}}};
  put_floats(kChar + 1704, {0.3f});
  struct Case {
    uint16_t cw;
    uint32_t chosen;
  };
  for (const Case& k : {Case{0x037F, 0x0B000002}, Case{0x007F, 0x0B000001}}) {
    c.g_fpu_cw = k.cw;
    size_t mark = start_->calls().size();
    call_this(CharacterD_PathStep, kChar, kBlock, 0.7f);
    ASSERT_EQ(start_->calls().size(), mark + 3);
    EXPECT_EQ(start_->call(mark + 2).args[0], k.chosen) << std::hex << k.cw;
  }
}

TEST_F(PathStepTest, NoMarkedEntryBindsNoPath) {
  put_entry(0, 0x0B000001, 0);
  bind_none_ = true;
  call_this(CharacterD_PathStep, kChar, kBlock, 0.0f);
  ASSERT_EQ(start_->calls().size(), 1u);
  EXPECT_EQ(start_->call(0).args[0], 0x0B000000u);
}

TEST_F(PathStepTest, NoTableOrNoFollowerAppliesNothing) {
  st32(kHeader + 4, 0);
  put_floats(kChar + 4900, {1.0f});
  EXPECT_EQ(call_this(CharacterD_PathStep, kChar, kBlock, 0.0f), 8);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"SectionHeader"}));
  EXPECT_EQ(ld32(kChar + 4900), 0u);
  header_->returns(0);
  EXPECT_EQ(call_this(CharacterD_PathStep, kChar, kBlock, 0.0f), 8);
  EXPECT_EQ(stick_->calls().size(), 0u);
  header_->returns(kHeader);
  st32(kHeader + 4, kTable - (kHeader + 4));
  st16(kHeader, 0);
  EXPECT_EQ(call_this(CharacterD_PathStep, kChar, kBlock, 0.0f), 8);
  EXPECT_EQ(stick_->calls().size(), 0u);
}

TEST_F(PathStepTest, HeadingChoice) {
  put_entry(0, 0x0B000001, 0x100);
  distance_ = {{0x0B000001, 1.0f}};
  struct Case {
    float stick;
    double diff;
    float magnitude;
    float heading, magnitude_out;
  };
  // Path angle a = 0; heading h = 0.7.
  for (const Case& k : {
           Case{0.0f, 1.0, 0.9f, 0.0f, 0.0f},          // idle stick: the path direction, then magnitude 0
           Case{0.3f, 1.5, 0.9f, 0.7f, 0.9f},          // exactly a quarter: the stick heading
           Case{0.3f, -1.5, 0.9f, 0.7f, 0.9f},
           Case{0.3f, 2.0, 0.9f, 101.5f, 0.9f},        // moderate: turned towards the stick
           Case{0.3f, -2.0, 0.9f, 98.5f, 0.9f},
           Case{0.3f, 3.0, 0.9f, 0.0f, 0.5f},          // strong: the path direction at magnitude 0.5
           Case{0.3f, 0.1, 0.5f, 0.7f, 0.5f},          // magnitude at the floor becomes 0.5
           Case{0.3f, 0.1, 0.2f, 0.7f, 0.5f},
           // The difference is compared as AngleDifference leaves it on the x87 stack: just above
           // the quarter and just below the limit, though either would round to the bound.
           Case{0.3f, 1.5 + 0x1p-30, 0.9f, 101.5f, 0.9f},
           Case{0.3f, 2.5 - 0x1p-30, 0.9f, 101.5f, 0.9f},
       }) {
    put_floats(kChar + 1704, {k.stick});
    put_floats(kChar + 1708, {k.magnitude});
    diff_ = k.diff;
    call_this(CharacterD_PathStep, kChar, kBlock, 0.7f);
    EXPECT_FLOAT_EQ(as_float(stick_->calls().back().args[1]), k.heading) << k.stick << " " << k.diff;
    EXPECT_EQ(ldf32(kChar + 1708), k.magnitude_out) << k.stick << " " << k.diff;
  }
}

TEST_F(PathStepTest, PathAngleFromTheAdvance) {
  put_entry(0, 0x0B000001, 0x100);
  distance_ = {{0x0B000001, 1.0f}};
  ahead_[0] = 1.0f;  // the point moves along +x
  ahead_[2] = 0.0f;
  put_floats(kChar + 1704, {0.0f});
  call_this(CharacterD_PathStep, kChar, kBlock, 0.7f);
  EXPECT_FLOAT_EQ(as_float(stick_->call(0).args[1]), static_cast<float>(std::atan2(1.0, 0.0)));
}

}  // namespace path_step_test
