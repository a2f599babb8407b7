#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/camera_types/camera_types.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace camera_collide_test {

constexpr uint32_t kCam = 0x500000;
constexpr uint32_t kOut = 0x510000;
constexpr uint32_t kLists = 0x520000;
constexpr uint32_t kNodes = 0x530000;   // nodes 16 bytes apart
constexpr uint32_t kObjects = 0x540000;  // listed objects 0x1000 apart, their linked object at +0x400,
                                         // its scene object at +0x800

struct Obj {
  float x, z;      // position (y 0)
  uint8_t flags;   // shape flags
  float size;
  float push_y;    // separating vector (0.25, push_y, 0)
  bool contact;
};

class CollideTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::NodeMinDistanceSq, 100.0f);
    stf32(guest_data::Float_2FE094, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::Float_2F7760, -0.5f);
    stf32(guest_data::FloatHundredth, 0.125f);
    st32(guest_data::AssetManager + 136, kLists);
    put_floats(kCam + Camera::kEyeGoal, {1.0f, 2.0f, 3.0f, 4.0f});
    put_floats(kCam + Camera::kCentre, {0.0f, 0.0f, 0.0f, 0.0f});
    stf32(kCam + Camera::kParam576, 2.0f);
    fake(guest_addr::InvokeLinked324Slot75, "Shape").does([this](GuestContext& g, const FakeCall& k) {
      const Obj& o = objs_[(k.args[1] - kObjects) / 0x1000];
      st8(k.args[0] + 44, o.flags);
      stf32(k.args[0] + 32, o.size);
      g.set_al(1);
    });
    test_ = &fake(guest_addr::ShapePair_Test, "Test").does([this](GuestContext& g, const FakeCall& k) {
      const Obj& o = objs_[(k.args[2] - kObjects) / 0x1000];
      eye_seen_ = floats_at(k.args[0], 4);
      eye_size_ = ldf32(k.args[0] + 32);
      eye_kind_ = ld8(k.args[0] + 47);
      put_floats_into(k.args[3] + 8, {0.25f, o.push_y, 0.0f, 9.0f});
      g.set_al(o.contact ? 1 : 0);
    });
  }
  static void put_floats_into(uint32_t addr, std::initializer_list<float> v) {
    uint32_t a = addr;
    for (float f : v) {
      stf32(a, f);
      a += 4;
    }
  }
  void place(const std::vector<Obj>& objs) {
    objs_ = objs;
    uint32_t prev = kLists;
    for (size_t i = 0; i < objs.size(); ++i) {
      uint32_t node = kNodes + 16 * static_cast<uint32_t>(i);
      uint32_t obj = kObjects + 0x1000 * static_cast<uint32_t>(i);
      st32(prev == kLists ? kLists : prev + 4, node);
      st32(node + 8, obj);
      st32(node + 4, 0);
      st32(obj + 324, obj + 0x400);
      st32(obj + 0x400 + 4, obj + 0x800);
      put_floats(obj + 0x800 + 200, {objs[i].x, 0.0f, objs[i].z, 1.0f});
      prev = node;
    }
  }
  std::vector<float> collide() {
    EXPECT_EQ(call_this(Camera_CollideDesiredEye, kCam, kOut), 4);
    EXPECT_EQ(c.g_eax, kOut);
    return floats_at(kOut, 4);
  }
  // The shape tests one call makes at a control word; the eye stays where it was.
  size_t tests_at(uint16_t cw) {
    c.g_fpu_cw = cw;
    test_->clear();
    EXPECT_EQ(collide(), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
    return test_->count();
  }
  std::vector<Obj> objs_;
  FakeGuestFunction* test_ = nullptr;
  std::vector<float> eye_seen_;
  float eye_size_ = 0.0f;
  uint32_t eye_kind_ = 0;
};

TEST_F(CollideTest, EmptyGroupLeavesTheDesiredEye) {
  st32(kLists, 0);
  EXPECT_EQ(collide(), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
}

TEST_F(CollideTest, ContactsPushTheEyeBackAndAddUp) {
  // Two touching objects near the look-at; the vertical push bounded to [-0.5, 0] less 0.125,
  // except for the object whose flags leave it unbounded.
  place({{1.0f, 0.0f, 0x08, 0.5f, 1.0f, true}, {0.0f, 1.0f, 0x18, 0.5f, 1.0f, true}});
  std::vector<float> out = collide();
  EXPECT_EQ(out, (std::vector<float>{0.5f, 2.0f - (0.0f - 0.125f) - 1.0f, 3.0f, 4.0f}));
  EXPECT_EQ(eye_seen_, (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));  // the entry eye every time
  EXPECT_EQ(eye_size_, 0.5f);
  EXPECT_EQ(eye_kind_, 1u);
}

TEST_F(CollideTest, ObjectsOutOfReachOrNotTakingPartAreSkipped) {
  place({{10.0f, 0.0f, 0x08, 0.5f, 0.0f, true},    // squared distance 100: not below
         {0.0f, 3.0f, 0x08, 0.5f, 0.0f, true},     // horizontal reach 2.5 < 3
         {1.0f, 0.0f, 0x00, 0.5f, 0.0f, true},     // no camera collision
         {1.0f, 1.0f, 0x08, 0.5f, 0.0f, false}});  // tested, no contact
  EXPECT_EQ(collide(), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(test_->count(), 1u);
}

TEST_F(CollideTest, HorizontalReachIsComparedAsKept) {
  // r = +576 + 0.7 size, r squared and the flat squared distance are kept for the compare: r^2
  // above it at 53 bits (the object is tested), not above at 24 bits (skipped). Worked out with
  // exact fractions, each x87 step rounded to 53 or 24 bits.
  stf32(guest_data::Float_2FE094, 0.7f);
  stf32(kCam + Camera::kParam576, 0x1.cebd7cp+0f);
  place({{0x1.b1b974p-1f, 0x1.d829a6p+0f, 0x08, 0x1.44d16ap-2f, 0.0f, false}});
  EXPECT_EQ(tests_at(0x037F), 1u);
  EXPECT_EQ(tests_at(0x007F), 0u);
}

// d = q - look is not stored: the object at x 10 and the look-at at 2^-24 are 10 - 2^-24 apart,
// whose square lies below R2 = 100 at 0x037F (the object is tested, its reach 11 covers it); the
// difference rounded to 24 bits is 10, not below, and the object is skipped at 0x007F.
TEST_F(CollideTest, TheDistanceFromTheLookAtIsKept) {
  put_floats(kCam + Camera::kCentre, {0x1.0p-24f, 0.0f, 0.0f, 0.0f});
  place({{10.0f, 0.0f, 0x08, 9.0f, 0.0f, false}});
  EXPECT_EQ(tests_at(0x037F), 1u);
  EXPECT_EQ(tests_at(0x007F), 0u);
}

}  // namespace camera_collide_test
