/*
 * Checks the animated entities' methods by calling them on an object in guest memory with their
 * callees faked. Each test prepares the fields a method reads, runs it, and then looks at the
 * fields written, the arguments passed on and the popped argument bytes that call_this returns.
 * Several tests run a method twice on the same object, so the second run starts from what the
 * first one left behind.
 */
#include <string>
#include <vector>

#include "title/game/world_entities_2/placed_fixture.h"

namespace animated_entity_test {

using placed_fixture::kObj;
using placed_fixture::kScene;

constexpr uint32_t kRecord = 0x600000;
constexpr uint32_t kOther = 0x610000;

class AnimatedEntityTest : public placed_fixture::PlacedTest {
 protected:
  void SetUp() override {
    PlacedTest::SetUp();
    put_floats(guest_data::GameClock, {12.5f});
    // Three different ids at +1192, +1196 and +1200, so that swapped arguments would show.
    put_words(kObj + 1192, {0x0B000001, 0x0B000002, 0x0B000003});
  }
};

TEST_F(AnimatedEntityTest, PlacementKind9) {
  // The words start at +12: categories 0x411, an unused word at +16, then the ids at +20, +24 and
  // +28. The checks below confirm that 0x21 lands in +1196 and 0x22 in +1192.
  put_words(kRecord + 12, {0x411, 0, 0x21, 0x22, 0x23});
  // Slot 41 is the set-up; its 2 must reach both eax and the life state at +944.
  slot(41).returns(2);
  EXPECT_EQ(call_this(AnimatedEntity_ApplyPlacementKind9, kObj, kRecord, 0u), 8);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObj + 1500), 9u);
  EXPECT_EQ(ld32(kObj + 1196), 0x21u);
  EXPECT_EQ(ld32(kObj + 1192), 0x22u);
  EXPECT_EQ(ld32(kObj + 1200), 0x23u);
  EXPECT_EQ(ld32(kObj + 980), 0x411u);
  EXPECT_EQ(ld32(kObj + 944), 2u);
}

