/*
 * Checks the set-up variants, the idle, interaction and code hooks, and the destructor by running
 * them on hand-written guest memory. Callees are fakes that log their names, so a test can check
 * the order of calls as well as their arguments. Fields are addressed by raw offset, which pins
 * the layout independently of the named constants the functions use. Many fields start with a
 * value that differs from the expected result, so a missing write or an unwanted one shows up.
 */
#include <string>
#include <vector>

#include "title/game/world_entities_2/placed_fixture.h"

namespace entity_setup_test {

using placed_fixture::kItem;
using placed_fixture::kObj;
using placed_fixture::kScene;

constexpr uint32_t kHeld = 0x600000;
constexpr uint32_t kChar = 0x610000;

// Supplies the constants and the three ids at +1192, +1196 and +1200. Their values differ, so a
// test can tell which id reached which call.
class EntitySetupTest : public placed_fixture::PlacedTest {
 protected:
  void SetUp() override {
    PlacedTest::SetUp();
    put_floats(guest_data::FloatThreeQuarters, {0.75f});
    put_floats(guest_data::GameClock, {12.5f});
    put_words(kObj + 1192, {0x0B000001, 0x0B000002, 0x0B000003});
  }
  // The result goes on the x87 stack because the callers fetch it from there with fpop. The same
  // value is given for each draw.
  FakeGuestFunction& random(double value) {
    return fake(guest_addr::Random_Float, "Random").returns_st0(value);
  }
};

// Covers the destructor with and without a held object. The word at the fs base must be the same
// before and after, which shows that the exception link was removed again.
TEST_F(EntitySetupTest, HeldObjectDestroyedBeforeTheBase) {
  st32(kObj + 1572, kHeld);
  uint32_t fs_before = ld32(c.g_fs_base);
  auto& destroy = fake(guest_addr::RegisteredObject_Destroy, "Destroy");
  // These checks run inside the base destructor's fake, because what matters is the state at that
  // moment: the held field already zero and this class's vtable in place.
  auto& base = fake(guest_addr::AnimatedGameObjectBase_Destruct, "Base").does([](GuestContext&, const FakeCall&) {
    EXPECT_EQ(ld32(kObj + 1572), 0u);
    EXPECT_EQ(ld32(kObj), guest_data::Entity324B60_vtable);
  });
  EXPECT_EQ(call_this(Entity324B60_Destruct, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Destroy", "Base"}));
  EXPECT_EQ(destroy.call(0).ecx, kHeld);
  EXPECT_EQ(base.call(0).ecx, kObj);
  EXPECT_EQ(ld32(c.g_fs_base), fs_before);
  clear_calls();
  // The first run zeroed the field, so the second goes straight to the base and does not destroy
  // the held object twice.
  EXPECT_EQ(call_this(Entity324B60_Destruct, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Base"}));
  EXPECT_EQ(call_std(Entity324B60_GetTypeDescriptor), 0);
  EXPECT_EQ(c.g_eax, guest_data::Entity324B60_TypeDescriptor);
  expect_deleting_dtor(Entity324B60_DeletingDestructor, guest_addr::MemFree, kObj, [&](uint32_t self, uint32_t) {
    ASSERT_EQ(base.count(), 1u);
    EXPECT_EQ(base.call(0).ecx, self);
  });
}

// With a model attached, the first draw sets the item's rate and the second is discarded, hence
// two Random entries ahead of the slot call.
TEST_F(EntitySetupTest, CommonStepWithModel) {
  attach_item();
  auto& rnd = random(0.5);
  auto& mode = slot(128, 4);
  auto& area = fake(guest_addr::GameObject_EnsureAreaRecord1176, "Area").pops(8);
  // All low bits start set, so the cleared mask is visible: the result is 0xB727.
  st32(kObj + 952, 0xFFFF);
  call_this(Entity324E50_SetUpCommon, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Random", "Random", "slot128", "Area"}));
  EXPECT_EQ(rnd.call(0).ecx, guest_data::GameRandomSeed);
  EXPECT_EQ(ldf32(kItem + 248), 1.0f);  // 0.75 + 0.5 x 0.5
  // 0x41200000 is 10.0f, the mode value handed to slot 128.
  EXPECT_EQ(mode.call(0).args[0], 0x41200000u);
  EXPECT_EQ(area.call(0).args[0], 0x0B000002u);
  EXPECT_EQ(area.call(0).args[1], 0x0B000003u);
  EXPECT_EQ(ldf32(kObj + 1220), 0.5f);
  EXPECT_EQ(ld8(kObj + 1343), 1);
  EXPECT_EQ(floats_at(kObj + 936, 2), (std::vector<float>{1.0f, 12.5f}));
  EXPECT_EQ(ld32(kObj + 1500), 9u);
  EXPECT_EQ(ld32(kObj + 976), 1u);
  EXPECT_EQ(ld32(kObj + 952), (0xFFFFu & ~0x48D8u) | 0x320u);
}

// No item is attached, so the rate draw falls away and the discarded one remains.
TEST_F(EntitySetupTest, CommonStepWithoutModelDrawsOnce) {
  auto& rnd = random(0.5);
  slot(128, 4);
  fake(guest_addr::GameObject_EnsureAreaRecord1176, "Area").pops(8);
  call_this(Entity324E50_SetUpCommon, kObj);
  EXPECT_EQ(rnd.calls().size(), 1u);
}

// Kind 4 takes the full path with area record and asset reference. The second run with kind 0 must
// stop after the attachment and still succeed.
TEST_F(EntitySetupTest, LargeSetUp) {
  slot(37, 8);
  auto& attach = fake(guest_addr::GameObject_EnsureAttachment, "Attach").pops(16);
  auto& area = fake(guest_addr::GameObject_EnsureAreaRecord1176, "Area").pops(8);
  auto& ref = fake(guest_addr::GameObject_CreateAssetRef1168, "Ref").pops(4);
  st32(kObj + 1500, 4);
  EXPECT_EQ(call_this(Entity324E50_SetUpLarge, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot37", "Attach", "Area", "Ref"}));
  // Copies the four recorded arguments into a vector, so one comparison covers them all.
  EXPECT_EQ(std::vector<uint32_t>(attach.call(0).args, attach.call(0).args + 4),
            (std::vector<uint32_t>{0u, 0u, 0x0200005Fu, 0x0100000Du}));
  EXPECT_EQ(area.call(0).args[0], 0x0B000002u);
  // The area record gets 0 as its second id here, where the common step passes the id at +1200.
  EXPECT_EQ(area.call(0).args[1], 0u);
  EXPECT_EQ(ref.call(0).args[0], 0x0B000001u);
  EXPECT_EQ(ldf32(kObj + 1356), 16.0f);
  EXPECT_EQ(ldf32(kObj + 1368), 36.0f);
  EXPECT_EQ(ldf32(kObj + 1400), 50.0f);
  EXPECT_EQ(ldf32(kObj + 1376), 4.5f);
  EXPECT_EQ(ldf32(kObj + 1380), 3.0f);
  EXPECT_EQ(ldf32(kObj + 1408), 10.0f);
  EXPECT_EQ(ldf32(kObj + 1220), 2.0f);
  clear_calls();
  st32(kObj + 1500, 0);
  EXPECT_EQ(call_this(Entity324E50_SetUpLarge, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot37", "Attach"}));
}

// One hit selects 0.8 from the table as the new target, replacing 9.0, while the scene is scaled
// to the current size of 0.4. The object can then grow from the old size to the new one.
TEST_F(EntitySetupTest, SizedSetUpKeepsTheOldSizeAsScale) {
  put_floats(guest_data::Entity324E50_SizeTable, {1.0f, 0.8f, 0.6f});
  put_floats(kObj + 1532, {9.0f, 0.4f});
  st32(kObj + 1548, 1);
  // Marker values in two fields this variant leaves unset; they must still be 77 and 66
  // afterwards.
  put_floats(kObj + 1380, {77.0f});
  put_floats(kObj + 1220, {66.0f});
  slot(37, 8);
  fake(guest_addr::GameObject_EnsureAttachment, "Attach").pops(16);
  fake(guest_addr::GameObject_EnsureAreaRecord1176, "Area").pops(8);
  // Set beforehand so that the clearing of the world-valid byte can be seen.
  st8(kScene + 126, 1);
  EXPECT_EQ(call_this(Entity324E50_SetUpSized, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot37", "Attach", "Area"}));
  EXPECT_EQ(ldf32(kObj + 1532), 0.8f);
  EXPECT_EQ(floats_at(kScene + 232, 4), (std::vector<float>{0.4f, 0.4f, 0.4f, 0.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0);
  EXPECT_EQ(ldf32(kObj + 1356), 4.0f);
  EXPECT_EQ(ldf32(kObj + 1376), 3.0f);
  EXPECT_EQ(ldf32(kObj + 1380), 77.0f);
  EXPECT_EQ(ldf32(kObj + 1220), 66.0f);
  EXPECT_EQ(ld8(kObj + 1343), 1);
  EXPECT_EQ(floats_at(kObj + 936, 2), (std::vector<float>{1.0f, 12.5f}));
}

// The log shows the attachment first and then the common step's calls, with a single draw because
// no item is attached. The hold of 0.5 comes from the common step, since the plain ranges leave it
// unset.
TEST_F(EntitySetupTest, PlainSetUpEndsWithTheCommonStep) {
  fake(guest_addr::GameObject_EnsureAttachment, "Attach").pops(16);
  random(0.5);
  slot(128, 4);
  fake(guest_addr::GameObject_EnsureAreaRecord1176, "Area").pops(8);
  EXPECT_EQ(call_this(Entity324E50_SetUpPlain, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Attach", "Random", "slot128", "Area"}));
  EXPECT_EQ(ldf32(kObj + 1356), 10.0f);
  EXPECT_EQ(ldf32(kObj + 1368), 14.0f);
  EXPECT_EQ(ldf32(kObj + 1376), 6.0f);
  EXPECT_EQ(ldf32(kObj + 1220), 0.5f);
}

// The record is four words passed by value, so 16 bytes are popped whether or not the second test
// runs. A positive timed flag answers 1 on its own.
TEST_F(EntitySetupTest, TestInteractionFiresOnceTheHoldOffRunsOut) {
  auto& check = fake(guest_addr::GameObjectP_CheckTimedFlag, "Check").returns(1);
  auto& test = fake(guest_addr::GameObjectP_TestStepReach, "Test").pops(4).returns(0);
  EXPECT_EQ(call_this(Entity324E50_TestInteraction, kObj, 7u, 1.0f, 2.0f, 3.0f), 16);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(test.calls().size(), 0u);
  check.returns(0);
  // The callee receives the record's address, so its first and last words are read through the
  // pointer during the call.
  test.does([](GuestContext&, const FakeCall& k) {
    EXPECT_EQ(ld32(k.args[0]), 7u);
    EXPECT_EQ(ldf32(k.args[0] + 12), 3.0f);
  });
  EXPECT_EQ(call_this(Entity324E50_TestInteraction, kObj, 7u, 1.0f, 2.0f, 3.0f), 16);
  EXPECT_EQ(c.al(), 0);
  test.returns(1);
  EXPECT_EQ(call_this(Entity324E50_TestInteraction, kObj, 7u, 1.0f, 2.0f, 3.0f), 16);
  EXPECT_EQ(c.al(), 1);
}

TEST_F(EntitySetupTest, OnInteractionStepsTheTimers) {
  // The fake answers 5, so the 0 expected below shows that the function overrides the callee's
  // result.
  auto& step = fake(guest_addr::GameObjectP_OnContactWithHitTimer, "Step").pops(4).returns(5);
  EXPECT_EQ(call_this(Entity324E50_OnInteraction, kObj, 0x640000u), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(step.call(0).args[0], 0x640000u);
}

// Three entries: calm with a target in reach, calm without one, and alarmed.
TEST_F(EntitySetupTest, EnterIdleCalmAndAlarmed) {
  slot(33, 4);
  auto& request = fake(guest_addr::GameObject_RequestAnimation, "Request").pops(4);
  auto& restart = fake(guest_addr::GameObject_RestartAnimation, "Restart").pops(4);
  auto& motion = fake(guest_addr::GameObjectP_UpdateTargetInReach, "Motion").pops(4).returns(1);
  auto& entry = fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
  // Starts with every bit but the motion bit, so its appearance in the result must come from the
  // target test answering 1.
  st8(kObj + 1347, 0xFF & ~0x20);
  st32(kObj + 1440, 5);
  st32(kObj + 968, 5);
  EXPECT_EQ(call_this(Entity324E50_EnterIdle, kObj, 0u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot33", "Request", "Motion", "Entry"}));
  EXPECT_EQ(request.call(0).args[0], 0x0900002Au);
  EXPECT_EQ(ldf32(kObj + 1452), 10.0f);
  EXPECT_EQ(ld8(kObj + 1347), 0x79);  // 0x78 kept (motion bit 0x20 set), bit 0
  EXPECT_EQ(ld32(kObj + 1440), 0u);
  EXPECT_EQ(ld32(kObj + 968), 0u);
  EXPECT_EQ(entry.call(0).args[0], kObj + 1452);
  EXPECT_EQ(entry.call(0).args[1], 0u);
  motion.returns(0);
  // The reverse of the first entry: the motion bit starts set and the answer 0 must remove it,
  // leaving bit 0.
  st8(kObj + 1347, 0x20);
  EXPECT_EQ(call_this(Entity324E50_EnterIdle, kObj, 0u), 4);
  EXPECT_EQ(ld8(kObj + 1347), 0x01);
  // Alarmed: restarted, no motion update.
  clear_calls();
  // 0x11 is the alarm bit plus an unrelated one. 0x01 must remain, so the clear is limited to the
  // alarm.
  st8(kObj + 1348, 0x11);
  st8(kObj + 1347, 0x20);
  EXPECT_EQ(call_this(Entity324E50_EnterIdle, kObj, 0u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot33", "Restart", "Entry"}));
  EXPECT_EQ(restart.call(0).args[0], 0x0900002Au);
  EXPECT_EQ(ldf32(kObj + 1452), 0.5f);
  // The alarmed path skips the target test, so the motion bit keeps its earlier value: 0x20 with
  // bit 0 gives 0x21.
  EXPECT_EQ(ld8(kObj + 1347), 0x21);
  EXPECT_EQ(ld8(kObj + 1348), 0x01);
}

TEST_F(EntitySetupTest, StartAnimation117) {
  auto& restart = fake(guest_addr::GameObject_RestartAnimation, "Restart").pops(4);
  fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
  put_floats(kObj + 1452, {3.0f});
  st8(kObj + 1347, 0xFF);
  st8(kObj + 1348, 0xFF);
  EXPECT_EQ(call_this(Entity324E50_StartAnimation117, kObj), 0);
  EXPECT_EQ(restart.call(0).args[0], 0x09000117u);
  EXPECT_EQ(floats_at(kObj + 1564, 2), (std::vector<float>{1.0f, 12.5f}));
  EXPECT_EQ(ldf32(kObj + 1452), 0.0f);
  // From 0xFF the kept mask leaves 0x78, and bit 0 stays clear, unlike after EnterIdle.
  EXPECT_EQ(ld8(kObj + 1347), 0x78);
  // 0xFF without the alarm bit 0x10 is 0xEF.
  EXPECT_EQ(ld8(kObj + 1348), 0xEF);
}

TEST_F(EntitySetupTest, OnCodeArmsTheHoldOffOnlyWhenIdle) {
  auto& rnd = random(0.25);
  st32(kObj + 1280, 0xF);
  EXPECT_EQ(call_this(Entity324E50_OnCode, kObj, 1u, 0u), 8);
  // Code 1 removes bit 2: 0xF becomes 0xB.
  EXPECT_EQ(ld32(kObj + 1280), 0xBu);
  // A different current animation, so code 256 must neither draw nor arm.
  st32(kObj + 964, 0x09000117);
  EXPECT_EQ(call_this(Entity324E50_OnCode, kObj, 256u, 0u), 8);
  EXPECT_EQ(rnd.calls().size(), 0u);
  st32(kObj + 964, 0x0900002A);
  EXPECT_EQ(call_this(Entity324E50_OnCode, kObj, 256u, 0u), 8);
  EXPECT_EQ(ld8(kObj + 1345), 1);
  EXPECT_EQ(floats_at(kObj + 1232, 2), (std::vector<float>{0.25f, 12.5f}));
  EXPECT_EQ(call_this(Entity324E50_OnCode, kObj, 256u, 0u), 8);  // already armed
  EXPECT_EQ(call_this(Entity324E50_OnCode, kObj, 2u, 0u), 8);
  // One draw over all the calls: the repeated code finds the hold-off armed, and code 2 does
  // nothing.
  EXPECT_EQ(rnd.calls().size(), 1u);
  EXPECT_EQ(ld32(kObj + 1280), 0xBu);
}

// Three stages: the state test answers 1 and the point test is not reached, then the point test
// fails and leaves byte +1348 at 0, and then it passes and sets the alarm bit 0x10.
TEST_F(EntitySetupTest, AlertIfCharacterNear) {
  st32(guest_data::ActiveCharacter, kChar);
  auto& state = fake(guest_addr::Character_IsInState17Or18, "State").returns(1);
  auto& at = fake(guest_addr::GameObject_TestActiveCharacterAtPoint, "At").pops(8).returns(1);
  EXPECT_EQ(call_this(Entity324E50_AlertIfCharacterNear, kObj, 9u, 0u), 8);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(state.call(0).ecx, kChar);
  EXPECT_EQ(at.calls().size(), 0u);
  state.returns(0);
  at.returns(0);
  EXPECT_EQ(call_this(Entity324E50_AlertIfCharacterNear, kObj, 9u, 0u), 8);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(ld8(kObj + 1348), 0);
  at.returns(1);
  EXPECT_EQ(call_this(Entity324E50_AlertIfCharacterNear, kObj, 9u, 0u), 8);
  EXPECT_EQ(c.al(), 1);
  // Record 1 is the passing run, since the first run made no point test and the failed run left
  // record 0.
  EXPECT_EQ(at.call(1).args[0], 9u);
  EXPECT_EQ(at.call(1).args[1], 0u);
  EXPECT_EQ(ld8(kObj + 1348), 0x10);
}

}  // namespace entity_setup_test
