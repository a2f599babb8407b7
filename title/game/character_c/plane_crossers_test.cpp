#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/platform.h"

namespace plane_crossers_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;

uint32_t ring(uint32_t i) { return 0x600000 + 0x2000 * i; }

class PlaneCrossersTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::Float_2F0DB0, 25.0f);
    st32(kChar + 4, kScene);
    put_floats(kScene + 200, {0, 0, 0, 1});
    put_floats(kScene + 216, {0.1f, 0.2f, 0.3f, 0.4f});
    rotation_ = &fake(guest_addr::BuildRotationMatrix, "Rotation").pops(8).does([](GuestContext&, const FakeCall& k) {
      for (uint32_t r = 0; r < 4; ++r) {
        for (uint32_t col = 0; col < 4; ++col) stf32(k.ecx + 16 * r + 4 * col, r == col ? 1.0f : 0.0f);
      }
    });
    fake(guest_addr::AssetManager_FindObjectByKeys, "Find").pops(16).does([this](GuestContext& g, const FakeCall& k) {
      EXPECT_EQ(k.args[0], 0x4100010Bu);
      EXPECT_EQ(k.args[1], 0x42000001u);
      uint32_t next = 0;
      if (k.args[2] == 0) {
        next = count_ > 0 ? ring(0) : 0;
      } else {
        uint32_t i = (k.args[2] - ring(0)) / 0x2000;
        next = i + 1 < count_ ? ring(i + 1) : 0;
      }
      g.g_eax = next;
    });
  }
  void add(std::vector<float> p, std::vector<float> q) {
    uint32_t r = ring(count_++);
    st32(r + 4, r + 0x1000);
    for (uint32_t i = 0; i < 4; ++i) {
      stf32(r + 0x1000 + 200 + 4 * i, p[i]);
      stf32(r + 1020 + 4 * i, q[i]);
    }
    st32(r + 1036, 1);
  }
  FakeGuestFunction* rotation_;
  uint32_t count_ = 0;
};

TEST_F(PlaneCrossersTest, ObjectsThatCrossedThePlaneNearbyWithdraw) {
  add({0, 0, -1, 1}, {0, 0, 1, 1});      // crossed backwards
  add({0, 0, 1, 1}, {0, 0, -1, 1});      // crossed forwards
  add({0, 0, 1, 1}, {0, 0, 1, 1});       // did not move
  add({0, 0, -100, 1}, {0, 0, 100, 1});  // too far
  add({1, 0, 0, 1}, {0, 0, -1, 1});      // now on the plane, was behind
  add({1, 0, 0, 1}, {0, 0, 1, 1});       // now on the plane, was ahead
  add({0, 0, -1, 1}, {1, 0, 0, 1});      // was on the plane
  add({0, 0, 3, 1}, {0, 0, -4, 1});      // just inside the radius
  add({0, 4, 3, 1}, {0, 0, -4, 1});      // exactly on the radius
  EXPECT_EQ(call_this(CharacterC_MarkPlaneCrossers, kChar), 0);
  EXPECT_EQ(c.g_eax, 2u);
  const uint32_t want[] = {2, 2, 1, 1, 2, 1, 1, 2, 1};
  for (uint32_t i = 0; i < count_; ++i) EXPECT_EQ(ld32(ring(i) + 1036), want[i]) << i;
  EXPECT_EQ(rotation_->calls()[0].args[0], kScene + 216);
  EXPECT_EQ(rotation_->calls()[0].args[1], 4u);
}

// Bit for bit at both control words, with the forward axis as the third row of the rotation:
// - A position a hair behind the plane through character C along a turned forward axis: the kept
//   products and sums of sd come out below zero with 53-bit steps (the object, ahead at its
//   snapshot, withdraws) but not with 24-bit steps. Worked out with exact fractions, each x87
//   step rounded to 53 or to 24 bits.
// - The differences d = p - c and e = q - c are kept: with character C at (2^-30, 0, 1, 0) and the
//   axis (0.70710677, 0, 0.70710677), the ring at (1, 0, 0, 0) lies a hair behind the plane (sd =
//   -0.70710677 x 2^-30) and its snapshot (1, 0, -0.5, 0) behind it too, so it is not switched at
//   53 bits; at 24 bits d.x = 1 - 2^-30 rounds to 1, sd comes out 0 and the snapshot behind the
//   plane switches it (as a d stored as floats would at both words). Worked out by hand.
TEST_F(PlaneCrossersTest, SideBitExactAtBothControlWords) {
  struct Case {
    const char* name;
    std::vector<float> forward, character, p, q;
    uint32_t state_53, state_24;
  };
  const Case cases[] = {
      {"kept products", {-0x1.5791a8p-1f, 0x1.78e564p-2f, -0x1.8d0bacp-1f}, {0, 0, 0, 1},
       {-0x1.19077ap+0f, -0x1.b93256p+0f, 0x1.0e338ap-3f, 1}, {-0x1.384c90p+1f, -0x1.f97f48p-1f, -0x1.6b453ap+0f, 1}, 2, 1},
      {"kept differences", {0.70710677f, 0, 0.70710677f}, {0x1p-30f, 0, 1, 0}, {1, 0, 0, 0}, {1, 0, -0.5f, 0}, 1, 2},
  };
  for (const Case& k : cases) {
    rotation_->does([&k](GuestContext&, const FakeCall& call) {
      for (uint32_t i = 0; i < 16; ++i) stf32(call.ecx + 4 * i, (i % 5) == 0 ? 1.0f : 0.0f);
      for (uint32_t i = 0; i < 3; ++i) stf32(call.ecx + 32 + 4 * i, k.forward[i]);
    });
    for (uint32_t i = 0; i < 4; ++i) stf32(kScene + 200 + 4 * i, k.character[i]);
    count_ = 0;
    add(k.p, k.q);
    for (const auto& [cw, state] : {std::pair<uint16_t, uint32_t>{0x037F, k.state_53}, {0x007F, k.state_24}}) {
      c.g_fpu_cw = cw;
      st32(ring(0) + 1036, 1);
      call_this(CharacterC_MarkPlaneCrossers, kChar);
      EXPECT_EQ(ld32(ring(0) + 1036), state) << k.name << " " << std::hex << cw;
    }
  }
}

TEST_F(PlaneCrossersTest, NoObjectsNoWork) {
  EXPECT_EQ(call_this(CharacterC_MarkPlaneCrossers, kChar), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find"}));
}

}  // namespace plane_crossers_test
