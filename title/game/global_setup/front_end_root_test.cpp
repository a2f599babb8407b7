/*
 * Checks how the front-end root is built, torn down and activated, with the guest routines it
 * reaches replaced by fakes that record order, receiver and arguments. The base fixture lays out a
 * root whose three owned tasks share one made-up vtable, so a virtual call on any of them lands on
 * the same fake. A second fixture adds the fakes for activation; its tests set settings bytes,
 * then compare the call log and the screen's child and target fields. The number compared with
 * call_this is the count of argument bytes the routine pops.
 */
#include "title/game/global_setup/front_end_root.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/global_setup/front_end_screen.h"
#include "title/game/global_setup/game_start_task.h"
#include "title/game/global_setup/object_tree.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"

namespace front_end_root_test {

constexpr uint32_t kRoot = 0x500000;
constexpr uint32_t kScreen = 0x510000;
constexpr uint32_t kGameStart = 0x520000;
constexpr uint32_t kIntro = 0x530000;
constexpr uint32_t kOwnedVtable = 0x540000;
constexpr uint32_t kOwnedDelete = 0x640000;
constexpr uint32_t kSettings = 0x550000;
constexpr uint32_t kSaveObject = 0x560000;
constexpr uint32_t kShared = 0x570000;

class FrontEndRootTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::SettingsBlockPointer, kSettings);
    st32(kRoot + FrontEndRoot::kScreen, kScreen);
    st32(kRoot + FrontEndRoot::kGameStart, kGameStart);
    st32(kRoot + FrontEndRoot::kIntro, kIntro);
    // Thirty slots reach past slot 28, which the owned tasks are destroyed through and whose word
    // lies at 4 * 28 = 112. Every slot holds the same address, so these tests check the receiver
    // and the argument, not the slot number.
    for (uint32_t n = 0; n < 30; ++n) st32(kOwnedVtable + 4 * n, kOwnedDelete);
    for (uint32_t task : {kScreen, kGameStart, kIntro}) put_object(task, kOwnedVtable);
  }
};

TEST_F(FrontEndRootTest, ConstructorLeavesNoOwnedTasks) {
  // The fill makes each expected zero prove a store: a word left alone would read 0xA5A5A5A5.
  // InitFields is a fake that writes nothing, so the self pointer expected at +24 has to come from
  // the constructor too.
  for (uint32_t off = 0; off < FrontEndRoot::kSize; off += 4) st32(kRoot + off, 0xA5A5A5A5u);
  fake(guest_addr::TaskNode_InitFields, "InitFields");
  EXPECT_EQ(call_this(FrontEndRoot_ctor, kRoot), 0);
  EXPECT_EQ(c.g_eax, kRoot);
  EXPECT_EQ(ld32(kRoot), guest_data::FrontEndRoot_vtable);
  EXPECT_EQ(ld32(kRoot + 24), kRoot);
  // Covers the words at 120 to 136, the three owned-task pointers among them; the word at 140 is
  // the exception and starts at -1.
  for (uint32_t off = 120; off < 140; off += 4) EXPECT_EQ(ld32(kRoot + off), 0u) << off;
  EXPECT_EQ(ld32(kRoot + 140), 0xFFFFFFFFu);
}

TEST_F(FrontEndRootTest, DestructorDestroysTheOwnedTasksAndToleratesMissingOnes) {
  std::vector<uint32_t> deleted;
  auto& del = fake(kOwnedDelete, "Delete").pops(4);
  del.does([&](GuestContext& g, const FakeCall& k) {
    EXPECT_EQ(k.args[0], 1u);
    deleted.push_back(g.g_ecx);
  });
  auto& remove = fake(guest_addr::TaskNode_DestroyChildren, "DestroyChildren");
  // With one pointer null the destructor must skip that task, so two deletions are expected, the
  // screen before the intro, and both after the call to DestroyChildren.
  st32(kRoot + FrontEndRoot::kGameStart, 0);
  EXPECT_EQ(call_this(FrontEndRoot_dtor, kRoot), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"DestroyChildren", "Delete", "Delete"}));
  EXPECT_EQ(remove.calls()[0].ecx, kRoot);
  EXPECT_EQ(deleted, (std::vector<uint32_t>{kScreen, kIntro}));
  for (uint32_t off : {FrontEndRoot::kScreen, FrontEndRoot::kGameStart, FrontEndRoot::kIntro}) {
    EXPECT_EQ(ld32(kRoot + off), 0u) << off;
  }
  EXPECT_EQ(ld32(kRoot), guest_data::TaskNode_vtable);
}

TEST_F(FrontEndRootTest, DeletingDtorFreesOnBitZero) {
  auto& children = fake(guest_addr::TaskNode_DestroyChildren, "DestroyChildren");
  fake(kOwnedDelete, "Delete").pops(4);
  // The callback ignores the delete flags, because the destruction itself must be the same whether
  // or not bit 0 asks for the memory to be freed.
  expect_deleting_dtor(FrontEndRoot_DeletingDtor, guest_addr::MemFree, kRoot, [&](uint32_t self, uint32_t) {
    ASSERT_EQ(children.count(), 1u);
    EXPECT_EQ(children.call(0).ecx, self);
    EXPECT_EQ(ld32(self), guest_data::TaskNode_vtable);
  });
}

