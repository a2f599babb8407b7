#include <cmath>
#include <numbers>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/float_objects/float_objects_shared.h"

namespace node_set_posing_test {

constexpr uint32_t kSet = 0x500000;
constexpr uint32_t kModel = 0x510000;
constexpr uint32_t kRecs = 0x520000;      // record i at +72 i, node index 10 + i
constexpr uint32_t kMatrices = 0x530000;  // node index j at +64 j
constexpr uint32_t kOut = 0x540000;
constexpr uint32_t kNode = 0x550000;

class NodeSetPosingTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::FloatHalf, {0.5f});
    put_floats(guest_data::FloatTwenty, {20.0f});
    put_floats(guest_data::Float_2F61A0, {0.1f});
    put_floats(guest_data::Float_31BA08, {2.0f});
    put_floats(guest_data::Float_31B9EC, {static_cast<float>(std::numbers::pi / 2)});
    find_ = &fake(guest_addr::Object_FindRecord72, "Find").pops(8).returns(kRecs);
    fake(guest_addr::Object_GetMatrixRecord, "Matrix").pops(4).does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = kMatrices + 64 * k.args[0];
    });
    records(2);
    // Frame n: the identity moved to (n + 1, 2, 3).
    for (uint32_t n = 0; n < 16; ++n) {
      uint32_t f = kSet + 356 + 64 * n;
      guest_fill32(f, 0, 16);
      put_floats(f, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, static_cast<float>(n + 1), 2, 3, 1});
    }
  }
  void records(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
      st16(kRecs + 72 * i + 8, static_cast<uint16_t>(10 + i));
      st32(kRecs + 72 * i + 16, i + 1 < count ? kRecs + 72 * (i + 1) : 0);
    }
  }
  std::vector<float> node(uint32_t i) { return floats_at(kMatrices + 64 * (10 + i), 16); }
  FakeGuestFunction* find_ = nullptr;
};

TEST_F(NodeSetPosingTest, WobbleOffset) {
  put_floats(kSet + 168, {0.5f});
  EXPECT_EQ(call_this(LinkedNodeSet_BuildWobbleOffset, kSet, kOut, 0.5f, 0.0f, -1.0f), 16);
  // u = 1: phases 1 and 0; x = sin 1 x 0.5 x 0.5, y = 0.
  EXPECT_EQ(floats_at(kOut, 16),
            (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, static_cast<float>(std::sin(1.0) * 0.5 * 0.5), 0, 0, 1}));
  st32(kSet + 128, 8);  // wide: e = 0.5 (1 - 0.25)
  call_this(LinkedNodeSet_BuildWobbleOffset, kSet, kOut, 0.5f, 0.0f, -1.0f);
  EXPECT_FLOAT_EQ(floats_at(kOut + 48, 1)[0], static_cast<float>(std::sin(1.0) * 0.5 * 0.375));
}

// The wide set's wobble bit for bit: t = 0.42 at the rate 0.25, phases 0.09 and -0.19 (each sum
// stored), amplitude 1.68; e = t (1 - t^2) and both products stay on the x87 stack until the
// offsets are stored. Worked out with exact fractions, each step rounded to 53 or 24 bits by the
// control word (sine of the C library), the stores to float.
TEST_F(NodeSetPosingTest, WideWobbleBitExact) {
  put_floats(guest_data::Float_31BA08, {0.25f});
  put_floats(kSet + 168, {1.68f});
  st32(kSet + 128, 8);
  struct Case {
    uint16_t cw;
    uint32_t x, y;
  } cases[] = {{0x037F, 0x3DE69CE7u, 0xBD4A155Bu}, {0x007F, 0x3DE69CE6u, 0xBD4A155Au}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    call_this(LinkedNodeSet_BuildWobbleOffset, kSet, kOut, 0.42f, 0.09f, -0.19f);
    EXPECT_EQ(ld32(kOut + 48), k.x) << k.cw;
    EXPECT_EQ(ld32(kOut + 52), k.y) << k.cw;
  }
}

TEST_F(NodeSetPosingTest, ScaledItemWithoutWobble) {
  st32(kSet + 128, 0x4 | 0x8);
  EXPECT_EQ(call_this(LinkedNodeSet_PoseScaledItem, kSet, kModel), 4);
  EXPECT_EQ(ld32(kSet + 128), 0x8u);
  EXPECT_EQ(find_->calls()[0].args[0], 0x0E000009u);
  EXPECT_EQ(node(0), (std::vector<float>{1.5f, 0, 0, 0, 0, 1.5f, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}));
  EXPECT_EQ(node(1), (std::vector<float>{1.5f, 0, 0, 0, 0, 1.5f, 0, 0, 0, 0, 1, 0, 2, 2, 3, 1}));
  st32(kSet + 128, 0x4);
  call_this(LinkedNodeSet_PoseScaledItem, kSet, kModel);
  EXPECT_EQ(node(0), (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}));
}

