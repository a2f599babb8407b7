#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_object_modes/view_offset_test_support.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_world_object_modes.h"

namespace point_search_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kProvA = 0x520000;
constexpr uint32_t kProvB = 0x530000;
constexpr uint32_t kProvVt = 0x540000;
constexpr uint32_t kEnumerate = 0x3B00000;  // slot 122 (a test address)
constexpr uint32_t kPointAt = 0x3B00100;    // slot 123 (a test address)
constexpr uint32_t kPoint = 0x550000;
constexpr uint32_t kOrigin = 0x550100;
constexpr uint32_t kDir = 0x550200;
constexpr uint32_t kOwner = 0x560000;
constexpr uint32_t kCamera = 0x570000;

class PointSearchTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 1e-4f);
    stf32(guest_data::Float_3150A8, 1.0f);  // Kmin
    stf64(guest_data::OrbitElevationAngle, 0.5);
    st32(kObj + 4, kScene);
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 0.0f});
    const uint32_t bodies[6] = {0x32, 0x40, 0x51, 0x62, 0x73, 0x7F};
    for (uint32_t k = 0; k < 6; ++k) {
      st32(guest_data::ThirteenModeObject_StepPointSearch_JumpTable + 4 * k,
           guest_addr::ThirteenModeObject_StepPointSearch + bodies[k]);
    }
    for (uint32_t p : {kProvA, kProvB}) st32(p, kProvVt);
    st32(kProvVt + 4 * 122, kEnumerate);
    st32(kProvVt + 4 * 123, kPointAt);
    st32(kProvA + 8, 0xA1);
    st32(kProvB + 8, 0xB2);
  }
  int accept(float range) {
    return call_this(ThirteenModeObject_AcceptSearchPoint, kObj, kProvA, kPoint, kOrigin, kDir,
                     range, 0u);
  }
  FakeGuestFunction& distance(double d2) {
    return fake(guest_addr::DistanceSquaredFromActiveCharacter, "dist").returns_st0(d2);
  }
};

TEST_F(PointSearchTest, AcceptTable) {
  put_floats(kOrigin, {0.0f, 0.0f, 0.0f, 0.0f});
  put_floats(kDir, {0.0f, 0.0f, 1.0f, 0.0f});
  struct Case { float px, pz; double d2; uint8_t excluded; uint8_t expect; };
  const Case cases[] = {
      {0, -10, 50.0, 0, 1},    // straight ahead in the cone
      {0, -10, 50.0, 1, 0},    // excluded provider
      {0, -10, 100.0, 0, 0},   // d2 not below range^2
      {0, -10, 1.0, 0, 0},     // not beyond Kmin
      {10, 0, 50.0, 0, 0},     // off to the side: dot 0
      {-5, -9, 50.0, 0, 0},    // dot 9 / sqrt 106 = 0.8742, not above cos 0.5 = 0.8776
      {-4, -9, 50.0, 0, 1},    // dot 9 / sqrt 97 = 0.9138
  };
  for (const Case& k : cases) {
    put_floats(kPoint, {k.px, 0.0f, k.pz, 0.0f});
    st8(kProvA + 548, k.excluded);
    auto& d = distance(k.d2);
    c.g_eax = 0xFFFFFF00;
    EXPECT_EQ(accept(10.0f), 24);
    EXPECT_EQ(c.al(), k.expect) << k.px << " " << k.pz << " " << k.d2;
    if (!k.excluded) {
      EXPECT_EQ(d.call(0).args[0], kPoint);
      EXPECT_EQ(d.call(0).arg_f32(1), 0.0f);
    }
  }
}

// Providers A and B: A offers points 0..2, B points 5 and 6; the enumerator hands the index out and
// returns a handle that is 0 after the last point.
class PointSearchCollectTest : public PointSearchTest {
 protected:
  void SetUp() override {
    PointSearchTest::SetUp();
    fake(guest_addr::AssetManager_FindObjectByKeys, "keys").pops(16).does(
        [](GuestContext& g, const FakeCall& k) {
          EXPECT_EQ(k.args[0], 0x41000097u);
          EXPECT_EQ(k.args[1], 0x42000001u);
          g.g_eax = k.args[2] == 0 ? kProvA : k.args[2] == kProvA ? kProvB : 0;
        });
    fake(kEnumerate, "enumerate").pops(12).does([this](GuestContext& g, const FakeCall& k) {
      uint32_t handle = k.args[2];
      std::vector<int32_t> points = k.ecx == kProvA ? std::vector<int32_t>{0, 1, 2}
                                                    : std::vector<int32_t>{5, 6};
      if (handle >= points.size()) {
        st32(k.args[1], 0xFFFFFFFF);
        g.g_eax = 0;
        return;
      }
      put_floats(k.args[0], {static_cast<float>(points[handle]), 0.0f, 0.0f, 0.0f});
      st32(k.args[1], static_cast<uint32_t>(points[handle]));
      g.g_eax = handle + 1 < points.size() ? handle + 1 : 0;
    });
  }
  int step() {
    return call_this(ThirteenModeObject_StepPointSearch, kObj, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                     0.0f, 1.0f, 0.0f, 12.0f);
  }
  std::vector<uint32_t> slots() {
    std::vector<uint32_t> s;
    for (uint32_t k = 0; k < 4; ++k) {
      s.push_back(ld32(kObj + 1412 + 8 * k));
      s.push_back(ld32(kObj + 1416 + 8 * k));
    }
    return s;
  }
};

