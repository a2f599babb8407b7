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

}  // namespace segment_query_test
