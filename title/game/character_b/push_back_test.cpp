#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_screen_classes.h"

namespace push_back_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kModel = 0x520000;
constexpr float kMaxStep = 0.31415927f;

class PushBackTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    st32(kScene + 328, kModel);
    stf32(guest_data::FloatTenth, 0.125f);
    stf32(guest_data::Float_30E270, 0.5f);
    stf32(guest_data::FollowEasingFactor, 0.25f);
    stf32(guest_data::Float_31C9E0, -1.0f);
    stf32(guest_data::Float_315CBC, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
    put_floats(kChar + 2308, {5.0f, 100.0f, 7.0f, 1.0f});
    put_floats(kChar + 2340, {0.5f, 4.0f, -1.0f, 0.0f});
    stf32(kScene + 220, 1.0f);
    stf32(kChar + 1748, 0.0f);
    st8(kScene + 126, 1);
    stf32(kModel + 124, 9.0f);
  }
  void fakes(uint32_t probe = 0) {
    flag_ = &fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
    word_ = &fake(guest_addr::Character_SetWord1720, "Word1720").pops(8);
    probe_ = &fake(guest_addr::CharacterB_ProbeSurfaceAhead, "Probe").pops(4).returns(probe);
    set_ = &fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
  }
  FakeGuestFunction* flag_ = nullptr;
  FakeGuestFunction* word_ = nullptr;
  FakeGuestFunction* probe_ = nullptr;
  FakeGuestFunction* set_ = nullptr;
};

