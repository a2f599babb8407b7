/*
 * Checks the EntityE14 routines by running them against fake guest functions and virtual slots,
 * which log their calls and supply chosen answers. Each test writes object fields at raw offsets,
 * runs a routine, then compares the call log, the arguments, the number of argument bytes popped
 * and the fields left behind. One fixture seeds the guest constants and the active character; a
 * second builds the state routine's tables on top of it. Fakes keep their answers and counts until
 * changed or cleared, so the order of steps within a test matters.
 */
#include <string>
#include <vector>

#include "title/game/world_entities_5/family_fixture.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_5.h"
#include "title/symbols/engine_core.h"

namespace thrower_step_test {

using namespace family_fixture;
using V = std::vector<std::string>;

// Arbitrary guest addresses, spaced apart so that the records written at offsets from them do not
// overlap.
constexpr uint32_t kModel = 0x600000;
constexpr uint32_t kContact = 0x610000;
constexpr uint32_t kCharacter = 0x620000;
constexpr uint32_t kCharVtable = 0x621000;
constexpr uint32_t kReport = 0x622000;
constexpr uint32_t kCharScene = 0x623000;
constexpr uint32_t kProjectile = 0x630000;

// Loads the guest constants that the routines read from memory, so thresholds such as 1.0 for the
// squared distance and 0.05 for the turn are known to the tests.
class ThrowerStepTest : public FamilyTest {
 protected:
  void SetUp() override {
    FamilyTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatTwo, 2.0f);
    stf32(guest_data::FloatQuarterPi, 0.7853982f);
    stf32(guest_data::Float_32C324, 0.05f);
    stf32(guest_data::GameClock, 5.0f);
    st32(guest_data::ActiveCharacter, kCharacter);
    st32(kCharacter, kCharVtable);
    // The hit report arrives through slot 121 of the active character's table. It takes 24 bytes,
    // six arguments, and the last of them is the flag checked in the attack test.
    st32(kCharVtable + 4 * 121, kReport);
    report_ = &fake(kReport, "Report").pops(24);
  }
  FakeGuestFunction* report_;
};