// The fake stands at the jump target, so seeing the entity in ecx and 2 in eax proves that the
// receiver and the result pass through unchanged.
TEST_F(AnimatedEntityTest, FlaggedSetUpContinuesIntoTheSharedOne) {
  auto& shared = fake(guest_addr::TimedAnimatedObjectB_SetUp, "Shared").returns(2);
  EXPECT_EQ(call_this(AnimatedEntity_SetUpFlagged, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(shared.call(0).ecx, kObj);
  EXPECT_EQ(ld32(kObj + 1324), 1u);
}

// Goes through the placement kinds, then checks the fields, the arguments and the link insertion,
// and last the case without a data object.
TEST_F(AnimatedEntityTest, FarSetUpByKind) {
  slot(37, 8);
  fake(guest_addr::GameObject_EnsureAttachment, "Attach").pops(16);
  auto& area = fake(guest_addr::GameObject_EnsureAreaRecord1176, "Area").pops(8);
  auto& ref = fake(guest_addr::GameObject_CreateAssetRef1168, "Ref").pops(4);
  auto& mode = slot(128, 4);
  auto& data = fake(guest_addr::RegisteredObject_GetResourceData, "Data").pops(8).returns(kOther);
  auto& insert = fake(guest_addr::ListNode_InsertBeforeIfUnlinked, "Insert").pops(4);
  // Calls expected from one run: handles counts the area record and the asset reference, modes the
  // slot 128 switch.
  struct Case {
    int32_t kind;
    size_t handles, modes;
  };
  // Running totals, because the fakes keep their calls through the whole loop.
  size_t handles = 0, modes = 0;
  // 8 and 10 are the ends of the handle range, 7 and 11 their outer neighbours. -1 would also fail
  // a range check done as unsigned, but it has to reach the mode switch.
  for (const Case& k : {Case{0, 0, 0}, Case{8, 1, 0}, Case{9, 1, 0}, Case{10, 1, 0}, Case{7, 0, 1}, Case{11, 0, 1},
                        Case{-1, 0, 1}}) {
    st32(kObj + 1500, static_cast<uint32_t>(k.kind));
    EXPECT_EQ(call_this(AnimatedEntity_SetUpFar, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    handles += k.handles;
    modes += k.modes;
    EXPECT_EQ(area.calls().size(), handles) << k.kind;
    EXPECT_EQ(ref.calls().size(), handles) << k.kind;
    EXPECT_EQ(mode.calls().size(), modes) << k.kind;
  }
  // The first recorded call comes from kind 8, since kind 0 makes none.
  EXPECT_EQ(area.call(0).args[0], 0x0B000002u);
  EXPECT_EQ(area.call(0).args[1], 0x0B000003u);
  EXPECT_EQ(ref.call(0).args[0], 0x0B000001u);
  EXPECT_EQ(data.call(0).args[0], 0u);
  EXPECT_EQ(data.call(0).args[1], 1u);
  EXPECT_EQ(insert.call(0).ecx, kOther + 884);
  EXPECT_EQ(insert.call(0).args[0], kObj + 884);
  EXPECT_EQ(floats_at(kObj + 1356, 1), (std::vector<float>{28.0f}));
  EXPECT_EQ(ldf32(kObj + 1368), 28.0f);
  EXPECT_EQ(ldf32(kObj + 1376), 8.0f);
  EXPECT_EQ(ldf32(kObj + 1380), 6.0f);
  EXPECT_EQ(ldf32(kObj + 1388), 20.0f);
  EXPECT_EQ(ldf32(kObj + 1392), 6.0f);
  EXPECT_EQ(ldf32(kObj + 1400), 40.0f);
  EXPECT_EQ(ld32(kObj + 1184), 0x14000024u);
  EXPECT_EQ(ld32(kObj + 1324), 1u);
  EXPECT_EQ(ld8(kObj + 1343), 1);
  // With no data object there is nothing to link to. The log is cleared first because the runs
  // above each inserted once.
  data.returns(0);
  clear_calls();
  st32(kObj + 1500, 0);
  EXPECT_EQ(call_this(AnimatedEntity_SetUpFar, kObj), 0);
  EXPECT_EQ(insert.calls().size(), 0u);
}

// In the first run the child exists and its data object has state bit 0 set, so bit 0x2000 is
// dropped and +956 stays 0. In the second there is no child, the bit survives, and +956 becomes
// 0x100.
TEST_F(AnimatedEntityTest, TimedSetUpAndItsAlternativeAnimation) {
  slot(37, 8);
  fake(guest_addr::GameObject_EnsureAttachment, "Attach").pops(16);
  slot(128, 4);
  auto& child = fake(guest_addr::RegisteredObject_GetResourceChild, "Child").pops(4).returns(1);
  fake(guest_addr::RegisteredObject_GetResourceData, "Data").pops(8).returns(kOther);
  st32(kObj + 1280, 0x2000);
  st32(kOther + 956, 1);
  EXPECT_EQ(call_this(AnimatedEntity_SetUpTimed, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObj + 1280), 0u);
  EXPECT_EQ(ld32(kObj + 956), 0u);
  EXPECT_EQ(floats_at(kObj + 1504, 2), (std::vector<float>{5.0f, 12.5f}));
  EXPECT_EQ(ld32(kObj + 952), 4u);
  EXPECT_EQ(ldf32(kObj + 564), 3.0f);
  EXPECT_EQ(ldf32(kObj + 1368), 18.0f);
  EXPECT_EQ(ldf32(kObj + 1400), 26.0f);
  child.returns(0);
  // The first run cleared this bit, so it has to be set again.
  st32(kObj + 1280, 0x2000);
  EXPECT_EQ(call_this(AnimatedEntity_SetUpTimed, kObj), 0);
  EXPECT_EQ(ld32(kObj + 956), 0x100u);
}

TEST_F(AnimatedEntityTest, ResetAnimationAndChainTest) {
  auto& request = fake(guest_addr::GameObject_RequestAnimation, "Request").pops(4);
  fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
  auto& notify = fake(guest_addr::ListenerRegistry_NotifyGroup, "Notify").pops(8);
  // 0x100 asks for the alternative animation; the extra bit 0 shows that the reset clears nothing
  // else in this word.
  st32(kObj + 956, 0x101);
  st8(kObj + 1343, 1);
  st8(kObj + 1347, 0xFF);
  st8(kObj + 1348, 0xFF);
  // A nonzero start value makes the reset to 0.0 visible.
  put_floats(kObj + 1452, {3.0f});
  EXPECT_EQ(call_this(AnimatedEntity_ResetAnimation, kObj, 0u), 4);
  EXPECT_EQ(request.call(0).args[0], 0x090000ECu);
  EXPECT_EQ(ld32(kObj + 956), 1u);
  EXPECT_EQ(ldf32(kObj + 1452), 0.0f);
  EXPECT_EQ(notify.call(0).args[0], kObj);
  EXPECT_EQ(notify.call(0).args[1], 0x100u);
  // From 0xFF, bits 1 to 3 and bit 7 are gone; in the next byte just bit 4 is.
  EXPECT_EQ(ld8(kObj + 1347), 0x71);
  EXPECT_EQ(ld8(kObj + 1348), 0xEF);
  // Without the membership bit the second reset must not notify, so the count stays at 1. It also
  // requests the base animation, as the first reset used up 0x100.
  st8(kObj + 1343, 0);
  EXPECT_EQ(call_this(AnimatedEntity_ResetAnimation, kObj, 0u), 4);
  EXPECT_EQ(request.call(1).args[0], 0x09000029u);
  EXPECT_EQ(notify.calls().size(), 1u);
  EXPECT_EQ(call_this(GameObject_CheckLinkChain884, kObj), 0);
  EXPECT_EQ(c.g_eax, 1u);
}

// The group mask has to be cleared before the reset runs, and the reset must receive the entity,
// not the scene object.
TEST_F(AnimatedEntityTest, DeactivateLeavesTheGroups) {
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  auto& reset = fake(guest_addr::GameObject_ResetLinkedObject, "Reset");
  EXPECT_EQ(call_this(AnimatedEntity_Deactivate, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Mask", "Reset"}));
  EXPECT_EQ(mask.call(0).ecx, kScene);
  EXPECT_EQ(mask.call(0).args[1], 0u);
  EXPECT_EQ(reset.call(0).ecx, kObj);
  // The scene object pointer is at +4. When it is zero the mask call is skipped, but the reset
  // still runs.
  st32(kObj + 4, 0);
  EXPECT_EQ(call_this(AnimatedEntity_Deactivate, kObj), 0);
  EXPECT_EQ(mask.calls().size(), 1u);
  EXPECT_EQ(reset.calls().size(), 2u);
}

}  // namespace animated_entity_test
