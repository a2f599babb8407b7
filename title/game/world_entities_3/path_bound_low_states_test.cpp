/*
 * Runs PathBound_UpdateStates9To21 one step at a time on hand-laid guest memory and checks the
 * calls it makes, their order and arguments, and the fields it leaves behind. The fixture builds
 * an object, a scene object and a vtable at fixed guest addresses and puts recording fakes in
 * place of the callees. A test sets the event, the parameters and the random draws, then run()
 * picks a state and the block its table entry leads to. The fakes are given no side effects, so a
 * state or event changes only where the routine or the test writes it.
 */
#include <cmath>
#include <map>

#include "title/game/world_entities_3/entity_test_fixture.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_world_entities_3.h"

namespace path_bound_low_states_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kVtable = 0x540000;
constexpr uint32_t kSlotBase = 0x1000;

// The blocks of states 9 to 21, by their offset in the routine.
enum Block : uint32_t {
  // These offsets have to equal the ones the routine compares its table entries with; a value it
  // does not know would be taken as a jump to foreign code.
  kReturn = 0x1E, kRepeat = 0x91, kSingle = 0xE1, kChoose = 0x114, kWalk = 0x1B3, kTurn = 0x27D, kFlee = 0x2B6,
  kNothing = 0x38A
};

class LowStatesTest : public entity_test_fixture::EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    // Gives each slot its own address, 16 bytes apart, so a call through the wrong slot cannot
    // reach another slot's fake. Slot 77 is at 0x14D0, slot 122 at 0x17A0 and slot 129 at 0x1810.
    for (uint32_t i = 0; i < 140; ++i) st32(kVtable + 4 * i, kSlotBase + 16 * i);
    // The pops value is the size of the stack arguments the callee removes: 4 bytes for slots 77
    // and 122, which take one argument, and none for slot 129.
    slot77_ = &fake(kSlotBase + 16 * 77, "Slot77").pops(4);
    slot129_ = &fake(kSlotBase + 16 * 129, "Slot129");
    slot122_ = &fake(kSlotBase + 16 * 122, "Slot122").pops(4).returns(0);
    st32(kObj, kVtable);
    st32(kObj + 4, kScene);
    st32(kObj + 1224, 0x570000);
    // The object's height of 2 is above the home height of 1 set below, so the clamp stays out of
    // the tests that do not lower it.
    put_floats(kScene + 200, {10.0f, 2.0f, 20.0f, 1.0f});
    put_floats(kObj + 1204, {14.0f});
    put_floats(kObj + 1232, {17.0f});
    put_floats(kObj + 1188, {2.0f});
    put_floats(kObj + 672, {10.0f, 1.0f, 20.0f, 1.0f});
    // All 13 entries start at the block that does nothing, so a test reaches another block only
    // through an entry it sets.
    for (uint32_t i = 0; i < 13; ++i) st32(guest_data::PathBound_UpdateStates9To21_JumpTable + 4 * i, kNothing + guest_addr::PathBound_UpdateStates9To21);
    linked_ = &fake(guest_addr::GameObject_SetLinkedWordBits, "TailA").pops(4);
    delta_ = &fake(guest_addr::GameObject_ApplyModelDeltaFull, "Delta").pops(4);
    enter9_ = &fake(guest_addr::BehaviourObject_EnterState9, "Enter9").pops(8);
    enter11_ = &fake(guest_addr::BehaviourObject_EnterState11, "Enter11").pops(8);
    enter17_ = &fake(guest_addr::PathBoundObject_EnterState17, "Enter17").pops(8);
    idle_ = &fake(guest_addr::PathBoundObject_RestartIdle, "Idle");
    away_ = &fake(guest_addr::PathBound_PickTargetAwayFromCharacter, "Away").pops(8);
    // Called as cdecl, so the caller removes the arguments and the fake pops nothing.
    face_ = &fake(guest_addr::Object_EaseRotationY, "Face");
  }
  // Runs state `state` whose table entry names `block`.
  void run(uint32_t state, Block block) {
    // The log and the counts start afresh, so what a test checks after run() belongs to that step
    // alone.
    clear_calls();
    st32(kObj + 956, state);
    st32(guest_data::PathBound_UpdateStates9To21_JumpTable + 4 * (state - 9),
         guest_addr::PathBound_UpdateStates9To21 + block);
    EXPECT_EQ(call_this(PathBound_UpdateStates9To21, kObj), 0);
  }
  FakeGuestFunction *slot77_, *slot129_, *slot122_, *linked_, *delta_, *enter9_, *enter11_, *enter17_, *idle_, *away_,
      *face_;
};

