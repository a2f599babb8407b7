#include <cmath>
#include <numbers>

#include "title/game/world_entities_3/entity_test_fixture.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_state_object.h"
#include "title/symbols/game_world_entities_3.h"
#include "title/symbols/platform.h"

namespace polygon_area_cells_test {

constexpr uint32_t kNode = 0x500000;
constexpr uint32_t kOwner = 0x510000;
constexpr uint32_t kCam = 0x520000;
constexpr uint32_t kCamVtable = 0x521000;
constexpr uint32_t kPoint = 0x530000;
constexpr uint32_t kLookAt = 0x1000;  // code addresses of the test's fakes
constexpr uint32_t kRespawn = 0x1010;

class PolygonAreaCellsTest : public entity_test_fixture::EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCam);
    st32(kCam, kCamVtable);
    for (uint32_t i = 0; i < 40; ++i) st32(kCamVtable + 4 * i, i == 34 ? kLookAt : 0);
    fake(kLookAt, "LookAt").pops(4).returns(kPoint);
    put_floats(kCam + 644, {10.0f, 5.0f, 20.0f, 1.0f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::NormaliseMinLength_2F03A0, {0.001f});
    put_floats(guest_data::FloatTwelfthPi, {static_cast<float>(std::numbers::pi / 12)});
    put_floats(guest_data::FloatTwoPi, {static_cast<float>(2 * std::numbers::pi)});
    put_floats(guest_data::Float_3170A8, {static_cast<float>(4 / std::numbers::pi)});
    fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0)); });
    // Cells 7, 0, 1 and 8 of the grid.
    put_floats(kNode + 640 + 16 * 7, {-10.0f, 0.0f, 10.0f, 0.0f});
    put_floats(kNode + 640 + 16 * 0, {0.0f, 0.0f, 10.0f, 0.0f});
    put_floats(kNode + 640 + 16 * 1, {10.0f, 0.0f, 10.0f, 0.0f});
    put_floats(kNode + 640 + 16 * 8, {0.0f, 0.0f, 0.0f, 0.0f});
    put_floats(kNode + 860, {0.0f, 4.0f, 0.0f, 1.0f});
    put_floats(kNode + 816, {-3.0f});
  }
  // Looking along (dx, dz) from the camera.
  void look(float dx, float dz) { put_floats(kPoint, {10.0f + dx, 7.0f, 20.0f + dz, 1.0f}); }
  std::vector<uint32_t> cells() {
    return {ld32(kNode + 784), ld32(kNode + 792), ld32(kNode + 800), ld32(kNode + 808)};
  }
  std::vector<uint32_t> modes() {
    return {ld32(kNode + 788), ld32(kNode + 796), ld32(kNode + 804), ld32(kNode + 812)};
  }
};

TEST_F(PolygonAreaCellsTest, JitterAmplitudeStartsBothValues) {
  auto& update = fake(guest_addr::PolygonAreaNode_UpdateJitter, "UpdateJitter");
  draws({0.25, 0.5});
  st32(kNode + 856, 77);
  EXPECT_EQ(call_this(PolygonAreaNode_SetJitterAmplitude, kNode, 2.0f), 4);
  EXPECT_EQ(ldf32(kNode + 836), 2.0f);
  EXPECT_EQ(floats_at(kNode + 840, 4), (std::vector<float>{0.5f, 1.0f, 0.5f, 1.0f}));
  EXPECT_EQ(ld32(kNode + 856), 0u);
  EXPECT_EQ(update.calls().back().ecx, kNode);
  EXPECT_EQ(call_log().back(), "UpdateJitter");
  // Zero: the amplitude becomes 0.04, the values start at 0.
  call_this(PolygonAreaNode_SetJitterAmplitude, kNode, 0.0f);
  EXPECT_EQ(ld32(kNode + 836), 0x3D23D70Au);
  EXPECT_EQ(floats_at(kNode + 840, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
}

TEST_F(PolygonAreaCellsTest, CellsFollowTheViewSector) {
  struct Case {
    float dx, dz;
    std::vector<uint32_t> cells;
  };
  for (const Case& k : {Case{0.0f, 1.0f, {8, 7, 0, 1}}, Case{-0.2f, 1.0f, {8, 7, 0, 1}},
                        Case{-0.4f, 1.0f, {8, 6, 7, 0}}, Case{-50.0f, 0.0f, {8, 5, 6, 7}},
                        Case{0.0f, -3.0f, {8, 3, 4, 5}}, Case{30.0f, 0.0f, {8, 1, 2, 3}}}) {
    look(k.dx, k.dz);
    put_words(kNode + 788, {9, 0, 9, 0, 9, 0, 9});
    EXPECT_EQ(call_this(PolygonAreaNode_ChooseCells, kNode, 0x100u), 4);  // classify's low byte is 0
    EXPECT_EQ(cells(), k.cells) << k.dx << " " << k.dz;
    EXPECT_EQ(modes(), (std::vector<uint32_t>{9, 9, 9, 9}));
  }
}

// The squared length, its root and 1/L stay on the x87 stack, and so do d and the scaled d.x and
// d.z; WrapAngle gets the sum of the unrounded angle and the heading offset as a float. Expected
// bits from a model of the steps with exact fractions, each x87 step rounded to 53 or 24 bits as
// the control word says, the angle from the C library's atan2 and each store rounded to f32.
TEST_F(PolygonAreaCellsTest, WrapGetsTheAngleOfTheDirectionScaledByTheKeptInverseLength) {
  auto& wrap = fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0)); });
  put_floats(kCam + 644, {0x1.608df8p+0f, 0x1.69f952p+5f, 0x1.f1e304p+2f, 1.0f});
  put_floats(kPoint, {-0x1.058e92p+2f, -0x1.712720p+4f, 0x1.332d28p+2f, 1.0f});
  const std::pair<uint16_t, float> cases[] = {{0x037F, -0x1.ceeae6p+0f}, {0x007F, -0x1.ceeae4p+0f}};
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    wrap.clear();
    call_this(PolygonAreaNode_ChooseCells, kNode, 0u);
    ASSERT_EQ(wrap.calls().size(), 1u);
    EXPECT_EQ(bits(wrap.calls()[0].arg_f32(0)), bits(want));
  }
}

