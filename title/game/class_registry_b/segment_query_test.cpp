#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_2.h"

namespace segment_query_test {

constexpr uint32_t kObject = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kVtable = 0x530000;
constexpr uint32_t kStart = 0x540000, kRot = 0x540100, kDir = 0x540200, kPos = 0x540300, kDist = 0x540400;

class SegmentQueryTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kObject, kVtable);
    st32(kObject + 4, kScene);
    stf32(guest_data::FloatFour, 4.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::Float_2F61A0, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NormaliseMinLength, 0.0001f);
    stf32(guest_data::FloatHalfPi, 1.5f);
    stf32(guest_data::Float_314124, -1.0f);
    stf32(guest_data::FloatTenth, 0.1f);
    // RotateVector with a zero rotation: out = the vector.
    fake(guest_addr::RotateVector, "Rotate").does([](GuestContext& g, const FakeCall& k) {
      put_words_at(k.args[0], {k.args[1], k.args[2], k.args[3], 0});
      g.g_eax = k.args[0];
    });
  }
  static void put_words_at(uint32_t at, std::initializer_list<uint32_t> w) {
    uint32_t i = 0;
    for (uint32_t v : w) st32(at + 4 * i++, v);
  }
};

TEST_F(SegmentQueryTest, SegmentFromTheNodeLength) {
  put_floats(kScene + 200, {10, 0, 20, 0});
  put_floats(kScene + 216, {0, 0.25f, 0, 7});
  st32(kObject + 16, kNode);
  stf32(kNode + 56, 6.0f);
  EXPECT_EQ(call_this(SegmentObject_GetSegment, kObject, kStart, kRot, kDir, 0.0f), 16);
  EXPECT_EQ(floats_at(kDir, 4), (std::vector<float>{0, 0, 6, 0}));
  EXPECT_EQ(floats_at(kStart, 4), (std::vector<float>{10, 0, 17, 0}));
  EXPECT_EQ(floats_at(kRot, 4), (std::vector<float>{0, 1.75f, 0, 7}));
  // t moves the start along the unit direction; a short node length gives the default 4.
  stf32(kNode + 56, 0.5f);
  call_this(SegmentObject_GetSegment, kObject, kStart, kRot, kDir, 1.0f);
  EXPECT_EQ(floats_at(kDir, 4), (std::vector<float>{0, 0, 4, 0}));
  EXPECT_EQ(floats_at(kStart, 4), (std::vector<float>{10, 0, 19, 0}));
}

// The base point and the unit direction stay on the x87 stack until the start is stored: with the
// turned vector (1.3, 0.7, 2.9, 0), the position (-4.72, 0.8, -2.34, 0) and t = 1.85 the start is
// as below (0xC0090C4B in z with them rounded to floats at 0x037F). Worked out with exact
// fractions, each step rounded to 53 or 24 bits.
TEST_F(SegmentQueryTest, StartFromTheUnroundedBaseAndDirection) {
  const struct {
    uint16_t cw;
    uint32_t x, y, z;
  } cases[] = {{0x037F, 0xC09430D6u, 0x3F5912D9u, 0xC0090C4Cu}, {0x007F, 0xC09430D6u, 0x3F5912D8u, 0xC0090C4Cu}};
  fake(guest_addr::RotateVector, "Rotate").does([](GuestContext& g, const FakeCall& k) {
    stf32(k.args[0], 1.3f);
    stf32(k.args[0] + 4, 0.7f);
    stf32(k.args[0] + 8, 2.9f);
    stf32(k.args[0] + 12, 0.0f);
    g.g_eax = k.args[0];
  });
  put_floats(kScene + 200, {-4.72f, 0.8f, -2.34f, 0});
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    call_this(SegmentObject_GetSegment, kObject, kStart, kRot, kDir, 1.85f);
    EXPECT_EQ(ld32(kStart), k.x) << std::hex << k.cw;
    EXPECT_EQ(ld32(kStart + 4), k.y) << std::hex << k.cw;
    EXPECT_EQ(ld32(kStart + 8), k.z) << std::hex << k.cw;
  }
}

class SnapTest : public SegmentQueryTest {
 protected:
  void SetUp() override {
    SegmentQueryTest::SetUp();
    st32(kVtable + 4 * 121, guest_addr::SegmentObject_GetSegment);
    map(guest_addr::SegmentObject_GetSegment, SegmentObject_GetSegment);
    // Segment along z from (0, 0, -2) to (0, 0, 2); VectorRoutineC as a clamp onto it.
    put_floats(kScene + 200, {0, 0, 0, 0});
    put_floats(kScene + 216, {0, 0.25f, 0, 0});
    fake(guest_addr::VectorRoutineC, "Nearest").does([](GuestContext& g, const FakeCall& k) {
      float z = ldf32(k.args[3] + 8);
      z = z < -2 ? -2 : z > 2 ? 2 : z;
      stf32(k.args[0], 0);
      stf32(k.args[0] + 4, 0);
      stf32(k.args[0] + 8, z);
      stf32(k.args[0] + 12, 0);
      g.g_eax = k.args[0];
    });
    // The facing for angle a: (sin a, 0, cos a) with sin a given through the angle's value.
    fake(guest_addr::RotateVectorAboutY, "Facing").does([](GuestContext& g, const FakeCall& k) {
      float a;
      uint32_t w = k.args[5];
      std::memcpy(&a, &w, 4);
      stf32(k.args[0], a);
      stf32(k.args[0] + 4, 0);
      stf32(k.args[0] + 8, 0);
      stf32(k.args[0] + 12, 0);
      g.g_eax = k.args[0];
    });
  }
};

