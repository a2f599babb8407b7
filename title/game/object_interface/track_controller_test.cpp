/*
 * Checks that a target, a release and two parameter values reach the tracking controller, and that
 * nothing is written without one. The methods find the controller through the word at +400 of the
 * object's model item, which SetUp points at kCtl. A target record is one word followed by three
 * floats.
 */
#include "runtime/core/testing/guest_test.h"
#include "title/game/object_interface/object_interface_test_support.h"
#include "title/symbols/game_object_interface.h"

namespace track_controller_test {

using namespace object_interface_support;

constexpr uint32_t kCtl = 0x530000;
constexpr uint32_t kRec = 0x531000;

class TrackControllerTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object_with_model();
    st32(kItem + 400, kCtl);
    put_words(kRec, {0x77});
    put_floats(kRec + 4, {1.5f, -2.0f, 3.25f});
  }
};

TEST_F(TrackControllerTest, TargetGoesToTheControllerAndTheObjectCopy) {
  // Starts with a release pending, because a new target has to cancel it.
  st8(kCtl + 163, 1);  // released before
  EXPECT_EQ(call_this(GameObject_SetControllerTarget, kObj, kRec, 1u), 8);
  EXPECT_EQ(c.g_eax, kCtl);
  EXPECT_EQ(ld32(kCtl + 4), 0x77u);
  EXPECT_EQ(floats_at(kCtl + 8, 3), (std::vector<float>{1.5f, -2.0f, 3.25f}));
  EXPECT_EQ(ld8(kCtl + 160), 1u);
  EXPECT_EQ(ld8(kCtl + 163), 0u);
  EXPECT_EQ(ld32(kObj + 984), 0x77u);
  EXPECT_EQ(floats_at(kObj + 988, 3), (std::vector<float>{1.5f, -2.0f, 3.25f}));
  // A release keeps the active byte.
  EXPECT_EQ(call_this(GameObject_ReleaseControllerTarget, kObj), 0);
  EXPECT_EQ(c.g_eax, kCtl);
  EXPECT_EQ(ld8(kCtl + 163), 1u);
  EXPECT_EQ(ld8(kCtl + 160), 1u);
}

TEST_F(TrackControllerTest, ValuesGoToTheirFields) {
  EXPECT_EQ(call_this(GameObject_SetControllerValue140, kObj, 10u), 4);
  EXPECT_EQ(c.g_eax, kCtl);
  EXPECT_EQ(ld32(kCtl + 140), 10u);
  EXPECT_EQ(call_this(GameObject_SetControllerValue120, kObj, 0x3F000000u), 4);
  EXPECT_EQ(c.g_eax, kCtl);
  EXPECT_EQ(ld32(kCtl + 120), 0x3F000000u);
}

TEST_F(TrackControllerTest, WithoutControllerNothingIsWritten) {
  // The controller can be missing in two ways: the item holds a null pointer, or the object has no
  // item at all.
  for (bool no_item : {false, true}) {
    if (no_item) put_object_with_model(0);
    st32(kItem + 400, 0);
    // A nonzero EAX before each call makes sure the 0 is written by the method and not left over.
    c.g_eax = 0x55;
    EXPECT_EQ(call_this(GameObject_SetControllerTarget, kObj, kRec, 1u), 8);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(ld32(kObj + 984), 0u);
    c.g_eax = 0x55;
    EXPECT_EQ(call_this(GameObject_ReleaseControllerTarget, kObj), 0);
    EXPECT_EQ(c.g_eax, 0u);
    c.g_eax = 0x55;
    EXPECT_EQ(call_this(GameObject_SetControllerValue140, kObj, 10u), 4);
    EXPECT_EQ(c.g_eax, 0u);
    c.g_eax = 0x55;
    EXPECT_EQ(call_this(GameObject_SetControllerValue120, kObj, 10u), 4);
    EXPECT_EQ(c.g_eax, 0u);
  }
  // The controller's memory is still there, so a write through a stale pointer would show here.
  EXPECT_EQ(ld32(kCtl + 140), 0u);
  EXPECT_EQ(ld8(kCtl + 163), 0u);
}

}  // namespace track_controller_test
