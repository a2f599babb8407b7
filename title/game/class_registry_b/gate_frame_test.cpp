/*
 * Drives the gate's message, frame-step and update routines against hand-built guest memory and
 * checks what they store, return and call. The fixture links gate, character, scene objects,
 * record and camera by pointer; a test then writes the fields that pick a branch, fakes the
 * callees, runs one routine and reads back memory, EAX and recorded arguments. Memory persists
 * between calls within a test, so two-step cases build on what the first call left, and loops must
 * reset whatever a pass changes. Several loops feed answers 0, 1 and 0x100 to pin that a callee's
 * result counts in AL alone, and others vary the x87 control word to pin rounding.
 */
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/game_world_entities_8.h"

namespace gate_frame_test {

// The bases lie 0x10000 apart, well beyond the largest field offset used here (4968), so a store
// into one object cannot land in its neighbour. Keep that spacing when adding another object.
constexpr uint32_t kGate = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kCharacter = 0x520000;
constexpr uint32_t kCharScene = 0x530000;
constexpr uint32_t kRecord = 0x540000;
constexpr uint32_t kOwner = 0x550000;
constexpr uint32_t kCamera = 0x560000;
constexpr uint32_t kMessage = 0x570000;
constexpr uint32_t kCharVtable = 0x580000;

// Builds the pointer chains the routines walk: gate to its scene object at +4, active character to
// its scene object at +4 and on to the record at +328, and camera owner to the camera at +1208.
// Tests override fields afterwards, so anything set here is a default.
class GateFrameTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kGate + 4, kScene);
    put_object(kCharacter, kCharVtable);
    // The link is written after put_object, so it holds whatever that helper does to the
    // character's memory.
    st32(kCharacter + 4, kCharScene);
    st32(kCharScene + 328, kRecord);
    st32(guest_data::ActiveCharacter, kCharacter);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCamera);
    // Virtual slots are four bytes wide, so slot 126 sits at byte 504 of the table. The address
    // stored there has to match the one given to fake, or the indirect call would miss it.
    st32(kCharVtable + 4 * 126, 0x600000);
    fake(0x600000, "Slot126").pops(4);
    // Kinds 1..8 map to case 0 (leave a normal kind) except kind 6 (case 1).
    for (uint32_t k = 0; k < 8; ++k) st8(guest_data::LinkFlagObjectB_OnMessage_CaseIndex + k, k == 5 ? 1 : 0);
    // The index bytes above pick one of these two entries, and the entries are code addresses
    // inside the routine itself. Kind 2 reads byte 1, gets case 0 and goes to +0x100; kind 6 reads
    // byte 5, gets case 1 and goes to +0x200. If the body of OnMessage moves, these offsets have
    // to follow.
    st32(guest_data::LinkFlagObjectB_OnMessage_JumpTable, guest_addr::LinkFlagObjectB_OnMessage + 0x100);
    st32(guest_data::LinkFlagObjectB_OnMessage_JumpTable + 4, guest_addr::LinkFlagObjectB_OnMessage + 0x200);
  }
};