TEST_F(PointSearchCollectTest, CollectKeepsTheFirstFourAccepted) {
  // Every point but A's point 1 is accepted.
  auto& acc = fake(guest_addr::ThirteenModeObject_AcceptSearchPoint, "accept").pops(24).does(
      [](GuestContext& g, const FakeCall& k) {
        g.set_al(ldf32(k.args[1]) == 1.0f ? 0 : 1);
      });
  st32(kObj + 1408, 3);
  st32(kObj + 1444, 0x55);
  EXPECT_EQ(step(), 36);
  EXPECT_EQ(c.g_eax, 4u);
  EXPECT_EQ(ld32(kObj + 1408), 4u);
  EXPECT_EQ(slots(), (std::vector<uint32_t>{0xA1, 0, 0xA1, 2, 0xB2, 5, 0xB2, 6}));
  EXPECT_EQ(ld32(kObj + 1444), 0u);
  EXPECT_EQ(ld32(kObj + 1448), 0xFFFFFFFFu);
  ASSERT_EQ(acc.count(), 5u);
  EXPECT_EQ(acc.call(0).ecx, kObj);
  EXPECT_EQ(acc.call(0).args[0], kProvA);
  EXPECT_EQ(acc.call(0).arg_f32(4), 12.0f);
  EXPECT_EQ(ldf32(acc.call(0).args[3] + 8), 1.0f);  // the direction argument, by address
}

TEST_F(PointSearchCollectTest, CollectWithoutProvidersEndsEmpty) {
  fake(guest_addr::AssetManager_FindObjectByKeys, "keys").pops(16).returns(0);
  st32(kObj + 1408, 3);
  EXPECT_EQ(step(), 36);
  EXPECT_EQ(c.g_eax, 8u);
  // Then 9 and 10 with nothing chosen.
  step();
  EXPECT_EQ(c.g_eax, 9u);
  step();
  EXPECT_EQ(c.g_eax, 10u);
  EXPECT_EQ(ld32(kObj + 1444), 0u);
}

TEST_F(PointSearchCollectTest, TestStepsTryOneSlotEachUntilAClearLine) {
  put_words(kObj + 1412, {0xA1, 2, 0, 0xFFFFFFFF, 0xB2, 6, 0, 0xFFFFFFFF});
  st32(kObj + 1444, 0x99);
  auto& find = fake(guest_addr::AssetManager_FindObjectById, "find").pops(8).does(
      [](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0] == 0xA1 ? kProvA : kProvB; });
  auto& point_at = fake(kPointAt, "point").pops(8).does([this](GuestContext&, const FakeCall& k) {
    put_floats(k.args[0], {static_cast<float>(k.args[1]), 1.0f, 0.0f, 0.0f});
  });
  std::vector<float> line;
  fake(guest_addr::ClampToClearLine, "line").does([&](GuestContext& g, const FakeCall& k) {
    line.clear();
    for (int i = 0; i < 8; ++i) line.push_back(k.arg_f32(i));
    line.push_back(ldf32(k.esp + 4 + 36));
    g.set_al(line[0] == 2.0f ? 1 : 0);  // slot 0's point is blocked
  });
  st32(kObj + 1408, 4);
  step();
  EXPECT_EQ(c.g_eax, 5u);
  EXPECT_EQ(line, (std::vector<float>{2.0f, 1.5f, 0.0f, 0.0f, 1.0f, 2.0f, 3.0f, 0.0f, 0.001f}));
  EXPECT_EQ(ld32(kObj + 1444), 0u);
  EXPECT_EQ(ld32(kObj + 1448), 0xFFFFFFFFu);
  step();  // slot 1 empty: nothing tested
  EXPECT_EQ(c.g_eax, 6u);
  EXPECT_EQ(find.count(), 1u);
  step();  // slot 2: B's point 6 is clear
  EXPECT_EQ(c.g_eax, 10u);
  EXPECT_EQ(ld32(kObj + 1444), 0xB2u);
  EXPECT_EQ(ld32(kObj + 1448), 6u);
  EXPECT_EQ(point_at.call(1).ecx, kProvB);
  EXPECT_EQ(point_at.call(1).args[1], 6u);
}

// range * range stays on the x87 stack for the compare: with range 2.2f the exact square
// 0x1.35c2903d70a4p+2 lies above d2 = 0x1.35c29p+2 (the square rounded to 24 bits), so the point
// passes at 53 bits and not at 24 bits. Worked out with exact fractions.
TEST_F(PointSearchTest, AcceptKeepsTheSquaredRange) {
  put_floats(kOrigin, {0.0f, 0.0f, 0.0f, 0.0f});
  put_floats(kDir, {0.0f, 0.0f, 1.0f, 0.0f});
  put_floats(kPoint, {0.0f, 0.0f, -10.0f, 0.0f});
  distance(0x1.35c29p+2);
  const std::pair<uint16_t, uint8_t> cases[] = {{0x037F, 1}, {0x007F, 0}};
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    accept(2.2f);
    EXPECT_EQ(c.al(), want);
  }
}

