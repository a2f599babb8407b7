/*
 * Runs the opponent's state-change functions on fake guest memory and checks the words they write,
 * the guest calls they make and in which order, and the stack bytes they pop. The fixtures form a
 * chain: the first adds an object lookup and seeds the ID fields, the guard timer and the clock,
 * the next adds a timer tick, and the cone tests start again from the common base with their own
 * constants. Fields are addressed by raw byte offsets from the opponent, so a layout change must
 * be carried into the numbers here. Seeds differ from the values the functions write, so that a
 * missing write shows up.
 */
#include <numbers>
#include <string>
#include <vector>

#include "title/game/state_object/fake_opponent.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_state_object.h"
#include "title/symbols/platform.h"

namespace state_entries_test {

using namespace fake_opponent;

// Guest addresses the lookup fake hands out as objects. They lie 0x1000 apart, so the flags word
// at +552 of one does not fall inside another.
constexpr uint32_t kHeld = 0x6D0000;
constexpr uint32_t kEnd = 0x6D1000;
constexpr uint32_t kPhaseTwo = 0x6D2000;

class StateEntryTest : public OpponentTest {
 protected:
  void SetUp() override {
    OpponentTest::SetUp();
    // IDs 0x11, 0x12 and 0x13 find an object; another ID gives 0, which is how an object that no
    // longer exists looks to the release code. The 8 bytes popped are the ID and the zero passed
    // after it.
    find_ = &fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.args[0] == 0x11 ? kHeld : k.args[0] == 0x12 ? kEnd : k.args[0] == 0x13 ? kPhaseTwo : 0;
    });
    // 2776 holds the held object's ID, 2780 the end object's and 2788 the throw target; 588 is the
    // event word, non-zero so that clearing it is visible.
    st32(kObj + 2776, 0x11);
    st32(kObj + 2780, 0x12);
    st32(kObj + 2788, 0x44);
    st32(kObj + 588, 0x16000004);
    stf32(guest_data::GameClock, 12.0f);
    // The guard timer as remaining time and last clock. Neither matches the 0 and 12 that stopping
    // it must store.
    put_floats(kObj + 2748, {0.5f, 3.0f});
  }
  FakeGuestFunction* find_;
};

TEST_F(StateEntryTest, InterruptEntersStateTwentyTwoOutsideEighteenAndNineteen) {
  st32(kObj + 956, 12);
  EXPECT_EQ(call_this(TwentyFiveStateObject_EnterState22NoRelease, kObj), 0);
  EXPECT_EQ(ld32(kObj + 956), 22u);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  EXPECT_EQ(anim_->call(0).args[0], 0x09000107u);
  // This entry leaves the throw target and the held object alone, which sets it apart from the
  // other two.
  EXPECT_EQ(ld32(kObj + 2788), 0x44u);
  EXPECT_EQ(find_->count(), 0u);
  // In states 18 and 19 the interruption returns before it touches the event word, so that word is
  // seeded again after the first call cleared it.
  for (uint32_t s : {18u, 19u}) {
    clear_calls();
    st32(kObj + 956, s);
    st32(kObj + 588, 0x16000004);
    EXPECT_EQ(call_this(TwentyFiveStateObject_EnterState22NoRelease, kObj), 0);
    EXPECT_EQ(ld32(kObj + 956), s);
    EXPECT_EQ(ld32(kObj + 588), 0x16000004u);
    EXPECT_EQ(anim_->count(), 0u);
  }
}

