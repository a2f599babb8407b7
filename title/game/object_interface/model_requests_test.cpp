/*
 * Exercises the animation requests and model entry functions against an object whose scene object
 * has a model item. Tests set the current animation and the object's history, or an entry's head
 * node, then call one function and check memory and the arguments its fake callee received. The
 * calls also verify how many argument bytes each function pops. Several tests repeat the call
 * without a model or with a zero argument to show that nothing is stored or forwarded.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_interface/object_interface_test_support.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_interface.h"

namespace model_requests_test {

using namespace object_interface_support;

constexpr uint32_t kA = 0x09000010, kB = 0x09000011, kC = 0x09000012;

// SetUp attaches a model item because the request and the restart stop when there is none; tests
// for the missing model detach it with put_object_with_model(0).
class ModelRequestsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object_with_model();
  }
  // Sets the three IDs a switch touches: the scene object's current animation at +376, and the
  // object's previous and current ones at +960 and +964.
  void history(uint32_t scene_id, uint32_t prev, uint32_t last) {
    st32(kScene + 376, scene_id);
    st32(kObj + 960, prev);
    st32(kObj + 964, last);
  }
};

TEST_F(ModelRequestsTest, RequestOfTheShownAnimationChangesNothing) {
  history(kB, kA, kB);
  // Three stack arguments, removed by the callee, make 12 bytes.
  auto& sel = fake(guest_addr::ResourceObj_SelectEntry140, "Select").pops(12);
  EXPECT_EQ(call_this(GameObject_RequestAnimation, kObj, kB), 4);
  EXPECT_TRUE(sel.calls().empty());
  EXPECT_EQ(ld32(kObj + 960), kA);
  EXPECT_EQ(ld32(kObj + 964), kB);
}

TEST_F(ModelRequestsTest, RequestSwitchesAndShiftsTheHistory) {
  history(kA, 0x09000001, kA);
  auto& sel = fake(guest_addr::ResourceObj_SelectEntry140, "Select").pops(12).returns(0);
  EXPECT_EQ(call_this(GameObject_RequestAnimation, kObj, kC), 4);
  ASSERT_EQ(sel.calls().size(), 1u);
  EXPECT_EQ(sel.call(0).ecx, kItem);
  EXPECT_EQ(sel.call(0).args[0], kA);
  EXPECT_EQ(sel.call(0).args[1], kC);
  // The fallback source, passed along with every switch.
  EXPECT_EQ(sel.call(0).args[2], 0x09000004u);
  EXPECT_EQ(sel.call(0).ret, guest_addr::GameObject_RequestAnimation + 1);
  // Stored even though the model had no such animation (answer 0).
  EXPECT_EQ(ld32(kScene + 376), kC);
  EXPECT_EQ(ld32(kObj + 960), kA);
  EXPECT_EQ(ld32(kObj + 964), kC);
}

TEST_F(ModelRequestsTest, RestartOfTheShownAnimationRunsTheSwitch) {
  // The scene object already shows B while the object's history still says A, so the two sources
  // can be told apart.
  history(kB, kA, kA);
  auto& sel = fake(guest_addr::ResourceObj_SelectEntry140, "Select").pops(12);
  EXPECT_EQ(call_this(GameObject_RestartAnimation, kObj, kB), 4);
  ASSERT_EQ(sel.calls().size(), 1u);
  EXPECT_EQ(sel.call(0).args[0], kB);
  EXPECT_EQ(sel.call(0).args[1], kB);
  // Requesting B then restarting it leaves +960 = +964 = B.
  EXPECT_EQ(ld32(kObj + 960), kA);
  EXPECT_EQ(ld32(kObj + 964), kB);
  // The second restart shifts B from +964 into +960, so both now hold B.
  EXPECT_EQ(call_this(GameObject_RestartAnimation, kObj, kB), 4);
  EXPECT_EQ(ld32(kObj + 960), kB);
  EXPECT_EQ(ld32(kObj + 964), kB);
}

TEST_F(ModelRequestsTest, EntryValueGoesToTheFirstChannelItemOfTheEntry) {
  constexpr uint32_t kChannel = 0x530000;
  for (uint32_t index : {0u, 1u, 2u}) {
    guest_fill32(kItem + 284, 0, 24);
    // Entries lie 32 bytes apart from +284, so index 2 is at 284 + 64 = 348. The head points 4
    // bytes into the channel item, which is why the value lands at kChannel + 96.
    st32(kItem + 284 + 32 * index, kChannel + 4);
    st32(kChannel + 96, 0);
    EXPECT_EQ(call_this(GameObject_SetModelEntryValue, kObj, kObj + 1028, index), 8);
    EXPECT_EQ(ld32(kChannel + 96), kObj + 1028) << index;
  }
  // Index 2 reads its head node from +348.
  EXPECT_EQ(ld32(kItem + 348), kChannel + 4);
}

TEST_F(ModelRequestsTest, EntryValueWithoutModelOrChannelItemStoresNothing) {
  constexpr uint32_t kChannel = 0x530000;
  // Head node 4: the channel item would be at 0.
  st32(kItem + 284, 4);
  // With an item at 0 the store would hit guest address 96, so a value is planted there to catch
  // it.
  st32(96, 0x1234);
  EXPECT_EQ(call_this(GameObject_SetModelEntryValue, kObj, 0x777u, 0u), 8);
  EXPECT_EQ(ld32(96), 0x1234u);
  // The entry is valid now, leaving the missing model as the only reason not to store.
  st32(kItem + 284, kChannel + 4);
  put_object_with_model(0);
  EXPECT_EQ(call_this(GameObject_SetModelEntryValue, kObj, 0x777u, 0u), 8);
  EXPECT_EQ(ld32(kChannel + 96), 0u);
}

TEST_F(ModelRequestsTest, InvokeFirstAttachmentSwapsTheArgumentsAndDefaultsTheRecord) {
  constexpr uint32_t kVt = 0x560000, kSetup = 0x561000;
  // The set-up is virtual slot 6, the seventh entry.
  put_vtable(kVt, {0, 0, 0, 0, 0, 0, kSetup});
  put_object(kItem, kVt);
  // The item's own package at +28, used when the caller passes record 0.
  st32(kItem + 28, 0x5A0000);
  auto& setup = fake(kSetup, "Setup").pops(8).returns(0x33);
  // The caller gives variant then record; the set-up must receive record then variant.
  EXPECT_EQ(call_this(GameObject_InvokeFirstAttachment, kObj, 0x03000002u, 0x5B0000u), 8);
  EXPECT_EQ(c.g_eax, 0x33u);
  EXPECT_EQ(setup.call(0).args[0], 0x5B0000u);
  EXPECT_EQ(setup.call(0).args[1], 0x03000002u);
  EXPECT_EQ(call_this(GameObject_InvokeFirstAttachment, kObj, 0x03000002u, 0u), 8);
  EXPECT_EQ(setup.call(1).args[0], 0x5A0000u);
  put_object_with_model(0);
  // A stale value, so the 0 below must have been written by the function.
  c.g_eax = 0x99;
  EXPECT_EQ(call_this(GameObject_InvokeFirstAttachment, kObj, 1u, 2u), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(setup.calls().size(), 2u);
}

TEST_F(ModelRequestsTest, MarkMember260DirtyReachesTheSubObject) {
  auto& mark = fake(guest_addr::Object_MarkDirty15, "Mark").pops(4);
  st32(kScratch + 260, 0x570000);
  // The first value goes in ECX and is arbitrary: the function reads only its two stack arguments.
  EXPECT_EQ(call_this(MarkMember260Dirty, 0x12345u, kScratch, 0x0D000007u), 8);
  ASSERT_EQ(mark.calls().size(), 1u);
  EXPECT_EQ(mark.call(0).ecx, 0x570000u);
  EXPECT_EQ(mark.call(0).args[0], 0x0D000007u);
  // Object 0 makes no call but still pops both arguments.
  EXPECT_EQ(call_this(MarkMember260Dirty, 0x12345u, 0u, 0x0D000007u), 8);
  EXPECT_EQ(mark.calls().size(), 1u);
}

}  // namespace model_requests_test
