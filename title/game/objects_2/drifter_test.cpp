/*
 * Checks the drifter's model attach and its two touch handlers by calling them on hand-built guest
 * memory, with the engine functions replaced by fakes that record their arguments. The base
 * fixture supplies the object, a clock value and a timer already under way; the derived one adds a
 * character, a pad and a linked target whose virtual calls also land on fakes. Tests then compare
 * return values, the touch record, the timer and the order of calls. Numeric offsets stand in for
 * the named fields throughout.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_state_object.h"

namespace drifter_test {

constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kChar = 0x530000;
constexpr uint32_t kCharVtable = 0x531000;
constexpr uint32_t kTarget = 0x540000;
constexpr uint32_t kTargetVtable = 0x541000;
constexpr uint32_t kTargetClass = 0x542000;
constexpr uint32_t kPad = 0x550000;
// Base for fake virtual functions. A slot number is added to it, so the function in slot 137 sits
// at kFn + 137.
constexpr uint32_t kFn = 0x600000;

class DrifterTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kSelf + 4, kScene);
    stf32(guest_data::GameClock, 42.5f);
    // Remaining time and last clock, both different from what a restart writes, so an untouched
    // timer can be recognised.
    put_floats(kSelf + 1024, {3.0f, 1.0f});
  }
};

TEST_F(DrifterTest, AttachModel) {
  constexpr uint32_t kItem = 0x560000;
  auto& find = fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x570000);
  auto& create = fake(guest_addr::CreateItemForTypedRecord, "Create").returns(kItem);
  // The pops values give the stack bytes the callee removes: 4 for one argument, 8 for two.
  auto& attach = fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  auto& flags = fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  EXPECT_EQ(call_this(Drifter_AttachModel, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The attached value, written before the lookup; the failure test expects it too.
  EXPECT_EQ(ldf32(kSelf + 1020), 1.0f);
  EXPECT_EQ(find.call(0).args[0], 0x010000E5u);
  EXPECT_EQ(create.call(0).args[0], 0x570000u);
  EXPECT_EQ(create.call(0).args[1], 0x04000247u);
  EXPECT_EQ(attach.call(0).ecx, kScene);
  EXPECT_EQ(attach.call(0).args[0], kItem);
  EXPECT_EQ(mask.call(0).ecx, kScene);
  EXPECT_EQ(mask.call(0).args[0], guest_data::AssetManager);
  EXPECT_EQ(mask.call(0).args[1], 1u);
  // The last step of a successful attach, so seeing it shows that neither early return was taken.
  EXPECT_EQ(flags.call(0).args[0], 1u);
}

TEST_F(DrifterTest, AttachModelFailures) {
  // The first pass finds no package; the second finds one but gets no item made from it.
  for (int w = 0; w < 2; ++w) {
    fake(guest_addr::SortedKeyTable_Find, "Find").returns(w == 0 ? 0 : 0x570000);
    fake(guest_addr::CreateItemForTypedRecord, "Create").returns(0);
    auto& attach = fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
    auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
    EXPECT_EQ(call_this(Drifter_AttachModel, kSelf), 0);
    EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
    EXPECT_EQ(ldf32(kSelf + 1020), 1.0f);
    EXPECT_EQ(attach.count(), w == 0 ? 0u : 1u);  // a null item is handed on all the same
    // Neither failure gets as far as the group mask, although the object does have a scene.
    EXPECT_EQ(mask.count(), 0u);
  }
}

TEST_F(DrifterTest, TouchRestartsTheCountdownWhenItCounts) {
  // 3 and 2 show that the second bit plays no part: 3 counts because its lowest bit is set, 2 does
  // not.
  for (uint8_t counts : {0, 1, 3, 2}) {
    put_floats(kSelf + 1024, {3.0f, 1.0f});
    // A flag set beforehand, which must survive the marking: 0x100 becomes 0x102.
    st32(kRecord + 60, 0x100);
    st8(kRecord + 64, counts);
    // The handler takes its record on the stack and pops those 4 bytes whether or not the touch
    // counts.
    EXPECT_EQ(call_this(Drifter_OnTouch, kSelf, kRecord), 4);
    bool yes = (counts & 1) != 0;
    EXPECT_EQ(c.g_eax, yes ? 1u : 0u);
    EXPECT_EQ(ld32(kRecord + 60), yes ? 0x102u : 0x100u);
    EXPECT_EQ(ldf32(kSelf + 1024), yes ? 0.0f : 3.0f);
    // The clock value from SetUp, copied at the restart.
    EXPECT_EQ(ldf32(kSelf + 1028), yes ? 42.5f : 1.0f);
  }
}

class CharacterTouchTest : public DrifterTest {
 protected:
  void SetUp() override {
    DrifterTest::SetUp();
    st32(guest_data::ActiveCharacter, kChar);
    put_object(kChar, kCharVtable);
    // Entries are four bytes wide, so slot 137 is 548 bytes into the vtable.
    st32(kCharVtable + 4 * 137, kFn + 137);
    react = &fake(kFn + 137, "React").pops(4);
    // Four different words, the last three being 1.0, 2.0 and 3.0 as floats, so a short or shifted
    // copy would show.
    put_words(guest_data::DefaultOrientation, {0x11, 0x3F800000, 0x40000000, 0x40400000});
    st32(guest_data::PadManagerObject, kPad);
    st8(guest_data::ActivePadIndex, 3);
    st32(kSelf + 1048, 0x1234);
    put_object(kTarget, kTargetVtable);
    st32(kTargetVtable, kFn);
    // The target's own class is not the group leader; it only leads to it through its first word.
    // The match therefore depends on following the chain, which the zero in the leader's
    // descriptor ends.
    st32(kTargetClass, guest_data::GroupLeaderObject_TypeDescriptor);
    st32(guest_data::GroupLeaderObject_TypeDescriptor, 0);
    fake(kFn, "Class").returns(kTargetClass);
    rumble = &fake(guest_addr::PadManager_RequestRumble, "Rumble").pops(12);
    find = &fake(guest_addr::AssetManager_FindObjectById, "FindObject").pops(8).returns(kTarget);
    hit = &fake(guest_addr::GroupLeaderObject_RequestAnimation1F2, "Hit");
  }
  FakeGuestFunction *react, *rumble, *find, *hit;
};

TEST_F(CharacterTouchTest, FeedsThePadReactsAndHitsTheTarget) {
  // Zero for both questions: the character is neither busy nor immune, so the whole reaction runs.
  auto& flags = fake(guest_addr::Character_TestFlags, "Flags").pops(4).returns(0);
  st32(kRecord + 60, 0);
  EXPECT_EQ(call_this(Drifter_OnCharacterTouch, kSelf, kRecord), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kRecord + 60), 2u);
  EXPECT_EQ(ldf32(kSelf + 1024), 0.0f);
  EXPECT_EQ(ldf32(kSelf + 1028), 42.5f);
  // The busy test comes first, then the immune one; the next test's fake tells them apart by this
  // argument.
  EXPECT_EQ(flags.call(0).args[0], 16u);
  EXPECT_EQ(flags.call(1).args[0], 259u);
  // The copied orientation starts 8 bytes into the record and stops before the flags at 60.
  EXPECT_EQ(ld32(kRecord + 8), 0x11u);
  EXPECT_EQ(ldf32(kRecord + 12), 1.0f);
  EXPECT_EQ(ldf32(kRecord + 16), 2.0f);
  EXPECT_EQ(ldf32(kRecord + 20), 3.0f);
  EXPECT_EQ(rumble->call(0).ecx, kPad);
  EXPECT_EQ(rumble->call(0).args[0], 3u);
  EXPECT_EQ(rumble->call(0).args[1], 179u);
  EXPECT_EQ(rumble->call(0).args[2], 5u);
  EXPECT_EQ(react->call(0).ecx, kChar);
  EXPECT_EQ(react->call(0).args[0], 0u);
  EXPECT_EQ(find->call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(find->call(0).args[0], 0x1234u);
  EXPECT_EQ(find->call(0).args[1], 0u);
  EXPECT_EQ(hit->call(0).ecx, kTarget);
  // The full order: both checks, then rumble and reaction, and only afterwards the search for the
  // linked object, its class and its animation.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Flags", "Flags", "Rumble", "React", "FindObject", "Class", "Hit"}));
}

TEST_F(CharacterTouchTest, SkippedForABusyCharacterButStillMarked) {
  struct Case { uint32_t state, busy, immune; uint32_t character; };
  // One obstacle a row: the excluded state, a busy character, an immune one, and no active
  // character.
  const Case cases[] = {{75, 0, 0, kChar}, {0, 16, 0, kChar}, {0, 0, 0x100, kChar}, {0, 0, 0, 0}};
  for (const Case& k : cases) {
    st32(guest_data::ActiveCharacter, k.character);
    st32(kChar + 2028, k.state);
    // One fake serves both questions: argument 16 gets the busy answer, anything else the immune
    // one.
    fake(guest_addr::Character_TestFlags, "Flags").pops(4).does([k](GuestContext& g, const FakeCall& call) {
      g.g_eax = call.args[0] == 16 ? k.busy : k.immune;
    });
    st32(kRecord + 60, 0);
    // Reset for each row, since the row before has already zeroed the timer.
    put_floats(kSelf + 1024, {3.0f, 1.0f});
    rumble->clear();
    react->clear();
    find->clear();
    EXPECT_EQ(call_this(Drifter_OnCharacterTouch, kSelf, kRecord), 4);
    EXPECT_EQ(c.g_eax, 1u);
    EXPECT_EQ(ld32(kRecord + 60), 2u);
    EXPECT_EQ(ldf32(kSelf + 1024), 0.0f);
    // A sum of zero means that none of the three was called. The marked record and restarted timer
    // above are expected all the same.
    EXPECT_EQ(rumble->count() + react->count() + find->count(), 0u) << k.state << " " << k.busy << " " << k.immune;
  }
}

TEST_F(CharacterTouchTest, MissingOrOtherTargetSkipsOnlyTheHit) {
  fake(guest_addr::Character_TestFlags, "Flags").pops(4).returns(0);
  // First no object is found, then one whose class does not lead to the group leader.
  for (int w = 0; w < 2; ++w) {
    fake(guest_addr::AssetManager_FindObjectById, "FindObject").pops(8).returns(w == 0 ? 0 : kTarget);
    fake(kFn, "Class").returns(0x543000);
    rumble->clear();
    hit->clear();
    EXPECT_EQ(call_this(Drifter_OnCharacterTouch, kSelf, kRecord), 4);
    // The rumble still happens once, as it comes before the target is looked up.
    EXPECT_EQ(rumble->count(), 1u);
    EXPECT_EQ(hit->count(), 0u);
  }
}

}  // namespace drifter_test