// Runs set-up with three tuning keys, then with a failed attach and with no scene object. A pop
// count of 0 shows that the routine takes no stack arguments.
TEST_F(ThrowerStepTest, SetUpAttachesAndReadsTuningOnlyForAUsableKey) {
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(kModel);
  fake(guest_addr::AnimatedModel_SetChannelPruning, "Slot").pops(12);
  fake(guest_addr::RateNode_SetRate, "Rate").pops(4);
  auto& ids = fake(guest_addr::Object_InitIdSlots, "Ids").pops(4);
  fake(guest_addr::GameObject_SetControllerParams, "Params").pops(16);
  fake(guest_addr::GameObject_SetControllerValue120, "Value").pops(4);
  auto& group = fake(guest_addr::SceneObject_SetGroupMask, "Group").pops(8);
  slot(83, 4);
  fake(guest_addr::EntityE14_ReadPlacementParams, "Placement");
  auto& tuning = fake(guest_addr::EntityE14_ReadTuningEntry, "Tuning").pops(4);
  fake(guest_addr::Object_SaveModelTransform, "Save");
  auto& flags = fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  slot(37, 8);
  fake(guest_addr::GameObject_ShrinkScale, "Shrink");
  fake(guest_addr::RegisteredObject_SetFlag4, "Flag4");
  // Offset 400 supplies the id-slot object and offset 28 the package; both addresses are looked
  // for in the recorded calls below.
  st32(kModel + 400, 0x640000);
  st32(kModel + 28, 0x650000);
  // The first key is the no-key value, the second has zero in its low 24 bits, and only the third
  // names an entry.
  const struct {
    uint32_t key;
    bool read;
  } cases[] = {{0xFFFFFFFF, false}, {0x13000000, false}, {0x13000002, true}};
  for (const auto& k : cases) {
    // Cleared for each key, so the count belongs to that key alone.
    tuning.clear();
    st32(kSelf + 1164, k.key);
    EXPECT_EQ(call_this(EntityE14_SetUp, kSelf), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(tuning.count(), k.read ? 1u : 0u);
    if (k.read) {
      EXPECT_EQ(tuning.call(0).args[0], 0x650000u);
    }
    EXPECT_EQ(ld32(kSelf + 964), 0x09000004u);
  }
  // The object travels in ecx and is not among the recorded arguments, so the five values here
  // match the 20 bytes popped.
  EXPECT_EQ(std::vector<uint32_t>(attach.call(0).args, attach.call(0).args + 5),
            (std::vector<uint32_t>{0x03000002, 0x01000067, 1, 0, 1}));
  EXPECT_EQ(ids.call(0).ecx, 0x640000u);
  EXPECT_EQ(ids.call(0).args[0], 4u);
  // Argument 0 is the asset manager, so the mask is argument 1.
  EXPECT_EQ(group.call(0).args[1], 0x41u);
  EXPECT_EQ(flags.call(0).args[0], 0u);
  attach.returns(0);
  call_this(EntityE14_SetUp, kSelf);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  st32(kSelf + 4, 0);
  call_this(EntityE14_SetUp, kSelf);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

// Covers three calls: a target too close to turn to, one far enough away, and one with turning
// disabled. The counts on the angle fakes add up across all three.
TEST_F(ThrowerStepTest, TurnAimsRaisedEvenWhenTooClose) {
  // With the scene at the origin, 0.25 + 0.25 gives a squared distance of 0.5, below the limit of
  // 1.0.
  slot(33, 4).does([](GuestContext&, const FakeCall& k) {
    stf32(k.args[0], 0.5f);
    stf32(k.args[0] + 4, 1.0f);
    stf32(k.args[0] + 8, 0.5f);
  });
  std::vector<float> aimed;
  // The point is copied inside the fake because it lives in a guest local that is gone once the
  // routine returns.
  auto& aim = fake(guest_addr::EntityE14_AimAtPoint, "Aim").pops(8).does([&](GuestContext&, const FakeCall& k) {
    aimed = floats_at(k.args[0], 2);
  });
  fake(guest_addr::GameObject_SetControllerValue120, "Value").pops(4);
  // A difference of 1.0 is above a quarter pi, so a turn starts without the latch being set
  // beforehand.
  auto& diff = fake(guest_addr::AngleDifference, "Diff").does([](GuestContext& g, const FakeCall&) { g.fpush(1.0); });
  auto& lerp = fake(guest_addr::AngleLerp, "Lerp").returns_st0(0.3);
  st32(kSelf + 952, 4);
  EXPECT_EQ(call_this(EntityE14_TurnTowardTarget, kSelf, 0.2f), 4);
  // Takes the 0.0 result off the x87 stack; the later calls pop it as well, to keep the stack
  // level.
  EXPECT_EQ(c.fpop(), 0.0);
  EXPECT_EQ(diff.count(), 0u);
  // The height is 1.0 plus the lift of 2.0, and the aim happens although no turn was made.
  EXPECT_EQ(aimed, (std::vector<float>{0.5f, 3.0f}));
  EXPECT_EQ(aim.call(0).args[1], 1u);
  // Moving x to 5.0 puts the target beyond the limit, so the yaw is blended this time.
  slot(33, 4).does([](GuestContext&, const FakeCall& k) { stf32(k.args[0], 5.0f); });
  call_this(EntityE14_TurnTowardTarget, kSelf, 0.2f);
  c.fpop();
  EXPECT_EQ(lerp.call(0).arg_f32(2), 0.2f);
  EXPECT_EQ(ldf32(kScene + 220), 0.3f);
  // The enable bit 4 joined with the turning latch 0x8000.
  EXPECT_EQ(ld32(kSelf + 952), 0x8004u);
  st32(kSelf + 952, 0);  // turning not enabled
  call_this(EntityE14_TurnTowardTarget, kSelf, 0.2f);
  c.fpop();
  // Still 1 from the second call, so the third never compared the angles.
  EXPECT_EQ(diff.count(), 1u);
}

// The position minus the target in x and z stays on the x87 stack; the heading is FPATAN's result
// handed on as a float. Expected bits from a model with exact fractions, each difference rounded
// to 53 or 24 bits as the control word says, the angle from the C library's atan2 and rounded to
// f32.
TEST_F(ThrowerStepTest, TurnHeadingFromTheKeptDifferences) {
  // The slot and the scene position use exact hexadecimal floats, so no decimal conversion can
  // disturb the last bit of the expected heading.
  slot(33, 4).does([](GuestContext&, const FakeCall& k) {
    stf32(k.args[0], 0x1.fbab5ep+3f);
    stf32(k.args[0] + 4, 1.0f);
    stf32(k.args[0] + 8, -0x1.b7eee4p+4f);
  });
  fake(guest_addr::EntityE14_AimAtPoint, "Aim").pops(8);
  fake(guest_addr::GameObject_SetControllerValue120, "Value").pops(4);
  // A difference of 0.0 ends the turn at once, so AngleLerp is not reached and needs no fake.
  auto& diff = fake(guest_addr::AngleDifference, "Diff").does([](GuestContext& g, const FakeCall&) { g.fpush(0.0); });
  put_floats(kScene + 200, {-0x1.546910p+1f, 0.0f, 0x1.a870d4p+0f, 1.0f});
  st32(kSelf + 952, 4);
  // The precision field of the control word is at its widest in 0x037F and at 24 bits in 0x007F.
  // The two expected headings are neighbouring floats, so a comparison with a tolerance could not
  // tell the modes apart.
  for (const auto& [cw, want] : {std::pair<uint16_t, float>{0x037F, -0x1.21cfc4p-1f}, {0x007F, -0x1.21cfc2p-1f}}) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    // Each control word must produce exactly one comparison of its own.
    diff.clear();
    call_this(EntityE14_TurnTowardTarget, kSelf, 0.2f);
    c.fpop();
    ASSERT_EQ(diff.count(), 1u);
    EXPECT_EQ(bits(diff.call(0).arg_f32(1)), bits(want));
  }
}

// Walks the contact branches in table order; the expected log shows which calls each combination
// of flags, held bit and mask may make.
TEST_F(ThrowerStepTest, ContactHandlingBranches) {
  std::vector<float> values;
  fake(guest_addr::EntityE14_ReactToContact, "React").pops(8).does([&](GuestContext&, const FakeCall& k) {
    values.push_back(k.arg_f32(0));
  });
  uint32_t timer_this = 0;
  // Reports the countdown as finished, so a big contact that passes the mask reacts. The captured
  // ecx shows which timer was used.
  fake(guest_addr::CountdownTimer_Update, "Timer").returns(1).does([&](GuestContext&, const FakeCall& k) { timer_this = k.ecx; });
  slot(53);
  slot(54);
  // The first two rows differ only in whether flag 0x10 or 0x20 accompanies the big bit, and just
  // 0x10 reaches slot 53. The fourth row keeps a high kind but no low bit, so even the timer is
  // left alone. The last row is the one with result 2.
  const struct {
    uint32_t f;
    uint8_t held;
    uint32_t mask;
    V log;
    uint32_t result;
  } cases[] = {
      {(1u << 19) | 0x10, 1, 0, {"slot53"}, 0},
      {(1u << 19) | 0x20, 1, 0, {}, 0},
      {(1u << 19) | 0x1001, 0, 0x1001, {"Timer", "React"}, 0},
      {(1u << 19) | 0x1000, 0, 0x1001, {}, 0},
      {0x300, 1, 0, {"slot54"}, 0},
      {0x300, 0, 0, {"React"}, 2},
  };
  for (const auto& k : cases) {
    clear_calls();
    // Offset 64 is the contact's flags, 608 the hook flags and 980 the contact mask.
    st32(kContact + 64, k.f);
    st8(kSelf + 608, k.held);
    st32(kSelf + 980, k.mask);
    EXPECT_EQ(call_this(EntityE14_HandleContact, kSelf, kContact), 4);
    EXPECT_EQ(call_log(), k.log) << k.f;
    EXPECT_EQ(c.g_eax, k.result);
  }
  // Two of the six rows react, the big contact with 1.0 and the ordinary one with 0.5.
  EXPECT_EQ(values, (std::vector<float>{1.0f, 0.5f}));
  EXPECT_EQ(timer_this, kSelf + 936);
  // Left by the first row: 1.0 remaining, stamped with the fixture's clock of 5.0. The timer fake
  // does not alter them.
  EXPECT_EQ(floats_at(kSelf + 936, 2), (std::vector<float>{1.0f, 5.0f}));
}

// Checks the creation arguments and the hand-over to the projectile's set-up, then repeats with a
// factory that returns nothing.
TEST_F(ThrowerStepTest, LaunchMakesAndSetsUpTheProjectile) {
  std::vector<float> from;
  auto& make = fake(guest_addr::ObjectFactory_Create, "Make").pops(20).does([&](GuestContext& g, const FakeCall& k) {
    // Read during the call, while the routine's local copy of the position still exists.
    from = floats_at(k.args[2], 4);
    g.g_eax = kProjectile;
  });
  auto& set_up = fake(guest_addr::EntityE13_SetUp, "ProjSetUp").pops(8);
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
  EXPECT_EQ(call_this(EntityE14_LaunchProjectile, kSelf, 0x660000u), 4);
  EXPECT_EQ(c.g_eax, kProjectile);
  EXPECT_EQ(make.call(0).ecx, guest_data::ObjectFactory);
  EXPECT_EQ(make.call(0).args[0], 0x410000D2u);
  EXPECT_EQ(make.call(0).args[1], 0x41000001u);
  EXPECT_EQ(from, (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_EQ(set_up.call(0).ecx, kProjectile);
  EXPECT_EQ(set_up.call(0).args[0], kSelf);
  EXPECT_EQ(set_up.call(0).args[1], 0x660000u);
  make.does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  call_this(EntityE14_LaunchProjectile, kSelf, 0x660000u);
  EXPECT_EQ(c.g_eax, 0u);
  // The count stays at 1 from the first launch, which shows that set-up is skipped for a null
  // object.
  EXPECT_EQ(set_up.count(), 1u);
}

// Prepares everything the state routine can reach, with range, touch, acquire and timer answers
// all starting at no. A test then switches on just the answers it is about.
class ThrowerUpdateTest : public ThrowerStepTest {
 protected:
  void SetUp() override {
    ThrowerStepTest::SetUp();
    slot(33, 4);
    slot(43);
    // Returning 0 lets the step carry on past the hooks.
    for (uint32_t n : {58u, 60u, 61u, 71u, 59u}) slot(n).returns(0);
    // The routine pops a float after slots 34 and 35, so these fakes have to leave one on the x87
    // stack.
    slot(34, 4).returns_st0(0.0);
    slot(35).returns_st0(0.0);
    slot(32).returns(0x44);
    // Same order and values as the block offsets the routine switches on; the table holds full
    // guest addresses, so each is added to the routine's start.
    const uint32_t blocks[7] = {0xD6, 0xEB, 0x134, 0x175, 0x251, 0x2E6, 0x3DE};
    for (uint32_t i = 0; i < 7; ++i)
      st32(guest_data::EntityE14_Update_JumpTable + 4 * i, guest_addr::EntityE14_Update + blocks[i]);
    // Byte i gets the value i, so animation 0x09000002 + i selects block i. For example 0x09000005
    // gives index 3, the attack block at 0x175.
    for (uint32_t n : {0x00000001u, 0x00000002u, 0x00000003u, 0x00000004u, 0x00000005u, 0x00000006u, 0x00000007u})
      st8(guest_data::EntityE14_Update_CaseIndex + n - 1, static_cast<uint8_t>(n - 1));
    near_ = &fake(guest_addr::EntityE14_IsPointInNearRange, "Near").pops(4).returns(0);
    far_ = &fake(guest_addr::EntityE14_IsPointInFarRange, "Far").pops(4).returns(0);
    front_ = &fake(guest_addr::EntityE14_IsPointInFrontRange, "Front").pops(4).returns(0);
    close_ = &fake(guest_addr::EntityE14_IsPointInCloseFrontRange, "Close").pops(4).returns(0);
    acquire_ = &fake(guest_addr::EntityE14_AcquireTarget, "Acquire").returns(0);
    touch_ = &fake(guest_addr::Object_TouchesActiveCharacter, "Touch").returns(0);
    fake(guest_addr::EntityE14_StartAnimation29, "Anim29");
    fake(guest_addr::EntityE14_StartAnimation96, "Anim96");
    fake(guest_addr::EntityE14_StartAnimation2A, "Anim2A");
    fake(guest_addr::EntityE14_StartAnimation27, "Anim27");
    fake(guest_addr::EntityE14_StartAnimationD6, "AnimD6");
    fake(guest_addr::EntityE14_StartAnimation97, "Anim97");
    fake(guest_addr::EntityE14_StartAnimation9D, "Anim9D");
    timer_ = &fake(guest_addr::CountdownTimer_Update, "Timer").returns(0);
  }
  // Animations 0x09000002 .. 0x09000008 reach the blocks in their order.
  V run(uint32_t anim, uint32_t event) {
    // Starts with an empty log but leaves the fakes' answers as the test set them.
    clear_calls();
    st32(kSelf + 964, anim);
    st32(kSelf + 588, event);
    // A value other than 2 is planted, so the check below proves that the routine wrote the field.
    st32(kSelf + 944, 7);
    EXPECT_EQ(call_this(EntityE14_Update, kSelf), 0);
    EXPECT_EQ(c.g_eax, 2u);
    // Checked on every run, since the event must be consumed whatever the state did with it.
    EXPECT_EQ(ld32(kSelf + 588), 0u);
    EXPECT_EQ(ld32(kSelf + 944), 2u);
    return call_log().from(2);  // past slot33, slot43
  }
  FakeGuestFunction *near_, *far_, *front_, *close_, *acquire_, *touch_, *timer_;
};

TEST_F(ThrowerUpdateTest, HooksEndTheStep) {
  // 0x1D sets bits 0x10, 0x08, 0x04 and 0x01, so all four hooks are wanted. Slot 60 answers 1,
  // which keeps slot 61 and the idle block of animation 0x09000002 from running.
  st8(kSelf + 608, 0x1D);
  slot(60).returns(1);
  EXPECT_EQ(run(0x09000002, 0x16000001), (V{"slot71", "slot58", "slot60"}));
}

// Answers are switched on from the lowest priority to the highest and stay on, so each step shows
// the new one cutting off those below it.
TEST_F(ThrowerUpdateTest, WatchBlockChoosesByRange) {
  EXPECT_EQ(run(0x09000003, 0), (V{"Near", "Far", "Acquire"}));
  acquire_->returns(1);
  EXPECT_EQ(run(0x09000003, 0), (V{"Near", "Far", "Acquire", "Anim96"}));
  far_->returns(1);
  EXPECT_EQ(run(0x09000003, 0), (V{"Near", "Far"}));
  near_->returns(1);
  EXPECT_EQ(run(0x09000003, 0), (V{"Near", "Anim29"}));
}

TEST_F(ThrowerUpdateTest, AttackBlock) {
  touch_->returns(1);
  // Slot 32 and Report are the two calls that we5_report_hit shows in the log after a touch. With
  // no event pending, the chain stops at the failed acquire.
  EXPECT_EQ(run(0x09000005, 0), (V{"slot34", "Touch", "slot32", "Report", "Front", "Acquire"}));
  EXPECT_EQ(report_->call(0).args[5], 0u);
  touch_->returns(0);
  front_->returns(1);
  EXPECT_EQ(run(0x09000005, 0), (V{"slot34", "Touch", "Front", "Anim27"}));
  front_->returns(0);
  close_->returns(1);
  timer_->returns(1);
  // The hold timer has run out, so D6 starts and the near range is not asked about.
  EXPECT_EQ(run(0x09000005, 0x16000001), (V{"slot34", "Touch", "Front", "Acquire", "Close", "Timer", "AnimD6"}));
  timer_->returns(0);
  // With time left on the timer the near range is asked; it answers no, so animation 97 starts.
  EXPECT_EQ(run(0x09000005, 0x16000001), (V{"slot34", "Touch", "Front", "Acquire", "Close", "Timer", "Near", "Anim97"}));
}

// Goes through the remaining states, one event at a time. EntityE14_StartAnimation02 is not faked,
// so it appears in the log as Aim, Request and Entry.
TEST_F(ThrowerUpdateTest, OtherBlocksAndAnimations) {
  fake(guest_addr::GameObject_TurnYawTowards692, "Ease").returns_st0(0.0);
  fake(guest_addr::EntityE14_AimAtPoint, "Aim").pops(8);
  fake(guest_addr::GameObject_RequestAnimation, "Request").pops(4);
  fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
  auto& restart = fake(guest_addr::GameObject_RestartAnimation, "Restart").pops(4);
  fake(guest_addr::GameObject_FaceTarget, "Face").returns_st0(0.0);
  fake(guest_addr::EntityE14_TriggerTouchingObjects, "Trigger");
  fake(guest_addr::EntityE14_HandleBurstEvents, "Burst");
  fake(guest_addr::EntityE14_EmitContactEffect, "Contact");
  EXPECT_EQ(run(0x09000002, 0), (V{"Ease", "Aim", "Request", "Entry"}));
  EXPECT_EQ(run(0x09000004, 0x16000026), (V{"slot34", "Front", "Anim2A"}));
  // The same state with another event makes its slot call and goes no further.
  EXPECT_EQ(run(0x09000004, 0x16000001), (V{"slot34"}));
  EXPECT_EQ(run(0x09000007, 0x16000017), (V{"Burst"}));
  // Index 6 is the block that does nothing, so even a pending event leaves the log empty.
  EXPECT_EQ(run(0x09000008, 0x16000017), V{});
  EXPECT_EQ(run(0x09000096, 0x1600001A), (V{"Acquire", "Face", "Trigger"}));
  EXPECT_EQ(run(0x09000096, 0x16000017), (V{"Acquire", "Face", "Anim9D"}));
  EXPECT_EQ(run(0x09000097, 0x16000026), (V{"Aim", "Request", "Entry"}));
  EXPECT_EQ(run(0x0900009D, 0x1600001B), (V{"Contact"}));
  EXPECT_EQ(run(0x0900009D, 0x16000001), (V{"Anim2A"}));
  // A non-zero start value is planted so that the later check proves the restart reset it.
  stf32(kSelf + 1212, 3.0f);
  EXPECT_EQ(run(0x090001C6, 0x16000001), (V{"Restart", "Entry"}));
  EXPECT_EQ(restart.call(0).args[0], 0x0900002Au);
  EXPECT_EQ(ldf32(kSelf + 1212), 0.0f);
  EXPECT_EQ(run(0x09000129, 0), V{});
  EXPECT_EQ(run(0x09000186, 0), (V{"slot59"}));
  // This animation lies past the table and matches none of the values compared directly, so no
  // state runs.
  EXPECT_EQ(run(0x09000200, 0x16000001), V{});
}

// Animation 0x0900000C has table index 10, which is pointed at case 4, the touch block. Behaviour
// bit 0 is then set and cleared to see both ways of delivering the touch.
TEST_F(ThrowerUpdateTest, TouchBlockByBehaviourBit) {
  auto& invoke = fake(guest_addr::Character_InvokeSlot124, "Invoke124").pops(4);
  // Block 4 (0x251) is reached by animation 0x09000005 + 1 - 1: remap it.
  st8(guest_data::EntityE14_Update_CaseIndex + 10, 4);
  touch_->returns(1);
  st32(kSelf + 952, 1);
  EXPECT_EQ(run(0x0900000C, 0x16000017), (V{"slot35", "Touch", "slot32", "Invoke124", "Anim2A"}));
  EXPECT_EQ(invoke.call(0).ecx, kCharacter);
  // The value that slot 32 returned is passed on unchanged.
  EXPECT_EQ(invoke.call(0).args[0], 0x44u);
  st32(kSelf + 952, 0);
  EXPECT_EQ(run(0x0900000C, 0), (V{"slot35", "Touch", "slot32", "Report"}));
}

// Tries the release event with the attachment point found, then not found, then without a
// character scene object; only the first launches.
TEST_F(ThrowerUpdateTest, ThrowStepLaunchesAtTheRelease) {
  int made = 0;
  // The factory returns 0, so the projectile's set-up is not called and needs no fake.
  fake(guest_addr::ObjectFactory_Create, "Make").pops(20).returns(0).does([&](GuestContext&, const FakeCall&) { ++made; });
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(1);
  fake(guest_addr::GameObject_RequestAnimation, "Request").pops(4);
  fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  EXPECT_EQ(run(0x090000D6, 0x16000023), (V{"slot35", "Touch", "Query", "Make"}));
  EXPECT_EQ(query.call(0).args[0], 0x10000006u);
  EXPECT_EQ(run(0x090000D6, 0x16000017), (V{"slot35", "Touch", "Request", "Entry"}));
  query.returns(0);
  EXPECT_EQ(run(0x090000D6, 0x16000023), (V{"slot35", "Touch", "Query"}));
  st32(guest_data::ActiveCharacterSceneObject, 0);
  EXPECT_EQ(run(0x090000D6, 0x16000023), (V{"slot35", "Touch"}));
  EXPECT_EQ(made, 1);
  // The low byte starts as 0x78, so reading 0 afterwards shows that the routine set it.
  c.g_eax = 0x12345678;
  call_this(EntityE14_ThrowStep, kSelf);
  EXPECT_EQ(c.al(), 0u);
}

}  // namespace thrower_step_test