// Sends the same message twice to cover a swap that spans calls. With resources not ready the
// first call saves kind 2, requests kind 6 and marks the request at gate +1068; with them ready
// the second call performs the swap, rebuilds the camera and clears the mark.
TEST_F(GateFrameTest, SwapWaitsForResourcesThenKeepsTheCamera) {
  st32(kCharacter + 1352, 2);
  st32(kMessage + 12, 0x1600001B);
  auto& flag = fake(guest_addr::SetProgressFlag, "Flag").pops(4);
  auto& acquire = fake(guest_addr::AcquireCharacterResources, "Acquire").pops(4);
  auto& ready = fake(guest_addr::AreCharacterResourcesReady, "Ready").pops(4).returns(0);
  // The 8 matches the two argument words the routine removes from the stack, whereas its own
  // answer is read from EAX: 1 while the swap is still waiting, 0 once it is done.
  EXPECT_EQ(call_this(LinkFlagObjectB_OnMessage, kGate, kMessage, 0u), 8);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(guest_data::SavedCharacterKind), 2u);
  EXPECT_EQ(flag.call(0).args[0], 0x4400007Au);
  EXPECT_EQ(acquire.call(0).ecx, guest_data::CharacterResourceHolder);
  EXPECT_EQ(acquire.call(0).args[0], 6u);
  EXPECT_EQ(ld8(kGate + 1068), 1u);
  // Ready on the next call: no second request; the follow camera keeps its vectors.
  ready.returns(1);
  st32(kCamera + 988, 0x11);
  // Only the first word of the first vector and the last word of the second are marked. They
  // should come back as words 0 and 7 of the later set call, which shows that both four-word
  // vectors pass through whole and in order.
  fake(guest_addr::Camera_GetSavedViewVectors, "GetVectors").pops(8).does([](GuestContext&, const FakeCall& k) {
    st32(k.args[0], 0xA1);
    st32(k.args[1] + 12, 0xB4);
  });
  // Here the two vectors travel by value, so the callee removes 2 x 16 = 32 bytes, against the 8
  // bytes of two pointers for the getter.
  auto& set = fake(guest_addr::Camera_SetViewVectors, "SetVectors").pops(32);
  auto& swap = fake(guest_addr::RespawnActiveCharacterAsKind, "Swap");
  auto& cam = fake(guest_addr::CameraCreateByType, "Camera");
  call_this(LinkFlagObjectB_OnMessage, kGate, kMessage, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  // The count is still 1 after two messages, so the second call went on from the pending request
  // without making a new one.
  EXPECT_EQ(acquire.count(), 1u);
  EXPECT_EQ(swap.call(0).args[0], 6u);
  EXPECT_EQ(cam.call(0).args[0], 0x11u);
  EXPECT_EQ(cam.call(0).args[2], kScene);
  EXPECT_EQ(set.call(0).args[0], 0xA1u);
  EXPECT_EQ(set.call(0).args[7], 0xB4u);
  EXPECT_EQ(ld8(kRecord + 8) & 3u, 3u);
  EXPECT_EQ(ld8(kGate + 1068), 0u);
}

// Repeats the ride message to show that the item's mode is set once, with +1044 left at 1. A
// different message, 0x16000004, then raises bit 0 of +1072 and is remembered at +588; those are
// the two fields EndRide later clears.
TEST_F(GateFrameTest, RideMessageSwitchesTheItemOnce) {
  st32(kMessage + 12, 0x1600001A);
  st32(kGate + 1088, 0x590000);
  auto& mode = fake(guest_addr::ModelItem_SetMode, "Mode").pops(4);
  fake(guest_addr::CameraCreateByType, "Camera");
  call_this(LinkFlagObjectB_OnMessage, kGate, kMessage, 0u);
  call_this(LinkFlagObjectB_OnMessage, kGate, kMessage, 0u);
  // ASSERT rather than EXPECT, because the next line indexes the first recorded call and has no
  // meaning if there was none.
  ASSERT_EQ(mode.count(), 1u);
  EXPECT_EQ(mode.call(0).args[0], 1u);
  EXPECT_EQ(ld32(kGate + 1044), 1u);
  st32(kMessage + 12, 0x16000004);
  call_this(LinkFlagObjectB_OnMessage, kGate, kMessage, 0u);
  EXPECT_EQ(ld32(kGate + 1072) & 1u, 1u);
  EXPECT_EQ(ld32(kGate + 588), 0x16000004u);
}

