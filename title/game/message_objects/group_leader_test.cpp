/*
 * Runs the group leader's guest routines one at a time against faked title calls, then checks EAX,
 * the object's fields and the calls made. The fixture lays the object, the character and their
 * scene objects out at fixed guest addresses and publishes the character and screen pointers the
 * routines look up. A test writes fields by byte offset, registers its fakes, and calls the
 * routine; the number returned by the call is compared with the argument bytes popped. The tests
 * of state changes also fill in the jump tables, with the routine's own address plus a block's
 * offset, so they choose the block for a state themselves.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/game_state_object.h"

namespace group_leader_test {

using Log = std::vector<std::string>;

// Each address starts a block of its own, at least 0x1000 bytes long, so fields at offsets up to
// 1428 and virtual slots up to 130 (byte 520) do not run into the next object.
constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kCharacter = 0x530000;
constexpr uint32_t kCharacterVtable = 0x531000;
constexpr uint32_t kCharacterScene = 0x532000;
constexpr uint32_t kHud = 0x533000;

// Gives the tests a leader wired to its scene object and to the active character. Routines called
// outside the one under test still have to be faked by each test.
class GroupLeaderTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kSelf, kVtable);
    // Word 4 of an object holds its scene object, from which the set-up test has positions read
    // and the yaw written.
    st32(kSelf + 4, kScene);
    st32(guest_data::ActiveCharacter, kCharacter);
    put_object(kCharacter, kCharacterVtable);
    st32(kCharacter + 4, kCharacterScene);
    st32(guest_data::ActiveCharacterSceneObject, kCharacterScene);
    st32(guest_data::GameStateInGameScreen, kHud);
    // A clock other than zero makes a stored clock reading stand out from untouched memory.
    put_floats(guest_data::GameClock, {4.0f});
  }
  // The fakes of the set-up's outside routines, for the marker given.
  void fake_setup_calls(uint32_t marker) {
    // `pops` gives the bytes of stack arguments a fake removes, 20 being five words. It has to
    // agree with the real routine, or the caller's stack would be off after the call.
    fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(0);
    fake(guest_addr::FindSmallObjectByKeys, "Find").pops(8).returns(0x540000);
    // The object found needs a working first virtual slot, because the code asks it for its type
    // descriptor and goes on to the record only when the answer is the zone control one.
    put_object(0x540000, 0x541000);
    st32(0x541000, 0x601000);
    fake(0x601000, "Descriptor").returns(guest_data::ZoneControlSmallObject_TypeDescriptor);
    fake(guest_addr::SmallObject_CallMember240WithId, "WithId").pops(12).returns(0xFFFFFFFF);
    fake(guest_addr::ZoneControl_AddKeyEntry, "AddKey");
    // Slots 37 and 83 are virtual calls on the leader itself, so they go into its own table, at
    // bytes 148 and 332.
    st32(kVtable + 4 * 37, 0x602000);
    st32(kVtable + 4 * 83, 0x603000);
    fake(0x602000, "Slot37").pops(8).returns(0);
    fake(0x603000, "Slot83").pops(4);
    fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
    fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
    fake(guest_addr::GameObject_RequestAnimation, "Anim").pops(4);
    fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
    fake(guest_addr::Object_EnsureSub212, "Keys").returns(0);
    fake(guest_addr::EventObjectBase_SetNormalCameraMode, "Normal");
    // The marker decides which phase the set-up resumes. A test can fake this routine again to
    // change it without repeating the rest.
    fake(guest_addr::SmallObject_GetRecordValue, "Record").returns(marker);
  }
  // Sets only the current and pending words. The previous state (1392), the planned state (1396)
  // and the settled byte (1400) keep what an earlier step left, so a test that depends on them
  // sets them itself.
  void states(int32_t current, int32_t pending) {
    st32(kSelf + 1384, static_cast<uint32_t>(current));
    st32(kSelf + 1388, static_cast<uint32_t>(pending));
  }
};

TEST_F(GroupLeaderTest, ConstructAndTheListedStates) {
  fake(guest_addr::EventObjectBase_Construct, "Base");
  EXPECT_EQ(call_this(GroupLeaderObject_Construct, kSelf), 0);
  EXPECT_EQ(c.g_eax, kSelf);
  EXPECT_EQ(ld32(kSelf), guest_data::GroupLeaderObject_vtable);
  // Three timers, each with its clock word 4 bytes after the seconds; all must hold the 4.0 put in
  // the clock by the fixture.
  for (uint32_t t : {1332u, 1412u, 1420u}) EXPECT_EQ(ldf32(kSelf + t + 4), 4.0f);
  EXPECT_EQ(call_this(GroupLeaderObject_GetClassDescriptor, kSelf), 0);
  EXPECT_EQ(c.g_eax, guest_data::GroupLeaderObject_TypeDescriptor);
  st8(kSelf + 1323, 7);
  EXPECT_EQ(call_this(GroupLeaderObject_GetByte1323, kSelf, 0u), 4);
  EXPECT_EQ(c.al(), 7u);  // AL alone is the answer
  // Phase 1's list {5, 6, 7}; phase 0's list has no entries.
  put_words(guest_data::GroupLeaderObject_StateLists, {0, 0x560000, 3, 0x561000});
  // The table holds a count and a list address for each phase: {0, 0x560000} for phase 0 and {3,
  // 0x561000} for phase 1.
  put_words(0x561000, {5, 6, 7});
  put_words(0x560000, {42});
  st32(kSelf + 1028, 1);
  st32(kSelf + 1408, 0);
  std::vector<uint32_t> got;
  // The index at 1408 moves on before the list is read, so from 0 the first id is 6, not 5. It
  // runs 1, 2, 0, 1, giving 6, 7, 5, 6.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(call_this(GroupLeaderObject_NextListedId, kSelf), 0);
    got.push_back(c.g_eax);
  }
  EXPECT_EQ(got, (std::vector<uint32_t>{6, 7, 5, 6}));
  // With a count of 0 the first word of the list is returned all the same, and the index, left at
  // 1 by the loop, goes back to 0.
  st32(kSelf + 1028, 0);
  EXPECT_EQ(call_this(GroupLeaderObject_NextListedId, kSelf), 0);
  EXPECT_EQ(c.g_eax, 42u);
  EXPECT_EQ(ld32(kSelf + 1408), 0u);
}

TEST_F(GroupLeaderTest, CreateRunsUnderTheExceptionFrame) {
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0x580000);
  fake(guest_addr::EventObjectBase_Construct, "Base");
  // The first word at the FS base heads the chain of exception frames. It must be the same after
  // the call, which shows that the frame pushed during creation was taken off again.
  uint32_t fs0 = ld32(c.g_fs_base);
  EXPECT_EQ(icall_std(guest_addr::GroupLeaderObject_CreateEntry), 0);
  EXPECT_EQ(c.g_eax, 0x580000u);
  EXPECT_EQ(ld32(0x580000), guest_data::GroupLeaderObject_vtable);
  EXPECT_EQ(ld32(c.g_fs_base), fs0);
  // When the allocation gives 0 the answer is 0, and no object is built at that address.
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  EXPECT_EQ(icall_std(guest_addr::GroupLeaderObject_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(GroupLeaderTest, RequestRule) {
  struct Case { int32_t current, pending, s; uint32_t keep; uint32_t eax; int32_t pending_after; uint8_t settled; };
  // In order: 20 and 21 refused from states 9 and 10, 22 accepted from 9, 30 refused over a locked
  // 29, a repeat of the pending 5 refused, 6 accepted with `keep` so the settled byte stays 1, and
  // a request for the current state accepted with nothing written.
  const Case cases[] = {
      {9, 1, 20, 0, 0, 1, 1},   {10, 1, 21, 0, 0, 1, 1}, {9, 1, 22, 0, 1, 22, 0}, {1, 29, 30, 0, 0, 29, 1},
      {1, 5, 5, 0, 0, 5, 1},    {1, 5, 6, 1, 1, 6, 1},   {6, 1, 6, 0, 1, 1, 1},
  };
  for (const Case& k : cases) {
    states(k.current, k.pending);
    // Starts at 1 in each case, so a 0 afterwards can only come from the request.
    st8(kSelf + 1400, 1);
    EXPECT_EQ(call_this(GroupLeaderObject_RequestState, kSelf, static_cast<uint32_t>(k.s), k.keep), 8);
    EXPECT_EQ(c.g_eax, k.eax) << k.current << " " << k.pending << " " << k.s;
    EXPECT_EQ(lds32(kSelf + 1388), k.pending_after);
    EXPECT_EQ(ld8(kSelf + 1400), k.settled);
  }
}

TEST_F(GroupLeaderTest, TouchAndPace) {
  fake(guest_addr::CountdownTimer_TickRunning, "Running").returns(0);
  constexpr uint32_t kOther = 0x540000;
  struct Case { uint32_t flags; int32_t current, pending; uint32_t eax; int32_t pending_after; };
  // Flags 10 is 8 and 2 together: with 21 already pending, both requests fail and the answer is 0.
  // Flags 8 from state 9 is stopped by the rule for 9 and 10, and flags 0 asks for nothing.
  for (const Case& k : {Case{8, 1, 1, 1, 21}, Case{2, 1, 1, 1, 20}, Case{10, 1, 21, 0, 21}, Case{8, 9, 1, 0, 1},
                        Case{0, 1, 1, 0, 1}}) {
    states(k.current, k.pending);
    st32(kOther + 64, k.flags);
    EXPECT_EQ(call_this(GroupLeaderObject_OnTouch, kSelf, kOther), 4);
    EXPECT_EQ(c.g_eax, k.eax) << k.flags;
    EXPECT_EQ(lds32(kSelf + 1388), k.pending_after);
  }
  // Byte 1324 is the busy byte. These flags were accepted in the first case above, so the 0 now
  // comes from this byte alone.
  st8(kSelf + 1324, 1);
  states(1, 1);
  st32(kOther + 64, 8);
  EXPECT_EQ(call_this(GroupLeaderObject_OnTouch, kSelf, kOther), 4);
  EXPECT_EQ(c.g_eax, 0u);
  states(1, 1);
  // The busy byte is still set here, which shows that the paced request does not depend on it.
  EXPECT_EQ(call_this(GroupLeaderObject_RequestStateEvery1_5s, kSelf), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kSelf + 1388), 14u);
  EXPECT_EQ(ldf32(kSelf + 1332), 1.5f);
}

TEST_F(GroupLeaderTest, ApplyLeavesAndEntersThroughTheTables) {
  const uint32_t b = guest_addr::GroupLeaderObject_ApplyPendingState;
  // Leave: states 20..36 all take the planned-state block (entry 0).
  st32(guest_data::GroupLeaderObject_ApplyPendingState_LeaveTable, b + 0x44);
  // Enter: every state 3..36 takes the 0x090001B2 block except 31 (the final block).
  for (uint32_t i = 0; i <= 33; ++i) st32(guest_data::GroupLeaderObject_ApplyPendingState_EnterTable + 4 * i, b + 0x233);
  // The table begins at state 3, so state 31 is entry 28, at byte 112.
  st32(guest_data::GroupLeaderObject_ApplyPendingState_EnterTable + 4 * (31 - 3), b + 0x63D);
  auto& restart = fake(guest_addr::GameObject_RestartAnimation, "Restart").pops(4);
  // Equal states return before either table is read, hence no restart is counted.
  states(5, 5);
  EXPECT_EQ(call_this(GroupLeaderObject_ApplyPendingState, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(restart.count(), 0u);
  // 1 -> 7: no leave block below 20; pending back to rest; the block restarts 0x090001B2.
  states(1, 7);
  // Cleared first, so the 1 found afterwards was written by the change of state.
  st8(kSelf + 1400, 0);
  EXPECT_EQ(call_this(GroupLeaderObject_ApplyPendingState, kSelf), 0);
  EXPECT_EQ(ld32(kSelf + 1384), 7u);
  EXPECT_EQ(ld32(kSelf + 1388), 1u);
  EXPECT_EQ(ld32(kSelf + 1392), 1u);
  EXPECT_EQ(ld8(kSelf + 1400), 1u);
  EXPECT_EQ(restart.call(0).args[0], 0x090001B2u);
  // 22 -> 8 through the planned-state leave: the planned state 12 becomes current.
  states(22, 8);
  // 12 differs from the state being left, 22, so it replaces the pending 8 before the enter step
  // reads it.
  st32(kSelf + 1396, 12);
  EXPECT_EQ(call_this(GroupLeaderObject_ApplyPendingState, kSelf), 0);
  EXPECT_EQ(ld32(kSelf + 1384), 12u);
  // Byte 1323 records that a state was left through the planned-state block.
  EXPECT_EQ(ld8(kSelf + 1323), 1u);
  // Into a locked state: the pending state stays.
  states(1, 30);
  EXPECT_EQ(call_this(GroupLeaderObject_ApplyPendingState, kSelf), 0);
  EXPECT_EQ(ld32(kSelf + 1388), 30u);
  // A state outside 3..36 runs the rest block: from 5 it restarts the base timer.
  auto& anim = fake(guest_addr::GameObject_RequestAnimation, "Anim").pops(4);
  // 2 less 3 wraps to a huge index, so the table is passed over. The previous state 5 lies within
  // 3 to 11, the range that sets the base timer at 1272 to 1 second.
  states(5, 2);
  EXPECT_EQ(call_this(GroupLeaderObject_ApplyPendingState, kSelf), 0);
  EXPECT_EQ(ldf32(kSelf + 1272), 1.0f);
  EXPECT_EQ(anim.call(0).args[0], 0x0900018Bu);
  EXPECT_EQ(ld8(kSelf + 1325), 1u);
}

TEST_F(GroupLeaderTest, TheFinalBlockClosesTheEncounter) {
  const uint32_t b = guest_addr::GroupLeaderObject_ApplyPendingState;
  st32(guest_data::GroupLeaderObject_ApplyPendingState_EnterTable + 4 * (31 - 3), b + 0x63D);
  auto& hud = fake(guest_addr::ScreenObject_SetByte585Word616, "Hud").pops(8);
  auto& flag = fake(guest_addr::SetProgressFlag, "Flag").pops(4);
  fake(guest_addr::AreaFlags_Set, "Area").pops(12);
  // The pose is set through virtual slot 130 of the character, so its fake has to be entered in
  // the character's table.
  st32(kCharacterVtable + 4 * 130, 0x600000);
  fake(0x600000, "Pose").pops(4);
  fake(guest_addr::ScreenGroup_ApplyTimed, "Timed").pops(8);
  auto& rate = fake(guest_addr::ScriptCmd_SetTransitionRateNegative, "Rate").pops(4);
  // State 1 has no leave block, so every call in the log comes from the final block.
  states(1, 31);
  // Starts with another bit set, to show that 0x20 is added and not stored over it: 1 becomes
  // 0x21.
  st32(guest_data::ProgressDerivedBits, 1);
  EXPECT_EQ(call_this(GroupLeaderObject_ApplyPendingState, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (Log{"Hud", "Flag", "Area", "Pose", "Timed", "Rate"}));
  // 35 and not 31: the lock would have kept 31 pending, but the block writes its own value over
  // it.
  EXPECT_EQ(ld32(kSelf + 1388), 35u);
  EXPECT_EQ(flag.call(0).args[0], 0x44000083u);
  EXPECT_EQ(ld32(guest_data::ProgressDerivedBits), 0x21u);
  EXPECT_EQ(ld32(kSelf + 952) & 1, 1u);
  EXPECT_EQ(rate.call(0).args[0], 30u);
  EXPECT_EQ(hud.call(0).args[0], 0u);
}

// The offset to the character stays on the x87 stack into the yaw: with this object at (-3.9, 0,
// 5.6) and the character at (-1.2, 0, 1.55) the yaw is 0xBF168757 at 0x037F (0xBF168756 with the
// offset rounded to floats, and at 0x007F). Worked out with exact fractions for the differences
// and the double arctangent.
TEST_F(GroupLeaderTest, SetupFacesTheCharacterFromTheUnroundedOffset) {
  // The control word sets the x87 precision: 0x037F keeps 64-bit significands and 0x007F rounds
  // each result to 24 bits, which is enough to move the yaw by one unit in the last place.
  const struct {
    uint16_t cw;
    uint32_t yaw;
  } cases[] = {{0x037F, 0xBF168757u}, {0x007F, 0xBF168756u}};
  fake_setup_calls(0x4A000022);
  // The offset comes to (2.7, 0, -4.05). Its ratio is -2/3, and the arctangent of that is about
  // -0.588, the yaw expected in both cases apart from the last bit.
  put_floats(kScene + 200, {-3.9f, 0.0f, 5.6f, 1.0f});
  put_floats(kCharacterScene + 200, {-1.2f, 0.0f, 1.55f, 1.0f});
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    // Bit 0 of this word makes the set-up stop early, so it is cleared before each run to be sure
    // the yaw is worked out again.
    st32(kSelf + 952, 0);
    call_this(GroupLeaderObject_Setup, kSelf);
    EXPECT_EQ(ld32(kScene + 220), k.yaw) << std::hex << k.cw;
  }
}

TEST_F(GroupLeaderTest, SetupResumesThePhaseOfTheMarker) {
  fake_setup_calls(0x4A000022);
  struct Case { uint32_t marker; uint32_t phase; };
  // The three markers follow each other and stand for phases 0, 1 and 2.
  for (const Case& k : {Case{0x4A000022, 0}, Case{0x4A000023, 1}, Case{0x4A000024, 2}}) {
    fake(guest_addr::SmallObject_GetRecordValue, "Record").returns(k.marker);
    st32(kSelf + 952, 0);
    EXPECT_EQ(call_this(GroupLeaderObject_Setup, kSelf), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(ld32(kSelf + 1028), k.phase);
    // A resumed phase leaves state 36 pending and the settled byte cleared while the current state
    // is still 1; the change itself is left to a later apply.
    EXPECT_EQ(ld32(kSelf + 1388), 36u);
    EXPECT_EQ(ld8(kSelf + 1400), 0u);
    EXPECT_EQ(ld32(kSelf + 1384), 1u);
    EXPECT_EQ(ldf32(kHud + 588), 1.0f);
    EXPECT_EQ(ld32(kSelf + 1380), 0xFFFFFFFFu);
  }
  // Far away without a marker: the rest state and the rest object.
  fake(guest_addr::SmallObject_GetRecordValue, "Record").returns(0x4A000028);
  // The limit is 100 and the faked squared distance 200, which puts the character out of range.
  // The marker 0x4A000028 is none of the three that resume a phase.
  put_floats(guest_data::Float_317F4C, {100.0f});
  fake(guest_addr::DistanceSquaredFromActiveCharacter, "Distance").returns_st0(200.0);
  auto& create = fake(guest_addr::CreateTypedObject, "Create");
  EXPECT_EQ(call_this(GroupLeaderObject_Setup, kSelf), 0);
  EXPECT_EQ(ld32(kSelf + 1388), 1u);
  EXPECT_EQ(create.call(0).args[1], 0x04000110u);
  // Finished before: only the slot-4 resource, -1.
  auto& data = fake(guest_addr::RegisteredObject_GetResourceData, "Data").pops(8);
  // The same bit the final block sets. With it, the set-up asks for resource 4 and returns -1 in
  // place of 2.
  st32(kSelf + 952, 1);
  EXPECT_EQ(call_this(GroupLeaderObject_Setup, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(data.call(0).args[0], 4u);
}

TEST_F(GroupLeaderTest, MarkedShapeSwitchesOnce) {
  fake(guest_addr::FindSmallObjectByKeys, "Find").pops(8).returns(0x540000);
  std::vector<float> at;
  // The four floats are read during the call, because the argument is only an address and the
  // memory behind it may be reused once the routine returns.
  auto& nearest = fake(guest_addr::SmallObject_GetNearestRegion, "Nearest").pops(8).does([&](GuestContext& g, const FakeCall& k) {
    for (uint32_t i = 0; i < 4; ++i) at.push_back(ldf32(k.args[0] + 4 * i));
    EXPECT_EQ(k.arg_f32(1), 5.0f);
    g.g_eax = 0x550000;
  });
  st8(kSelf + 1428, 0);
  // The top bit is set beforehand, so the checks show that only bit 0 is switched: 0x80 to 0x81
  // and back.
  st8(0x550000 + 4, 0x80);
  // The second call finds byte 1428 set and does not look the shape up again, so the count stays
  // 1. Clearing resets the byte, which allows another marking.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(call_this(GroupLeaderObject_SetMarkedShapeFlag, kSelf), 0);
  EXPECT_EQ(nearest.count(), 1u);
  EXPECT_EQ(at, (std::vector<float>{-237.0f, 24.0f, -127.0f, 0.0f}));
  EXPECT_EQ(ld8(0x550000 + 4), 0x81u);
  EXPECT_EQ(call_this(GroupLeaderObject_ClearMarkedShapeFlag, kSelf), 0);
  EXPECT_EQ(ld8(0x550000 + 4), 0x80u);
  EXPECT_EQ(ld8(kSelf + 1428), 0u);
}

TEST_F(GroupLeaderTest, EndUnlinksAndHandsOverToTheBase) {
  // With no shape marked, ending has no flag to clear, and the log below holds no lookup of a
  // shape.
  st8(kSelf + 1428, 0);
  fake(guest_addr::EventObjectBase_LeaveFocusCamera, "Leave");
  auto& group = fake(guest_addr::ListenerRegistry_NotifyGroup, "Group").pops(8);
  auto& unlink = fake(guest_addr::ListNode_Unlink, "Unlink");
  fake(guest_addr::Object_EnsureSub212, "Keys").returns(0x560000);
  auto& set = fake(guest_addr::KeyValueArray_Set, "Set").pops(8);
  auto& end = fake(guest_addr::EventObjectBase_EndAndRelease, "BaseEnd").returns(2);
  EXPECT_EQ(call_this(GroupLeaderObject_End, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The order matters: the listeners are told and the node is unlinked before the base routine,
  // which ends and releases the object, runs last.
  EXPECT_EQ(call_log(), (Log{"Leave", "Group", "Unlink", "Keys", "Set", "Set", "BaseEnd"}));
  EXPECT_EQ(group.call(0).args[1], 2u);
  EXPECT_EQ(unlink.call(0).ecx, kSelf + 884);
  EXPECT_EQ(set.call(0).args[0], 0x17000007u);
  EXPECT_EQ(set.call(1).args[0], 0x17000009u);
  EXPECT_EQ(set.call(1).args[1], 0u);
  // The base routine sees the test's own return address, so it is reached by a jump and its answer
  // 2 goes straight back to the caller.
  EXPECT_EQ(end.call(0).ret, kTestReturn);
}

TEST_F(GroupLeaderTest, PhaseMarkerOfTheResourceSet) {
  // Nothing found gives -1, the first of the two ways to have no marker.
  fake(guest_addr::FindSmallObjectByKeys, "Find").pops(8).returns(0);
  EXPECT_EQ(call_this(GroupLeaderObject_GetResourceSetValue, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  fake(guest_addr::FindSmallObjectByKeys, "Find").pops(8).returns(0x540000);
  put_object(0x540000, 0x541000);
  st32(0x541000, 0x600000);
  // An object is found but its type descriptor is not the zone control one, so its record is not
  // read and the answer is again -1.
  auto& desc = fake(0x600000, "Descriptor").returns(0);
  EXPECT_EQ(call_this(GroupLeaderObject_GetResourceSetValue, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  desc.returns(guest_data::ZoneControlSmallObject_TypeDescriptor);
  auto& record = fake(guest_addr::SmallObject_GetRecordValue, "Record").returns(0x4A000023);
  EXPECT_EQ(call_this(GroupLeaderObject_GetResourceSetValue, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0x4A000023u);
  // The record is read from the object found, not from the leader, and the return address shows
  // that the call is a jump whose result is passed on unchanged.
  EXPECT_EQ(record.call(0).ecx, 0x540000u);
  EXPECT_EQ(record.call(0).ret, kTestReturn);
}

}  // namespace group_leader_test
