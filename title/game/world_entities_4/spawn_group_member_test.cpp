/*
 * Runs the member's set-up, update, turn, contact and hit routines on an object built by hand in
 * guest memory, with routines they call replaced by recording fakes. The fixture lays out the
 * object, its virtual table and the update's switch tables; a test then writes state, event or
 * flag words, makes a call, and reads back eax, memory and the recorded arguments. Memory and call
 * records carry over between calls within one test, so the order of the writes and the call
 * indexes matter. The value compared with call_this is the number of argument bytes the callee
 * pops.
 */
#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_world_entities_3.h"
#include "title/symbols/game_world_entities_4.h"
#include "title/symbols/game_world_entities_6.h"

namespace spawn_group_member_test {

constexpr uint32_t kMember = 0x600000;
constexpr uint32_t kScene = 0x610000;
constexpr uint32_t kVt = 0x620000;
constexpr uint32_t kContact = 0x630000;
constexpr uint32_t kChar = 0x640000;
constexpr uint32_t kCharVt = 0x650000;

class MemberTest : public GuestTest {
 protected:
  // These four fakes are kept as pointers because tests read their calls or change their answers;
  // the fixture's other fakes keep fixed behaviour.
  FakeGuestFunction* area_ = nullptr;
  FakeGuestFunction* slot40_ = nullptr;
  FakeGuestFunction* linked_ = nullptr;
  FakeGuestFunction* slot77_ = nullptr;
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kMember, kVt);
    st32(kMember + 4, kScene);
    // Case index: state s uses case s % 11.
    const uint32_t base = guest_addr::SpawnGroupMember_Update;
    // Byte offsets of the eleven case bodies from the start of the update routine; adding the base
    // turns each into the guest address that the jump table holds.
    uint32_t offs[] = {0x34, 0x3B, 0x65, 0x6E, 0x8A, 0x105, 0x15C, 0x205, 0x249, 0x26C, 0x2F6};
    for (uint32_t i = 0; i < 11; ++i) st32(guest_data::SpawnGroupMember_Update_JumpTable + 4 * i, base + offs[i]);
    // The 21 entries cover states 0 to 20, so state 20 uses case 9 and state 21 is the first value
    // outside the table.
    for (uint32_t s = 0; s < 21; ++s) st8(guest_data::SpawnGroupMember_Update_CaseIndex + s, static_cast<uint8_t>(s % 11));
    area_ = &fake(guest_addr::TestActiveCharacterAgainstRecord, "InArea").returns(1);
    st32(kVt + 4 * 40, 0x621000);
    st32(kVt + 4 * 77, 0x622000);
    st32(kVt + 4 * 34, 0x623000);
    st32(kVt + 4 * 32, 0x624000);
    st32(kVt + 4 * 35, 0x625000);
    slot40_ = &fake(0x621000, "Slot40");
    // The pops count must equal the argument bytes the caller pushed, otherwise the guest stack
    // would be off after the fake returns.
    slot77_ = &fake(0x622000, "Slot77").pops(4);
    fake(0x623000, "Slot34").pops(4).returns_st0(0.0);
    // 0x55 is a marker value: the contact test finds it again as the last argument of the
    // character's report call.
    fake(0x624000, "Slot32").pops(4).returns(0x55);
    fake(0x625000, "Slot35").returns_st0(0.0);
    linked_ = &fake(guest_addr::GameObject_SetLinkedWordBits, "LinkedBits").pops(4);
    fake(guest_addr::GameObject_ApplyCameraAxes, "Axes").pops(4);
    fake(guest_addr::GameObject_ApplyModelDeltaFull, "Delta").pops(4);
    stf32(guest_data::FloatZero, 0.0f);
  }
  uint32_t run(uint32_t state, uint32_t ev = 0) {
    // State and event are both rewritten on each run, so an event from an earlier run cannot leak
    // into the next. Other fields, such as the words at +1216 and +1220, keep what the test last
    // stored.
    st32(kMember + 956, state);
    st32(kMember + 588, ev);
    EXPECT_EQ(call_this(SpawnGroupMember_Update, kMember), 0);
    return c.g_eax;
  }
};

