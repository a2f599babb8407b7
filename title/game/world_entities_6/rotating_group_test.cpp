/*
 * Checks that the rotating group records its carried objects, puts them back when its rotation is
 * held, and swings them about itself when it turns. The fixture lays out eight slots of data and
 * scene objects, and a faked lookup decides through a bit mask which of them exist. Init and
 * Update share the records inside the group object, so the update tests write those records
 * directly and do not run Init first. The vector transform is left unfaked, so the positions
 * checked come from real matrix work.
 */
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_6.h"
#include "title/symbols/platform.h"

namespace rotating_group_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kNode = 0x530000;
constexpr uint32_t kData = 0x540000;   // slot i's data at kData + 0x1000 i
constexpr uint32_t kTScene = 0x560000; // its scene object at kTScene + 0x1000 i
constexpr uint32_t kSlot37 = 0x580000;

class RotatingGroupTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Update compares the rate with this guest constant to choose its branch, so it must hold zero
    // before any test runs.
    stf32(guest_data::FloatZero, 0.0f);
    put_object(kObj, kVtable);
    put_vtable(kVtable, {});
    st32(kVtable + 4 * 37, kSlot37);
    st32(kObj + 4, kScene);
    for (uint32_t i = 0; i < 8; ++i) st32(kData + 0x1000 * i + 4, kTScene + 0x1000 * i);
  }
  uint32_t present_ = 0x05;  // slots 0 and 2
  FakeGuestFunction& data_ = fake(guest_addr::RegisteredObject_GetResourceData, "Data").pops(8).does(
      [this](GuestContext& g, const FakeCall& k) {
        // Slot k exists when bit k of the mask is set. With 0x05, slot 2 yields kData + 0x2000 and
        // slot 1 yields null.
        g.g_eax = (present_ >> k.args[0]) & 1u ? kData + 0x1000 * k.args[0] : 0;
      });
};

TEST_F(RotatingGroupTest, InitRecordsTheCarriedObjects) {
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  fake(kSlot37, "Slot37").pops(8);
  fake(guest_addr::Object_SaveModelTransform, "Save");
  put_floats(kTScene + 200, {1, 2, 3, 4});
  put_floats(kTScene + 216, {0.1f, 0.2f, 0.3f, 0.4f});
  put_floats(kTScene + 0x2000 + 200, {5, 6, 7, 8});
  // The 64 words cover eight positions from 1028 and eight rotations from 1156, at 16 bytes each.
  // The nonzero filling makes the zeros expected for empty slot 1 meaningful.
  for (uint32_t w = 0; w < 64; ++w) st32(kObj + 1028 + 4 * w, 0x7F);
  EXPECT_EQ(call_this(WorldEntity3305E8_Init, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(attach.calls()[0].args[0], 0x020000EDu);
  EXPECT_EQ(mask.calls()[0].args[0], guest_data::AssetManager);
  EXPECT_EQ(mask.calls()[0].args[1], 3u);
  EXPECT_EQ(data_.calls().size(), 8u);
  EXPECT_EQ(data_.calls()[7].args[1], 1u);
  EXPECT_EQ(floats_at(kObj + 1028, 4), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(floats_at(kObj + 1156, 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(floats_at(kObj + 1028 + 32, 4), (std::vector<float>{5, 6, 7, 8}));
  EXPECT_EQ(floats_at(kObj + 1028 + 16, 4), (std::vector<float>{0, 0, 0, 0}));  // empty slot
  // Without a scene object Init has to fail before its first call, hence the empty log.
  st32(kObj + 4, 0);
  clear_calls();
  call_this(WorldEntity3305E8_Init, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(RotatingGroupTest, HeldRotationPutsCarriedObjectsBack) {
  // Rate and yaw offset are both zero, which selects the held branch. The home rotation at 688 is
  // zero as well, so the scene's own angles of 0.5 must be overwritten.
  put_floats(kObj + 1020, {0.0f, 0.0f});
  put_floats(kObj + 688, {0, 0, 0, 0});
  put_floats(kScene + 200, {10, 0, 10, 1});
  put_floats(kScene + 216, {0.5f, 0.5f, 0.5f, 0.5f});
  put_floats(kObj + 1028, {12, 1, 10, 1});
  put_floats(kObj + 1156, {0.25f, 0, 0, 0});
  // Puts the object far from its record, so a correct result can come only from the recorded
  // position.
  put_floats(kTScene + 200, {99, 99, 99, 99});
  put_floats(kObj + 1028 + 32, {0, 0, 0, 0});
  EXPECT_EQ(call_this(WorldEntity3305E8_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(floats_at(kTScene + 200, 4), (std::vector<float>{12, 1, 10, 1}));
  EXPECT_EQ(floats_at(kTScene + 216, 4), (std::vector<float>{0.25f, 0, 0, 0}));
  // An empty recorded slot: the group's position plus -position, i.e. the origin.
  EXPECT_EQ(floats_at(kTScene + 0x2000 + 200, 4), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(data_.calls()[0].args[1], 0u);
}

TEST_F(RotatingGroupTest, TurningGroupCarriesAroundItsPosition) {
  // Clears the x87 precision control, bits 8 and 9, which selects single precision. The exact
  // float comparisons below rely on sums rounded that way.
  c.g_fpu_cw = 0x007F;
  put_floats(kObj + 1020, {1.5707964f, 0.0f});
  // The argument arrives as a raw 32-bit word, so its bits are copied into a float. The fake hands
  // the angle back unwrapped and must push exactly one value, because Update pops one.
  fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) {
    float f;
    uint32_t b = k.args[0];
    std::memcpy(&f, &b, 4);
    g.fpush(f);
  });
  put_floats(kScene + 200, {0, 0, 0, 0});
  put_floats(kScene + 216, {0, 0, 0, 0});
  put_floats(kObj + 1028, {0, 0, 1, 0});
  put_floats(kObj + 1156, {0, 0.5f, 0, 0});
  call_this(WorldEntity3305E8_Update, kObj);
  EXPECT_EQ(ldf32(kScene + 220), 1.5707964f);
  // (0, 0, 1) x R(0, pi/2, 0): row 2 = (sy, 0, cy) = (1, 0, ~0).
  std::vector<float> p = floats_at(kTScene + 200, 3);
  // A tolerance is needed because the float nearest to a quarter turn does not have a cosine of
  // exactly zero.
  EXPECT_NEAR(p[0], 1.0f, 1e-6);
  EXPECT_NEAR(p[2], 0.0f, 1e-6);
  EXPECT_EQ(ldf32(kTScene + 220), 0.5f + 1.5707964f);
}

TEST_F(RotatingGroupTest, InitFromResource) {
  st32(kObj + 16, kNode);
  put_words(kNode + 36, {0x77});
  // The zero rate in the node must leave the 0.5 already in the object, while the later 0.125
  // replaces it.
  put_floats(kNode + 52, {0.0f});
  stf32(kObj + 1020, 0.5f);
  EXPECT_EQ(call_this(WorldEntity3305E8_InitFromResource, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObj + 952), 0x77u);
  EXPECT_EQ(ldf32(kObj + 1020), 0.5f);
  stf32(kNode + 52, 0.125f);
  call_this(WorldEntity3305E8_InitFromResource, kObj);
  EXPECT_EQ(ldf32(kObj + 1020), 0.125f);
}

}  // namespace rotating_group_test
