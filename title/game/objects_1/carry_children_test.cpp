/*
 * Checks how PathShuttle_CarryChildren and RidePlatform_CarryChildren move the children of a
 * moving object. The fixture lays out an object, its scene object, its node and one child in guest
 * memory, and replaces the slot look-up and the rotation add with fakes. The tests pick slots
 * through a bit mask in the object, run the guest function and read back the child's position, the
 * slots asked for and the rotation delta handed to the fake.
 */
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace carry_children_test {

constexpr uint32_t kObj = 0x530000;
constexpr uint32_t kScene = 0x532000;
constexpr uint32_t kNode = 0x533000;
constexpr uint32_t kChild = 0x534000, kChildScene = 0x535000, kChildRec = 0x536000;
constexpr uint32_t kLinked = 0x537000;

class CarryChildrenTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj + 4, kScene);
    st32(kObj + 16, kNode);
    st32(kChild + 4, kChildScene);
    st32(kChild + 16, kChildRec);
    // Answers the child for child_slot_ and 0 for the other slots, so a test chooses which slot
    // holds data.
    data_ = &fake(guest_addr::RegisteredObject_GetResourceData, "Data").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0] == child_slot_ ? kChild : 0; });
    // The four floats are copied during the call, so the checks do not depend on the guest buffer
    // afterwards.
    add_ = &fake(guest_addr::SceneObject_AddVector216, "Add").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { delta_ = floats_at(k.args[0], 4); });
    put_floats(kScene + 200, {100.0f, 10.0f, 50.0f, 1.0f});
    put_floats(kChildRec + 4, {12.0f, 3.0f, 7.0f});
  }
  uint32_t child_slot_ = 2;
  FakeGuestFunction *data_, *add_;
  std::vector<float> delta_;
};

TEST_F(CarryChildrenTest, AtRestRotationTheChildKeepsItsRestOffset) {
  // Slot n is bit 8 + n, so slot 2 is bit 10.
  st32(kObj + 1208, 1u << 10);  // slot 2
  put_floats(kObj + 1212, {10.0f, 1.0f, 5.0f, 0.25f});
  put_floats(kScene + 216, {0.5f, 0.25f, -0.5f, 2.0f});
  put_floats(kNode + 132, {0.5f, 0.25f, -0.5f});
  put_floats(kObj + 720, {0.25f, 0.25f, -0.5f, 1.0f});
  st32(kChildScene + 328, kLinked);
  st8(kChildScene + 126, 1);
  EXPECT_EQ(call_this(PathShuttle_CarryChildren, kObj), 0);
  ASSERT_EQ(data_->calls().size(), 1u);
  EXPECT_EQ(data_->calls()[0].args[0], 2u);
  EXPECT_EQ(data_->calls()[0].args[1], 1u);
  // The rest offset (12, 3, 7) - (10, 1, 5) = (2, 2, 2) is added to the scene position (100, 10,
  // 50); the fourth component is 1 - 0.25 = 0.75.
  std::vector<float> want = {102.0f, 12.0f, 52.0f, 0.75f};
  EXPECT_EQ(floats_at(kChildScene + 200, 4), want);
  EXPECT_EQ(floats_at(kLinked + 76, 4), want);
  EXPECT_EQ(ld8(kChildScene + 126), 0u);
  EXPECT_EQ(add_->calls()[0].ecx, kChildScene);
  // Scene rotation minus the object's vector at +720: 0.5 - 0.25 = 0.25 in x, 0 in y and z, 2 - 1
  // = 1 in the fourth.
  EXPECT_EQ(delta_, (std::vector<float>{0.25f, 0.0f, 0.0f, 1.0f}));
}

// A quarter turn of yaw away from rest turns the offset (2, 0, 0) onto -z.
TEST_F(CarryChildrenTest, AYawTurnRotatesTheOffset) {
  st32(kObj + 1244, 1u << 10);
  put_floats(kObj + 1260, {10.0f, 3.0f, 7.0f, 0.0f});
  const float quarter = static_cast<float>(std::numbers::pi / 2);
  put_floats(kScene + 216, {0.0f, quarter, 0.0f, 0.0f});
  put_floats(kNode + 132, {0.0f, 0.0f, 0.0f});
  put_floats(kObj + 720, {0.0f, quarter, 0.0f, 0.0f});
  EXPECT_EQ(call_this(RidePlatform_CarryChildren, kObj, 0u), 4);
  EXPECT_EQ(data_->calls()[0].args[1], 0u);
  auto pos = floats_at(kChildScene + 200, 4);
  EXPECT_NEAR(pos[0], 100.0f, 1e-4);
  EXPECT_NEAR(pos[1], 10.0f, 1e-6);
  // The turned offset is (0, 0, -2), so z is 50 - 2 = 48.
  EXPECT_NEAR(pos[2], 48.0f, 1e-4);
  EXPECT_NEAR(pos[3], 1.0f, 1e-6);
  EXPECT_EQ(delta_, (std::vector<float>{0, 0, 0, 0}));
}

TEST_F(CarryChildrenTest, OnlySelectedSlotsWithDataMove) {
  st32(kObj + 1244, 0x00FF);  // no slot bit
  call_this(RidePlatform_CarryChildren, kObj, 1u);
  EXPECT_TRUE(data_->calls().empty());
  st32(kObj + 1244, 0xFF00);  // all slots; only slot 5 has data
  child_slot_ = 5;
  // Zeroed first so that the last check proves the position was written.
  put_floats(kChildScene + 200, {0, 0, 0, 0});
  call_this(RidePlatform_CarryChildren, kObj, 1u);
  ASSERT_EQ(data_->calls().size(), 8u);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(data_->calls()[i].args[0], i);
  EXPECT_EQ(add_->calls().size(), 1u);
  st32(kChildScene + 328, 0);
  EXPECT_NE(floats_at(kChildScene + 200, 4), (std::vector<float>{0, 0, 0, 0}));
}

}  // namespace carry_children_test