// The offset from the point to the origin and its normalisation stay on the x87 stack for the dot
// with the direction: a model of the steps (exact fractions, each x87 step rounded to 53 or 24
// bits) gives 0.98407111563... kept at 53 bits, 0.98407111771... with the offset and its unit
// vector stored, 0.98407101631... at 24 bits; the cone's cosine lies halfway between the first two
// (the angle below pi/4, its cosine the correctly rounded double), so only the stored vectors
// would accept the point.
TEST_F(PointSearchTest, AcceptKeepsTheOffsetForTheDot) {
  put_floats(kOrigin, {0.3f, -0.2f, 0.1f, 0.0f});
  put_floats(kPoint, {-1.77f, -1.84f, -2.14f, 0.0f});
  put_floats(kDir, {0.5f, 0.6f, 0.62f, 0.0f});
  stf64(guest_data::OrbitElevationAngle, 0.17872521983584258);
  distance(4.0);
  for (uint16_t cw : {0x037F, 0x007F}) {
    c.g_fpu_cw = cw;
    accept(10.0f);
    EXPECT_EQ(c.al(), 0u) << std::hex << cw;
  }
}

// The view direction A - B is normalised on the x87 stack (the difference, its squared length,
// length and reciprocal kept) and stored where the search step gets it by value. Expected bits
// from a model of the steps with exact fractions, each x87 step rounded to 53 or 24 bits as the
// control word says and every stored value to f32; the difference stored first would give
// (0x1.89c41ap-1, ..., -0x1.2e314cp-1) at 0x037F.
TEST_F(PointSearchTest, TheViewDirectionKeepsItsNormalisation) {
  st32(guest_data::CameraOwnerPtr, kOwner);
  st32(kOwner + 1208, kCamera);
  view_offset_testing::put_camera(kCamera);
  auto& step = fake(guest_addr::ThirteenModeObject_StepPointSearch, "step").pops(36).returns(4);
  const std::pair<uint16_t, std::vector<float>> cases[] = {
      {0x037F, {0x1.89c41cp-1f, -0x1.f65896p-3f, -0x1.2e314ap-1f, 0.0f}},
      {0x007F, {0x1.89c41ap-1f, -0x1.f65896p-3f, -0x1.2e314ap-1f, 0.0f}},
  };
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    call_this(ThirteenModeObject_SearchPointInView, kObj);
    const FakeCall& k = step.call(step.count() - 1);
    EXPECT_EQ((std::vector<float>{k.arg_f32(4), k.arg_f32(5), k.arg_f32(6), k.arg_f32(7)}), want);
  }
}

TEST_F(PointSearchTest, EntryStartsASearchAndReportsTheChosenObject) {
  st32(guest_data::CameraOwnerPtr, kOwner);
  st32(kOwner + 1208, kCamera);
  put_floats(kCamera + 644, {0.0f, 0.0f, 4.0f, 1.0f});
  put_floats(kCamera + 660, {0.0f, 0.0f, 0.0f, 1.0f});
  std::vector<float> args;
  auto& step = fake(guest_addr::ThirteenModeObject_StepPointSearch, "step").pops(36).does(
      [&](GuestContext& g, const FakeCall& k) {
        args.clear();
        for (int i = 0; i < 8; ++i) args.push_back(k.arg_f32(i));
        args.push_back(ldf32(k.esp + 4 + 32));
        EXPECT_EQ(ld32(kObj + 1408), 3u);
        g.g_eax = 4;
      });
  st32(kObj + 1408, 1);
  stf32(kObj + 1252, 40.0f);
  EXPECT_EQ(call_this(ThirteenModeObject_SearchPointInView, kObj), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(args, (std::vector<float>{0, 0, 4, 1, 0, 0, 1, 0, 15.0f}));
  st8(kObj + 1228, 1);
  EXPECT_EQ(call_this(ThirteenModeObject_SearchPointInView, kObj), 0);
  EXPECT_EQ(args[8], 40.0f);
  // Finished: back to idle and the chosen object reported.
  step.does([](GuestContext& g, const FakeCall&) { g.g_eax = 10; });
  auto& find = fake(guest_addr::AssetManager_FindObjectById, "find").pops(8).returns(kProvB);
  st32(kObj + 1444, 0xB2);
  call_this(ThirteenModeObject_SearchPointInView, kObj);
  EXPECT_EQ(c.g_eax, kProvB);
  EXPECT_EQ(ld32(kObj + 1408), 1u);
  EXPECT_EQ(find.call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(find.call(0).args[0], 0xB2u);
  EXPECT_EQ(find.call(0).args[1], 0u);
  st32(kObj + 1444, 0);
  call_this(ThirteenModeObject_SearchPointInView, kObj);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(find.count(), 1u);
}

}  // namespace point_search_test
