/*
 * Calls the shared object routines on a small hand-built object and checks what they forward,
 * store and pop. The fixture links the object to a vtable and, at offset 4, to a scene object;
 * several tests later zero that link to take the path without a scene. Engine routines are fakes
 * whose declared pop sizes match their stack arguments, and the memory checks use raw words so
 * that exact float bits can be compared.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_3.h"

namespace shared_routines_test {

constexpr uint32_t kObject = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kVtable = 0x520000;

class SharedRoutinesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kObject, kVtable);
    st32(kObject + 4, kScene);
  }
};

TEST_F(SharedRoutinesTest, GroupMaskGoesToTheSceneObject) {
  // Pops 8 for the two stack arguments, the asset manager and the mask.
  auto& set = fake(guest_addr::SceneObject_SetGroupMask, "SetGroupMask").pops(8);
  EXPECT_EQ(call_this(Object_SetModelGroupMask, kObject, 1u), 4);
  ASSERT_EQ(set.count(), 1u);
  EXPECT_EQ(set.call(0).ecx, kScene);
  EXPECT_EQ(set.call(0).args[0], guest_data::AssetManager);
  EXPECT_EQ(set.call(0).args[1], 1u);
  st32(kObject + 4, 0);
  EXPECT_EQ(call_this(Object_SetModelGroupMask, kObject, 1u), 4);
  // Still 1: without a scene object the routine pops its own argument but forwards nothing.
  EXPECT_EQ(set.count(), 1u);
}

TEST_F(SharedRoutinesTest, NotifyAllAttachmentsThroughTheRegistry) {
  auto& notify = fake(guest_addr::ListenerRegistry_NotifyAllAttachments, "NotifyAll").pops(12);
  EXPECT_EQ(call_this(Object_NotifyAttachmentsWithRecord, kObject, 0x600000u), 4);
  ASSERT_EQ(notify.count(), 1u);
  EXPECT_EQ(notify.call(0).ecx, guest_data::ListenerRegistry);
  EXPECT_EQ(notify.call(0).args[0], kObject);
  EXPECT_EQ(notify.call(0).args[1], 0x600000u);
  EXPECT_EQ(notify.call(0).args[2], 0xFFFFFFFFu);
}

TEST_F(SharedRoutinesTest, SaveModelTransformCopiesPositionAndRotation) {
  // 0x7F800001 is a signalling NaN. Here it sits in the first component, which is copied as an
  // integer word and so keeps its bits.
  put_words(kScene + 200, {0x7F800001u, 0x3F800000u, 0xC0000000u, 0x3F800000u});
  // The same NaN now sits in the second component, which passes through a float load and store.
  // That sets the quiet bit: 0x7F800001 | 0x00400000 = 0x7FC00001.
  put_words(kScene + 216, {0x11111111u, 0x7F800001u, 0x40400000u, 0x80000000u});
  st8(kScene + 126, 1);
  EXPECT_EQ(call_this(Object_SaveModelTransform, kObject), 0);
  EXPECT_EQ(ld32(kObject + 672), 0x7F800001u);  // the first word as a word: the payload stays
  EXPECT_EQ(ld32(kObject + 676), 0x3F800000u);
  EXPECT_EQ(ld32(kObject + 680), 0xC0000000u);
  EXPECT_EQ(ld32(kObject + 688), 0x11111111u);
  EXPECT_EQ(ld32(kObject + 692), 0x7FC00001u);  // through the x87: a signalling NaN comes out quiet
  EXPECT_EQ(ld32(kObject + 700), 0x80000000u);
  EXPECT_EQ(ld8(kScene + 126), 1u);  // the transform stays valid
  // Without a scene object the home fields stay.
  st32(kObject + 4, 0);
  // A marker value that would be overwritten if the copy ran without a scene object.
  st32(kObject + 672, 5);
  EXPECT_EQ(call_this(Object_SaveModelTransform, kObject), 0);
  EXPECT_EQ(ld32(kObject + 672), 5u);
}

TEST_F(SharedRoutinesTest, SpawnInPlaceStartsWithoutAPose) {
  auto& start = fake(guest_addr::RegisteredObject_StartAtPose, "StartAtPose").pops(16).returns(1);
  EXPECT_EQ(call_this(Object_SpawnInPlace, kObject), 0);
  EXPECT_EQ(c.al(), 1u);
  ASSERT_EQ(start.count(), 1u);
  EXPECT_EQ(start.call(0).ecx, kObject);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(start.call(0).args[i], 0u);
  // Repeats the call with the other answer, showing that the result in al comes from the start
  // routine and is not fixed.
  start.returns(0);
  EXPECT_EQ(call_this(Object_SpawnInPlace, kObject), 0);
  EXPECT_EQ(c.al(), 0u);
}

TEST_F(SharedRoutinesTest, EmptyHandlerOnlyForASecondArgument) {
  auto& empty = fake(guest_addr::EmptyFunction, "EmptyFunction");
  EXPECT_EQ(call_this(Object_PassToEmptyHandler, kObject, 7u, 0u), 8);
  EXPECT_EQ(empty.count(), 0u);
  EXPECT_EQ(call_this(Object_PassToEmptyHandler, kObject, 7u, 0x530000u), 8);
  ASSERT_EQ(empty.count(), 1u);
  EXPECT_EQ(empty.call(0).ecx, 0x530000u);
}

TEST_F(SharedRoutinesTest, OrFlags956TakesTheLowHalf) {
  st32(kObject + 956, 0x80000001u);
  // Only 0x0104 of the first argument survives the mask, and 0x80000001 | 0x0104 = 0x80000105. The
  // 9 is ignored but still popped, hence 8.
  EXPECT_EQ(call_this(Object_OrFlags956, kObject, 0xFFFF0104u, 9u), 8);
  EXPECT_EQ(ld32(kObject + 956), 0x80000105u);
}

TEST_F(SharedRoutinesTest, SetUpWithFlagContinuesInSlot123) {
  auto& slot = fake(0x560000, "slot123").returns(2);
  // Slots are 4 bytes wide, so slot 123 lies at byte 492 of the vtable.
  st32(kVtable + 4 * 123, 0x560000);
  st8(kObject + 561, 0x01);
  EXPECT_EQ(call_this(Object_SetUpWithFlag561, kObject), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // 0x01 | 0x10 = 0x11: the bit already set is kept.
  EXPECT_EQ(ld8(kObject + 561), 0x11u);
  ASSERT_EQ(slot.count(), 1u);
  EXPECT_EQ(slot.call(0).ecx, kObject);
  // The slot is entered by a jump, not a call, so the return address it sees is that of the test's
  // own call.
  EXPECT_EQ(slot.call(0).ret, kTestReturn);
  // Without a scene object: -1 and the flag byte untouched.
  st32(kObject + 4, 0);
  st8(kObject + 561, 0x01);
  EXPECT_EQ(call_this(Object_SetUpWithFlag561, kObject), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld8(kObject + 561), 0x01u);
  EXPECT_EQ(slot.count(), 1u);
}

}  // namespace shared_routines_test
