/*
 * Checks the pause screen's life from creation to release, and the two command input methods, by
 * calling each against replaced engine functions and reading guest memory afterwards. A base
 * fixture fills the two global pointers that most paths start from, and derived fixtures add the
 * calls that activation, release and command input make. The screen's flag word at +348 links the
 * parts: command input sets its leave bit, the broadcast slot tests it, and release acts on it and
 * clears it. Call logs check order as well as presence, and the value returned by a call is the
 * number of argument bytes removed.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"

namespace pause_screen_test {

constexpr uint32_t kScreen = 0x500000;
constexpr uint32_t kMenu = 0x510000;
constexpr uint32_t kGroup = 0x520000;
constexpr uint32_t kCamera = 0x530000;
constexpr uint32_t kTarget = 0x531000;
constexpr uint32_t kOptions = 0x540000;
constexpr uint32_t kArea = 0x550000;
constexpr uint32_t kVtable = 0x560000;
constexpr uint32_t kSlot = 0x561000;

// Base for all the fixtures here: a game-state group and a shared pause screen both exist unless a
// test clears them.
class PauseScreenTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Not null, so that the branches of activation and release that handle the group are taken.
    st32(guest_data::GameStateInGameScreen, kGroup);
    st32(guest_data::PauseScreenObject, kScreen);
  }
};

TEST_F(PauseScreenTest, CreatorsBuildAndSharedOneIsKept) {
  for (bool shared : {false, true}) {
    // A marker value: the plain creator must leave the shared pointer at 0x77, while the shared
    // creator must overwrite it.
    st32(guest_data::PauseScreenObject, 0x77);
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kScreen);
    auto& ctor = fake(guest_addr::ScreenObject_ctor, "ctor").returns(kScreen);
    // The memory starts dirty, so the later zero can only come from the creator's own store.
    st32(kScreen + 348, 0xFFFF);
    EXPECT_EQ(call_std(shared ? PauseScreen_CreateShared : PauseScreen_Create), 0);
    EXPECT_EQ(c.g_eax, kScreen);
    EXPECT_EQ(alloc.calls().back().args[0], 352u);
    EXPECT_EQ(alloc.calls().back().args[1], 0u);
    EXPECT_EQ(ctor.calls().back().ecx, kScreen);
    EXPECT_EQ(ld32(kScreen), guest_data::PauseScreen_vtable);
    EXPECT_EQ(ld32(kScreen + 348), 0u);
    EXPECT_EQ(ld32(guest_data::PauseScreenObject), shared ? kScreen : 0x77u);

    // When allocation fails, neither the constructor nor the vtable store may run on address 0, so
    // the log holds MemAlloc alone.
    alloc.returns(0);
    clear_calls();
    call_std(shared ? PauseScreen_CreateShared : PauseScreen_Create);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc"}));
    // The shared creator stores its result even when that is 0, so the screen kept from the call
    // before is forgotten. The plain creator still leaves the marker.
    EXPECT_EQ(ld32(guest_data::PauseScreenObject), shared ? 0u : 0x77u);
  }
}

TEST_F(PauseScreenTest, DestroySharedDeletesAndForgets) {
  put_vtable(kVtable, {});
  // Vtable slots are 4 bytes each, which puts delete slot 28 at offset 112.
  st32(kVtable + 4 * 28, kSlot);
  st32(kScreen, kVtable);
  auto& del = fake(kSlot, "Delete").pops(4);
  EXPECT_EQ(call_std(PauseScreen_DestroyShared), 0);
  ASSERT_EQ(del.calls().size(), 1u);
  EXPECT_EQ(del.calls()[0].ecx, kScreen);
  EXPECT_EQ(del.calls()[0].args[0], 1u);
  EXPECT_EQ(ld32(guest_data::PauseScreenObject), 0u);
  // The pointer is already 0, so a second tear-down makes no virtual call and the count stays at
  // 1.
  call_std(PauseScreen_DestroyShared);
  EXPECT_EQ(del.calls().size(), 1u);
}

TEST_F(PauseScreenTest, ShowAttachesOnlyAnIdleScreen) {
  auto& sound = fake(guest_addr::Sound_Start, "Sound");
  // Attaching moves the state word away from idle (4), as a started screen would, so the second
  // Show has to find it busy.
  auto& add = fake(guest_addr::TaskNode_AddChildResetting, "Add").pops(8).does(
      [this](GuestContext&, const FakeCall& k) { st32(k.args[0] + 88, 1); });  // now running
  // Idle takes both words: state equal to 4 and a ready word that is not 0.
  st32(kScreen + 88, 4);
  st32(kScreen + 92, 1);
  EXPECT_EQ(call_std(PauseScreen_Show), 0);
  call_std(PauseScreen_Show);
  // Two calls to Show give one sound and one attachment, with the sound started first.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Sound", "Add"}));
  EXPECT_EQ(sound.calls()[0].args[0], 0x1AF00016u);
  // The parent is the address of the root object itself, not a pointer loaded from it.
  EXPECT_EQ(add.calls()[0].ecx, guest_data::FrontEndRoot);
  EXPECT_EQ(add.calls()[0].args[0], kScreen);
  EXPECT_EQ(add.calls()[0].args[1], 0u);
  // Idle state but the ready word clear, or no screen at all.
  st32(kScreen + 88, 4);
  st32(kScreen + 92, 0);
  call_std(PauseScreen_Show);
  st32(guest_data::PauseScreenObject, 0);
  call_std(PauseScreen_Show);
  // Neither the screen that is not ready nor the missing one added a call to the first.
  EXPECT_EQ(add.calls().size(), 1u);
}

// Replaces every call activation makes, so the log gives its full order. By default no area object
// is found, which selects the ordinary menu.
class PauseActivateTest : public PauseScreenTest {
 protected:
  void SetUp() override {
    PauseScreenTest::SetUp();
    st32(guest_data::CameraOwnerPtr, kCamera);
    // Activation reaches the draw target in two loads: the camera owner from its global, then the
    // word at +1360.
    st32(kCamera + 1360, kTarget);
    // Has to point at writable memory, because activation stores the menu choice at +440 through
    // it whether or not a menu was made.
    st32(guest_data::OptionsMenuScreen, kOptions);
    fake(guest_addr::Sound_PostCmd11, "Cmd11");
    fake(guest_addr::Sound_PostCmd13, "Cmd13");
    // Each byte count to pop must match the arguments passed, 4 for one word and 8 for two, or the
    // guest stack would be out of step after the call.
    attach_ = &fake(guest_addr::TaskNode_AttachToOwner, "Attach").pops(4);
    pause_ = &fake(guest_addr::GameState_Pause, "Pause").pops(4);
    area_ = &fake(guest_addr::FindSmallObjectAtCharacter, "Area").returns(0);
    holder_ = &fake(guest_addr::MenuHolder_Instantiate, "Menu").returns(kMenu);
    add_ = &fake(guest_addr::TaskNode_AddChild, "AddChild").pops(8);
    insert_ = &fake(guest_addr::ListInsert, "Insert").pops(8);
    op1_ = &fake(guest_addr::ScreenGroup_ApplyOp1, "Op1").pops(4);
    shown_ = &fake(guest_addr::ScreenGroup_SetHeldBack, "Shown").pops(8);
    fake(guest_addr::ClearField112, "Start").returns(1);
  }
  FakeGuestFunction *attach_, *pause_, *area_, *holder_, *add_, *insert_, *op1_, *shown_;
};

TEST_F(PauseActivateTest, PausesAddsMenuAndShowsGroup) {
  // Leave bits remaining from an earlier run must be dropped, or the next release would skip
  // resuming the game.
  st32(kScreen + 348, 3);
  st32(kScreen + 60, 0x1);
  EXPECT_EQ(call_this(PauseScreen_Activate, kScreen), 0);
  // ClearField112 runs last, and its result of 1 is still in eax on return.
  EXPECT_EQ(c.g_eax, 1u);
  // The game is paused before the menu is made, and the start call comes after the menu and group
  // are in place.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Cmd11", "Cmd13", "Attach", "Pause", "Area", "Menu",
                                                  "AddChild", "Insert", "Op1", "Shown", "Start"}));
  EXPECT_EQ(ld32(kScreen + 348), 0u);
  EXPECT_EQ(attach_->calls()[0].ecx, kScreen);
  EXPECT_EQ(attach_->calls()[0].args[0], kTarget);
  EXPECT_EQ(ld32(kScreen + 292), kTarget);
  EXPECT_EQ(pause_->calls()[0].ecx, guest_data::GameState);
  EXPECT_EQ(pause_->calls()[0].args[0], 0u);
  EXPECT_EQ(area_->calls()[0].args[0], 0u);
  EXPECT_EQ(holder_->calls()[0].ecx, guest_data::MenuHolder_44F820);
  EXPECT_EQ(ld32(kOptions + 440), 0u);
  // The menu's tint pointer is aimed at its own tint record, 32 bytes before the pointer.
  EXPECT_EQ(ld32(kMenu + 328), kMenu + 296);
  EXPECT_EQ(floats_at(kMenu + 296, 2), (std::vector<float>{1.0f, -0.05f}));
  EXPECT_EQ(ld32(kMenu + 304), 0u);
  // The targets begin 16 bytes into the tint record, 296 + 16 = 312; the first three are 1 and the
  // fourth is 0.
  EXPECT_EQ(floats_at(kMenu + 312, 4), (std::vector<float>{1.0f, 1.0f, 1.0f, 0.0f}));
  EXPECT_EQ(add_->calls()[0].ecx, kScreen);
  EXPECT_EQ(add_->calls()[0].args[0], kMenu);
  EXPECT_EQ(add_->calls()[0].args[1], 16u);
  // The menu is added twice over: as a task child, and through its link at +140 in the screen's
  // list at +124.
  EXPECT_EQ(insert_->calls()[0].ecx, kScreen + 124);
  EXPECT_EQ(insert_->calls()[0].args[0], kMenu + 140);
  EXPECT_EQ(insert_->calls()[0].args[1], 16u);
  EXPECT_EQ(ld8(kGroup + 583), 1u);
  EXPECT_EQ(op1_->calls()[0].ecx, kGroup);
  EXPECT_EQ(op1_->calls()[0].args[0], 0xFFFFFFFFu);
  EXPECT_EQ(shown_->calls()[0].args[0], 0xFFFFFFFFu);
  EXPECT_EQ(shown_->calls()[0].args[1], 1u);
  // The active bit 0x4000 is merged in, and the bit 0x1 that was there before survives.
  EXPECT_EQ(ld32(kScreen + 60), 0x4001u);
}

TEST_F(PauseActivateTest, MenuFollowsTheAreaKind) {
  struct Case {
    uint32_t area, kind, holder, choice;
  } cases[] = {{kArea, 2, guest_data::MenuHolder_44F84C, 1},
               {kArea, 1, guest_data::MenuHolder_44F820, 0},
               {0, 0, guest_data::MenuHolder_44F820, 0}};
  for (const Case& k : cases) {
    // Kind 2 alone selects the second menu. In the last row no area is found, so the kind is not
    // read and the ordinary menu is used.
    st32(kArea + 172, k.kind);
    area_->returns(k.area);
    // Neither 0 nor 1, so a choice of 0 is seen to be written and not just left over.
    st32(kOptions + 440, 0x55);
    clear_calls();
    call_this(PauseScreen_Activate, kScreen);
    EXPECT_EQ(holder_->calls()[0].ecx, k.holder) << k.kind;
    EXPECT_EQ(ld32(kOptions + 440), k.choice) << k.kind;
  }
}

// Replaces the three calls release can make; the last, the screen-object release, is reached by a
// jump and not by a call.
class PauseReleaseTest : public PauseScreenTest {
 protected:
  void SetUp() override {
    PauseScreenTest::SetUp();
    resume_ = &fake(guest_addr::GameState_Resume, "Resume").pops(4);
    shown_ = &fake(guest_addr::ScreenGroup_SetHeldBack, "Shown").pops(8);
    base_ = &fake(guest_addr::ScreenObject_Release, "Release");
    // The limit below which an armed countdown is set to 0.15.
    put_floats(guest_data::Float_2FABC0, {0.1f});
  }
  FakeGuestFunction *resume_, *shown_, *base_;
};

TEST_F(PauseReleaseTest, ResumesAndHidesGroup) {
  // Bit 0x4 is neither of the two leave bits, so the game resumes and the flag word is left as it
  // was.
  st32(kScreen + 348, 0x4);
  st8(kGroup + 583, 1);
  EXPECT_EQ(call_this(PauseScreen_Release, kScreen), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Resume", "Shown", "Release"}));
  EXPECT_EQ(resume_->calls()[0].ecx, guest_data::GameState);
  EXPECT_EQ(resume_->calls()[0].args[0], 1u);
  EXPECT_EQ(ld8(kGroup + 583), 0u);
  EXPECT_EQ(shown_->calls()[0].ecx, kGroup);
  EXPECT_EQ(shown_->calls()[0].args[0], 0xFFFFFFFFu);
  EXPECT_EQ(shown_->calls()[0].args[1], 0u);
  // Release puts the screen back in ecx before its final jump, since the calls in between use that
  // register for other objects.
  EXPECT_EQ(base_->calls()[0].ecx, kScreen);
  EXPECT_EQ(ld32(kScreen + 348), 0x4u);
}

TEST_F(PauseReleaseTest, LeaveWithoutResumingClearsItsBits) {
  struct Case {
    // Flag 0x1 alone leaves the group's word at 0x21. Adding 0x2 also removes the group's hold
    // bit, 0x21 & ~0x20 = 0x01. Resume must be missing from the log in all three rows.
    uint32_t flags, group_flags_after;
  } cases[] = {{0x1, 0x21}, {0x3, 0x01}, {0x7, 0x01}};
  for (const Case& k : cases) {
    st32(kScreen + 348, k.flags);
    st32(kGroup + 60, 0x21);
    clear_calls();
    call_this(PauseScreen_Release, kScreen);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Shown", "Release"})) << k.flags;
    // Only the two leave bits are used up; 0x7 becomes 0x4.
    EXPECT_EQ(ld32(kScreen + 348), k.flags & ~3u);
    EXPECT_EQ(ld32(kGroup + 60), k.group_flags_after) << k.flags;
  }
}

TEST_F(PauseReleaseTest, DelayedPauseTimerIsTrimmed) {
  struct Case {
    uint8_t armed;
    // A time of 0.05 is raised to 0.15, while 0.1 stays because the comparison is strict. Only bit
    // 0 arms the countdown, so 3 counts as armed and 0 leaves the time alone.
    float time, after;
  } cases[] = {{1, 0.05f, 0.15f}, {1, 0.1f, 0.1f}, {1, 0.5f, 0.5f}, {0, 0.05f, 0.05f}, {3, 0.0f, 0.15f}};
  for (const Case& k : cases) {
    st8(guest_data::IdleCountdownFlags, k.armed);
    put_floats(guest_data::IdleCountdownTime, {k.time});
    call_this(PauseScreen_Release, kScreen);
    EXPECT_EQ(floats_at(guest_data::IdleCountdownTime, 1)[0], k.after) << int(k.armed) << k.time;
  }
}

TEST_F(PauseScreenTest, BroadcastIsHeldWhileSavingToLeave) {
  auto& busy = fake(guest_addr::FrontEndSave_IsBusy, "Busy").returns(1);
  auto& broadcast = fake(guest_addr::TaskNode_BroadcastSlot4, "Broadcast").returns(7);
  struct Case {
    uint32_t busy, flags;
    // The broadcast is held back only when a save is running and the leave bit is set; either one
    // alone lets it through.
    bool forwarded;
  } cases[] = {{1, 1, false}, {1, 0, true}, {0, 1, true}, {0, 0, true}};
  for (const Case& k : cases) {
    busy.returns(k.busy);
    st32(kScreen + 348, k.flags);
    size_t before = broadcast.calls().size();
    // The slot removes its one argument, 4 bytes, on both paths. The broadcast it forwards to
    // takes none, so the value 5 is not passed on.
    EXPECT_EQ(call_this(PauseScreen_BroadcastSlot4, kScreen, 5u), 4);
    EXPECT_EQ(c.g_eax, k.forwarded ? 7u : 0u);
    ASSERT_EQ(broadcast.calls().size(), before + (k.forwarded ? 1 : 0));
    if (k.forwarded) {
      EXPECT_EQ(broadcast.calls().back().ecx, kScreen);
      // The recorded return address is the function's address plus 2, the site number this call is
      // made with.
      EXPECT_EQ(broadcast.calls().back().ret, guest_addr::PauseScreen_BroadcastSlot4 + 2);
    }
  }
}

class CommandInputTest : public PauseScreenTest {
 protected:
  void SetUp() override {
    PauseScreenTest::SetUp();
    // Two entries of 8 bytes, each a button mask followed by its command, so the second command,
    // 0x22, is at 8 + 4.
    put_words(guest_data::CommandTable, {0x2000, 0x11, 0x8000, 0x22});
    guest_fill32(kVtable, 0u, 40);
    st32(kVtable + 4 * 39, kSlot);
    // The object handling input is separate from the shared pause screen, which shows whose flag
    // word changes.
    st32(kMenu, kVtable);
    command_ = &fake(kSlot, "Command").pops(4);
    // All ones is -1 as a signed index: no entry was pressed, and no command may be sent.
    pressed_ = &fake(guest_addr::FindNewlyPressedEntry, "Pressed").returns(0xFFFFFFFFu);
    busy_ = &fake(guest_addr::FrontEndSave_IsBusy, "Busy").returns(0);
  }
  FakeGuestFunction *command_, *pressed_, *busy_;
};

TEST_F(CommandInputTest, ScreenCommandPassesTheChosenEntry) {
  EXPECT_EQ(call_this(ScreenCommand_HandleInput, kMenu), 0);
  EXPECT_EQ(pressed_->calls()[0].args[0], guest_data::CommandTable);
  EXPECT_EQ(pressed_->calls()[0].args[1], 2u);
  EXPECT_TRUE(command_->calls().empty());
  for (auto [index, command] : {std::pair{0u, 0x11u}, {1u, 0x22u}}) {
    pressed_->returns(index);
    busy_->returns(1);  // the plain screen does not wait for saves
    call_this(ScreenCommand_HandleInput, kMenu);
    EXPECT_EQ(command_->calls().back().ecx, kMenu);
    EXPECT_EQ(command_->calls().back().args[0], command);
  }
  // The plain handler sends even the second command without marking the pause screen to leave.
  EXPECT_EQ(ld32(kScreen + 348), 0u);
}

TEST_F(CommandInputTest, PauseCommandSecondEntryLeavesWithoutResuming) {
  struct Case {
    uint32_t index, busy;
    bool passed;
    // The first entry goes through during a save. The second is dropped while one runs, leaving
    // the flags alone, and otherwise is sent and adds the leave bit: 0x2 | 0x1 = 0x3.
    uint32_t flags_after;
  } cases[] = {{0xFFFFFFFFu, 0, false, 0x2}, {0, 1, true, 0x2}, {1, 1, false, 0x2}, {1, 0, true, 0x3}};
  for (const Case& k : cases) {
    // Starts with the other bit set, so an overwrite of the word can be told from a merge.
    st32(kScreen + 348, 0x2);
    pressed_->returns(k.index);
    busy_->returns(k.busy);
    size_t before = command_->calls().size();
    EXPECT_EQ(call_this(PauseCommand_HandleInput, kMenu), 0);
    ASSERT_EQ(command_->calls().size(), before + (k.passed ? 1 : 0)) << k.index << k.busy;
    if (k.passed) {
      EXPECT_EQ(command_->calls().back().args[0], k.index == 0 ? 0x11u : 0x22u);
    }
    EXPECT_EQ(ld32(kScreen + 348), k.flags_after) << k.index << k.busy;
  }
}

}  // namespace pause_screen_test