// Starting in state 19 shows that the refusal covers the state and animation alone: the target and
// the held object are dropped regardless.
TEST_F(StateEntryTest, EnterState22DropsTheThrowTargetAndTheHeldObject) {
  st32(kObj + 956, 19);
  EXPECT_EQ(call_this(TwentyFiveStateObject_EnterState22, kObj), 0);
  EXPECT_EQ(ld32(kObj + 956), 19u);
  EXPECT_EQ(ld32(kObj + 2788), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kHeld + 552), 0x20u);
  EXPECT_EQ(ld32(kObj + 2776), 0u);
  EXPECT_EQ(ld32(kObj + 2780), 0x12u);
  EXPECT_EQ(find_->call(0).ecx, guest_data::AssetManager);
  // A held ID whose object is gone is cleared all the same; a 0 is not looked up.
  st32(kObj + 2776, 0x99);
  EXPECT_EQ(call_this(TwentyFiveStateObject_EnterState22, kObj), 0);
  EXPECT_EQ(ld32(kObj + 2776), 0u);
  EXPECT_EQ(call_this(TwentyFiveStateObject_EnterState22, kObj), 0);
  // The count runs over all three calls: 0x11 is found, 0x99 is looked up in vain and 0 is
  // skipped, which makes two.
  EXPECT_EQ(find_->count(), 2u);
}

TEST_F(StateEntryTest, ReleaseAllStopsTheGuardTimerAndReleasesBoth) {
  st32(kObj + 956, 17);
  EXPECT_EQ(call_this(TwentyFiveStateObject_EnterState22ReleaseAll, kObj), 0);
  EXPECT_EQ(ld32(kObj + 956), 22u);
  // Stopping means zero remaining, stamped with the current clock of 12.
  EXPECT_EQ(floats_at(kObj + 2748, 2), (std::vector<float>{0.0f, 12.0f}));
  EXPECT_EQ(ld32(kHeld + 552), 0x20u);
  EXPECT_EQ(ld32(kEnd + 552), 0x20u);
  EXPECT_EQ(ld32(kObj + 2776), 0u);
  EXPECT_EQ(ld32(kObj + 2780), 0u);
  // Unlike EnterState22, releasing everything keeps the throw target.
  EXPECT_EQ(ld32(kObj + 2788), 0x44u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Anim", "Find", "Find"}));
}

TEST_F(StateEntryTest, MessagesZeroAndOneInterrupt) {
  st32(kObj + 956, 11);
  // An unknown message changes nothing but must still pop both arguments, 8 bytes.
  EXPECT_EQ(call_this(TwentyFiveStateObject_OnMessage, kObj, 2u, 0u), 8);
  EXPECT_EQ(ld32(kObj + 956), 11u);
  EXPECT_EQ(call_this(TwentyFiveStateObject_OnMessage, kObj, 0u, 0u), 8);
  EXPECT_EQ(ld32(kObj + 956), 22u);
  EXPECT_EQ(ld32(kObj + 2788), 0x44u);
  // State 18 refuses the interruption, so the dropped target and held ID are what prove that
  // message 1 took its own path.
  st32(kObj + 956, 18);
  EXPECT_EQ(call_this(TwentyFiveStateObject_OnMessage, kObj, 1u, 0u), 8);
  EXPECT_EQ(ld32(kObj + 956), 18u);
  EXPECT_EQ(ld32(kObj + 2788), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kObj + 2776), 0u);
  // The one animation comes from message 0; message 1 arrived in state 18 and requested none.
  EXPECT_EQ(anim_->count(), 1u);
}

