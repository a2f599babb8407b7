/*
 * Drives the record install and the two fade updates on guest memory, with the engine calls
 * replaced by recording fakes. The level at +1012 and the target at +1008 belong to the object,
 * not to the attachment, so both updates work on the same pair. An update that steps the level
 * also zeroes the target, so a test has to set it again before it can expect another rise.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_interface/object_interface_test_support.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace scene_record_fades_test {

using namespace object_interface_support;

constexpr uint32_t kVt = 0x5F0000;
constexpr uint32_t kSlot85 = 0x5F1000;
constexpr uint32_t kRecord = 0x530000;
constexpr uint32_t kEntry = 0x531000;
constexpr uint32_t kMarker = 0x532000;

class SceneRecordFadesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object_with_model();
    // Ninety entries leave room for index 85, the slot the install calls three times.
    std::vector<uint32_t> slots(90, 0);
    slots[85] = kSlot85;
    for (uint32_t i = 0; i < slots.size(); ++i) st32(kVt + 4 * i, slots[i]);
    put_object(kObj, kVt);
    // The rise steps differ, 0.1 for the sub-entry and 0.2 for the marker, so a mix-up would show
    // in the level; both share the fall step 0.3.
    stf32(guest_data::Float_2FABC0, 0.1f);
    stf32(guest_data::Float_2F0AA4, 0.2f);
    stf32(guest_data::Float_30E5FC, 0.3f);
    stf32(guest_data::FloatZero, 0.0f);
  }
  void levels(float level, float target) {
    stf32(kObj + 1012, level);
    stf32(kObj + 1008, target);
  }
};

TEST_F(SceneRecordFadesTest, InstallSceneRecord) {
  auto& step = fake(kSlot85, "Slot85").pops(32);
  auto& colour = fake(guest_addr::GameObject_ProcessNodeWord144, "Colour").pops(4);
  auto& install = fake(guest_addr::RegisteredObject_SetValue492, "Install").pops(4);
  auto& rec = fake(guest_addr::RegisteredObject_GetAttachedRecord, "Record").returns(kRecord);
  EXPECT_EQ(call_this(GameObject_InstallSceneRecord, kObj, kRecord), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Slot85", "Slot85", "Slot85", "Colour", "Install",
                                                  "Record"}));
  std::vector<uint32_t> first(step.call(0).args, step.call(0).args + 8);
  EXPECT_EQ(first, (std::vector<uint32_t>{kRecord, 0, 0, bits(-3.0f), bits(-2.0f), bits(1.0f),
                                          bits(1.0f), bits(1.0f)}));
  EXPECT_EQ(step.call(1).args[1], 1u);
  EXPECT_EQ(step.call(2).args[1], 2u);
  EXPECT_EQ(colour.call(0).args[0], kRecord);
  EXPECT_EQ(install.call(0).args[0], kRecord);
  // The fakes write nothing, so these are the values the install itself stored in the record,
  // copied back through the attached-record answer.
  EXPECT_EQ(floats_at(kObj + 572, 4), (std::vector<float>{0.95f, 0.95f, 0.95f, 0.0f}));
  EXPECT_EQ(rec.calls().size(), 1u);
}

TEST_F(SceneRecordFadesTest, SubEntryFadeSteps) {
  st32(kObj + 1000, kEntry);
  auto& rm = fake(guest_addr::GameObject_RemoveModelSubEntryById, "Remove").pops(4);
  struct Case {
    // 0.95 + 0.1 passes the target and is cut to 1.0; 0 + 0.1 stays. 0.6 - 0.3 lands at 0.3, under
    // the target 0.5, because a fall stops at zero and not at the target. 0.2 - 0.3 is cut to 0.
    float level, target, want;
  } cases[] = {{0.95f, 1.0f, 1.0f}, {0.0f, 1.0f, 0.1f}, {0.6f, 0.5f, 0.3f}, {0.2f, 0.0f, 0.0f}};
  for (const Case& k : cases) {
    levels(k.level, k.target);
    st8(kEntry + 276, 0x01);
    EXPECT_EQ(call_this(GameObject_UpdateSubEntryFade, kObj), 0);
    EXPECT_EQ(ldf32(kObj + 1012), k.want) << k.level;
    EXPECT_EQ(floats_at(kEntry + 252, 4), (std::vector<float>{1, 1, 1, k.want}));
    EXPECT_EQ(ldf32(kObj + 1008), 0.0f);
    EXPECT_EQ(ld8(kEntry + 276), 0x03u);
  }
  // The last case ended at zero yet removed nothing: release is decided on the level before the
  // step.
  EXPECT_TRUE(rm.calls().empty());
  // Level and target at zero: removed.
  levels(0.0f, 0.0f);
  EXPECT_EQ(call_this(GameObject_UpdateSubEntryFade, kObj), 0);
  EXPECT_EQ(rm.call(0).args[0], 0x0D000017u);
  EXPECT_EQ(ld32(kObj + 1000), 0u);
  EXPECT_EQ(call_this(GameObject_UpdateSubEntryFade, kObj), 0);
  EXPECT_EQ(rm.calls().size(), 1u);
}

TEST_F(SceneRecordFadesTest, MarkerFade) {
  st32(kObj + 1004, kMarker);
  auto& detach = fake(guest_addr::SceneObject_Detach, "Detach").pops(4);
  levels(0.0f, 1.0f);
  EXPECT_EQ(call_this(GameObject_UpdateMarkerFade, kObj), 0);
  EXPECT_EQ(ldf32(kObj + 1012), 0.2f);
  EXPECT_EQ(floats_at(kMarker + 76, 4), (std::vector<float>{1, 1, 1, 0.2f}));
  EXPECT_EQ(ld16(kMarker + 100), 0x02u);
  // The owner stops: the level falls, then the item goes.
  EXPECT_EQ(call_this(GameObject_UpdateMarkerFade, kObj), 0);
  // The first update zeroed the target, so 0.2 - 0.3 is cut to 0; the item stays until the next
  // update finds both at zero.
  EXPECT_EQ(ldf32(kObj + 1012), 0.0f);
  EXPECT_TRUE(detach.calls().empty());
  EXPECT_EQ(call_this(GameObject_UpdateMarkerFade, kObj), 0);
  EXPECT_EQ(detach.call(0).ecx, kScene);
  EXPECT_EQ(detach.call(0).args[0], kMarker);
  EXPECT_EQ(ld32(kObj + 1004), 0u);
  // Without a scene object the field is cleared all the same.
  st32(kObj + 1004, kMarker);
  st32(kObj + 4, 0);
  EXPECT_EQ(call_this(GameObject_UpdateMarkerFade, kObj), 0);
  EXPECT_EQ(ld32(kObj + 1004), 0u);
  EXPECT_EQ(detach.calls().size(), 1u);
}

}  // namespace scene_record_fades_test