TEST_F(LowStatesTest, ReturnDispatcher) {
  struct Case {
    uint32_t back;
    const char* call;
  };
  // Offset 588 holds the event id. The end event stays set through the loop because the fake
  // entries do not clear it.
  st32(kObj + 588, 0x16000004);
  for (const Case& k : {Case{19, "Idle"}, Case{9, "Enter9"}, Case{11, "Enter11"}}) {
    st32(kObj + 1216, k.back);
    run(17, kReturn);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Delta", k.call, "Slot77", "Slot129"}));
    EXPECT_EQ(slot77_->calls().back().args[0], 4u);
    if (k.back == 9) {
      // The range of 14 from SetUp, doubled.
      EXPECT_EQ(enter9_->calls().back().arg_f32(0), 28.0f);
      EXPECT_EQ(enter9_->calls().back().args[1], 3u);
    }
    if (k.back == 11) {
      EXPECT_EQ(enter11_->calls().back().arg_f32(0), 17.0f);
    }
  }
  // A return state the block does not handle: the movement and tail B still run, but nothing is
  // entered.
  st32(kObj + 1216, 5);
  run(17, kReturn);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Delta", "Slot77", "Slot129"}));
  // Without the end event even a valid return state has to wait, so the state stays 17.
  st32(kObj + 588, 0);
  st32(kObj + 1216, 19);
  run(17, kReturn);
  EXPECT_EQ(idle_->count(), 0u);
  EXPECT_EQ(ld32(kObj + 956), 17u);
}

TEST_F(LowStatesTest, Waits) {
  st32(kObj + 588, 0x16000004);
  // Offset 968 is the repeat count: 3 is lowered to 2 and handed to state 9.
  st32(kObj + 968, 3);
  run(9, kRepeat);
  EXPECT_EQ(enter9_->calls().back().args[1], 2u);
  EXPECT_EQ(call_log().back(), "TailA");
  EXPECT_EQ(linked_->calls().back().args[0], 0x20u);
  st32(kObj + 968, 1);
  run(9, kRepeat);
  EXPECT_EQ(ld32(kObj + 956), 18u);
  EXPECT_EQ(enter9_->count(), 0u);
  // The end event is still set, so this shows that the slot 122 test wins over it.
  slot122_->returns(1);
  run(9, kRepeat);
  EXPECT_EQ(ld32(kObj + 956), 20u);
  EXPECT_EQ(slot122_->calls().back().args[0], 1u);
  run(10, kSingle);
  EXPECT_EQ(ld32(kObj + 956), 20u);
  slot122_->returns(0);
  run(10, kSingle);
  EXPECT_EQ(ld32(kObj + 956), 18u);
  // With neither the test nor the event, the single wait leaves its state alone.
  st32(kObj + 588, 0);
  run(10, kSingle);
  EXPECT_EQ(ld32(kObj + 956), 10u);
}

TEST_F(LowStatesTest, ChooseARoamingPoint) {
  // A round factor instead of the real one keeps the sums easy: the draw 25 leaves 5, and 5 x 0.01
  // + 0.5 = 0.55. The second draws 140 and 139 leave 40 and 39, one on each side of the limit.
  put_floats(guest_data::FloatDegreesToRadians, {0.01f});
  put_floats(guest_data::Float_30F208, {0.5f});
  put_floats(guest_data::FloatMinusOne, {-1.0f});
  struct Case {
    uint32_t d1, d2;
    float angle;
  };
  // (d1 mod 20) x 0.01 + 0.5, negated when d2 mod 100 is below 40.
  for (const Case& k : {Case{25, 140, 0.55f}, Case{25, 139, -0.55f}, Case{0, 99, 0.5f}}) {
    // The routine adds to the stored angle, so it is zeroed for the angle to equal the step.
    put_floats(kObj + 1192, {0.0f});
    int_draws({k.d1, k.d2});
    run(12, kChoose);
    EXPECT_FLOAT_EQ(ldf32(kObj + 1192), k.angle);
    EXPECT_FLOAT_EQ(ldf32(kObj + 740), 10.0f - 2.0f * std::sin(k.angle));
    EXPECT_FLOAT_EQ(ldf32(kObj + 748), 20.0f - 2.0f * std::cos(k.angle));
    EXPECT_EQ(enter17_->calls().back().arg_f32(0), 0.0f);
    EXPECT_EQ(enter17_->calls().back().args[1], 19u);
    EXPECT_EQ(ld32(kObj + 1196), 0x7F7FFFFFu);
  }
}