TEST_F(StateEntryTest, HitsLowerTheGaugeInStatesTwelveAndSixteen) {
  // The cost of one hit. 0.75 - 0.125 = 0.625 is exact in binary, so the gauge can be compared for
  // equality.
  stf32(guest_data::Float_31748C, 0.125f);
  auto& ensure = fake(guest_addr::TwentyFiveStateObject_EnsureAttachedObject, "Ensure");
  const uint32_t h = 0x6E0000;
  struct Case {
    uint32_t state, kind;
    uint8_t flags0, flags56;
    bool hit, object;
  };
  // Either bit of 0x11 makes kind A, which reads the flag byte at 0; 0x100 is kind B, which reads
  // the one at 56. Kind 0x111 qualifies as both, but the first branch has already moved the
  // opponent to state 18, so the second finds it closed and the gauge drops once. State 14 takes
  // no hit, and 0x20 matches neither mask.
  for (const Case& k : {Case{12, 0x10, 0x04, 0, true, true}, Case{16, 0x01, 0x0C, 0, true, true},
                        Case{14, 0x10, 0x04, 0x04, false, false}, Case{12, 0x10, 0x00, 0, false, false},
                        Case{16, 0x100, 0, 0x04, true, false}, Case{12, 0x100, 0x04, 0x00, false, false},
                        Case{12, 0x111, 0x04, 0x04, true, true}, Case{16, 0x20, 0x04, 0x04, false, false}}) {
    // A hit leaves state 18, a lower gauge and a set flag behind, so everything is seeded again
    // for the next case.
    clear_calls();
    st32(kObj + 956, k.state);
    stf32(kObj + 1036, 0.75f);
    st8(kObj + 1293, 0);
    st32(h + 64, k.kind);
    st8(h, k.flags0);
    st8(h + 56, k.flags56);
    EXPECT_EQ(call_this(TwentyFiveStateObject_OnHit, kObj, h), 4);
    EXPECT_EQ(ld32(kObj + 956), k.hit ? 18u : k.state) << k.kind;
    EXPECT_EQ(ldf32(kObj + 1036), k.hit ? 0.625f : 0.75f) << k.kind;
    EXPECT_EQ(ld8(kObj + 1293), k.hit ? 1u : 0u);
    EXPECT_EQ(anim_->count(), k.hit ? 1u : 0u);  // one call takes at most one hit
    EXPECT_EQ(ensure.count(), k.object ? 1u : 0u);
    if (k.hit) {
      // The display must receive the lowered gauge, not the value from before the hit.
      EXPECT_EQ(ldf32(kHud + 588), 0.625f);
      EXPECT_EQ(anim_->call(0).args[0], 0x0900011Eu);
    }
    if (k.object) {
      EXPECT_EQ(ensure.call(0).args[0], 0x0100008Eu);
      EXPECT_EQ(ensure.call(0).args[1], 0x04000104u);
      EXPECT_EQ(ensure.call(0).args[2], 0x777u);
      EXPECT_EQ(ensure.call(0).args[3], 0x1000003Eu);
      EXPECT_EQ(ensure.call(0).args[4], 0u);
      EXPECT_EQ(call_log(), (std::vector<std::string>{"Anim", "Ensure"}));
    }
  }
}

class NextActionTest : public StateEntryTest {
 protected:
  void SetUp() override {
    StateEntryTest::SetUp();
    // Compared with a squared distance, so 4 stands for 2 units.
    stf32(guest_data::Float_2FD964, 4.0f);
    tick_ = &fake(guest_addr::CountdownTimer_TickRunning, "Tick").returns(0);
    // State 8 is not one the choice can enter, so finding it afterwards means no action was
    // chosen.
    st32(kObj + 956, 8);
  }
  void choose(float x) {
    clear_calls();
    EXPECT_EQ(call_this(TwentyFiveStateObject_ChooseNextAction, kObj, bits(x)), 4);
  }
  FakeGuestFunction* tick_;
};

TEST_F(NextActionTest, CloseCharacterOrRunningTimer) {
  choose(3.5f);
  EXPECT_EQ(ld32(kObj + 956), 9u);
  EXPECT_EQ(anim_->call(0).args[0], 0x09000102u);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  // The near case returns before the timer is ticked.
  EXPECT_EQ(tick_->count(), 0u);
  st32(kObj + 956, 8);
  // The garbage in the upper bytes checks that the result is read from AL alone; 1 means the timer
  // is still running.
  tick_->returns(0xFFFFFF01u);
  // Exactly the limit: the comparison is strict, so 4.0 is not near and the timer decides.
  choose(4.0f);
  EXPECT_EQ(tick_->call(0).ecx, kObj + 1272);
  EXPECT_EQ(ld32(kObj + 956), 8u);
  EXPECT_EQ(anim_->count(), 0u);
}

