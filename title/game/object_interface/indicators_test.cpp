/*
 * Runs the camera-axis, sub-entry and marker routines on an object laid out in guest memory, with
 * the engine calls they make replaced by fakes that record arguments and order. The fixture gives
 * the object a scene object, a model and a method table. Each test then changes a few words and
 * calls again on the same object, so later expectations and call counts build on the earlier
 * steps.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_interface/object_interface_test_support.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"

namespace indicators_test {

using namespace object_interface_support;

constexpr uint32_t kVt = 0x5F0000;
constexpr uint32_t kSlot80 = 0x5F1000, kSlot82 = 0x5F1100;
constexpr uint32_t kOwner = 0x530000, kCamera = 0x531000, kBlock = 0x532000;
constexpr uint32_t kNew = 0x533000;

class IndicatorsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object_with_model();
    // Ninety zeroed entries are enough to hold indices 80 and 82, the two the camera-axes routine
    // calls through.
    std::vector<uint32_t> slots(90, 0);
    slots[80] = kSlot80;
    slots[82] = kSlot82;
    for (uint32_t i = 0; i < slots.size(); ++i) st32(kVt + 4 * i, slots[i]);
    put_object(kObj, kVt);
    // The word at +28 of the model item is what the routines read as its package, so 0x5A0000
    // comes back in the keys and creator arguments below.
    st32(kItem + 28, 0x5A0000);
  }
};

TEST_F(IndicatorsTest, CameraAxesAndIndicatorUpdates) {
  // The fourth component is non-zero to show that it is not copied: the routine writes 0 there.
  put_floats(kCamera + 804, {1.0f, 2.0f, 3.0f, 4.0f});
  auto& view = fake(guest_addr::Camera_GetViewDirection, "View").returns(kCamera + 804);
  auto& s80 = fake(kSlot80, "Slot80");
  auto& s82 = fake(kSlot82, "Slot82");
  // Six words for a four-word write at +4, so the first and last show any write outside the range.
  put_floats(kBlock, {9, 9, 9, 9, 9, 9});
  // No camera owner: block untouched, slots still called.
  st32(kObj + 1000, 1);
  // Any non-zero word will do here, since the routine only compares it with 0 before the slot
  // call.
  st32(kObj + 1004, 1);
  EXPECT_EQ(call_this(GameObject_ApplyCameraAxes, kObj, kBlock), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Slot80", "Slot82"}));
  EXPECT_EQ(floats_at(kBlock, 6), (std::vector<float>{9, 9, 9, 9, 9, 9}));
  // No current camera.
  st32(guest_data::CameraOwnerPtr, kOwner);
  EXPECT_EQ(call_this(GameObject_ApplyCameraAxes, kObj, kBlock), 4);
  EXPECT_TRUE(view.calls().empty());
  st32(kOwner + 1208, kCamera);
  // With the marker word cleared, the third call reaches slot 80 alone, which gives the counts of
  // 3 and 2 below.
  st32(kObj + 1004, 0);
  EXPECT_EQ(call_this(GameObject_ApplyCameraAxes, kObj, kBlock), 4);
  EXPECT_EQ(view.call(0).ecx, kCamera);
  // The view (1, 2, 3, 4) lands in words 1 to 4 as (1, -2, 3, 0).
  EXPECT_EQ(floats_at(kBlock, 6), (std::vector<float>{9, 1.0f, -2.0f, 3.0f, 0.0f, 9}));
  EXPECT_EQ(s80.calls().size(), 3u);
  EXPECT_EQ(s82.calls().size(), 2u);
  // A null block: nothing written, no view read.
  EXPECT_EQ(call_this(GameObject_ApplyCameraAxes, kObj, 0u), 4);
  // The camera is still set, so the count stays at 1 because the block is tested before the view
  // is asked for.
  EXPECT_EQ(view.calls().size(), 1u);
}

TEST_F(IndicatorsTest, EnsureModelSubEntry) {
  std::vector<uint32_t> key;
  auto& add = fake(guest_addr::AnimatedModel_AddLinkedInstance, "Add").pops(4).does(
      [&](GuestContext& g, const FakeCall& k) {
        // The key is a local of the routine, so its words are copied during the call and not read
        // through the address afterwards.
        key = {ld32(k.args[0]), ld32(k.args[0] + 4)};
        g.g_eax = 0x5B0000;
      });
  EXPECT_EQ(call_this(GameObject_EnsureModelSubEntry, kObj), 0);
  EXPECT_EQ(add.call(0).ecx, kItem);
  EXPECT_EQ(key, (std::vector<uint32_t>{0x5A0000, 0x0D000017}));
  EXPECT_EQ(ld32(kObj + 1000), 0x5B0000u);
  EXPECT_EQ(ldf32(kObj + 1008), 1.0f);
  // Zeroed so that the 1.0 below can only come from the second call, which finds the entry and
  // returns before adding.
  stf32(kObj + 1008, 0.0f);
  EXPECT_EQ(call_this(GameObject_EnsureModelSubEntry, kObj), 0);
  EXPECT_EQ(add.calls().size(), 1u);
  EXPECT_EQ(ldf32(kObj + 1008), 1.0f);
  // A failed set-up or no model: +1000 = 0 and +1008 unchanged.
  st32(kObj + 1000, 0);
  stf32(kObj + 1008, 0.25f);
  add = fake(guest_addr::AnimatedModel_AddLinkedInstance, "Add").pops(4).returns(0);
  EXPECT_EQ(call_this(GameObject_EnsureModelSubEntry, kObj), 0);
  EXPECT_EQ(ld32(kObj + 1000), 0u);
  EXPECT_EQ(ldf32(kObj + 1008), 0.25f);
  put_object_with_model(0);
  st32(kObj + 1000, 0);
  EXPECT_EQ(call_this(GameObject_EnsureModelSubEntry, kObj), 0);
  EXPECT_EQ(ld32(kObj + 1000), 0u);
}

TEST_F(IndicatorsTest, RemoveSubEntryById) {
  std::vector<uint32_t> key;
  auto& rm = fake(guest_addr::AnimatedModel_RemoveLinkedInstance, "Remove").pops(8).does(
      [&](GuestContext&, const FakeCall& k) { key = {ld32(k.args[0]), ld32(k.args[0] + 4)}; });
  st32(kObj + 1000, 0x5B0000);
  EXPECT_EQ(call_this(GameObject_RemoveModelSubEntryById, kObj, 0x0D000017u), 4);
  EXPECT_EQ(key, (std::vector<uint32_t>{0x5A0000, 0x0D000017}));
  EXPECT_EQ(rm.call(0).args[1], 0u);
  // Removal leaves the object's own word as it was, so a later ensure call would still take the
  // entry as present.
  EXPECT_EQ(ld32(kObj + 1000), 0x5B0000u);
  put_object_with_model(0);
  EXPECT_EQ(call_this(GameObject_RemoveModelSubEntryById, kObj, 0x0D000017u), 4);
  EXPECT_EQ(rm.calls().size(), 1u);
}

TEST_F(IndicatorsTest, MarkerItemMadeOnce) {
  auto& create = fake(guest_addr::CreateItemForTypedRecord, "Create").returns(kNew);
  auto& attach = fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
  std::vector<uint32_t> rotation;
  auto& set216 = fake(guest_addr::SceneObject_SetVector216, "Set216").pops(4).does(
      [&](GuestContext&, const FakeCall& k) {
        for (uint32_t i = 0; i < 4; ++i) rotation.push_back(ld32(k.args[0] + 4 * i));
      });
  // Filled with ones so that the zero position checked below must have been written by the
  // routine.
  guest_fill32(kNew + 200, 0xFFFFFFFF, 4);
  st8(kNew + 126, 1);
  EXPECT_EQ(call_this(GameObject_EnsureMarkerItem, kObj), 0);
  EXPECT_EQ(c.g_eax, kNew);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Create", "Attach", "Set216"}));
  EXPECT_EQ(create.call(0).args[0], 0x5A0000u);
  EXPECT_EQ(create.call(0).args[1], 0x02000233u);
  EXPECT_EQ(attach.call(0).ecx, kScene);
  EXPECT_EQ(set216.call(0).ecx, kNew);
  EXPECT_EQ(rotation, (std::vector<uint32_t>{0, 0, 0, 0}));
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(kNew + 200 + 4 * i), 0u);
  EXPECT_EQ(ld8(kNew + 126), 0u);
  EXPECT_EQ(ld8(kNew + 124), 0x13u);
  EXPECT_EQ(ld32(kObj + 1004), kNew);
  EXPECT_EQ(ldf32(kObj + 1008), 1.0f);
  // The second call finds the marker at +1004, so it skips creation but still writes the 1.0.
  stf32(kObj + 1008, 0.0f);
  EXPECT_EQ(call_this(GameObject_EnsureMarkerItem, kObj), 0);
  EXPECT_EQ(create.calls().size(), 1u);
  EXPECT_EQ(ldf32(kObj + 1008), 1.0f);
}

TEST_F(IndicatorsTest, CreateModelItemFailures) {
  auto& create = fake(guest_addr::CreateItemForTypedRecord, "Create").returns(0);
  auto& attach = fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
  EXPECT_EQ(call_this(GameObject_CreateModelItem, kObj, 0x02000233u), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_TRUE(attach.calls().empty());
  put_object_with_model(0);
  EXPECT_EQ(call_this(GameObject_CreateModelItem, kObj, 0x02000233u), 4);
  // Without a model the routine returns 0 before the creator, so the count stays at the one call
  // from above.
  EXPECT_EQ(create.calls().size(), 1u);
  // The marker stays 0 and +1008 unchanged.
  stf32(kObj + 1008, 0.5f);
  EXPECT_EQ(call_this(GameObject_EnsureMarkerItem, kObj), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ldf32(kObj + 1008), 0.5f);
}

}  // namespace indicators_test