// A roaming point bit for bit: the draw 5 gives -0.33 + (5 x 0.017453292 + 0.36), the step kept on
// the x87 stack, the angle stored; the point 4.29 from (-0.95, 3.39), the products kept until
// each coordinate is stored. Worked out with exact fractions, each step rounded to 53 or 24 bits
// by the control word (sine and cosine of the C library), the stores to float.
TEST_F(LowStatesTest, ChooseARoamingPointBitExact) {
  put_floats(guest_data::FloatDegreesToRadians, {0.017453292f});
  put_floats(guest_data::Float_30F208, {0.36f});
  put_floats(kObj + 672, {-0.95f, 1.0f, 3.39f, 1.0f});
  put_floats(kObj + 1188, {4.29f});
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> out;  // the angle, then the point's x and z
  };
  // The control words differ only in the x87 precision field, bits 8 and 9. The results part in
  // the last places, so a rounding step that is dropped or added would show.
  const Case cases[] = {{0x037F, {0x3DF02966u, 0xBFB9D88Bu, 0xBF5EDB81u}},
                        {0x007F, {0x3DF02964u, 0xBFB9D88Au, 0xBF5EDB84u}}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kObj + 1192, {-0.33f});
    // The second draw, 99, is not below 40, so the step keeps its sign.
    int_draws({5, 99});
    run(12, kChoose);
    EXPECT_EQ((std::vector<uint32_t>{bits(ldf32(kObj + 1192)), bits(ldf32(kObj + 740)), bits(ldf32(kObj + 748))}),
              k.out)
        << k.cw;
  }
}

// The walk's yaw bit for bit: towards (8.2, -3.86) from (-2.54, 2.44), the differences kept for
// the arc tangent, its sum with pi stored as the argument. Worked out with exact fractions, each
// step rounded to 53 or 24 bits by the control word (atan2 of the C library).
TEST_F(LowStatesTest, WalkYawBitExact) {
  put_floats(guest_data::FloatPi, {3.1415927f});
  fake(guest_addr::AssetRefB_PushOutForObject, "Measure").pops(8);
  put_floats(kObj + 740, {8.2f, 0.0f, -3.86f, 0.0f});
  put_floats(kScene + 200, {-2.54f, 2.0f, 2.44f, 1.0f});
  // With no end event the distance is not measured, so this test needs no fake for it.
  st32(kObj + 588, 0);
  struct Case {
    uint16_t cw;
    uint32_t yaw;
  } cases[] = {{0x037F, 0x40A7C5C4u}, {0x007F, 0x40A7C5C5u}};
  // The differences are 10.74 and -6.3; their arc tangent is about 2.10, and with pi the yaw is
  // about 5.24.
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    run(19, kWalk);
    EXPECT_EQ(bits(face_->calls().back().arg_f32(1)), k.yaw) << k.cw;
  }
}

TEST_F(LowStatesTest, WalkKeepsGoingWhileItGetsCloser) {
  // A pi of 3 makes the expected yaw exact, since the target lies straight along Z and the arc
  // tangent is 0.
  put_floats(guest_data::FloatPi, {3.0f});
  auto& measure = fake(guest_addr::AssetRefB_PushOutForObject, "Measure").pops(8);
  auto& dist = fake(guest_addr::DistanceSquaredXZ, "Distance").returns_st0(5.0);
  put_floats(kObj + 740, {10.0f, 0.0f, 24.0f, 0.0f});
  // The closest distance so far is 6, so the faked distance of 5 is progress and replaces it.
  put_floats(kObj + 1196, {6.0f});
  st32(kObj + 588, 0x16000004);
  run(19, kWalk);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Slot122", "Delta", "Measure", "Face", "Distance", "Slot77", "Slot129"}));
  EXPECT_EQ(measure.calls().back().ecx, 0x570000u);
  EXPECT_EQ(measure.calls().back().args[1], kObj + 740);
  EXPECT_FLOAT_EQ(face_->calls().back().arg_f32(1), 3.0f);  // atan2(0, 4) + 3
  EXPECT_EQ(face_->calls().back().arg_f32(2), 50.0f);
  EXPECT_EQ(ldf32(kObj + 1196), 5.0f);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  // No progress: wait in 17, then back to 9.
  st32(kObj + 588, 0x16000004);
  // The distance is still 5 and so is the stored closest; equal is not closer, which ends the
  // walk.
  run(19, kWalk);
  EXPECT_EQ(enter17_->calls().back().arg_f32(0), 1.0f);
  EXPECT_EQ(enter17_->calls().back().args[1], 9u);
  EXPECT_EQ(dist.count(), 1u);
  // NaN counts as progress.
  dist.returns_st0(std::nan(""));
  // The faked state 17 entry did not clear the event, so this step measures again.
  run(19, kWalk);
  EXPECT_TRUE(std::isnan(ldf32(kObj + 1196)));
  slot122_->returns(1);
  run(19, kWalk);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Slot122", "Slot77", "Slot129"}));
  EXPECT_EQ(ld32(kObj + 956), 20u);
}