TEST_F(NextActionTest, TimerOutChoosesByHitRecoveryAndPhase) {
  struct Case {
    uint8_t hit, recovering, seen;
    uint32_t row, phase, step, state, anim;
    bool event_cleared;
  };
  // The order of precedence is hit, recovery, then phase. Recovery leads to state 21 with row 2
  // only; with row 1 the flag is used up and state 8 stays. Phase 1 gives 14 the first time and 11
  // once seen. Phase 2 gives 20 for steps 1 and 2 and 17 for step 0, while phase 3 matches no
  // branch.
  for (const Case& k : {Case{1, 1, 0, 0, 0, 0, 21, 0x09000116, true}, Case{0, 1, 0, 2, 0, 0, 21, 0x09000116, true},
                        Case{0, 1, 0, 1, 0, 0, 8, 0, false}, Case{0, 0, 0, 0, 0, 0, 11, 0x09000101, true},
                        Case{0, 0, 0, 0, 1, 0, 14, 0x09000101, true}, Case{0, 0, 1, 0, 1, 0, 11, 0x09000101, true},
                        Case{0, 0, 0, 0, 2, 1, 20, 0x09000116, false}, Case{0, 0, 0, 0, 2, 2, 20, 0x09000116, false},
                        Case{0, 0, 0, 1, 2, 0, 17, 0x09000129, true}, Case{0, 0, 0, 0, 3, 0, 8, 0, false}}) {
    st8(kObj + 1293, k.hit);
    st8(kObj + 1294, k.recovering);
    st8(kObj + 1295, k.seen);
    st32(guest_data::DurationRowSelector, k.row);
    st32(kObj + 1028, k.phase);
    st32(kObj + 1032, k.step);
    st32(kObj + 956, 8);
    st32(kObj + 588, 0x16000004);
    // Non-zero, so that the volley's reset of its count shows.
    st32(kObj + 2792, 7);
    choose(9.0f);
    EXPECT_EQ(ld32(kObj + 956), k.state) << k.phase << "/" << k.step;
    ASSERT_EQ(anim_->count(), k.anim != 0 ? 1u : 0u);
    if (k.anim != 0) {
      EXPECT_EQ(anim_->call(0).args[0], k.anim);
    }
    // State 20 requests its animation without clearing the event word, unlike the other actions.
    EXPECT_EQ(ld32(kObj + 588), k.event_cleared ? 0u : 0x16000004u);
    if (k.hit == 1) {
      EXPECT_EQ(ld8(kObj + 1293), 0u);
      EXPECT_EQ(ld8(kObj + 1294), 1u);  // kept for the next time
    } else if (k.recovering == 1) {
      EXPECT_EQ(ld8(kObj + 1294), 0u);
    }
    // The flag is set on the first walk, which sends the next choice in phase 1 to state 11.
    if (k.state == 14) {
      EXPECT_EQ(ld8(kObj + 1295), 1u);
    }
    if (k.state == 20) {
      EXPECT_EQ(ld32(kObj + 2792), 0u);
    }
  }
}

TEST_F(NextActionTest, SweepStateArmsItsTimerFromTheRow) {
  st32(guest_data::DurationRowSelector, 1);
  // The sweep time of row 1: the table starts at 2820, a row takes 128 bytes and the field lies at
  // 116.
  stf32(kObj + 2820 + 128 + 116, 6.5f);
  st32(kObj + 1028, 2);
  // Step 3 is past the volley's upper bound of 2, so it falls through to the sweep just as step 0
  // does.
  st32(kObj + 1032, 3);
  choose(9.0f);
  EXPECT_EQ(ld32(kObj + 956), 17u);
  EXPECT_EQ(floats_at(kObj + 1272, 2), (std::vector<float>{6.5f, 12.0f}));
  // The guard timer gets a fixed second, not a value from the row.
  EXPECT_EQ(floats_at(kObj + 2748, 2), (std::vector<float>{1.0f, 12.0f}));
}

