/*
 * Runs the aim-and-launch handler of character B with fakes in place of its callees and checks the
 * call log, the arguments and the fields it leaves behind. The fixture loads the guest's case
 * tables, the float constants and a pad, camera and marker; fake_frame() scripts the answers and
 * frame() runs one update with a given animation and event bits. The animation number selects the
 * case, so a test picks its branch through that argument. Fields persist between frames of one
 * test, and several checks build on what the previous frame left.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/game_world_object_modes.h"

namespace launch_aim_test {

// The blocks lie 0x10000 apart, well beyond the largest offset used here (4940), so the fields of
// one object cannot overlap those of the next.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kOwner = 0x520000;
constexpr uint32_t kCamera = 0x530000;
constexpr uint32_t kPads = 0x540000;
constexpr uint32_t kMarker = 0x550000;
constexpr uint32_t kCompanion = 0x560000;

// This fixture's tables: 0x99 charge, 0x9A quick release, 0x9B release, 0x9C after the launch.
constexpr uint32_t kCharge = 0x09000099u;
constexpr uint32_t kQuick = 0x0900009Au;
constexpr uint32_t kRelease = 0x0900009Bu;
constexpr uint32_t kAfter = 0x0900009Cu;

using Log = std::vector<std::string>;

class LaunchAimTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCamera);
    st32(guest_data::PadManagerObject, kPads);
    st8(guest_data::ActivePadIndex, 1);
    // The handler dispatches through these tables in guest memory, so they have to be filled
    // before a frame can reach a case. The order is charge, quick release, release, after the
    // launch, and last the case that does nothing.
    const uint32_t cases[] = {0x106BA9, 0x106C77, 0x106D11, 0x106E6F, 0x106FFC};
    for (uint32_t i = 0; i < 5; ++i) st32(guest_data::CharacterB_LaunchAimState_JumpTable + 4 * i, cases[i]);
    // The 45 entries first point at case 4, the empty one. Then indices 0x29 to 0x2C, which belong
    // to animations 0x99 to 0x9C, get cases 0 to 3.
    for (uint32_t i = 0; i <= 44; ++i) st8(guest_data::CharacterB_LaunchAimState_CaseIndex + i, 4);
    for (uint32_t i = 0; i < 4; ++i) st8(guest_data::CharacterB_LaunchAimState_CaseIndex + 0x29 + i, i);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::Float_2F61A0, 0.25f);
    // FloatQuarter holds 0.5 in this fixture, so the expected steps are half of the remaining
    // distance, not a quarter.
    stf32(guest_data::FloatQuarter, 0.5f);
    stf32(guest_data::Float_2F0AA4, 0.25f);
    stf32(guest_data::Float_2FF594, -0.25f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(kChar + 1744, 0.5f);
    st32(kChar + 1800, 0x44);
    // Launch mode 1 makes action 4 alone count, so held() asks once when the answer is yes and
    // also when it is no.
    st32(kChar + 4856, 1);
  }
  // Writes to pad record 1, the one that ActivePadIndex selects in SetUp.
  void stick(float x) { stf32(kPads + 132 + 64 * 1, x); }
  // The frame's fakes; `held` answers the action-held test, `yes` names the test that answers 1.
  void fake_frame(uint32_t held, const std::string& yes = "") {
    // At most one of the exit tests can answer yes in a frame, because a single name is compared.
    auto r = [&](const char* n) { return yes == n ? 1u : 0u; };
    fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
    fake(guest_addr::Character_IsActionHeld, "Held").pops(4).returns(held);
    fake(guest_addr::CharacterB_UpdateAimMarker, "Marker").pops(4);
    fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kMarker);
    fake(guest_addr::CharacterB_SignalModelItem, "Signal").pops(4);
    fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
    fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
    fake(guest_addr::CharacterB_LaunchProjectile, "Launch").pops(4);
    fake(guest_addr::Character_TestPoint10000010, "Point").pops(4).returns(r("Point"));
    fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
    fake(guest_addr::Character_SuppressAction, "Suppress").pops(4);
    fake(guest_addr::Character_TakeDelayedStickSample, "Stick").returns(r("Stick"));
    fake(guest_addr::Character_WasAction1Pressed, "Action1").returns(r("Action1"));
    fake(guest_addr::Character_WasAction0Pressed, "Action0").returns(r("Action0"));
    fake(guest_addr::Character_TryAction0ToState8, "Try0").pops(4).returns(r("Try0"));
    fake(guest_addr::Random_Int, "Random");
    fake(guest_addr::ThirteenModeObject_RequestAnimationInMode3, "Companion").pops(4);
  }
  // Overwrites the whole event word, so no bits carry over from an earlier frame. The 8 is the
  // size of the two released arguments.
  void frame(uint32_t anim, uint32_t events, uint32_t param = 0) {
    st32(kScene + 376, anim);
    st32(kChar + 1960, events);
    EXPECT_EQ(call_this(CharacterB_LaunchAimState, kChar, 0u, param), 8);
  }
};

// Enters with each of the three params, then leaves once with the marker and camera present and
// once with neither.
TEST_F(LaunchAimTest, EnterAndLeave) {
  struct Case {
    uint32_t param;
    Log log;
    uint32_t anim;
  };
  for (const Case& k : {Case{1, {"Request", "Entry", "Signal", "Clear", "Flag1504"}, 0x09000099u},
                        Case{0x8001, {"Request", "Clear", "Flag1504"}, 0x09000098u},
                        Case{0, {"Request", "Clear", "Flag1504"}, 0x09000098u}}) {
    clear_calls();
    auto& req = fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
    auto& entry = fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
    fake(guest_addr::CharacterB_SignalModelItem, "Signal").pops(4);
    auto& clear = fake(guest_addr::SlotRecord_Clear, "Clear");
    auto& flag = fake(guest_addr::Character_SetFlag1504OrController, "Flag1504").pops(8);
    // The fields start with values the handler has to change, so that a skipped write would show
    // up. The camera flags start at 1 to prove that the other bits survive: 1 | 0x800 is 0x801.
    st32(kChar + 1776, 1);
    st32(kChar + 1780, 1);
    stf32(kChar + 1744, 0.0f);
    st32(kCamera + 904, 0x1);
    EXPECT_EQ(call_this(CharacterB_LaunchAimState, kChar, 1u, k.param), 8);
    EXPECT_EQ(call_log(), k.log);
    EXPECT_EQ(req.calls()[0].args[0], k.anim);
    if (!entry.calls().empty()) {
      EXPECT_EQ(entry.calls()[0].args[0], kChar + 1744);
      EXPECT_EQ(entry.calls()[0].args[1], 0u);
    }
    // The record's own address is passed as the this pointer, not the character's.
    EXPECT_EQ(clear.calls()[0].ecx, kChar + 4876);
    EXPECT_EQ(ld32(kChar + 1776), 0u);
    EXPECT_EQ(ld32(kChar + 1780), 0u);
    EXPECT_EQ(ldf32(kChar + 1744), 0.5f);
    EXPECT_EQ(ld32(kCamera + 904), 0x801u);
    EXPECT_EQ(flag.calls()[0].args[0], 0u);
  }
  clear_calls();
  auto& flag = fake(guest_addr::Character_SetFlag1504OrController, "Flag1504").pops(8);
  auto& signal = fake(guest_addr::CharacterB_SignalModelItem, "Signal").pops(4);
  auto& find = fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kMarker);
  st32(kMarker + 552, 0x100);
  EXPECT_EQ(call_this(CharacterB_LaunchAimState, kChar, 2u, 0u), 8);
  EXPECT_EQ(call_log(), (Log{"Flag1504", "Signal", "Find"}));
  // Still set from the entries above, the bit 0x800 is removed here and bit 0 stays.
  EXPECT_EQ(ld32(kCamera + 904), 0x1u);
  EXPECT_EQ(flag.calls()[0].args[0], 1u);
  EXPECT_EQ(signal.calls()[0].args[0], 0u);
  EXPECT_EQ(find.calls()[0].ecx, guest_data::AssetManager);
  EXPECT_EQ(find.calls()[0].args[0], 0x44u);
  // 0x100 | 0x20 gives 0x120, so the flag is added to what was there.
  EXPECT_EQ(ld32(kMarker + 552), 0x120u);
  // Without a camera owner the camera is left alone.
  st32(guest_data::CameraOwnerPtr, 0);
  // The lookup answers 0 as well, so this leave has to finish without writing to a marker or a
  // camera.
  fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(0);
  EXPECT_EQ(call_this(CharacterB_LaunchAimState, kChar, 2u, 0u), 8);
}

TEST_F(LaunchAimTest, AimValueEasesTowardTheStickWithABoundedStep) {
  struct Case {
    float stick, before;
    uint32_t param;
    float after;
  };
  // t = s * scale + 0.5 (scale 0.5, or 0.25 with 0x8001); d = (t - v) * 0.5, bounded to +-0.25.
  for (Case k : {Case{0.5f, 0.5f, 0, 0.625f}, Case{1.0f, 0.0f, 0, 0.25f}, Case{-1.0f, 1.0f, 0, 0.75f},
                 Case{1.0f, 0.5f, 0, 0.75f}, Case{1.0f, 0.5f, 0x8001, 0.625f}, Case{0.0f, 0.5f, 0, 0.5f}}) {
    // Traced: stick 0.5 gives target 0.75 and step 0.125, so 0.625. Stick -1 from 1.0 gives target
    // 0 and step -0.5, cut to -0.25, so 0.75. With 0x8001, stick 1 gives target 0.75 and a step of
    // 0.125. These values are exact in binary, which is why plain equality works.
    clear_calls();
    fake_frame(0);
    stick(k.stick);
    stf32(kChar + 1744, k.before);
    // Animation 0x09000001 lies below the table's first entry, so the frame ends after the aim and
    // marker steps.
    frame(0x09000001u, 0, k.param);
    EXPECT_EQ(ldf32(kChar + 1744), k.after) << k.stick << " " << k.before << " " << k.param;
  }
}

TEST_F(LaunchAimTest, MarkerFollowsOnlyWhileTheActionIsHeld) {
  struct Case {
    uint32_t mode, counter, anim, held;
    Log log;
  };
  // The second row shows that the start animation skips the held test altogether. In the third the
  // button is held but the counter is 0, so the marker is treated as not held. The last asks
  // twice, once for each mode bit.
  const std::vector<Case> cases = {
      {1, 0, 0x09000001u, 1, {"ModelFlag", "Held", "Marker"}},
      {1, 0, 0x09000098u, 1, {"ModelFlag", "Find"}},
      {2, 0, 0x09000001u, 1, {"ModelFlag", "Held", "Find"}},
      {2, 3, 0x09000001u, 1, {"ModelFlag", "Held", "Marker"}},
      {3, 3, 0x09000001u, 0, {"ModelFlag", "Held", "Held", "Find"}},
  };
  for (const Case& k : cases) {
    clear_calls();
    fake_frame(k.held);
    // Registered again after fake_frame() to get a handle to its calls. The name and the popped
    // bytes have to stay the same, or the log and the stack would differ.
    auto& marker = fake(guest_addr::CharacterB_UpdateAimMarker, "Marker").pops(4);
    st32(kChar + 4856, k.mode);
    st16(guest_data::GameProgressRecord + 36, static_cast<uint16_t>(k.counter));
    st32(kMarker + 552, 0);
    frame(k.anim, 0);
    EXPECT_EQ(call_log(), k.log) << k.mode << " " << k.counter;
    if (!marker.calls().empty()) {
      EXPECT_EQ(marker.calls()[0].args[0], k.mode);
    } else {
      // A frame that does not update the marker has to flag it instead, so the two outcomes
      // exclude each other.
      EXPECT_EQ(ld32(kMarker + 552), 0x20u);
    }
  }
}

TEST_F(LaunchAimTest, ChargeLaunchesOnlyAfterTheWindowOpened) {
  // Released before the window: nothing.
  fake_frame(0);
  st32(kChar + 1776, 0);
  // The first Held belongs to the marker step and the second to the charge case, which asks even
  // while the window is shut.
  frame(kCharge, 0);
  EXPECT_EQ(call_log(), (Log{"ModelFlag", "Held", "Find", "Held"}));
  // Event 4 opens the window (stamped) and the release launches on the same frame.
  clear_calls();
  fake_frame(0);
  auto& launch = fake(guest_addr::CharacterB_LaunchProjectile, "Launch").pops(4);
  auto& req = fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
  st32(guest_data::SteppedFrameCount, 1234);
  // This bit is in a separate byte at 1964, not in the event word that frame() writes, and it sets
  // the field at 4940.
  st8(kChar + 1964, 0x10);
  frame(kCharge, 0x4 | 0x800);
  EXPECT_EQ(call_log(), (Log{"ModelFlag", "Held", "Find", "Signal", "Held", "Launch", "Request"}));
  EXPECT_EQ(ld32(kChar + 1776), 1u);
  EXPECT_EQ(ld32(kChar + 1784), 1234u);
  EXPECT_EQ(ld32(kChar + 4940), 1u);
  EXPECT_EQ(launch.calls()[0].args[0], 0u);
  EXPECT_EQ(req.calls()[0].args[0], 0x0900009Au);
  // The end of the charge animation starts 0x99 and binds the aim value.
  clear_calls();
  fake_frame(1);
  auto& req2 = fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
  // The window is still open from the frame before. The end of the animation returns before the
  // release test, so there is no second Held in the log.
  frame(kCharge, 1);
  EXPECT_EQ(call_log(), (Log{"ModelFlag", "Held", "Marker", "Request", "Entry"}));
  EXPECT_EQ(req2.calls()[0].args[0], 0x09000099u);
}

TEST_F(LaunchAimTest, QuickReleaseLowersTheStampOnlyWhenItLaunches) {
  // Held or not, the point test leads to state 32; what differs is the launch and the stamp.
  for (uint32_t held : {0u, 1u}) {
    clear_calls();
    fake_frame(held, "Point");
    auto& set = fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
    auto& suppress = fake(guest_addr::Character_SuppressAction, "Suppress").pops(4);
    st32(kChar + 1784, 100);
    st32(kChar + 4940, 0);
    frame(kQuick, 0);
    Log expected = {"ModelFlag", "Held", held ? "Marker" : "Find", "Held"};
    if (!held) {
      expected.push_back("Launch");
      expected.push_back("Request");
    }
    // These come after the launch, so the character leaves on the same frame. Both actions 4 and 8
    // are suppressed, in that order.
    for (const char* n : {"Point", "Set", "Suppress", "Suppress", "Signal"}) expected.push_back(n);
    EXPECT_EQ(call_log(), expected);
    // The launch lowers the stamp by 50, from 100; without a launch it keeps its value.
    EXPECT_EQ(ld32(kChar + 1784), held ? 100u : 50u);
    EXPECT_EQ(ld32(kChar + 4940), 1u);
    EXPECT_EQ(set.calls()[0].args[0], 32u);
    // The third argument of Set is the state's param, which is 1 on this path.
    EXPECT_EQ(set.calls()[0].args[2], 1u);
    EXPECT_EQ(suppress.calls()[0].args[0], 4u);
    EXPECT_EQ(suppress.calls()[1].args[0], 8u);
  }
}

TEST_F(LaunchAimTest, ReleaseExitsWithEitherSetOfStates) {
  struct Case {
    std::string yes;
    uint32_t param;
    uint32_t state;  // 0 = none
  };
  for (const Case& k : {Case{"Stick", 0, 16}, Case{"Stick", 0x8001, 92}, Case{"Action1", 0, 81},
                        Case{"Action1", 0x8001, 96}, Case{"Action0", 0x8001, 95}, Case{"Try0", 0, 0}}) {
    clear_calls();
    fake_frame(0, k.yes);
    auto& set = fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
    st32(kChar + 1780, 0);
    // Bit 0x8 opens the follow window and bit 1 marks the end of the animation, both in one frame,
    // so an exit that failed to stop the frame would show as further calls.
    frame(kRelease, 0x8 | 1, k.param);
    EXPECT_EQ(ld32(kChar + 1780), 1u);
    if (k.state != 0) {
      // Has to stop the test on failure, because the next line indexes the first call. For Try0
      // the state is 0, as that routine answers yes without a Set call from the handler.
      ASSERT_EQ(set.calls().size(), 1u) << k.yes;
      EXPECT_EQ(set.calls()[0].args[0], k.state);
    } else {
      EXPECT_TRUE(set.calls().empty());
    }
    // The exit ended the frame before the animation-end step.
    EXPECT_EQ(call_log().back(), k.state != 0 ? "Set" : k.yes) << k.yes;
  }
  // Held again in the follow-up window: re-aim (both windows cleared); the end then re-aims again.
  clear_calls();
  fake_frame(1);
  auto& req = fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
  st32(kChar + 1776, 1);
  st32(kChar + 1780, 1);
  // Held is asked by the marker step, in the follow window and again at the animation end. Between
  // the last two the exits are tried and all fail, since the re-aim in the window does not end the
  // frame.
  frame(kRelease, 1);
  EXPECT_EQ(call_log(), (Log{"ModelFlag", "Held", "Marker", "Held", "Request", "Stick", "Action1", "Try0", "Held",
                             "Request"}));
  EXPECT_EQ(req.calls()[0].args[0], 0x0900009Bu);
  EXPECT_EQ(ld32(kChar + 1776), 0u);
  EXPECT_EQ(ld32(kChar + 1780), 0u);
  // Not held at the end: 0x9C.
  clear_calls();
  fake_frame(0);
  auto& done = fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
  // The previous frame cleared the follow window and this one does not carry bit 0x8, so the exits
  // are not asked at all.
  frame(kRelease, 1);
  EXPECT_EQ(call_log(), (Log{"ModelFlag", "Held", "Find", "Held", "Request"}));
  EXPECT_EQ(done.calls()[0].args[0], 0x0900009Cu);
}

TEST_F(LaunchAimTest, AfterTheLaunchReactsAndEnds) {
  struct Case {
    uint32_t random;
    uint32_t anim;
  };
  // The pair sits on either side of the limit: 49 picks the first companion animation and 50 the
  // second.
  for (Case k : {Case{149, 0x0900019Bu}, Case{250, 0x0900019Cu}}) {  // 49 and 50 modulo 100
    clear_calls();
    fake_frame(0);
    auto& companion = fake(guest_addr::ThirteenModeObject_RequestAnimationInMode3, "Companion").pops(4);
    auto& req = fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
    auto& random = fake(guest_addr::Random_Int, "Random").returns(k.random);
    auto& set = fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
    st32(guest_data::CurrentThirteenModeObject, kCompanion);
    // Set again in each round because the handler clears it after the reaction.
    st32(kChar + 1812, 1);
    st32(kChar + 1712, 7);
    // The Request fake here leaves the event word alone, so bit 0 is still set after the reaction
    // and the same frame goes on to the end step and state 1.
    frame(kAfter, 1);
    EXPECT_EQ(call_log(), (Log{"ModelFlag", "Held", "Find", "Request", "Random", "Companion", "Held", "Point", "Stick",
                               "Action1", "Try0", "Set"}));
    EXPECT_EQ(req.calls()[0].args[0], 0x09000070u);
    EXPECT_EQ(random.calls()[0].ecx, guest_data::GameRandomSeed);
    EXPECT_EQ(companion.calls()[0].ecx, kCompanion);
    EXPECT_EQ(companion.calls()[0].args[0], k.anim);
    EXPECT_EQ(ld32(kChar + 1812), 0u);
    EXPECT_EQ(ld32(kChar + 1712), 0u);
    EXPECT_EQ(set.calls()[0].args[0], 1u);
  }
  // With 0x8001 the end goes to state 92; no companion, no request pending.
  clear_calls();
  fake_frame(0);
  auto& set = fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
  st32(guest_data::CurrentThirteenModeObject, 0);
  // The loop's last frame cleared the reaction field, so neither Request nor Random appears.
  // Action0 stands where the first set of states has Try0.
  frame(kAfter, 1, 0x8001);
  EXPECT_EQ(call_log(), (Log{"ModelFlag", "Held", "Find", "Held", "Point", "Stick", "Action1", "Action0", "Set"}));
  EXPECT_EQ(set.calls()[0].args[0], 92u);
  // Held: re-aim keeps the follow-up window.
  clear_calls();
  fake_frame(1);
  st32(kChar + 1780, 1);
  st32(kChar + 1776, 1);
  frame(kAfter, 1);
  // Held ends the frame right after the re-aim, so neither Point nor the exits are asked, although
  // the animation has ended.
  EXPECT_EQ(call_log(), (Log{"ModelFlag", "Held", "Marker", "Held", "Request"}));
  EXPECT_EQ(ld32(kChar + 1776), 0u);
  // This is the difference from the release case, where the re-aim clears both windows.
  EXPECT_EQ(ld32(kChar + 1780), 1u);
}

}  // namespace launch_aim_test
