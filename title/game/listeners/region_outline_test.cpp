#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/engine_core.h"

namespace region_outline_test {

constexpr uint32_t kOutline = 0x600000;
constexpr uint32_t kItem = 0x610000;
constexpr uint32_t kRec = 0x620000;
constexpr uint32_t kRecVtable = 0x628000;
constexpr uint32_t kP = 0x630000;
constexpr uint32_t kO = 0x630020;

class RegionOutlineTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NormaliseMinLength, 0.0001f);
    put_vtable(kRecVtable, {0u, guest_addr::PathFollower_GetPoint});
    fake(guest_addr::PathFollower_GetPoint, "GetPoint").pops(8).does([](GuestContext& g, const FakeCall& k) {
      uint32_t asset = ld32(ld32(k.ecx + 4) + 8);
      uint32_t e = asset + 76 + ld32(asset + 76) + 40 * k.args[1];
      st32(k.args[0], ld32(e));
      st32(k.args[0] + 4, ld32(e + 4));
      st32(k.args[0] + 8, ld32(e + 8));
      stf32(k.args[0] + 12, 0.0f);
      g.g_eax = k.args[0];
    });
    put_words(kItem, {0, 0, kOutline, 0, 0});
    put_words(kRec, {kRecVtable, kItem, 0, 0, 0, 0, 0});
    square();
  }
  // (0,0) (10,0) (10,10) (0,10) in x/z.
  void square() {
    const float pts[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    st32(kOutline + 72, 4);
    st32(kOutline + 76, 0x20);
    for (uint32_t i = 0; i < 4; ++i) {
      put_floats(kOutline + 76 + 0x20 + 40 * i, {pts[i][0], 0, pts[i][1]});
    }
  }
  uint8_t project(std::initializer_list<float> p, float margin, uint32_t out = kO) {
    put_floats(kP, p);
    if (out != kP) put_floats(out, {9, 9, 9, 9});
    EXPECT_EQ(call_this(PathAsset_ProjectPosition, kRec, kP, out, margin), 12);
    return c.al();
  }
};

TEST_F(RegionOutlineTest, ClosestOutlinePoint) {
  put_floats(kP, {5, 3, 5, 8});
  put_floats(kO, {9, 9, 9, 9});
  EXPECT_EQ(call_this(PathAsset_ClosestOutlinePoint, kRec, kP, kO), 8);
  EXPECT_EQ(floats_at(kO, 4), (std::vector<float>{0, 3, 5, 0}));  // all four edges tie: the closing edge
  put_floats(kP, {7, 3, 11, 8});
  EXPECT_EQ(call_this(PathAsset_ClosestOutlinePoint, kRec, kP, kO), 8);
  EXPECT_EQ(floats_at(kO, 4), (std::vector<float>{7, 3, 10, 0}));
  put_floats(kP, {12, 3, -1, 8});
  EXPECT_EQ(call_this(PathAsset_ClosestOutlinePoint, kRec, kP, kO), 8);
  EXPECT_EQ(floats_at(kO, 4), (std::vector<float>{10, 3, 0, 0}));
  st32(kOutline + 72, 1);
  EXPECT_EQ(call_this(PathAsset_ClosestOutlinePoint, kRec, kP, kO), 8);
  EXPECT_EQ(floats_at(kO, 4), (std::vector<float>{0, 3, 0, 0}));
}

TEST_F(RegionOutlineTest, InsideAndFarEnoughIsLeftAlone) {
  EXPECT_EQ(project({5, 1, 5, 2}, 1.0f), 0u);
  EXPECT_EQ(floats_at(kO, 4), (std::vector<float>{5, 1, 5, 2}));
}

// Outside: beyond the nearest outline point by the margin, on the line from P through it.
TEST_F(RegionOutlineTest, OutsideIsBroughtIn) {
  EXPECT_EQ(project({5, 1, -2, 3}, 1.0f), 0u);
  EXPECT_EQ(floats_at(kO, 4), (std::vector<float>{5, 1, 1, 3}));
  EXPECT_EQ(project({13, 1, 4, 3}, 2.0f), 0u);
  EXPECT_EQ(floats_at(kO, 4), (std::vector<float>{8, 1, 4, 3}));
}

TEST_F(RegionOutlineTest, InsideTooNearIsPushedAwayFromTheEdges) {
  EXPECT_EQ(project({5, 1, 0.5f, 3}, 1.0f), 1u);
  EXPECT_EQ(floats_at(kO, 4), (std::vector<float>{5, 1, 1, 3}));
  // Near a corner: both edges beside point 0 push.
  EXPECT_EQ(project({0.25f, 1, 0.5f, 3}, 1.0f), 1u);
  EXPECT_EQ(floats_at(kO, 4), (std::vector<float>{1, 1, 1, 3}));
  // Exactly on an edge: the zero correction leaves it where it is.
  EXPECT_EQ(project({5, 1, 0, 3}, 1.0f), 1u);
  EXPECT_EQ(floats_at(kO, 4), (std::vector<float>{5, 1, 0, 3}));
}

TEST_F(RegionOutlineTest, OutputMayBeThePosition) {
  EXPECT_EQ(project({5, 1, 0.5f, 3}, 1.0f, kP), 1u);
  EXPECT_EQ(floats_at(kP, 4), (std::vector<float>{5, 1, 1, 3}));
}

TEST_F(RegionOutlineTest, MarginCorrectionKeepsTheLengthAndTheShortfall) {
  // Inside, nearer than the margin: each edge's length len = sqrt(ez^2 + ex^2), 1 / len and
  // m - len are kept; the unit correction and the moved position are stored. Every closest point
  // is R (a stand-in), so both edges push from the same point. Expected bits from exact
  // fractions, each x87 step rounded to 53 or 24 bits, the stores to floats.
  fake(guest_addr::ClosestPointOnSegmentXZ, "Closest").pops(16).does([this](GuestContext&, const FakeCall& k) {
    put_floats(k.args[3], {0x1.ab6d94p+1f, 0.0f, 0x1.c0d33cp-3f, 0.0f});
  });
  fake(guest_addr::PointListAsset_TestPosition, "Inside").pops(4).returns(1);
  fake(guest_addr::PathFollower_FindPointForPosition, "Nearest").pops(4).returns(1);
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> o;
  };
  for (const Case& k : {Case{0x037F, {0x3FFB8BB1, 0x3F800000, 0x3FB9FF09, 0x40400000}},
                        Case{0x007F, {0x3FFB8BB0, 0x3F800000, 0x3FB9FF0A, 0x40400000}}}) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(project({0x1.969784p+1f, 1.0f, 0x1.761a14p-2f, 3.0f}, 0x1.d8c8a6p+0f), 1u);
    EXPECT_EQ(words_at(kO, 4), k.o) << std::hex << k.cw;
  }
}

}  // namespace region_outline_test