TEST_F(StateEntryTest, FinishRestoresTheCameraAndReleases) {
  auto& leave = fake(guest_addr::EventObjectBase_LeaveFocusCamera, "Leave");
  auto& end = fake(guest_addr::EventObjectBase_EndAndRelease, "End").returns(2);
  st32(kObj + 2784, 0x13);
  EXPECT_EQ(call_this(TwentyFiveStateObject_Finish, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(leave.call(0).ecx, kObj);
  EXPECT_EQ(end.call(0).ecx, kObj);
  EXPECT_EQ(end.call(0).ret, GuestTest::kTestReturn);  // continued in, not called
  EXPECT_EQ(ld32(kPhaseTwo + 552), 0x20u);
  EXPECT_EQ(ld32(kObj + 2784), 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Leave", "Find", "End"}));
  // The first run zeroed the ID, so a second one skips the lookup but still restores the camera
  // and ends.
  clear_calls();
  EXPECT_EQ(call_this(TwentyFiveStateObject_Finish, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Leave", "End"}));
}

class ConeTest : public OpponentTest {
 protected:
  void SetUp() override {
    OpponentTest::SetUp();
    // With these constants the threshold is 0.2 + 0.5 (1 - 0.01 min(q, 20)), q being the squared
    // distance: 0.7 at the point itself, falling to 0.6 from q = 20 on.
    stf32(guest_data::FloatHundred, 100.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    stf32(guest_data::FloatPi, std::numbers::pi_v<float>);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
    stf32(guest_data::Float_2F0DA4, 20.0f);
    stf32(guest_data::ConeAngleBase, 0.2f);
    stf32(guest_data::Float_306E74, 0.5f);
    stf32(guest_data::Float_315084, 0.01f);
    // Returning 0 makes the function use the scene object's own position; the linked test
    // overrides this.
    linked_ = &fake(guest_addr::InvokeLinked324Slot75, "Linked").returns(0);
    put_floats(kP, {1.0f, 0.0f, 1.0f, 0.0f});
    put_floats(kOut, {9.0f, 9.0f, 9.0f, 9.0f});
  }
  uint8_t cone(std::initializer_list<float> dir) {
    put_floats(kD, dir);
    clear_calls();
    EXPECT_EQ(call_this(TwentyFiveStateObject_IsTargetInCone, kObj, kP, kD, kOut), 12);
    // Success sets AL and leaves the rest of EAX as it was, so the low byte is what can be
    // compared.
    return c.al();
  }
  static constexpr uint32_t kP = 0x6F0000;
  static constexpr uint32_t kD = 0x6F0100;
  static constexpr uint32_t kOut = 0x6F0200;
  FakeGuestFunction* linked_;
};

TEST_F(ConeTest, TheAngleAllowedNarrowsWithDistance) {
  // Character 5 ahead along z: d normalised to (0, 0, 1); threshold 0.2 + 0.5 (1 - 0.01 x 20).
  put_floats(kCharScene + 200, {1.0f, 0.0f, 6.0f, 1.0f});
  // q is 25, capped to 20. D's w of 5 is multiplied by zero and must not affect the dot.
  EXPECT_EQ(cone({0.0f, 0.0f, 1.0f, 5.0f}), 1u);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{1.0f, 0.0f, 6.0f, 1.0f}));
  EXPECT_EQ(linked_->call(0).args[1], kCharScene);
  // cos 0.55 ahead of a 0.6 threshold: inside; cos 0.65: outside.
  float in = std::cos(0.55f), out = std::cos(0.65f);
  // The x part completes a unit vector, so its dot with (0, 0, 1) is the chosen cosine.
  EXPECT_EQ(cone({std::sqrt(1 - in * in), 0.0f, in, 0.0f}), 1u);
  // The call before wrote the target here; the nines return so that a rejected target can be seen
  // to leave the output alone.
  put_floats(kOut, {9.0f, 9.0f, 9.0f, 9.0f});
  EXPECT_EQ(cone({std::sqrt(1 - out * out), 0.0f, out, 0.0f}), 0u);
  EXPECT_EQ(floats_at(kOut, 1)[0], 9.0f);
  // Closer (q = 4): threshold 0.2 + 0.5 x 0.96 = 0.68, so 0.65 is inside.
  put_floats(kCharScene + 200, {1.0f, 0.0f, 3.0f, 1.0f});
  EXPECT_EQ(cone({std::sqrt(1 - out * out), 0.0f, out, 0.0f}), 1u);
  // Beyond the dot's range: above 1 the angle is 0, below -1 it is pi.
  EXPECT_EQ(cone({0.0f, 0.0f, 2.0f, 0.0f}), 1u);
  // D is not normalised by the function, so its length of 2 carries into the dot.
  EXPECT_EQ(cone({0.0f, 0.0f, -2.0f, 0.0f}), 0u);
}

TEST_F(ConeTest, CharacterAtThePointLeavesTheDifferenceUnscaled) {
  // q = 0: no normalisation, the dot is D.w x 0 = 0 and the angle the arccosine of 0 (pi/2),
  // beyond the 0.7 threshold of distance 0.
  put_floats(kCharScene + 200, {1.0f, 0.0f, 1.0f, 3.0f});
  EXPECT_EQ(cone({0.0f, 0.0f, 1.0f, 5.0f}), 0u);
  stf32(guest_data::ConeAngleBase, 1.2f);  // threshold 1.7: now inside
  EXPECT_EQ(cone({0.0f, 0.0f, 1.0f, 5.0f}), 1u);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{1.0f, 0.0f, 1.0f, 3.0f}));
}

TEST_F(ConeTest, OutOfRangeOrLinkedTarget) {
  // The range test is strict, so a q of exactly 100 is already out.
  put_floats(kCharScene + 200, {1.0f, 0.0f, 11.0f, 1.0f});  // q = 100
  EXPECT_EQ(cone({0.0f, 0.0f, 1.0f, 0.0f}), 0u);
  EXPECT_EQ(floats_at(kOut, 1)[0], 9.0f);
  // A non-zero result replaces the scene position, still out of range here, with the point written
  // to the buffer.
  linked_->returns(1).does([this](GuestContext&, const FakeCall& k) {
    put_floats(k.args[0], {1.0f, 2.0f, 3.0f, 0.5f});
  });
  // q is 8 and the threshold 0.66, with D pointing almost exactly along the difference.
  EXPECT_EQ(cone({0.0f, 0.70710678f, 0.70710678f, 0.0f}), 1u);  // the linked point, (0, 2, 2) away
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 0.5f}));
}

