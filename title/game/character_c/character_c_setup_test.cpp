/*
 * Runs the character's set-up against guest memory that starts dirty, with fakes in place of the
 * functions it calls. The fixture prepares a case in which every step succeeds, and a test changes
 * the one answer or flag it is about. The checks cover the order of the calls, their arguments,
 * the starting values of the fields and the two ways a requested point start can end. A few fakes
 * also write memory or registers, because later steps of the set-up read those results back.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_progress_flags.h"

namespace character_c_setup_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kItem = 0x520000;
constexpr uint32_t kItemVtable = 0x521000;
constexpr uint32_t kMotion = 0x530000;
constexpr uint32_t kMotionVtable = 0x531000;
constexpr uint32_t kCharVtable = 0x532000;
// Base for three virtual functions, placed at +0x10, +0x20 and +0x30 so that each gets its own
// fake.
constexpr uint32_t kFn = 0x600000;
constexpr uint32_t kFactoryFn = 0x600100;

class CharacterCSetupTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Covers offsets 500 to 5199, which reaches past the end of the 5,176-byte object. The vtable
    // and scene pointer at the start are written separately below.
    guest_fill(kChar + 500, 0xCD, 4700);  // every field starts dirty
    put_object(kChar, kCharVtable);
    st32(kChar + 4, kScene);
    put_object(kItem, kItemVtable);
    put_object(kMotion, kMotionVtable);
    // Vtable entries are 4 bytes wide, so the slot number is multiplied by 4: slots 6, 1 and 83
    // lie at byte offsets 24, 4 and 332.
    st32(kItemVtable + 4 * 6, kFn + 0x10);
    st32(kMotionVtable + 4 * 1, kFn + 0x20);
    st32(kCharVtable + 4 * 83, kFn + 0x30);
    st32(guest_data::MotionRecordFactory, kFactoryFn);
    // The first four floats are the position at 200 and the next four the orientation at 216.
    // Distinct values reveal a swapped or shifted copy.
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f});
    st32(guest_data::SteppedFrameCount, 4321);
    // Starts with all bits set, so any bit that gets cleared is visible.
    st32(guest_data::ProgressDerivedBits, 0xFFFFFFFFu);
    st32(guest_data::CurrentNodeIndex, 0x55000007u);
    fake(guest_addr::NewObject396, "NewItem").returns(kItem);
    fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x777);
    // The number given to pops is the bytes of stack arguments the callee removes, here two words.
    fake(kFn + 0x10, "ShowItem").pops(8);
    fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
    fake(guest_addr::AnimatedModel_SetChannelPruning, "SetSlot").pops(12);
    fake(guest_addr::RateNode_SetRate, "SetRate").pops(4);
    fake(kFactoryFn, "MakeMotion").returns(kMotion);
    // The set-up needs both effects: the link at 328 is read back for the last write to the motion
    // record, and EAX supplies the object for the motion's first virtual call.
    fake(guest_addr::SceneObject_SetLink328, "SetLink").pops(4).does([](GuestContext& g, const FakeCall& k) {
      st32(k.ecx + 328, k.args[0]);
      g.g_eax = k.args[0];
    });
    fake(kFn + 0x20, "MotionInit");
    fake(kFn + 0x30, "Slot83").pops(4);
    // Leaves a value in ST0 like the real call, so a missing pop shows up as a changed FPU top.
    fake(guest_addr::GameProgress_SetClampedFloat72, "SetFloat72").pops(4).returns_st0(10.0);
    // Records the requested state at 2028, where the tests read which state was entered last.
    fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12).does([](GuestContext&, const FakeCall& k) {
      st32(k.ecx + 2028, k.args[0]);
    });
    fake(guest_addr::Character_ClearWord1536, "Clear1536");
    fake(guest_addr::Character_UpdateActionMasks, "Masks");
    fake(guest_addr::Character_ClearInputHistory, "ClearInput");
    fake(guest_addr::Character_ResetStateHistory, "ResetHistory");
    fake(guest_addr::Character_SetWord1820, "Set1820").pops(4);
    fake(guest_addr::SceneObject_SetGroupMask, "GroupMask").pops(8);
    // Any answer other than 0xFFFFFFFF counts as a usable segment, so by default a requested point
    // start goes ahead.
    fake(guest_addr::PointListQuery_Init, "QueryInit").pops(16).returns(3);
    // The set-up ends by jumping here, so this 2 is the EAX that the tests see after a complete
    // run.
    fake(guest_addr::Character_InitControls, "InitControls").returns(2);
  }
};

TEST_F(CharacterCSetupTest, WithoutAModelItemNothingChanges) {
  // Registering a fake again at the same address replaces the one from the set-up.
  fake(guest_addr::NewObject396, "NewItem").returns(0);
  st32(guest_data::ActiveCharacter, 0x1234);
  EXPECT_EQ(call_this(CharacterC_Setup, kChar), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"NewItem"}));
  EXPECT_EQ(ld32(guest_data::ActiveCharacter), 0x1234u);
  // Still the dirty pattern, so the early return came before the field writes.
  EXPECT_EQ(ld32(kChar + 1352), 0xCDCDCDCDu);
}

TEST_F(CharacterCSetupTest, PlainStartRunsItsStepsInOrderAndEndsInState1) {
  EXPECT_EQ(call_this(CharacterC_Setup, kChar), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // "QueryInit" is absent because no point start was requested, and "SetSlot" appears three times,
  // once for each channel.
  EXPECT_EQ(call_log(), (std::vector<std::string>{
                            "NewItem", "Find", "ShowItem", "Attach", "SetSlot", "SetSlot", "SetSlot", "SetRate",
                            "MakeMotion", "SetLink", "MotionInit", "Slot83", "SetFloat72", "SetState", "Clear1536",
                            "Masks", "ClearInput", "ResetHistory", "Set1820", "GroupMask", "InitControls"}));
  EXPECT_EQ(ld32(guest_data::ActiveCharacter), kChar);
  EXPECT_EQ(ld32(guest_data::ActiveCharacterSceneObject), kScene);
  EXPECT_EQ(ld32(kChar + 2028), 1u);
  EXPECT_EQ(ld32(kChar + 1360), 0u);
  EXPECT_EQ(ld32(guest_data::ProgressDerivedBits), 0xFFFFFFFFu);
  EXPECT_EQ(c.g_fpu_top, 0u);  // the returned ST0 was popped
}

TEST_F(CharacterCSetupTest, CallsGetTheirArguments) {
  // The fakes are registered again to get references to them, through which their recorded
  // arguments can be read after the run.
  auto& find = fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x777);
  auto& show = fake(kFn + 0x10, "ShowItem").pops(8);
  auto& slots = fake(guest_addr::AnimatedModel_SetChannelPruning, "SetSlot").pops(12);
  auto& rate = fake(guest_addr::RateNode_SetRate, "SetRate").pops(4);
  auto& motion_init = fake(kFn + 0x20, "MotionInit");
  auto& slot83 = fake(kFn + 0x30, "Slot83").pops(4);
  auto& f72 = fake(guest_addr::GameProgress_SetClampedFloat72, "SetFloat72").pops(4).returns_st0(10.0);
  // This replacement doesn't store the state at 2028, which is enough here because the test looks
  // at arguments alone.
  auto& state = fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "GroupMask").pops(8);
  auto& init = fake(guest_addr::Character_InitControls, "InitControls").returns(2);
  call_this(CharacterC_Setup, kChar);
  EXPECT_EQ(find.calls()[0].args[0], 0x01000012u);
  EXPECT_EQ(show.calls()[0].ecx, kItem);
  EXPECT_EQ(show.calls()[0].args[0], 0x777u);
  EXPECT_EQ(show.calls()[0].args[1], 0x0300002Eu);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(slots.calls()[i].ecx, kItem);
    EXPECT_EQ(slots.calls()[i].args[0], i);
    EXPECT_EQ(slots.calls()[i].args[1], 6u);
    EXPECT_EQ(slots.calls()[i].args[2], 1u);
  }
  EXPECT_EQ(rate.calls()[0].arg_f32(0), 60.0f);
  EXPECT_EQ(motion_init.calls()[0].ecx, kMotion);
  EXPECT_EQ(slot83.calls()[0].ecx, kChar);
  EXPECT_EQ(slot83.calls()[0].args[0], kChar + 1020);
  EXPECT_EQ(f72.calls()[0].ecx, guest_data::GameProgressRecord);
  EXPECT_EQ(f72.calls()[0].arg_f32(0), 10.0f);
  EXPECT_EQ(state.calls()[0].args[0], 1u);
  EXPECT_EQ(state.calls()[0].args[1], 5u);
  EXPECT_EQ(state.calls()[0].args[2], 0u);
  EXPECT_EQ(mask.calls()[0].ecx, kScene);
  EXPECT_EQ(mask.calls()[0].args[0], guest_data::AssetManager);
  EXPECT_EQ(mask.calls()[0].args[1], 37u);
  EXPECT_EQ(init.calls()[0].ecx, kChar);
  EXPECT_EQ(init.calls()[0].ret, kTestReturn);  // a tail jump: it returns to the set-up's caller
}

TEST_F(CharacterCSetupTest, FieldsGetTheirStartingValues) {
  call_this(CharacterC_Setup, kChar);
  // Pairs a byte offset in the character with the raw word expected there. Floats are given as bit
  // patterns: 0x3F800000 is 1.0, 0x3E4CCCCD is 0.2 and 0x3E19999A is 0.15.
  struct Word {
    uint32_t off;
    uint32_t value;
  };
  const Word words[] = {
      {564, 0x3F800000u}, {1356, 0}, {1360, 0}, {1352, 3}, {592, 0}, {1636, 0}, {1712, 0}, {1724, 0},
      {1744, 0}, {1748, 0}, {1752, 0}, {1756, 0}, {1760, 0}, {1764, 0}, {1768, 0}, {1772, 0}, {1848, 0},
      {1852, 0}, {1856, 0}, {1908, 0}, {1912, 0}, {1960, 0}, {3336, 0}, {1716, 0x3E4CCCCDu},
      {1720, 0x3E4CCCCDu}, {1728, 0x3E19999Au}, {1732, 0x3E4CCCCDu}, {1736, 0x3E4CCCCDu}, {1808, 4321},
      {2032, 1}, {1336, 10}, {1344, kScene}, {4856, 0}, {4860, 0}, {4880, 0}, {4984, 0}, {4988, 0},
      {4992, 0}, {4996, 0}, {5000, 50}, {5004, 160}, {5008, 0}, {5012, 0}, {5016, 0}, {5020, 0}, {5024, 0},
  };
  // The offset is added to the failure message, since the loop would otherwise not tell which
  // field was wrong.
  for (const Word& w : words) EXPECT_EQ(ld32(kChar + w.off), w.value) << w.off;
  // Checked as a byte because the set-up stores a single byte here. The three bytes after it keep
  // the 0xCD pattern, so a word read would not give 0.
  EXPECT_EQ(ld8(kChar + 1368), 0u);
  for (uint32_t off : {2100u, 2132u, 2148u, 2228u, 2292u}) {
    EXPECT_EQ(floats_at(kChar + off, 4), (std::vector<float>{0, 0, 0, 0})) << off;
  }
  for (uint32_t off : {2244u, 2260u, 2276u}) {
    EXPECT_EQ(floats_at(kChar + off, 4), (std::vector<float>{0, 1, 0, 0})) << off;
  }
  EXPECT_EQ(floats_at(kChar + 2164, 4), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(floats_at(kChar + 2180, 4), (std::vector<float>{5, 6, 7, 8}));
  EXPECT_EQ(ld32(kScene + 376), 0x09000068u);
  EXPECT_EQ(ld32(kScene + 384), 2u);
  // The scale is stored in the order w, x, y, z but lies in memory as x, y, z, w.
  EXPECT_EQ(floats_at(kScene + 232, 4), (std::vector<float>{3, 3, 3, 0}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(ld8(kItem + 124), 19u);
  EXPECT_EQ(ld32(kItem + 132), kChar + 1640);
  // Holds only if the motion record was linked to the scene object, since the set-up finds it
  // through that link.
  EXPECT_EQ(ldf32(kMotion + 128), 0.5f);
}

TEST_F(CharacterCSetupTest, PointStartEntersState102AndClearsTheDerivedBit) {
  st8(guest_data::ObjectTableCursorFlags, 0x03);
  auto& query = fake(guest_addr::PointListQuery_Init, "QueryInit").pops(16).returns(3);
  // The action has to be repeated: the new fake replaces the one that wrote 2028, and the state is
  // checked there below.
  auto& state = fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12).does(
      [](GuestContext&, const FakeCall& k) { st32(k.ecx + 2028, k.args[0]); });
  EXPECT_EQ(call_this(CharacterC_Setup, kChar), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // ASSERT ends the test on a wrong count, before the lines below index into the recorded calls.
  ASSERT_EQ(query.calls().size(), 1u);
  EXPECT_EQ(query.calls()[0].ecx, kChar + 4884);
  EXPECT_EQ(query.calls()[0].args[0], 0x55000007u);
  EXPECT_EQ(query.calls()[0].args[1], 0u);
  ASSERT_EQ(state.calls().size(), 2u);
  // Index 1 is the second state change; the first is the ordinary entry into state 1.
  EXPECT_EQ(state.calls()[1].args[0], 102u);
  EXPECT_EQ(state.calls()[1].args[1], 0u);
  EXPECT_EQ(ld32(kChar + 2028), 102u);
  EXPECT_EQ(ld32(kChar + 1360), 0x20u);
  // One bit is gone: 0xFFFFFFFF & ~0x2000 = 0xFFFFDFFF.
  EXPECT_EQ(ld32(guest_data::ProgressDerivedBits), 0xFFFFDFFFu);
  EXPECT_EQ(call_log().back(), "InitControls");
}

TEST_F(CharacterCSetupTest, PointStartWithoutASegmentStaysInState1AndFinishes) {
  st8(guest_data::ObjectTableCursorFlags, 0x01);
  // 0xFFFFFFFF is the answer for a list without a usable segment. The point start is then dropped,
  // but the set-up still succeeds.
  fake(guest_addr::PointListQuery_Init, "QueryInit").pops(16).returns(0xFFFFFFFFu);
  EXPECT_EQ(call_this(CharacterC_Setup, kChar), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kChar + 2028), 1u);
  EXPECT_EQ(ld32(kChar + 1360), 0u);
  EXPECT_EQ(ld32(guest_data::ProgressDerivedBits), 0xFFFFFFFFu);
  // The scale and the motion factor are written after the point start branch, so these two checks
  // show that the rest of the set-up ran.
  EXPECT_EQ(floats_at(kScene + 232, 4), (std::vector<float>{3, 3, 3, 0}));
  EXPECT_EQ(ldf32(kMotion + 128), 0.5f);
}

}  // namespace character_c_setup_test