TEST_F(SnapTest, SnapsOntoTheSegment) {
  put_floats(kPos, {0.5f, 0.25f, 1.0f, 9});
  put_floats(kRot, {0, 1.0f, 0, 0});
  EXPECT_EQ(call_this(SegmentObject_TrySnapPoint, kObject, kPos, kRot, 1.0f, kDist), 16);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(floats_at(kPos, 4), (std::vector<float>{0, 0, 1, 0}));
  EXPECT_EQ(floats_at(kRot, 4), (std::vector<float>{0, 1.75f, 0, 0}));
  EXPECT_EQ(ldf32(kDist), 3.0f);
  // Facing the other way: w = pi.
  put_floats(kPos, {0.5f, 0.25f, 1.0f, 9});
  put_floats(kRot, {0, -1.0f, 0, 0});
  call_this(SegmentObject_TrySnapPoint, kObject, kPos, kRot, 1.0f, kDist);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld32(kRot + 12), 0x40490FDBu);
}

TEST_F(SnapTest, RejectionsWriteNothing) {
  struct Case {
    const char* what;
    float x, y, facing, radius;
  };
  for (const Case& k : {Case{"above the band", 0, -1.0f, 1.0f, 5}, Case{"below the band", 0, 1.0f, 1.0f, 5},
                        Case{"radius equal", 1.0f, 0, 1.0f, 1.0f}, Case{"parallel facing", 0, 0, 0.1f, 5}}) {
    put_floats(kPos, {k.x, k.y, 0.5f, 9});
    put_floats(kRot, {0, k.facing, 0, 0});
    stf32(kDist, 42);
    call_this(SegmentObject_TrySnapPoint, kObject, kPos, kRot, k.radius, kDist);
    EXPECT_EQ(c.al(), 0u) << k.what;
    EXPECT_EQ(floats_at(kPos, 4), (std::vector<float>{k.x, k.y, 0.5f, 9})) << k.what;
    EXPECT_EQ(ldf32(kRot + 4), k.facing) << k.what;
    EXPECT_EQ(ldf32(kDist), 42.0f) << k.what;
  }
}

// The offsets to the nearest point M are kept unrounded. Band: M.y - position.y = 1.03f - 0.03f
// lies just below 1.0, the band's top, though it rounds to it: snapped at 0x037F, not at 0x007F.
// Distance: from S = (-6.13, 5.35, -8.5) to M = (-3.97, 7.49, 4.78) it is 0x4159FA6F at both
// words (0x4159FA70 with the offset rounded to floats at 0x037F). Worked out with exact fractions.
TEST_F(SnapTest, OffsetsToTheNearestPointStayUnrounded) {
  float m[4] = {0, 1.03f, 0, 0};
  fake(guest_addr::VectorRoutineC, "Nearest").does([&m](GuestContext& g, const FakeCall& k) {
    for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, m[i]);
    g.g_eax = k.args[0];
  });
  const struct {
    uint16_t cw;
    uint32_t snapped;
  } bands[] = {{0x037F, 1u}, {0x007F, 0u}};
  for (const auto& k : bands) {
    c.g_fpu_cw = k.cw;
    put_floats(kPos, {0, 0.03f, 0, 0});
    put_floats(kRot, {0, 1.0f, 0, 0});
    call_this(SegmentObject_TrySnapPoint, kObject, kPos, kRot, 1.0f, kDist);
    EXPECT_EQ(c.al(), k.snapped) << std::hex << k.cw;
  }
  put_floats(kScene + 200, {-6.13f, 5.35f, -6.5f, 0});
  m[0] = -3.97f, m[1] = 7.49f, m[2] = 4.78f;
  for (uint16_t cw : {uint16_t{0x037F}, uint16_t{0x007F}}) {
    c.g_fpu_cw = cw;
    put_floats(kPos, {-3.47f, 7.74f, 4.78f, 0});
    put_floats(kRot, {0, 1.0f, 0, 0});
    call_this(SegmentObject_TrySnapPoint, kObject, kPos, kRot, 1.0f, kDist);
    EXPECT_EQ(c.al(), 1u) << std::hex << cw;
    EXPECT_EQ(ld32(kDist), 0x4159FA6Fu) << std::hex << cw;
  }
}

}  // namespace segment_query_test