// The character stands 50 units from the gate on x, against 1 unit in the in-zone test. The step
// then resets the in-game screen, clears the engaged byte at +1020 and passes the linked ID from
// +1084, with 0, to the slot 480 call.
TEST_F(GateFrameTest, FrameStepOutsideTheZoneClearsTheMessage) {
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  st32(guest_data::GameStateInGameScreen, 0x5A0000);
  put_floats(kScene + 200, {0, 0, 0, 0});
  put_floats(kCharScene + 200, {50, 0, 0, 0});
  stf32(guest_data::FloatHundred, 100.0f);
  stf32(guest_data::Float_2F0DA4, 4.0f);
  stf32(guest_data::Float_2FD964, 1.0f);
  stf32(kGate + 1032, 1.5f);
  // Mode 2, so the frame step does not take the mode 0 body that the in-zone test reaches through
  // the jump table.
  st32(kGate + 1036, 2);
  st32(kGate + 1084, 0x77);
  st8(kGate + 1020, 1);
  fake(guest_addr::LinkFlagObjectB_RefreshGate, "Refresh");
  fake(guest_addr::ScreenGroup_IsCaptionShowing, "Shown").returns(1);
  auto& reset = fake(guest_addr::ScreenObject_ResetMember508, "Reset");
  auto& slot = fake(guest_addr::CallObjectSlot480ById, "Slot480");
  EXPECT_EQ(call_this(LinkFlagObjectB_FrameStep, kGate), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(reset.call(0).ecx, 0x5A0000u);
  EXPECT_EQ(ld8(kGate + 1020), 0u);
  EXPECT_EQ(slot.call(0).args[0], 0x77u);
  EXPECT_EQ(slot.call(0).args[1], 0u);
}

// The approach flag needs gate y + 3 above the character's y; the sum is an x87 value: 1 + 2^-23
// + 3 is above 4 with 53-bit precision but 4.0 once rounded to a float at 24 bits (worked out in
// exact arithmetic).
TEST_F(GateFrameTest, FrameStepComparesTheRaisedGateHeightUnrounded) {
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  st32(guest_data::GameStateInGameScreen, 0x5A0000);
  stf32(guest_data::FloatHundred, 100.0f);
  stf32(guest_data::FloatThree, 3.0f);
  stf32(guest_data::Float_2F0DA4, 0.0f);
  stf32(guest_data::Float_2FD964, 0.0f);
  st32(kGate + 1036, 2);
  fake(guest_addr::LinkFlagObjectB_RefreshGate, "Refresh");
  fake(guest_addr::ScreenGroup_IsCaptionShowing, "Shown").returns(0);
  fake(guest_addr::ScreenObject_ResetMember508, "Reset");
  fake(guest_addr::CallObjectSlot480ById, "Slot480");
  // The two control words differ only in the precision field: 0x037F keeps a 64-bit significand
  // and 0x007F a 24-bit one. Floats between 4 and 8 are 2^-21 apart, so the extra 2^-23 is a
  // quarter of a step and is rounded away at 24 bits, leaving 4.0 > 4.0, which is false.
  for (const auto& [cw, flagged] :
       {std::pair<uint16_t, uint32_t>{0x037F, 0x40}, std::pair<uint16_t, uint32_t>{0x007F, 0}}) {
    c.g_fpu_cw = cw;
    // Cleared on each pass, since the first one sets 0x40 and the second expects it absent.
    st32(kCharacter + 4968, 0);
    // Written as raw bits because the test depends on the exact neighbour of 1.0; its last
    // mantissa bit is the whole difference between the two outcomes.
    put_words(kScene + 200, {0, 0x3F800001u, 0, 0});  // y = 1 + 2^-23
    put_floats(kCharScene + 200, {0.0f, 4.0f, 0.0f, 0.0f});
    call_this(LinkFlagObjectB_FrameStep, kGate);
    EXPECT_EQ(ld32(kCharacter + 4968) & 0x40, flagged) << std::hex << cw;
  }
}

// The follow camera's pitch, K x the gate's first angle, is an x87 step before its store: with
// 0x2E19D48F x 0x10AC6759, a float denormal (worked out apart), 0x0019E63A through the 24-bit step
// at 0x007F and 0x0019E63B rounded once at 0x037F.
TEST_F(GateFrameTest, FrameStepFollowCameraPitchIsAnX87Product) {
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  st32(guest_data::GameStateInGameScreen, 0x5A0000);
  stf32(guest_data::FloatHundred, 100.0f);
  stf32(guest_data::Float_2F0DA4, 4.0f);
  st32(guest_data::FloatQuarter, 0x2E19D48Fu);
  st32(kScene + 216, 0x10AC6759u);
  fake(guest_addr::LinkFlagObjectB_RefreshGate, "Refresh");
  fake(guest_addr::ScreenGroup_IsCaptionShowing, "Shown").returns(0);
  fake(guest_addr::ScreenObject_ResetMember508, "Reset");
  fake(guest_addr::CallObjectSlot480ById, "Slot480");
  // Creating the camera has to leave type 0x11 in +988, as the pitch is stored for a follow camera
  // and the real creation routine is not run here.
  auto& cam = fake(guest_addr::CameraCreateByType, "Camera").does([](GuestContext&, const FakeCall&) {
    st32(kCamera + 988, 0x11);
  });
  // The results differ by one unit in the last place. At 0x007F the product is rounded to 24 bits
  // and then again on the store, where a denormal of this size has just 21 significant bits; at
  // 0x037F the rounding to 24 bits does not happen first.
  for (const auto& [cw, pitch] : {std::pair<uint16_t, uint32_t>{0x007F, 0x0019E63Au},
                                  std::pair<uint16_t, uint32_t>{0x037F, 0x0019E63Bu}}) {
    c.g_fpu_cw = cw;
    // Puts a different camera type back before each pass. Otherwise the 0x11 left by the first
    // pass would remain, and the creation count of 2 below could not be reached.
    st32(kCamera + 988, 1);
    call_this(LinkFlagObjectB_FrameStep, kGate);
    EXPECT_EQ(ld32(kCamera + 1012), pitch) << std::hex << cw;
  }
  EXPECT_EQ(cam.count(), 2u);
}

// Covers the release of a kind 6 rider with no resource child to go to: the timer answers 0 and
// the child lookup answers 0. The rider flag and the gate's bytes at +1020 and +1048 drop to 0,
// and the clock value 4.0 is stored at +1056.
TEST_F(GateFrameTest, UpdateReleasesTheRiderWhenTheTimerRunsOut) {
  st32(kCharacter + 1352, 6);
  st32(kGate + 1064, 1);
  st8(guest_data::RiderActive, 1);
  stf32(guest_data::GameClock, 4.0f);
  fake(guest_addr::LinkFlagObjectB_EndRide, "EndRide");
  fake(guest_addr::CountdownTimer_TickRunning, "Tick").returns(0);
  fake(guest_addr::RegisteredObject_GetResourceChild, "Child").pops(4).returns(0);
  // Starting from all ones shows that the release clears the two low bits and leaves the other
  // six: 0xFF becomes 0xFC.
  st8(kRecord + 8, 0xFF);
  st8(kCharacter + 4968, 1);
  call_this(LinkFlagObjectB_Update, kGate);
  EXPECT_EQ(ld8(guest_data::RiderActive), 0u);
  EXPECT_EQ(ld8(kGate + 1020), 0u);
  EXPECT_EQ(ld8(kGate + 1048), 0u);
  EXPECT_EQ(ldf32(kGate + 1052), 2.0f);
  EXPECT_EQ(ldf32(kGate + 1056), 4.0f);
  EXPECT_EQ(ld8(kRecord + 8), 0xFCu);
}


// Released at a resource child: the character's approach takes the child's point (w = 0) and
// removes that one word.
TEST_F(GateFrameTest, UpdateReleaseSendsTheRiderToTheChild) {
  constexpr uint32_t kChild = 0x5B0000;
  st32(kCharacter + 1352, 6);
  st32(kGate + 1064, 1);
  st8(guest_data::RiderActive, 1);
  // The fourth float is 9.0 on purpose: the approach must receive 0.0 there, which shows that w is
  // replaced and not copied from the child.
  put_floats(kChild + 4, {1.0f, 2.0f, 3.0f, 9.0f});
  fake(guest_addr::LinkFlagObjectB_EndRide, "EndRide");
  fake(guest_addr::CountdownTimer_TickRunning, "Tick").returns(0);
  fake(guest_addr::RegisteredObject_GetResourceChild, "Child").pops(4).returns(kChild);
  std::vector<float> point;
  auto& approach = fake(guest_addr::CharacterD_StartPointApproach, "Approach")
                       .does([&](GuestContext&, const FakeCall& k) { point = floats_at(k.args[0], 4); });
  call_this(LinkFlagObjectB_Update, kGate);
  ASSERT_EQ(approach.count(), 1u);
  EXPECT_EQ(approach.call(0).ecx, kCharacter);
  EXPECT_EQ(point, (std::vector<float>{1.0f, 2.0f, 3.0f, 0.0f}));
  EXPECT_EQ(ld8(guest_data::RiderActive), 0u);
}

// The carried rider rises only while the gate's timer is idle: the timer answers in AL alone.
TEST_F(GateFrameTest, UpdateRaisesTheCarriedRiderWhileTheTimerIsIdle) {
  constexpr uint32_t kRecordVtable = 0x5C0000;
  st32(kCharacter + 1352, 6);
  put_object(kRecord, kRecordVtable);
  // Slot 20 is at byte 80 of the record's table. The carried path calls it with one argument, so
  // the slot has to lead to a fake that removes four bytes.
  st32(kRecordVtable + 4 * 20, 0x5C1000);
  fake(0x5C1000, "RecordSlot20").pops(4);
  fake(guest_addr::LinkFlagObjectB_EndRide, "EndRide");
  auto& tick = fake(guest_addr::CountdownTimer_TickRunning, "Tick");
  stf32(guest_data::Float_2F7768, 0.5f);
  stf32(guest_data::BaseOverFrameRate, 2.0f);
  // The rise per update is 0.5 x 2.0 = 1.0, taking the offset at +1096 from -10 to -9. Answer 1
  // holds it at -10, while 0x100 has a zero low byte and so counts as idle and lets it rise.
  for (const auto& [answer, offset] : {std::pair<uint32_t, float>{0, -9.0f}, std::pair<uint32_t, float>{1, -10.0f},
                                       std::pair<uint32_t, float>{0x100, -9.0f}}) {
    tick.returns(answer);
    // Restored before each pass because an idle pass moves it; without this the third case would
    // depend on the earlier ones.
    stf32(kGate + 1096, -10.0f);
    call_this(LinkFlagObjectB_Update, kGate);
    EXPECT_EQ(ldf32(kGate + 1096), offset) << std::hex << answer;
    EXPECT_EQ(ld8(kGate + 1020), 0u);
  }
}

// Outside the rider's paths a gate whose timer has run out (AL = 0) disengages.
TEST_F(GateFrameTest, UpdateDisengagesWhenTheTimerHasRunOut) {
  st32(kCharacter + 1352, 2);
  fake(guest_addr::LinkFlagObjectB_EndRide, "EndRide");
  auto& tick = fake(guest_addr::CountdownTimer_TickRunning, "Tick");
  // Kind 2 reaches the "ready" body, which leaves the engaged byte alone.
  st8(guest_data::LinkFlagObjectB_Update_CaseIndex + 1, 0);
  // Kind 2 reads index byte 1, counting from kind 1, and the 0 stored there picks this first
  // entry, the code at +0x37D inside the routine.
  st32(guest_data::LinkFlagObjectB_Update_JumpTable, guest_addr::LinkFlagObjectB_Update + 0x37D);
  // The engaged byte is not reset between passes. The second case leaves 1 there, so the third
  // proves that 0x100 really clears it. The byte at +1021 ends as 1 in all three cases.
  for (const auto& [answer, engaged] : {std::pair<uint32_t, uint8_t>{0, 0}, std::pair<uint32_t, uint8_t>{1, 1},
                                        std::pair<uint32_t, uint8_t>{0x100, 0}}) {
    tick.returns(answer);
    call_this(LinkFlagObjectB_Update, kGate);
    EXPECT_EQ(ld8(kGate + 1020), engaged) << std::hex << answer;
    EXPECT_EQ(ld8(kGate + 1021), 1u);
  }
}

// A gate of bit 0 with its prompt open: an unconfirmed prompt (AL = 0, whatever lies above it)
// keeps the rider at the gate; a confirmed one with the first choice runs the child routine 7.
TEST_F(GateFrameTest, UpdatePromptKeepsTheRiderUntilConfirmed) {
  constexpr uint32_t kCarried = 0x5D0000;
  st32(kCharacter + 1352, 6);
  st8(kCharacter + 4968, 1);
  st32(kGate + 1064, 1);
  st32(guest_data::GameStateInGameScreen, 0x5A0000);
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
  stf32(guest_data::FloatOneAndHalf, 1.5f);
  put_object(kCarried, 0x5D1000);
  st32(0x5D1000 + 4 * 20, 0x5D2000);
  st32(kCharacter + 4908, kCarried);
  auto& carried = fake(0x5D2000, "CarriedSlot20").pops(4);
  fake(guest_addr::LinkFlagObjectB_EndRide, "EndRide");
  fake(guest_addr::CountdownTimer_TickRunning, "Tick").returns(1);
  // Kind 6 uses index byte 5, one less than the kind, and is sent to the same body at +0x37D as
  // kind 2 in the test above.
  st8(guest_data::LinkFlagObjectB_Update_CaseIndex + 5, 0);
  st32(guest_data::LinkFlagObjectB_Update_JumpTable, guest_addr::LinkFlagObjectB_Update + 0x37D);
  fake(guest_addr::GameState_IsChildInState3, "InState3").returns(1);
  fake(guest_addr::ScreenObject_IsModeActive, "ModeActive").returns(1);
  auto& prompt = fake(guest_addr::ScreenObject_UpdateMember396, "Prompt").pops(4);
  std::vector<float> placed;
  auto& set = fake(guest_addr::SceneObject_SetPosition, "SetPosition").pops(4).does(
      [&](GuestContext&, const FakeCall& k) { placed = floats_at(k.args[0], 4); });
  fake(guest_addr::SceneObject_FindAttachmentByKey, "Find").pops(4).returns(0);
  auto& child = fake(guest_addr::LinkFlagObjectB_RunResourceChild, "Child").pops(4);
  for (const auto& [answer, kept] : {std::pair<uint32_t, bool>{0, true}, std::pair<uint32_t, bool>{0x100, true},
                                     std::pair<uint32_t, bool>{1, false}}) {
    // Drops the calls of the previous pass, since the checks below compare exact counts and would
    // otherwise add up across the three answers.
    clear_calls();
    prompt.returns(answer);
    call_this(LinkFlagObjectB_Update, kGate);
    EXPECT_EQ(set.count(), kept ? 1u : 0u) << std::hex << answer;
    EXPECT_EQ(carried.count(), kept ? 1u : 0u) << std::hex << answer;
    EXPECT_EQ(child.count(), kept ? 0u : 1u) << std::hex << answer;
    if (kept) {
      EXPECT_EQ(set.call(0).ecx, kCharScene);
      // The rider is held at the gate's own position with y raised by the 1.5 constant: 2.0 + 1.5
      // = 3.5. The other components pass through unchanged.
      EXPECT_EQ(placed, (std::vector<float>{1.0f, 3.5f, 3.0f, 1.0f}));
    } else {
      EXPECT_EQ(child.call(0).args[0], 7u);
    }
  }
}

// Away from the gate a gate of bit 0 clears the character's approach bit 0x40 when its byte
// +1368 is set or the flag test answers 0 in AL (bits above AL do not count).
TEST_F(GateFrameTest, FrameStepAwayClearsTheApproachBitUnlessTheFlagTestHolds) {
  st32(kCharacter + 1352, 2);
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  st32(guest_data::GameStateInGameScreen, 0x5A0000);
  put_floats(kScene + 200, {0, 0, 0, 0});
  put_floats(kCharScene + 200, {50, 0, 0, 0});
  stf32(guest_data::FloatHundred, 100.0f);
  st32(kGate + 1064, 1);
  fake(guest_addr::LinkFlagObjectB_RefreshGate, "Refresh");
  auto& test = fake(guest_addr::Character_TestFlag1356Bit4Or1360Bit6, "TestFlag");
  struct Case {
    uint8_t byte1368;
    uint32_t answer;
    uint32_t bit;
  } cases[] = {{0, 0, 0}, {0, 1, 0x40}, {0, 0x100, 0}, {1, 1, 0}};
  for (const Case& k : cases) {
    // The count is checked for each case separately, so the calls of the earlier case have to go
    // first.
    test.clear();
    test.returns(k.answer);
    st8(kCharacter + 1368, k.byte1368);
    // Bit 0 is set beside 0x40 as a witness: the result must be 0x01 or 0x41, so clearing the
    // whole word would fail the test.
    st32(kCharacter + 4968, 0x41);
    EXPECT_EQ(call_this(LinkFlagObjectB_FrameStep, kGate), 0);
    EXPECT_EQ(ld32(kCharacter + 4968), 0x01u | k.bit) << std::hex << k.answer << " " << int(k.byte1368);
    // A set byte at +1368 settles the matter on its own, so the flag test is not called at all in
    // the last case.
    EXPECT_EQ(test.count(), k.byte1368 ? 0u : 1u);
  }
}


// Places the character one unit from the gate in mode 0 and follows the step through Update to the
// question. The question ID comes from +1028, the pending byte at +1060 is consumed, and the
// character's scene object is positioned.
TEST_F(GateFrameTest, FrameStepInTheZoneRunsModeZeroAndShowsTheMessage) {
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  st32(guest_data::GameStateInGameScreen, 0x5A0000);
  put_floats(kScene + 200, {0, 0, 0, 0});
  put_floats(kCharScene + 200, {1, 0, 0, 0});
  stf32(guest_data::FloatHundred, 0.5f);
  stf32(guest_data::Float_2F0DA4, 0.5f);
  stf32(guest_data::Float_2FD964, 0.5f);
  stf32(guest_data::Float_314934, -2.0f);
  stf32(guest_data::FloatHalf, 2.0f);
  stf32(guest_data::FloatThree, 3.0f);
  stf32(kGate + 1032, 1.5f);
  st32(kGate + 1036, 0);
  st32(kGate + 1064, 0x1);
  st32(kGate + 1028, 0x28000044);
  st8(kGate + 1060, 1);
  st8(kGate + 1108, 1);
  st32(kCharacter + 1352, 2);
  // Mode 0 takes the first table entry, whose target is the code at +0x364 inside FrameStep.
  st32(guest_data::LinkFlagObjectB_FrameStep_JumpTable, guest_addr::LinkFlagObjectB_FrameStep + 0x364);
  fake(guest_addr::LinkFlagObjectB_RefreshGate, "Refresh");
  fake(guest_addr::GameProgress_GetByte86, "Count").returns(8);
  fake(guest_addr::Character_TestFlag1356Bit4Or1360Bit6, "Busy").returns(1);
  // Leaves the engaged byte at 1, as the real Update does for kind 2 while its timer answers 1, so
  // the frame step sees an engaged gate when this call returns.
  auto& update = fake(guest_addr::LinkFlagObjectB_Update, "Update").does([](GuestContext&, const FakeCall& k) {
    st8(k.ecx + 1020, 1);
  });
  auto& ask = fake(guest_addr::ScreenGroup_AskQuestion, "Ask").pops(8);
  auto& place = fake(guest_addr::SceneObject_SetPosition, "Place").pops(4);
  EXPECT_EQ(call_this(LinkFlagObjectB_FrameStep, kGate), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(update.count(), 1u);
  EXPECT_EQ(ask.call(0).args[0], 0x28000044u);
  EXPECT_EQ(ask.call(0).args[1], 0u);
  EXPECT_EQ(place.call(0).ecx, kCharScene);
  EXPECT_EQ(ld8(kGate + 1060), 0u);
  EXPECT_EQ(ld8(kRecord + 8) & 3u, 3u);
  // A rider gate keeps its linked ID (no linked object of its own).
  EXPECT_EQ(ld32(kGate + 1084), 0u);
}

}  // namespace gate_frame_test