// d = T - P stays on the x87 stack through its normalising into the dot product handed to the arc
// cosine: with the character at (3.7, 1.3, 5.9, 1) and D = (0.3, 0.1, 0.9, 0) the dot is
// 0x1.dce7e0b55d1e1p-1 at 0x037F (0x1.dce7e0911dd29p-1 with d rounded to floats) and
// 0x1.dce7ep-1 at 0x007F. Worked out with exact fractions, each step rounded to 53 or 24 bits.
TEST_F(ConeTest, DotFromTheUnroundedDifference) {
  const struct {
    uint16_t cw;
    double dot;
  } cases[] = {{0x037F, 0x1.dce7e0b55d1e1p-1}, {0x007F, 0x1.dce7ep-1}};
  // Replacing the arc cosine exposes the dot it receives, so the cone's own answer is not checked
  // here.
  auto& acos = fake(guest_addr::Crt_acos, "Acos");
  put_floats(kCharScene + 200, {3.7f, 1.3f, 5.9f, 1.0f});
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    cone({0.3f, 0.1f, 0.9f, 0.0f});
    ASSERT_EQ(acos.count(), 1u) << std::hex << k.cw;
    // Compared as a double without tolerance, since rounding the difference to floats would change
    // only the later digits.
    EXPECT_EQ(acos.call(0).st0, k.dot) << std::hex << k.cw;
    acos.clear();
  }
}

}  // namespace state_entries_test