TEST_F(MemberTest, SetUp) {
  auto& model = fake(guest_addr::GameObject_AttachAnimatedModel, "Model").pops(16).returns(0x660000);
  fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  auto& flags = fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  fake(guest_addr::GameObject_EnsureAttachment, "Ensure").pops(16);
  auto& idle = fake(guest_addr::BehaviourObject_EnterState11, "Idle").pops(8);
  put_floats(kScene + 200, {1, 2, 3, 4});
  st32(kMember + 980, 0xFF);
  EXPECT_EQ(call_this(SpawnGroupMember_SetUp, kMember), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(model.call(0).args[1], 0x0100006Au);
  EXPECT_EQ(flags.call(0).args[0], 0x8FFu);
  // 0xFF becomes 0xDD: bits 1 and 5 (0x22) are cleared and the other bits stay.
  EXPECT_EQ(ld32(kMember + 980), 0xDDu);
  EXPECT_EQ(idle.call(0).arg_f32(0), 25.0f);
  // Set-up copies the scene object's four position floats into the member at +1172.
  EXPECT_EQ(floats_at(kMember + 1172, 4), (std::vector<float>{1, 2, 3, 4}));
  st32(kMember + 16, 0x670000);  // placed in the level: refused
  call_this(SpawnGroupMember_SetUp, kMember);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

TEST_F(MemberTest, AbandonedAndOutOfRange) {
  // Bit 0x200 ends the update with 0xFFFFFFFF before slot 40 is called. It is the same value the
  // group's spawn routine writes into a member whose asset reference could not be made.
  st32(kMember + 1220, 0x200);
  EXPECT_EQ(run(4), 0xFFFFFFFFu);
  EXPECT_TRUE(slot40_->calls().empty());
  // The flag has to be cleared first, or the out-of-range run would also stop early. State 21 has
  // no case, yet the common ending still runs: linked bits 0x20, one call of slot 40, and answer
  // 2.
  st32(kMember + 1220, 0);
  EXPECT_EQ(run(21), 2u);
  EXPECT_EQ(linked_->call(0).args[0], 0x20u);
  EXPECT_EQ(slot40_->calls().size(), 1u);
}

TEST_F(MemberTest, ReturnFromTheStartAnimation) {
  // With the entry routine faked, the state word at +956 does not change, so the chosen state
  // shows only in the second argument: 20 while the area test answers 0, and 18, the value stored
  // at +1216, once it answers 1.
  auto& move = fake(guest_addr::SpawnGroupMember_EnterMoveState, "Move").pops(8);
  st32(kMember + 1216, 18);
  area_->returns(0);
  run(4, 0x16000004);
  EXPECT_EQ(move.call(0).arg_f32(0), 0.7f);
  EXPECT_EQ(move.call(0).args[1], 20u);
  EXPECT_EQ(slot77_->call(0).args[0], 4u);
  EXPECT_TRUE(linked_->calls().empty());
  area_->returns(1);
  run(4, 0x16000004);
  EXPECT_EQ(move.call(1).args[1], 18u);
}

TEST_F(MemberTest, FollowingLeavesWhenTheCharacterGoesAndWeightChoosesTheIdle) {
  // Outside the area, state 6 changes to state 20 within the same update. State 7 below goes
  // through entry routines instead, which is why those are faked and counted.
  area_->returns(0);
  run(6);
  EXPECT_EQ(ld32(kMember + 956), 20u);
  EXPECT_EQ(linked_->calls().size(), 1u);  // tail A on the switch to state 20
  auto& s14 = fake(guest_addr::SpawnGroupMember_EnterState14, "S14");
  auto& idle = fake(guest_addr::BehaviourObject_EnterState11, "Idle").pops(8);
  // A weight of exactly 0 leads to state 14; a weight of 0.5 leads to state 11. The area answer
  // stays 0 for both runs, so the weight is what differs.
  stf32(kMember + 1212, 0.0f);
  run(7);
  EXPECT_EQ(s14.calls().size(), 1u);
  stf32(kMember + 1212, 0.5f);
  run(7);
  EXPECT_EQ(idle.calls().size(), 1u);
}

TEST_F(MemberTest, ExitSlidesAndSpawns) {
  // With a factor of 0.5 the remaining offset (2, 0, 4) shrinks to x 1 and z 2, and the scene
  // position moves by the same amounts, from (1, 0, 1) to (2, 0, 3).
  stf32(guest_data::Float_2F0AF0, 0.5f);
  put_floats(kScene + 200, {1, 0, 1, 1});
  put_floats(kMember + 740, {2, 0, 4});
  run(10, 0x1600001A);
  EXPECT_EQ(ldf32(kMember + 740), 1.0f);
  EXPECT_EQ(ldf32(kMember + 748), 2.0f);
  EXPECT_EQ(floats_at(kScene + 200, 3), (std::vector<float>{2, 0, 3}));
  // On the other event the update hands back the spawn routine's result unchanged in eax.
  fake(guest_addr::BehaviourObject_SpawnAtPoint, "Spawn").pops(4).returns(0x99);
  EXPECT_EQ(run(10, 0x16000004), 0x99u);
}

// The differences reach FPATAN unrounded: from (1.7, 3.3) towards (0.0123, 0.0456) the eased-to
// angle is 0x3EF4F205 at 0x037F (0x3EF4F204 from float differences, as at 0x007F). Worked out
// from atan2 in double of the differences rounded to 53 or 24 bits, then rounded to float.
TEST_F(MemberTest, TurnTowardsPointTakesTheAngleOfTheUnroundedDifferences) {
  auto& ease = fake(guest_addr::Object_EaseRotationY, "Ease");
  put_floats(kScene + 200, {1.7f, 0, 3.3f, 1});
  struct Case {
    uint16_t cw;
    uint32_t angle;
  } cases[] = {{0x037F, 0x3EF4F205u}, {0x007F, 0x3EF4F204u}};
  for (const Case& k : cases) {
    // The control word has to be set before the call, since its precision field governs the
    // subtraction: 0x037F selects extended precision, 0x007F single precision.
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(SpawnGroupMember_TurnTowardsPoint, kMember, 0.0123f, 0.0f, 0.0456f, 1.0f, 10.0f), 20);
    EXPECT_EQ(ease.calls().back().args[0], kScene);
    // The two expected angles are adjacent floats, so the raw bits are compared and the control
    // word is printed to tell which case failed.
    EXPECT_EQ(bits(ease.calls().back().arg_f32(1)), k.angle) << k.cw;
    EXPECT_EQ(ease.calls().back().arg_f32(2), 10.0f);
  }
}

TEST_F(MemberTest, ContactAndHitReactions) {
  st32(guest_data::ActiveCharacter, kChar);
  put_object(kChar, kCharVt);
  st32(kCharVt + 4 * 121, 0x651000);
  auto& report = fake(0x651000, "Report").pops(20);
  // Entering state 19 requests an animation and sets a model entry value. With those two calls
  // faked, the state word can be checked directly after the contact.
  fake(guest_addr::GameObject_RequestAnimation, "Anim").pops(4);
  fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
  st32(kMember + 956, 18);
  EXPECT_EQ(call_this(SpawnGroupMember_OnContact, kMember, kContact), 4);
  EXPECT_EQ(c.g_eax, 4u);
  EXPECT_EQ(ld32(kMember + 956), 19u);
  EXPECT_EQ(report.call(0).args[0], 32u);
  EXPECT_EQ(report.call(0).args[4], 0x55u);
  // Push-away in state 0: k = 0.5 x 2 + 1 = 2.
  fake(guest_addr::Random_Float, "RandomFloat").returns_st0(0.5);
  stf32(guest_data::RandomPushScale, 2.0f);
  stf32(guest_data::Float_328DBC, 1.0f);
  auto& exit = fake(guest_addr::BehaviourObject_RunExitSequence, "Exit").pops(8);
  // The contact's vector (3, 0, 5) times k = 2 gives the offset (6, 10) checked below in x and z.
  put_floats(kContact + 24, {3, 0, 5});
  // Bit 19 of the contact word asks for the push. The whole word is passed on to the exit
  // sequence, and the pushed member answers 1.
  st32(kContact + 64, 0x80000);
  st32(kMember + 956, 0);
  call_this(SpawnGroupMember_OnContact, kMember, kContact);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ldf32(kMember + 740), 6.0f);
  EXPECT_EQ(ldf32(kMember + 748), 10.0f);
  EXPECT_EQ(exit.call(0).args[0], 0x80000u);
  // In state 5 the same contact answers 2 and starts no exit sequence; the total of two exit calls
  // checked later depends on that.
  st32(kMember + 956, 5);
  call_this(SpawnGroupMember_OnContact, kMember, kContact);
  EXPECT_EQ(c.g_eax, 2u);
  // Hits.
  auto& timer = fake(guest_addr::BehaviourObject_CheckTimerOnHit, "Timer").pops(4).returns(1);
  fake(guest_addr::BehaviourObject_StartHitTimers, "Start").pops(4).returns(0);
  EXPECT_EQ(call_this(SpawnGroupMember_OnHit, kMember, kContact), 4);
  EXPECT_EQ(c.g_eax, 1u);
  timer.returns(0);
  call_this(SpawnGroupMember_OnHit, kMember, kContact);  // push bit: pushed away
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(exit.calls().size(), 2u);
  // Without the push bit the result depends on the state: 18 reports to the character, enters
  // state 19 with weight 1 and answers 8, while 3 answers 2.
  st32(kContact + 64, 0);
  auto& s19 = fake(guest_addr::SpawnGroupMember_EnterState19, "S19").pops(4);
  st32(kMember + 956, 18);
  call_this(SpawnGroupMember_OnHit, kMember, kContact);
  EXPECT_EQ(c.g_eax, 8u);
  EXPECT_EQ(report.call(1).args[0], 0u);
  EXPECT_EQ(s19.call(0).arg_f32(0), 1.0f);
  // The state must be written by hand here because the faked entry routine left it at 18.
  st32(kMember + 956, 3);
  call_this(SpawnGroupMember_OnHit, kMember, kContact);
  EXPECT_EQ(c.g_eax, 2u);
}

}  // namespace spawn_group_member_test