TEST_F(NodeSetPosingTest, ScaledItemWobblesFromTheSecondNode) {
  put_floats(kSet + 168, {0.5f});
  put_floats(kSet + 176, {0.25f, 0.0f});
  call_this(LinkedNodeSet_PoseScaledItem, kSet, kModel);
  // Node 0: t = 0, no wobble. Node 1: t = sin(pi/2) x 0.5 = 0.5, u = 1.
  EXPECT_EQ(node(0)[12], 1.0f);
  std::vector<float> n1 = node(1);
  EXPECT_FLOAT_EQ(n1[12], 2.0f + static_cast<float>(std::sin(1.25f) * 0.5 * 0.5));
  EXPECT_FLOAT_EQ(n1[13], 2.0f + static_cast<float>(std::sin(1.0f) * 0.5 * 0.5));
}

TEST_F(NodeSetPosingTest, NoTaggedRecordStillClearsRunning) {
  find_->returns(0);
  st32(kSet + 128, 0x5);
  call_this(LinkedNodeSet_PoseScaledItem, kSet, kModel);
  EXPECT_EQ(ld32(kSet + 128), 0x1u);
  EXPECT_EQ(node(0), std::vector<float>(16, 0.0f));
}

TEST_F(NodeSetPosingTest, RotatedItemTurnsAboutZ) {
  put_floats(kSet + 136, {0.0f, static_cast<float>(std::numbers::pi / 2), 0.0f});
  EXPECT_EQ(call_this(LinkedNodeSet_PoseRotatedItem, kSet, kModel, 1u), 8);
  std::vector<float> n0 = node(0);
  // Row 0 of R x F is F's row 1, row 1 is minus F's row 0.
  EXPECT_NEAR(n0[0], 0.0f, 1e-7);
  EXPECT_EQ(n0[1], 1.0f);
  EXPECT_EQ(n0[4], -1.0f);
  EXPECT_NEAR(n0[5], 0.0f, 1e-7);
  EXPECT_EQ(n0[12], 1.0f);
}

TEST_F(NodeSetPosingTest, RotatedItemWobbleFollowsTheLength) {
  put_floats(kSet + 168, {0.5f});
  struct Row { float distance; float w; };
  // w = (distance - 1) x 0.1 clamped to [0, 1]; beyond 20 it is 20 x 0.1 = 1.
  const Row rows[] = {{6.0f, 0.5f}, {0.5f, 0.0f}, {100.0f, 1.0f}};
  for (const auto& r : rows) {
    put_floats(kSet + 172, {r.distance});
    call_this(LinkedNodeSet_PoseRotatedItem, kSet, kModel, 0u);
    float t = 1.0f * 0.5f * r.w;
    EXPECT_FLOAT_EQ(node(1)[12], 2.0f + static_cast<float>(std::sin(t * 2.0f) * 0.5 * t)) << r.distance;
  }
}

TEST_F(NodeSetPosingTest, PoseHookPicksTheRoutineByIndex) {
  st32(kNode + 20, kModel);
  st32(kNode + 24, kSet);
  st32(kSet + 128, 0x4);
  st32(kNode + 28, 1);
  EXPECT_EQ(call_this(LinkedNode_PoseItem, kNode), 0);
  EXPECT_EQ(ld32(kSet + 128), 0x4u);
  EXPECT_EQ(find_->calls()[0].ecx, kModel);
  st32(kNode + 28, 3);
  call_this(LinkedNode_PoseItem, kNode);
  EXPECT_EQ(ld32(kSet + 128), 0x0u);
}

TEST_F(NodeSetPosingTest, AtMostSixteenFramesAndNoWriteWithoutMatrix) {
  records(18);
  fake(guest_addr::Object_GetMatrixRecord, "Matrix").pops(4).does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.args[0] == 10 ? 0 : kMatrices + 64 * k.args[0];
  });
  call_this(LinkedNodeSet_PoseScaledItem, kSet, kModel);
  EXPECT_EQ(ld32(0), 0u);
  EXPECT_EQ(node(15)[12], 16.0f);
  EXPECT_EQ(node(16), std::vector<float>(16, 0.0f));
}

}  // namespace node_set_posing_test