TEST_F(LowStatesTest, TurnAwayAndFlee) {
  // Offset 1200 is the start yaw. The fake target choice does not write it, so this value must
  // reach the rotation call.
  put_floats(kObj + 1200, {0.75f});
  run(20, kTurn);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Idle", "Away", "Face", "TailA"}));
  EXPECT_EQ(away_->calls().back().args[0], 1u);
  EXPECT_EQ(away_->calls().back().args[1], 0u);
  EXPECT_EQ(face_->calls().back().arg_f32(1), 0.75f);
  EXPECT_EQ(ld32(kObj + 956), 21u);
  auto& check = fake(guest_addr::PathBoundObject_CheckEventAndDistance, "Check").returns(1);
  auto& project = fake(guest_addr::PathAsset_ProjectPosition, "Project").pops(12);
  // A negative counter shows that the parity is a signed remainder.
  st32(guest_data::GameStateFrameCounter, static_cast<uint32_t>(-3));
  run(21, kFlee);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Delta", "Away", "Face", "Slot122", "Check", "Project", "Enter17",
                                                  "Slot77", "Slot129"}));
  EXPECT_EQ(away_->calls().back().args[1], 0xFFFFFFFFu);  // -3 mod 2 = -1
  EXPECT_EQ(face_->calls().back().arg_f32(2), 10.0f);
  EXPECT_EQ(project.calls().back().args[1], kObj + 672);
  EXPECT_EQ(project.calls().back().arg_f32(2), 2.0f);
  EXPECT_EQ(enter17_->calls().back().args[1], 11u);
  // Now the test fires: the parameter eases towards one and the event and distance check must not
  // be called.
  slot122_->returns(1);
  put_floats(guest_data::FloatOne, {1.0f});
  put_floats(kObj + 1212, {0.0f});
  put_floats(kObj + 1236, {4.0f});
  run(21, kFlee);
  EXPECT_EQ(ldf32(kObj + 1212), 0.25f);  // 0 + (1 - 0) x (1 / 4)
  EXPECT_EQ(check.count(), 0u);
  (void)check;
}

TEST_F(LowStatesTest, OutOfRangeStatesAndTheHeightClamp) {
  run(22, kNothing);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"TailA"}));
  // Set by hand, because run() would write a table entry in front of the table for a state below
  // 9.
  st32(kObj + 956, 5);
  clear_calls();
  call_this(PathBound_UpdateStates9To21, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"TailA"}));
  // Height 0.5 lies below the home height of 1. The clamp needs the flag 0x40 at 1220 as well, and
  // clears the byte at 126 when it acts.
  put_floats(kScene + 204, {0.5f});
  st8(kScene + 126, 1);
  st32(kObj + 1220, 0x40);
  run(11, kNothing);
  EXPECT_EQ(ldf32(kScene + 204), 1.0f);
  EXPECT_EQ(ld8(kScene + 126), 0u);
  put_floats(kScene + 204, {1.5f});
  st8(kScene + 126, 1);
  run(11, kNothing);
  EXPECT_EQ(ldf32(kScene + 204), 1.5f);
  EXPECT_EQ(ld8(kScene + 126), 1u);
  fake(0x1800, "Foreign");
  st32(kObj + 956, 13);
  // Byte 16 is entry 4, which belongs to state 13. The address is none of the known blocks, so the
  // routine must jump there and run no tail afterwards.
  st32(guest_data::PathBound_UpdateStates9To21_JumpTable + 16, 0x1800);
  clear_calls();
  call_this(PathBound_UpdateStates9To21, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Foreign"}));
}

}  // namespace path_bound_low_states_test