// The view direction is not stored: with the eye at x = -3 x 2^-25 and the point at x = 1,
// z = 1 + 2^-23, d.x = 1 + 3 x 2^-25 is no float, and the angle (no heading offset) lies one
// float step below pi/4 at 53 bits; stored, d.x equals d.z and the angle is pi/4. Beyond the
// float range, d = (3 x 2^127, 2^127) gives atan 3 (stored: infinite, and a NaN angle). Expected
// bits from the same model.
TEST_F(PolygonAreaCellsTest, WrapGetsTheAngleOfTheKeptDirection) {
  auto& wrap = fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0)); });
  put_floats(guest_data::FloatTwelfthPi, {0.0f});
  struct Case {
    uint16_t cw;
    float ex, px, pz;
    uint32_t want;
  } cases[] = {{0x037F, -0x3p-25f, 1.0f, 1.0f + 0x1p-23f, 0x3F490FDA},
               {0x007F, -0x3p-25f, 1.0f, 1.0f + 0x1p-23f, 0x3F490FDB},
               {0x037F, -0x3p126f, 0x3p126f, 0x1p127f, 0x3F9FE0BB},
               {0x007F, -0x3p126f, 0x3p126f, 0x1p127f, 0x3F9FE0BB}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.cw << " " << k.px);
    c.g_fpu_cw = k.cw;
    wrap.clear();
    put_floats(kCam + 644, {k.ex, 5.0f, 0.0f, 1.0f});
    put_floats(kPoint, {k.px, 5.0f, k.pz, 1.0f});
    call_this(PolygonAreaNode_ChooseCells, kNode, 0u);
    ASSERT_EQ(wrap.calls().size(), 1u);
    EXPECT_EQ(bits(wrap.calls()[0].arg_f32(0)), k.want);
  }
}

TEST_F(PolygonAreaCellsTest, ClassifyCountsTheBoxCornersInside) {
  std::vector<std::vector<float>> corners;
  fake(guest_addr::PolygonAreaNode_ContainsPoint, "Contains").pops(4).does([&](GuestContext& g, const FakeCall& k) {
    corners.push_back(floats_at(k.args[0], 4));
    g.g_eax = ldf32(k.args[0]) < 3.0f ? 1 : 0;
  });
  look(0.0f, 1.0f);
  call_this(PolygonAreaNode_ChooseCells, kNode, 1u);
  EXPECT_EQ(cells(), (std::vector<uint32_t>{8, 7, 0, 1}));
  EXPECT_EQ(modes(), (std::vector<uint32_t>{2, 4, 2, 0}));
  ASSERT_EQ(corners.size(), 16u);
  // The centre cell's corners at the floor, in their order.
  EXPECT_EQ(corners[0], (std::vector<float>{0.0f, -3.0f, 0.0f, 0.0f}));
  EXPECT_EQ(corners[1], (std::vector<float>{0.0f, -3.0f, 1.0f, 0.0f}));
  EXPECT_EQ(corners[2], (std::vector<float>{4.0f, -3.0f, 0.0f, 0.0f}));
  EXPECT_EQ(corners[3], (std::vector<float>{4.0f, -3.0f, 1.0f, 0.0f}));
  EXPECT_EQ(corners[4], (std::vector<float>{-10.0f, -3.0f, 10.0f, 0.0f}));
}

TEST_F(PolygonAreaCellsTest, RespawnAsksTheNodesSlotSix) {
  constexpr uint32_t kNodeVtable = 0x540000;
  put_vtable(kNodeVtable, {0, 0, 0, 0, 0, 0, kRespawn});
  st32(kNode, kNodeVtable);
  std::vector<float> vec, mat;
  fake(kRespawn, "Respawn").pops(8).returns(0x55).does([&](GuestContext&, const FakeCall& k) {
    vec = floats_at(k.args[0], 4);
    mat = floats_at(k.args[1], 16);
  });
  EXPECT_EQ(call_this(PolygonAreaNode_RequestRespawn, kNode), 0);
  EXPECT_EQ(c.g_eax, 0x55u);
  EXPECT_EQ(vec, (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(mat, (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
}

TEST_F(PolygonAreaCellsTest, SetSizeCopiesFourWords) {
  put_words(kPoint, {1, 2, 3, 0x7FC00001});
  EXPECT_EQ(call_this(ScatterParticle_SetSize, kNode, kPoint), 4);
  EXPECT_EQ(ld32(kNode + 48), 1u);
  EXPECT_EQ(ld32(kNode + 60), 0x7FC00001u);
}

}  // namespace polygon_area_cells_test
