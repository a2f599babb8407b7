/*
 * Runs the three-stage object's update and reaction on hand-laid guest memory, with the routines
 * they call replaced by fakes that log their names. A test writes the mode, previous mode and
 * phase as words from kSelf + 1292, calls the routine, then compares the log, EAX and the same
 * words. The jump tables are filled by the fixtures, so a test can point a mode at another block
 * before the call. The reaction fixture builds on the update fixture and adds the second table and
 * the fakes for entering modes.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"

namespace three_stage_update_test {

using Log = std::vector<std::string>;

// Guest addresses set far enough apart that the offsets used in these tests, up to 1532 from
// kSelf, stay clear of the next block.
constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kCharacter = 0x530000;

// Gives the tests an object whose step table and callees are in place; the mode, phase and pending
// byte are left for the test to set.
class ThreeStageUpdateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kSelf, kVtable);
    st32(kSelf + 4, kScene);
    st32(guest_data::ActiveCharacter, kCharacter);
    fake(guest_addr::GameObject_ApplyCameraAxes, "Axes").pops(4);
    fake(guest_addr::ThreeStageObject_UpdateCameraFocus, "Focus");
    // Answers 0 by default, so the grab branch stays shut until a test asks for other flags.
    test_ = &fake(guest_addr::Character_TestFlags, "Test").pops(4).returns(0);
    // Mode m of the step table names the body of the step routine in row (m + 2) % 8 of the
    // update's list, to show that the table decides; row 7 is the end of the switch.
    const uint32_t bodies[8] = {0x4F, 0x58, 0x61, 0x6A, 0x73, 0x7C, 0x85, 0x8C};
    // Mode 0 gets row 2 and so logs S2, mode 5 gets row 7 and logs no step, and mode 9 wraps round
    // to row 3. A routine that took the mode itself as the row would fail.
    for (uint32_t m = 0; m < 10; ++m) {
      st32(guest_data::ThreeStageObject_Update_JumpTable + 4 * m, guest_addr::ThreeStageObject_Update + bodies[(m + 2) % 8]);
    }
    fake(guest_addr::ThreeStageObject_StepCirclingIdle, "S0");
    fake(guest_addr::ThreeStageObject_StepCircling, "S1");
    fake(guest_addr::ThreeStageObject_StepDescend, "S2");
    fake(guest_addr::ThreeStageObject_StepMoveToTarget, "S3");
    fake(guest_addr::ThreeStageObject_StepWatchCharacter, "S4");
    fake(guest_addr::ThreeStageObject_StepApproachTarget, "S5");
    fake(guest_addr::ThreeStageObject_StepStrikeCycle, "S6");
  }
  FakeGuestFunction* test_ = nullptr;
};

TEST_F(ThreeStageUpdateTest, PhaseZeroRunsTheStepTheTableNames) {
  const char* rows[8] = {"S0", "S1", "S2", "S3", "S4", "S5", "S6", nullptr};
  // Modes 10, 11 and 0xFFFFFFFF lie past the ten entries and must run no step; mode 5 runs none
  // because its entry is the end of the switch.
  for (uint32_t mode : {0u, 1u, 4u, 5u, 9u, 10u, 11u, 0xFFFFFFFFu}) {
    clear_calls();
    put_words(kSelf + 1292, {mode, 0, 0});
    EXPECT_EQ(call_this(ThreeStageObject_Update, kSelf), 0);
    EXPECT_EQ(c.g_eax, 2u);
    Log want{"Axes"};
    if (mode < 10 && rows[(mode + 2) % 8] != nullptr) want.push_back(rows[(mode + 2) % 8]);
    want.push_back("Focus");
    // Mode 11 is the grabbed mode itself, so the character's flags are not asked for.
    if (mode != 11) want.push_back("Test");
    EXPECT_EQ(call_log(), want) << mode;
  }
}

TEST_F(ThreeStageUpdateTest, OtherPhasesRunTheirStep) {
  // The 9 answered here must not come through: these two phases still end with EAX 2, while the
  // ending's 0xFFFFFFFF is passed on.
  fake(guest_addr::ThreeStageObject_StepOpening, "Opening").returns(9);
  fake(guest_addr::ThreeStageObject_StepStageChange, "Change").returns(9);
  auto& ending = fake(guest_addr::ThreeStageObject_StepEnding, "Ending").returns(0xFFFFFFFF);
  struct Case { uint32_t phase; Log log; uint32_t eax; };
  const Case cases[] = {
      {1, {"Axes", "Opening"}, 2}, {2, {"Axes", "Change"}, 2}, {3, {"Axes", "Ending"}, 0xFFFFFFFF}, {4, {"Axes"}, 2},
      {0xFFFFFFFF, {"Axes"}, 2},
  };
  for (const Case& k : cases) {
    clear_calls();
    st32(kSelf + 1300, k.phase);
    EXPECT_EQ(call_this(ThreeStageObject_Update, kSelf), 0);
    EXPECT_EQ(call_log(), k.log);
    EXPECT_EQ(c.g_eax, k.eax);
  }
  st32(kSelf + 1300, 3);
  EXPECT_EQ(call_this(ThreeStageObject_Update, kSelf), 0);
  EXPECT_EQ(ending.call(0).ecx, kSelf);
  // The step sees the test's own return address, which it would not if Update had called it and
  // returned afterwards.
  EXPECT_EQ(ending.call(0).ret, kTestReturn);  // a jump
}

TEST_F(ThreeStageUpdateTest, GrabFlagsEnterMode11OnlyFromTheIdleModes) {
  auto& enter = fake(guest_addr::ThreeStageObject_EnterMode11, "Enter11");
  auto& find = fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(0x540000);
  // Any nonzero answer counts as grabbed; the mask asked for is checked at the end of the test.
  test_->returns(2);
  struct Case { uint32_t mode; uint32_t mode_after, previous_after; bool enters, releases; };
  for (const Case& k : {Case{0, 11, 0, true, false}, Case{1, 11, 1, true, false}, Case{7, 7, 99, false, true},
                        Case{2, 2, 99, false, false}}) {
    enter.clear();
    find.clear();
    // The 99 is a marker for the previous mode: it survives in modes 7 and 2, where no mode change
    // takes place.
    put_words(kSelf + 1292, {k.mode, 99, 0});
    st32(kSelf + 1516, 0x44);
    st32(0x540000 + 552, 0);
    // Mode 7 and 2 have the table's end of the switch (rows 1 and 4 are steps otherwise).
    st32(guest_data::ThreeStageObject_Update_JumpTable + 4 * k.mode, guest_addr::ThreeStageObject_Update + 0x8C);
    EXPECT_EQ(call_this(ThreeStageObject_Update, kSelf), 0);
    EXPECT_EQ(ld32(kSelf + 1292), k.mode_after);
    EXPECT_EQ(ld32(kSelf + 1296), k.previous_after);
    EXPECT_EQ(enter.count(), k.enters ? 1u : 0u);
    EXPECT_EQ(find.count(), k.releases ? 1u : 0u);
    EXPECT_EQ(ld32(kSelf + 1516), k.releases ? 0u : 0x44u);
    // Releasing the companion sets 0x20 in the found object's word at 552 and zeroes the id at
    // 1516; the other modes must leave both alone.
    EXPECT_EQ(ld32(0x540000 + 552), k.releases ? 0x20u : 0u);
  }
  EXPECT_EQ(test_->calls().back().ecx, kCharacter);
  EXPECT_EQ(test_->calls().back().args[0], 3u);
}

TEST_F(ThreeStageUpdateTest, FinishedSpawnsAreForgotten) {
  st32(guest_data::ThreeStageObject_Update_JumpTable, guest_addr::ThreeStageObject_Update + 0x8C);
  put_words(kSelf + 1292, {0, 0, 0});
  put_words(kSelf + 1524, {0x540000, 0x541000, 0});
  // State 27 is one short of finished and keeps its slot, 28 is finished and loses it, and the
  // third slot starts empty and must not be followed as a pointer.
  st32(0x540000 + 956, 27);
  st32(0x541000 + 956, 28);
  EXPECT_EQ(call_this(ThreeStageObject_Update, kSelf), 0);
  EXPECT_EQ(ld32(kSelf + 1524), 0x540000u);
  EXPECT_EQ(ld32(kSelf + 1528), 0u);
  EXPECT_EQ(ld32(kSelf + 1532), 0u);
}

TEST_F(ThreeStageUpdateTest, PendingReactionRunsFirstAndIsCleared) {
  // With no step to run, the log shows just what the reaction does after the camera axes.
  st32(kSelf + 1300, 7);  // no phase step
  st8(kSelf + 1304, 1);
  st32(kScene + 376, 0x090001C4);
  EXPECT_EQ(call_this(ThreeStageObject_Update, kSelf), 0);
  EXPECT_EQ(ld8(kSelf + 1304), 0u);
  EXPECT_EQ(call_log(), (Log{"Axes"}));
  // The animation fake is added for the second pass alone, where 0x09000028 must be answered by a
  // request for 0x090001C5. The first pass, in the strike animation, makes no request but still
  // clears the byte.
  auto& anim = fake(guest_addr::GameObject_RequestAnimation, "Anim").pops(4);
  st8(kSelf + 1304, 1);
  st32(kScene + 376, 0x09000028);
  EXPECT_EQ(call_this(ThreeStageObject_Update, kSelf), 0);
  EXPECT_EQ(anim.call(0).args[0], 0x090001C5u);
}

class ThreeStageReactTest : public ThreeStageUpdateTest {
 protected:
  void SetUp() override {
    ThreeStageUpdateTest::SetUp();
    // Modes 1..10: 1 set mode 0, 2 mode 7, 3 mode 8, 4 by hits, the others the mode-0 block.
    const uint32_t bodies[10] = {0x3F, 0x4A, 0x67, 0xC3, 0x1BB, 0x1BB, 0x1BB, 0x1BB, 0x1BB, 0xC3};
    // Entry i serves mode i + 1, so mode 10 takes the last one, 0xC3, the block that decides by
    // hits. Modes 0 and 12 have no entry.
    for (uint32_t i = 0; i < 10; ++i) {
      st32(guest_data::ThreeStageObject_React_JumpTable + 4 * i, guest_addr::ThreeStageObject_React + bodies[i]);
    }
    fake(guest_addr::RampValueObject_SetMode, "SetMode").pops(4);
    fake(guest_addr::ThreeStageObject_EnterMode0, "Enter0");
    fake(guest_addr::ThreeStageObject_EnterMode3, "Enter3");
    fake(guest_addr::ThreeStageObject_EnterMode7, "Enter7");
    fake(guest_addr::ThreeStageObject_EnterMode9, "Enter9");
    fake(guest_addr::ThreeStageObject_StartEnding, "Ending");
    fake(guest_addr::GameObject_RequestAnimation, "Anim").pops(4);
    fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(0);
  }
};

TEST_F(ThreeStageReactTest, TheTableAndTheHitsPickTheNextMode) {
  struct Case { uint32_t mode, hits, stage, phase; Log log; uint32_t mode_after, previous_after, phase_after; };
  // Three hits in stage 1 give mode 3 and in stage 2 the ending, phase 3, with the mode unchanged.
  // Two hits, or five in stage 3, give mode 9. Mode 1 stays 1 because the fake SetMode writes
  // nothing.
  const Case cases[] = {
      {0, 0, 0, 0, {}, 0, 99, 0},                      // mode 0 goes to the mode-0 block: nothing
      {1, 0, 0, 0, {"SetMode"}, 1, 99, 0},
      {2, 0, 0, 0, {"Enter7"}, 7, 2, 0},
      {3, 0, 0, 0, {"Anim"}, 8, 3, 0},
      {4, 3, 1, 0, {"Enter3"}, 3, 4, 0},
      {4, 3, 2, 0, {"Ending"}, 4, 99, 3},
      {4, 3, 2, 3, {}, 4, 99, 3},                      // the ending already runs
      {4, 2, 2, 0, {"Enter9"}, 9, 4, 0},
      {4, 5, 3, 0, {"Enter9"}, 9, 4, 0},
      {5, 0, 0, 0, {"Enter0"}, 0, 5, 0},
      {10, 3, 0, 0, {"Enter3"}, 3, 10, 0},
      {12, 0, 0, 0, {"Enter0"}, 0, 12, 0},              // past the table: the mode-0 block
  };
  for (const Case& k : cases) {
    clear_calls();
    put_words(kSelf + 1292, {k.mode, 99, k.phase});
    put_words(kSelf + 1344, {k.stage, k.hits});
    // No companion is held, so these cases log no lookup.
    st32(kSelf + 1516, 0);
    EXPECT_EQ(call_this(ThreeStageObject_React, kSelf), 0);
    EXPECT_EQ(call_log(), k.log) << k.mode << " " << k.hits << " " << k.stage;
    EXPECT_EQ(ld32(kSelf + 1292), k.mode_after) << k.mode;
    EXPECT_EQ(ld32(kSelf + 1296), k.previous_after) << k.mode;
    EXPECT_EQ(ld32(kSelf + 1300), k.phase_after);
  }
}

TEST_F(ThreeStageReactTest, LeavingMode7ReleasesTheCompanion) {
  // Entry 6 belongs to mode 7; it is pointed at the mode-8 block so that the reaction has to leave
  // the companion mode.
  st32(guest_data::ThreeStageObject_React_JumpTable + 4 * 6, guest_addr::ThreeStageObject_React + 0x67);
  put_words(kSelf + 1292, {7, 0, 0});
  st32(kSelf + 1516, 0x44);
  st32(kSelf + 1520, 0x090001C2);
  EXPECT_EQ(call_this(ThreeStageObject_React, kSelf), 0);
  // The lookup comes before the animation request, and the id is zeroed even though the fake
  // lookup finds no object.
  EXPECT_EQ(call_log(), (Log{"Find", "Anim"}));
  EXPECT_EQ(ld32(kSelf + 1516), 0u);
  EXPECT_EQ(ld32(kSelf + 1292), 8u);
}

}  // namespace three_stage_update_test