TEST_F(PushBackTest, EnterAndLeave) {
  auto& req = fake(guest_addr::Character_RequestAnimation, "Request").pops(4);
  auto& flag = fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
  EXPECT_EQ(call_this(CharacterB_Anim151StateHandler, kChar, 1u, 0u), 8);
  EXPECT_EQ(req.calls()[0].args[0], 0x09000151u);
  EXPECT_EQ(ld32(kChar + 1780), 50u);
  EXPECT_EQ(call_this(CharacterB_Anim151StateHandler, kChar, 2u, 0u), 8);
  EXPECT_EQ(flag.calls()[0].args[0], 0u);
  EXPECT_EQ(flag.calls()[0].args[1], 1u);
  clear_calls();
  EXPECT_EQ(call_this(CharacterB_Anim151StateHandler, kChar, 3u, 0u), 8);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(PushBackTest, FramePullsTowardsTheLineAndDecaysThePush) {
  fakes();
  st8(kModel + 8, 0x02);
  st8(kChar + 1960, 0);
  EXPECT_EQ(call_this(CharacterB_Anim151StateHandler, kChar, 0u, 0u), 8);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"ModelFlag", "Word1720"}));
  EXPECT_EQ(flag_->calls()[0].args[0], 1u);
  EXPECT_EQ(flag_->calls()[0].args[1], 1u);
  EXPECT_EQ(word_->calls()[0].arg_f32(0), 1.0f);
  EXPECT_EQ(word_->calls()[0].args[1], 1u);
  EXPECT_EQ(ld8(kModel + 8), 0x03);
  EXPECT_EQ(ldf32(kModel + 124), 0.0f);
  // x and z move by K (N - p); y only by K push.y; the push halves.
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1.5f, 2.5f, 3.5f, 1.0f}));
  EXPECT_EQ(floats_at(kChar + 2340, 4), (std::vector<float>{0.25f, 2.0f, -0.5f, 0.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0);
}

TEST_F(PushBackTest, YawStepTable) {
  struct Case { float h; float step; };
  const std::vector<Case> cases = {
      {0.0f, 0.0f}, {0.5f, 0.125f}, {1.0f, 0.25f}, {2.0f, kMaxStep},
      {-0.5f, -0.125f}, {-1.0f, -0.25f}, {-2.0f, -kMaxStep},
  };
  for (const Case& k : cases) {
    SetUp();
    clear_calls();
    fakes();
    stf32(kChar + 1748, k.h);
    EXPECT_EQ(call_this(CharacterB_Anim151StateHandler, kChar, 0u, 0u), 8);
    EXPECT_EQ(ldf32(kChar + 1748), k.h - k.step) << k.h;
    EXPECT_EQ(ldf32(kScene + 220), 1.0f + k.step) << k.h;
  }
  // A large negative difference turns by the fixed step until the proportional branch takes over.
  SetUp();
  fakes();
  stf32(kChar + 1748, -1.2f);
  EXPECT_EQ(call_this(CharacterB_Anim151StateHandler, kChar, 0u, 0u), 8);
  float h = -1.2f + kMaxStep;
  EXPECT_EQ(ldf32(kChar + 1748), h);
  EXPECT_EQ(call_this(CharacterB_Anim151StateHandler, kChar, 0u, 0u), 8);
  EXPECT_EQ(ldf32(kChar + 1748), h - h * 0.25f);
}

// The proportional step s = h x factor is rounded by the precision control before h - s and yaw +
// s: h = 0.45f and factor 0.7f, whose product is no float. At 0x007F s rounds to 24 bits (an
// unrounded s would give 0x3E0A3D71 and 0x3FA851EB); at 0x037F it keeps its 48 bits. Worked out
// with exact fractions, each x87 step rounded to 24 or 53 bits.
TEST_F(PushBackTest, ProportionalStepIsRoundedByThePrecisionControl) {
  struct Case {
    uint16_t cw;
    uint32_t heading, yaw;
  };
  for (const Case& k : {Case{0x007F, 0x3E0A3D70u, 0x3FA851ECu}, Case{0x037F, 0x3E0A3D71u, 0x3FA851EBu}}) {
    SetUp();
    fakes();
    c.g_fpu_cw = k.cw;
    stf32(guest_data::FollowEasingFactor, 0.7f);
    stf32(kChar + 1748, 0.45f);
    EXPECT_EQ(call_this(CharacterB_Anim151StateHandler, kChar, 0u, 0u), 8);
    EXPECT_EQ(ld32(kChar + 1748), k.heading) << std::hex << k.cw;
    EXPECT_EQ(ld32(kScene + 220), k.yaw) << std::hex << k.cw;
  }
}

// a = N - p, c = a - push and t = K x push stay on the x87 stack; q and the position are stored.
// K = 0.1 and floats whose differences are not: the position after a frame that goes on, and q
// itself in the frame of the end event. Worked out with exact fractions, each x87 step rounded to
// 53 or 24 bits; the three vectors rounded to floats give the 0x007F words at 0x037F as well.
TEST_F(PushBackTest, PullAndPushStayUnrounded) {
  struct Case {
    uint16_t cw;
    bool end;
    std::vector<uint32_t> pos;
  };
  const Case cases[] = {
      {0x037F, false, {0x4088DFF4u, 0x40064248u, 0x4036A437u, 0x3F800000u}},
      {0x007F, false, {0x4088DFF3u, 0x40064248u, 0x4036A438u, 0x3F800000u}},
      {0x037F, true, {0x4086B8C6u, 0x40000000u, 0x403CA719u, 0x3F800000u}},
      {0x007F, true, {0x4086B8C5u, 0x40000000u, 0x403CA71Au, 0x3F800000u}},
  };
  for (const Case& k : cases) {
    SetUp();
    fakes();
    c.g_fpu_cw = k.cw;
    stf32(guest_data::FloatTenth, 0.1f);
    put_floats(kScene + 200, {-0x1.27ed76p-2f, 2.0f, -0x1.2f3fe6p-1f, 1.0f});
    put_floats(kChar + 2308, {0x1.6afe94p+5f, 100.0f, 0x1.0ef24p+5f, 1.0f});
    put_floats(kChar + 2340, {0x1.587ccap-1f, 0x1.f4b69cp-1f, -0x1.e0e6c2p-1f, 0.0f});
    st8(kChar + 1960, k.end ? 1 : 0);
    EXPECT_EQ(call_this(CharacterB_Anim151StateHandler, kChar, 0u, 0u), 8);
    EXPECT_EQ(words_at(kScene + 200, 4), k.pos) << std::hex << k.cw << " " << k.end;
  }
}

TEST_F(PushBackTest, AnimationEndLeavesAtThePulledPosition) {
  for (uint32_t probe : {0u, 1u}) {
    SetUp();
    clear_calls();
    fakes(probe ? 0xFFFF01u : 0xFFFF00u);  // AL alone is the answer
    st8(kModel + 8, 0x02);
    st8(kChar + 1960, 0x01);
    EXPECT_EQ(call_this(CharacterB_Anim151StateHandler, kChar, 0u, 0u), 8);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"ModelFlag", "Word1720", "Probe", "Set"}));
    EXPECT_EQ(ld8(kModel + 8), 0x01);
    EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1.4375f, 2.0f, 3.625f, 1.0f}));
    EXPECT_EQ(floats_at(kChar + 2340, 4), (std::vector<float>{0.5f, 4.0f, -1.0f, 0.0f}));
    EXPECT_EQ(probe_->calls()[0].args[0], 0u);
    const FakeCall& s = set_->calls()[0];
    EXPECT_EQ(s.args[0], probe ? 87u : 5u);
    EXPECT_EQ(s.args[1], 0u);
    EXPECT_EQ(s.args[2], probe ? 1u : 0u);
  }
}

}  // namespace push_back_test