TEST_F(FrontEndRootTest, ShowScreenStoresTheTargetBeforeAddingTheScreen) {
  // Captured inside the fake: reading the field after the call would give 0x580000 for either
  // order of the two steps.
  uint32_t target_at_add = 0;
  auto& add = fake(guest_addr::TaskNode_AddChildResetting, "AddChildResetting").pops(8);
  add.does([&](GuestContext&, const FakeCall&) {
    target_at_add = ld32(kScreen + FrontEndScreen::kTarget);
  });
  EXPECT_EQ(call_this(FrontEndRoot_ShowScreen, kRoot, 0x580000u), 4);
  ASSERT_EQ(add.calls().size(), 1u);
  EXPECT_EQ(add.calls()[0].ecx, kRoot);
  EXPECT_EQ(add.calls()[0].args[0], kScreen);
  EXPECT_EQ(add.calls()[0].args[1], 1u);
  EXPECT_EQ(target_at_add, 0x580000u);
}

class FrontEndRootActivateTest : public FrontEndRootTest {
 protected:
  void SetUp() override {
    FrontEndRootTest::SetUp();
    fake(guest_addr::GetSharedScreenObject, "GetSharedScreenObject").returns(kShared);
    fake(guest_addr::GameProgress_Reset, "GameProgress_Reset");
    // A fake for a callee that removes its own arguments must pop the same number of bytes, or the
    // stack-pointer comparison in the strings test would fail.
    fake(guest_addr::RefString_InitFromCStr, "InitFromCStr").pops(4);
    fake(guest_addr::NamedObject_ctor, "NamedObject_ctor").pops(4);
    fake(guest_addr::RefString_Release, "Release");
    fake(guest_addr::ReturnSecondArgument, "ReturnSecondArgument").pops(8).returns(0xFFFFFFFF);
    fake(guest_addr::NamedObject_dtor, "NamedObject_dtor");
    add_resetting = &fake(guest_addr::TaskNode_AddChildResetting, "AddChildResetting").pops(8);
    fake(guest_addr::FrontEndSave_Get, "FrontEndSave_Get").returns(kSaveObject);
    add_notifying = &fake(guest_addr::TaskNode_AddChildNotifying, "AddChildNotifying").pops(8);
    // A marker, not an object: it shows afterwards whether activation wrote the child field.
    st32(kScreen + FrontEndScreen::kChild, 0x1111);
  }
  FakeGuestFunction* add_resetting = nullptr;
  FakeGuestFunction* add_notifying = nullptr;
};

TEST_F(FrontEndRootActivateTest, ByDefaultTheScreenShowsTheIntroThenTheSharedScreen) {
  EXPECT_EQ(call_this(FrontEndRoot_Activate, kRoot), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"GetSharedScreenObject", "AddChildResetting",
                                                  "FrontEndSave_Get", "AddChildNotifying",
                                                  "AddChildNotifying"}));
  EXPECT_EQ(ld32(kScreen + FrontEndScreen::kChild), kIntro);
  EXPECT_EQ(ld32(kScreen + FrontEndScreen::kTarget), kShared);
  EXPECT_EQ(add_resetting->calls()[0].args[0], kScreen);
  EXPECT_EQ(add_resetting->calls()[0].args[1], 1u);
  EXPECT_EQ(add_notifying->calls()[0].ecx, kRoot);
  EXPECT_EQ(add_notifying->calls()[0].args[0], kSaveObject);
  EXPECT_EQ(add_notifying->calls()[0].args[1], 0u);
  EXPECT_EQ(add_notifying->calls()[1].args[0], guest_data::SoundStack);
}

TEST_F(FrontEndRootActivateTest, SkippingTheIntroResetsTheProgressFirst) {
  // Byte 71 is kSettingsSkipIntro. With it set the screen's child field is left alone, so the
  // marker 0x1111 survives, and the target becomes the game-start task instead of the shared
  // screen object.
  st8(kSettings + 71, 1);
  EXPECT_EQ(call_this(FrontEndRoot_Activate, kRoot), 0);
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"GameProgress_Reset", "AddChildResetting", "FrontEndSave_Get",
                                      "AddChildNotifying", "AddChildNotifying"}));
  EXPECT_EQ(ld32(kScreen + FrontEndScreen::kChild), 0x1111u);
  EXPECT_EQ(ld32(kScreen + FrontEndScreen::kTarget), kGameStart);
}

TEST_F(FrontEndRootActivateTest, TheSettingsReadBuildsAndReleasesItsStringsInOrder) {
  st8(kSettings + 71, 1);
  // Byte 70 adds the string work between the progress reset and the adding of the screen. The
  // first string is released once the named object is built, while the named object outlives the
  // second string.
  st8(kSettings + 70, 1);
  uint32_t esp = c.g_esp;
  EXPECT_EQ(call_this(FrontEndRoot_Activate, kRoot), 0);
  EXPECT_EQ(c.g_esp, esp);
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"GameProgress_Reset", "InitFromCStr", "NamedObject_ctor",
                                      "Release", "InitFromCStr", "ReturnSecondArgument", "Release",
                                      "NamedObject_dtor", "AddChildResetting", "FrontEndSave_Get",
                                      "AddChildNotifying", "AddChildNotifying"}));
  EXPECT_EQ(ld32(kScreen + FrontEndScreen::kTarget), kGameStart);
}

}  // namespace front_end_root_test
