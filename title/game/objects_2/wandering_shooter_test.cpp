/*
 * Runs the shooter's guest routines against a hand-laid piece of guest memory, with the routines
 * they call replaced by fakes that record arguments and give fixed answers. A test plants words in
 * the object, its scene object or the globals, makes the call, then compares the memory, the
 * returned registers and the recorded arguments. The first fixture serves the creator, set-up,
 * strike and firing routines; the second adds the jump tables and thresholds that the per-frame
 * update reads. Guest memory carries over between calls within a test, so several case lists only
 * work in the order written.
 */
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_6.h"

namespace wandering_shooter_test {

// The regions must not overlap. The shooter takes 1224 bytes, so it ends at 0x5004C8, well short
// of the table at 0x501000.
constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kCharScene = 0x530000;
// Base for the fake virtual methods: slot n points at kFn + n, so slot 41 gets 0x600029 and no two
// slots share an address.
constexpr uint32_t kFn = 0x600000;

class ShooterTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kSelf, kVtable);
    st32(kSelf + 4, kScene);
    // Table entries are four bytes wide, so slot 41 lies 164 bytes into the table.
    st32(kVtable + 4 * 41, kFn + 41);
    // The request takes three words, the animation, the phase as a float and a third word, and
    // removes its own 12 bytes from the stack.
    request = &fake(guest_addr::Object_RequestAnimationWithPhase, "Request").pops(12).returns(1);
  }
  FakeGuestFunction* request;
};

// Both creator entries must build the same object; the second half then drives the set-up through
// its record cases.
TEST_F(ShooterTest, CreateAndInit) {
  for (uint32_t entry : {guest_addr::WanderingShooter_Create, guest_addr::WanderingShooter_Create_Entry4C890}) {
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0x580000);
    fake(guest_addr::GameObject_Construct, "Ctor");
    auto& block = fake(guest_addr::ObjectParamBlock_ctor, "Block");
    // A 9 planted in the flag word beforehand shows that the creator itself clears it, as fresh
    // memory could be zero by chance.
    st32(0x580000 + 1216, 9);
    // The call helpers answer with the number of argument bytes the routine pops, so 0 here means
    // that it takes no stack arguments or leaves them to the caller.
    EXPECT_EQ(icall_std(entry), 0);
    EXPECT_EQ(alloc.call(0).args[0], 1224u);
    EXPECT_EQ(block.call(0).ecx, 0x580000u + 1036);
    EXPECT_EQ(ld32(0x580000), guest_data::WanderingShooter_vtable);
    EXPECT_EQ(ld32(0x580000 + 1216), 0u);
  }
  fake(guest_addr::PhasedObject_ResetBlock, "Reset");
  // Set-up hands on what slot 41 answers as its own EAX: 2 in the first call, 7 in the second.
  auto& slot41 = fake(kFn + 41, "Slot41").returns(2);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  auto& attach = fake(guest_addr::GameObject_EnsureAttachment, "Attach").pops(16);
  fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  // With no point list, this position becomes the goal, so the object has a goal where it stands.
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
  st32(kSelf + 16, kRecord);
  st8(kRecord + 36, 1);
  st32(kRecord + 52, 0x0B000000);
  // Non-zero leftovers in the recovery word and the three after it, and in the strike count below,
  // make the clearing visible.
  put_words(kSelf + 1180, {9, 9, 9, 9});
  st32(kSelf + 1220, 9);
  EXPECT_EQ(call_this(WanderingShooter_Init, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kSelf + 1196), 0u);
  EXPECT_EQ(ld32(kSelf + 1180), 0u);
  EXPECT_EQ(ld32(kSelf + 1220), 0u);
  EXPECT_EQ(floats_at(kSelf + 1200, 4), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(mask.call(0).args[1], 1u);
  EXPECT_EQ(attach.call(0).args[2], 0x0200005Fu);
  // A real list ID is kept as it is, and the goal is then left alone: it is zeroed first, and its
  // first component must still be 0 instead of the scene's 1.
  st32(kRecord + 52, 0x0B000012);
  slot41.returns(7);
  put_floats(kSelf + 1200, {0, 0, 0, 0});
  EXPECT_EQ(call_this(WanderingShooter_Init, kSelf), 0);
  EXPECT_EQ(c.g_eax, 7u);
  EXPECT_EQ(ld32(kSelf + 1196), 0x0B000012u);
  EXPECT_EQ(floats_at(kSelf + 1200, 1)[0], 0.0f);
  st32(kSelf + 1216, 1);  // finished and kept finished by the record
  EXPECT_EQ(call_this(WanderingShooter_Init, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

// The strike count in the object runs through the whole case list, so reordering the cases changes
// what they expect.
TEST_F(ShooterTest, StrikesCountDownThenFinish) {
  stf32(guest_data::Float_2F0AA4, 0.5f);
  st32(kSelf + 1220, 1);
  struct Case { float recovery; uint32_t flags; uint8_t taken; uint32_t flags_after; uint32_t anim; };
  // The count starts at 1. The first strike lowers it to 0 and asks for animation 0x28; the second
  // finds 0 and sets the finished bit with animation 0x73. The last two cases leave it at 0, which
  // the check after the loop confirms.
  const Case cases[] = {
      {0.0f, 0x4, 1, 0x0, 0x09000028},  // one strike left: counted
      {0.0f, 0x4, 1, 0x1, 0x09000073},  // none left: finished
      {0.0f, 0x0, 0, 0x0, 0},
      {240.0f, 0x4, 0, 0x0, 0},         // still recovering: the strike is dropped
  };
  for (const Case& k : cases) {
    // Without this the request count would add up over the cases, and call(0) would be the first
    // case's request.
    request->clear();
    stf32(kSelf + 1180, k.recovery);
    st32(kSelf + 1216, k.flags);
    EXPECT_EQ(call_this(WanderingShooter_ApplyStrike, kSelf), 0);
    EXPECT_EQ(c.al(), k.taken);
    EXPECT_EQ(ld32(kSelf + 1216), k.flags_after);
    // This has to be an ASSERT: a missing request must stop the test before its arguments are
    // read.
    ASSERT_EQ(request->count(), k.anim ? 1u : 0u);
    if (k.anim) {
      EXPECT_EQ(request->call(0).args[0], k.anim);
      EXPECT_EQ(request->call(0).arg_f32(1), -1000.0f);
      EXPECT_EQ(request->call(0).args[2], 0u);
    }
  }
  EXPECT_EQ(ld32(kSelf + 1220), 0u);
  // Marking only sets bit 4 and answers 1, with one word popped; the count itself changes in
  // ApplyStrike.
  EXPECT_EQ(call_this(WanderingShooter_MarkStruck, kSelf, 0u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kSelf + 1216) & 4, 4u);
}

// Covers four short routines: the start of animation 0x27, the character flag check, the turn
// request and the event store.
TEST_F(ShooterTest, SmallRoutines) {
  auto& timer = fake(guest_addr::PhasedObject_RandomizeCountdown, "Timer");
  EXPECT_EQ(call_this(WanderingShooter_BeginAnim27, kSelf), 0);
  EXPECT_EQ(request->call(0).args[0], 0x09000027u);
  EXPECT_EQ(request->call(0).arg_f32(1), 1.0f);
  EXPECT_EQ(timer.call(0).ecx, kSelf);
  // An answer of 2 must still give exactly 1 in AL, so the routine has to normalise it instead of
  // passing it on.
  for (uint32_t flags : {0u, 2u}) {
    request->clear();
    fake(guest_addr::ActiveCharacter_TestFlags3, "Flags3").returns(flags);
    EXPECT_EQ(call_this(WanderingShooter_CheckCharacterFlags, kSelf), 0);
    EXPECT_EQ(c.al(), flags ? 1 : 0);
    EXPECT_EQ(request->count(), flags ? 1u : 0u);
  }
  struct Case { int32_t code; float phase; };
  // The sector code becomes the phase of the turn animation and must convert as a signed number:
  // -2 gives -2.0, where an unsigned reading would give about 4.29e9. Code 0 means that no turn is
  // needed, so nothing is requested and AL is 0.
  for (const Case& k : {Case{0, 0}, Case{1, 1.0f}, Case{-2, -2.0f}}) {
    request->clear();
    auto& turn = fake(guest_addr::Object_HeadingSectorToPoint, "Turn").pops(16).returns(static_cast<uint32_t>(k.code));
    EXPECT_EQ(call_this(WanderingShooter_TurnTowards, kSelf, 1.0f, 2.0f, 3.0f, 4.0f), 16);
    EXPECT_EQ(c.al(), k.code ? 1 : 0);
    EXPECT_EQ(turn.call(0).arg_f32(2), 3.0f);
    ASSERT_EQ(request->count(), k.code ? 1u : 0u);
    if (k.code) {
      EXPECT_EQ(request->call(0).args[0], 0x09000085u);
      EXPECT_EQ(request->call(0).arg_f32(1), k.phase);
    }
  }
  constexpr uint32_t kMessage = 0x590000;
  // Both events are stored at 588 and clear the word at 592, but only 0x16000004 answers 2; the
  // other answers 0.
  for (uint32_t event : {0x16000004u, 0x16000023u}) {
    st32(kMessage + 12, event);
    st32(kSelf + 592, 5);
    EXPECT_EQ(call_this(Object_StoreEventId, kSelf, kMessage, 0u), 8);
    EXPECT_EQ(c.g_eax, event == 0x16000004u ? 2u : 0u);
    EXPECT_EQ(ld32(kSelf + 588), event);
    EXPECT_EQ(ld32(kSelf + 592), 0u);
  }
}

// Fires twice, first with no launch point found among the attachments, then with one.
TEST_F(ShooterTest, FiresFromTheLaunchPointOrAhead) {
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  put_floats(kCharScene + 200, {7.0f, 8.0f, 9.0f, 1.0f});
  put_floats(kScene + 200, {10.0f, 1.0f, 20.0f, 1.0f});
  stf32(kScene + 220, 0.0f);  // yaw 0: ahead is -z
  stf32(guest_data::Float_2FD954, 3.0f);
  stf32(guest_data::FloatFour, 4.0f);
  std::vector<float> launch;
  std::vector<uint32_t> words;
  // The record is copied while the call runs, because the argument is only its address and the
  // memory behind it need not keep its contents afterwards.
  auto& spawn = fake(guest_addr::SpawnConfiguredEntity, "Spawn").does([&](GuestContext&, const FakeCall& q) {
    launch = floats_at(q.args[0] + 4, 4);
    words.clear();
    for (uint32_t i = 0; i < 16; ++i) words.push_back(ld32(q.args[0] + 4 * i));
  });
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);
  EXPECT_EQ(call_this(WanderingShooter_FireAtCharacter, kSelf), 0);
  EXPECT_EQ(spawn.call(0).args[1], 0x28u);
  // Without a launch point the shot starts from the scene position (10, 1, 20): raised by 4 to y =
  // 5, and moved 3 ahead, which at yaw 0 lowers z to 17.
  EXPECT_EQ(launch, (std::vector<float>{10.0f, 5.0f, 17.0f, 1.0f}));
  EXPECT_EQ(words[0], kScene);
  // A word index is the record's byte offset divided by four: word 5 is the speed at 20, word 6
  // the target's x at 24, word 10 the first model at 40.
  EXPECT_EQ(std::bit_cast<float>(words[5]), 200.0f);
  EXPECT_EQ(std::bit_cast<float>(words[6]), 7.0f);
  EXPECT_EQ(words[10], 0x010000EBu);
  EXPECT_EQ(words[11], 0x0200009Du);
  EXPECT_EQ(words[12], 0x01000040u);
  EXPECT_EQ(words[13], 0x04000098u);
  EXPECT_EQ(words[14], 0u);
  // This fake reports a launch point by filling the four floats behind its second argument and
  // answering 1. The point must then be used unchanged, with neither the height nor the distance
  // ahead added.
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([](GuestContext& g, const FakeCall& q) {
    stf32(q.args[1], 1.0f);
    stf32(q.args[1] + 4, 2.0f);
    stf32(q.args[1] + 8, 3.0f);
    stf32(q.args[1] + 12, 0.5f);
    g.g_eax = 1;
  });
  call_this(WanderingShooter_FireAtCharacter, kSelf);
  EXPECT_EQ(launch, (std::vector<float>{1.0f, 2.0f, 3.0f, 0.5f}));
}

TEST_F(ShooterTest, LaunchPointAheadKeepsTheScaledSineAndCosine) {
  // D x sin(yaw) and D x cos(yaw) stay on the x87 stack for the subtraction; bits worked out with
  // exact fractions, each x87 step rounded to 53 or 24 bits, the sine and cosine (of a yaw below
  // pi/4) from the C library.
  put_floats(kScene + 200, {0x1.6e6c4cp+0f, -0x1.b0d068p+2f, -0x1.81306ap+3f, 1.0f});
  stf32(kScene + 220, 0x1.97d956p-2f);
  stf32(guest_data::Float_2FD954, 0x1.64c154p+1f);
  stf32(guest_data::FloatFour, 4.0f);
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);
  // Kept as raw words, since the two precision cases differ in the last bit alone.
  std::vector<uint32_t> launch;
  fake(guest_addr::SpawnConfiguredEntity, "Spawn").does([&](GuestContext&, const FakeCall& q) {
    launch = words_at(q.args[0] + 4, 3);
  });
  struct Case {
    uint16_t cw;
    uint32_t x, z;
  };
  // Control word 0x007F has both precision bits clear, which rounds x87 steps to 24 bits. Each
  // expected pair differs by one in the last place, so rounding a product too early, or at one
  // fixed width, fails at least one case.
  for (const Case& k : {Case{0x037F, 0x3EB362EB, 0xC169B2C7}, Case{0x007F, 0x3EB362EC, 0xC169B2C8}}) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(WanderingShooter_FireAtCharacter, kSelf), 0);
    ASSERT_EQ(launch.size(), 3u);
    EXPECT_EQ(launch[0], k.x) << std::hex << k.cw;
    EXPECT_EQ(launch[2], k.z) << std::hex << k.cw;
  }
}

}  // namespace wandering_shooter_test

namespace wandering_shooter_update_test {

using wandering_shooter_test::kSelf;
using wandering_shooter_test::kVtable;
using wandering_shooter_test::kScene;
using wandering_shooter_test::kCharScene;
using wandering_shooter_test::kFn;
constexpr uint32_t kChar = 0x540000;

// Sets up a quiet frame: no strike taken, no character flags, and a character at distance 5. Tests
// change only what they are about.
class ShooterUpdateTest : public GuestTest {
 protected:
  // Offsets of the case bodies from the update's entry, in jump table order. The position in the
  // list is the index that route takes: 2 in the high list is the attack body at 0x8E8, 3 in the
  // low list the events body at 0x395. Both lists end with the body that does nothing.
  static constexpr uint32_t kLow[7] = {0x168, 0x25A, 0x2D6, 0x395, 0x52E, 0x6B7, 0xA0F};
  static constexpr uint32_t kHigh[6] = {0x7A8, 0x80A, 0x8E8, 0x95C, 0x9F9, 0xA0F};
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kSelf, kVtable);
    st32(kSelf + 4, kScene);
    // The shooter's own ID, which it later passes on when it binds the object it leaves behind.
    st32(kSelf + 8, 0x321);
    st32(kVtable + 4 * 34, kFn + 34);
    step34 = &fake(kFn + 34, "Step34").pops(4);
    // The tables hold absolute addresses, so the entry of the update is added to each offset.
    for (uint32_t i = 0; i < 7; ++i) st32(guest_data::WanderingShooter_Update_JumpTable + 4 * i, guest_addr::WanderingShooter_Update + kLow[i]);
    for (uint32_t i = 0; i < 6; ++i) st32(guest_data::WanderingShooter_Update_JumpTable2 + 4 * i, guest_addr::WanderingShooter_Update + kHigh[i]);
    // Every animation starts out on the do-nothing body. The sizes cover the ranges inclusively:
    // 0x02 to 0x2A is 41 animations, 0x73 to 0x13B is 201.
    guest_fill(guest_data::WanderingShooter_Update_CaseIndex, 6, 41);
    guest_fill(guest_data::WanderingShooter_Update_CaseIndex2, 5, 201);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    // Zero here leaves the heading as the bare arctangent, which keeps the expected values simple.
    stf32(guest_data::FloatPi, 0.0f);
    // At 1.0 the recovery falls by exactly one with each update.
    stf32(guest_data::TickOverFrameRate, 1.0f);
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
    // Offsets of 3 in x and 4 in z from the shooter at the origin give the distance of 5 that the
    // thresholds in later tests are set around.
    put_floats(kCharScene + 200, {3.0f, 0.0f, 4.0f, 1.0f});
    fake(guest_addr::PhasedObject_BaseUpdate, "Base").returns(2);
    char_flag = &fake(guest_addr::Character_TestFlag1356Bit4Or1360Bit6, "CharFlag").returns(0);
    request = &fake(guest_addr::Object_RequestAnimationWithPhase, "Request").pops(12).returns(1);
    fake(guest_addr::WanderingShooter_CheckCharacterFlags, "CheckFlags").returns(0);
    fake(guest_addr::WanderingShooter_ApplyStrike, "Strike").returns(0);
    fake(guest_addr::ActiveCharacter_TestFlags3, "Flags3").returns(0);
  }
  // Routes the animation to body `index` of its range.
  void route(uint32_t anim, uint8_t index) {
    // The index byte sits at the animation minus the first of its range, so 0x0900013B uses byte
    // 200 of the second table. Animations from 0x0900002B to 0x09000072 must not be passed: they
    // would be written beyond the 41 bytes of the first table.
    if (anim >= 0x09000073) {
      st8(guest_data::WanderingShooter_Update_CaseIndex2 + (anim - 0x09000073), index);
    } else {
      st8(guest_data::WanderingShooter_Update_CaseIndex + (anim - 0x09000002), index);
    }
  }
  // The event is written anew for each run because the update clears it. Only the request fake is
  // emptied here; other fakes keep their calls, which is why some tests read the last call instead
  // of the first.
  uint32_t run(uint32_t anim, bool ended, uint32_t event = 0) {
    st32(kSelf + 1024, anim);
    st8(kSelf + 1032, ended ? 1 : 0);
    st32(kSelf + 588, event);
    request->clear();
    EXPECT_EQ(call_this(WanderingShooter_Update, kSelf), 0);
    return c.g_eax;
  }
  FakeGuestFunction *step34, *char_flag, *request;
};

// Animation 0x50 lies outside both ranges, so what changes here comes from the code around the
// bodies.
TEST_F(ShooterUpdateTest, PrologueAndEpilogue) {
  stf32(kSelf + 1180, 2.5f);
  st32(kSelf + 1216, 0x6);
  EXPECT_EQ(run(0x09000050, false, 0x16000004), 2u);  // no body
  EXPECT_EQ(ldf32(kSelf + 1188), 5.0f);
  EXPECT_FLOAT_EQ(ldf32(kSelf + 1184), static_cast<float>(std::atan2(3.0, 4.0)));
  EXPECT_EQ(ldf32(kSelf + 1180), 1.5f);
  // The struck bit (4) is gone although ApplyStrike is a fake, so the update clears it itself; the
  // goal bit (2) survives.
  EXPECT_EQ(ld32(kSelf + 1216), 0x2u);
  EXPECT_EQ(ld32(kSelf + 588), 0u);
  EXPECT_EQ(request->count(), 0u);
  // With the character flag set, the distance reads as 10000 whatever the positions, which puts
  // the character beyond the usual thresholds. A recovery of 0 must also stay 0 and not fall to
  // -1.
  char_flag->returns(1);
  stf32(kSelf + 1180, 0.0f);
  run(0x09000050, false);
  EXPECT_EQ(ldf32(kSelf + 1188), 10000.0f);
  EXPECT_EQ(ldf32(kSelf + 1180), 0.0f);
}

TEST_F(ShooterUpdateTest, HeadingAndDistanceKeepTheirStepsAtTheControlWord) {
  // The arctangent is added unrounded; the differences, squares and sums of the distance stay on
  // the x87 stack until the root is stored. Bits worked out with exact fractions, each x87 step
  // rounded to 53 or 24 bits, the arctangent from the C library.
  stf32(guest_data::FloatPi, 0x1.1b37cap+1f);
  put_floats(kScene + 200, {0x1.128438p+0f, -0x1.680736p+1f, 0x1.e62e0ap+2f, 0x1.01e11ep+3f});
  put_floats(kCharScene + 200, {-0x1.ecca58p+3f, 0x1.09f1fep+3f, 0x1.3062f6p+1f, 0x1.fb53e2p+3f});
  // The distance differs by one in the last place between the two precisions, while the heading
  // comes out the same for both.
  for (auto [cw, distance] : {std::pair<uint16_t, uint32_t>{0x037F, 0x41A465F2}, {0x007F, 0x41A465F3}}) {
    c.g_fpu_cw = cw;
    run(0x09000050, false);
    EXPECT_EQ(ld32(kSelf + 1184), 0x3EAB89BAu) << std::hex << cw;
    EXPECT_EQ(ld32(kSelf + 1188), distance) << std::hex << cw;
  }
}

// The waiting animation 0x62 lies between the two table ranges, so it needs no route. Once it
// ends, phase 0.25 leads to animation 0x0D with the goal bit cleared, and phase 0.75 to the wander
// animation; the countdown is drawn once over the three runs.
TEST_F(ShooterUpdateTest, WaitingGoesHomeOrWanders) {
  auto& delta = fake(guest_addr::GameObject_ApplyModelDeltaFull, "Delta").pops(4);
  auto& timer = fake(guest_addr::PhasedObject_RandomizeCountdown130, "Timer130");
  st32(kSelf + 1216, 0x2);
  stf32(kSelf + 1028, 0.25f);
  run(0x09000062, false);
  EXPECT_EQ(request->count(), 0u);
  EXPECT_EQ(delta.call(0).args[0], 4u);
  run(0x09000062, true);
  EXPECT_EQ(request->call(0).args[0], 0x0900000Du);
  EXPECT_EQ(request->call(0).arg_f32(1), 1.0f);
  EXPECT_EQ(ld32(kSelf + 1216), 0u);
  stf32(kSelf + 1028, 0.75f);
  run(0x09000062, true);
  EXPECT_EQ(request->call(0).args[0], 0x09000002u);
  EXPECT_EQ(request->call(0).arg_f32(1), -1000.0f);
  EXPECT_EQ(timer.count(), 1u);
}

// The fire event broadcasts 0 and fires; the fire-end event broadcasts 1 without firing, and the
// ended animation asks for the attack again.
TEST_F(ShooterUpdateTest, TheTablesPickTheBody) {
  auto& cast = fake(guest_addr::SceneObject_BroadcastSlot19, "Broadcast").pops(8);
  auto& fire = fake(guest_addr::WanderingShooter_FireAtCharacter, "Fire");
  route(0x0900013B, 2);  // the attack body
  run(0x0900013B, false, 0x1600002E);
  EXPECT_EQ(cast.call(0).args[1], 0u);
  EXPECT_EQ(fire.count(), 1u);
  EXPECT_EQ(step34->call(0).arg_f32(0), 0.1f);
  run(0x0900013B, true, 0x1600002F);
  EXPECT_EQ(cast.calls().back().args[1], 1u);
  EXPECT_EQ(fire.count(), 1u);
  EXPECT_EQ(request->call(0).args[0], 0x0900013Bu);
  EXPECT_EQ(request->call(0).args[2], 0u);
  // The same animation and event now do nothing, which proves that the index table and not the
  // animation ID picks the body.
  route(0x0900013B, 5);  // nothing
  run(0x0900013B, true, 0x1600002E);
  EXPECT_EQ(fire.count(), 1u);
}

// The finished bit, the burst and the answer of -1 come only when the animation has ended; until
// then the update still answers 2.
TEST_F(ShooterUpdateTest, FinishingReturnsMinusOne) {
  route(0x09000073, 3);
  fake(guest_addr::SceneObject_GetFirstAttachment, "First").returns(0);
  auto& burst = fake(guest_addr::GameObject_AddBurstRecord, "Burst").pops(8);
  EXPECT_EQ(run(0x09000073, false), 2u);
  EXPECT_EQ(burst.count(), 0u);
  EXPECT_EQ(run(0x09000073, true), 0xFFFFFFFFu);
  EXPECT_EQ(burst.call(0).args[0], 15u);
  EXPECT_EQ(burst.call(0).args[1], 30u);
  EXPECT_EQ(ld32(kSelf + 1216) & 1, 1u);
}

// The third word of the request is 1 here, whereas the attack body repeats its own animation with
// 0.
TEST_F(ShooterUpdateTest, LookEndsInTheRestartedAttack) {
  route(0x09000080, 1);
  stf32(guest_data::FloatTen, 2.0f);       // T3
  stf32(guest_data::Float_2F4CD0, 3.0f);   // T4
  stf32(kSelf + 1028, 0.25f);
  run(0x09000080, true);  // distance 5: neither below T3 nor T4
  EXPECT_EQ(request->call(0).args[0], 0x0900013Bu);
  EXPECT_EQ(request->call(0).arg_f32(1), 1.0f);
  EXPECT_EQ(request->call(0).args[2], 1u);
}

// The decision body waits (and rephases at the end) while the countdown is above its threshold,
// an answer in AL alone; below it a character within 10 starts animation 27.
TEST_F(ShooterUpdateTest, DecideWaitsWhileTheCountdownIsAbove) {
  route(0x09000003, 2);
  stf32(guest_data::Float_2FD960, 8.0f);  // distance 5: not too far
  stf32(guest_data::FloatTen, 10.0f);
  auto& begin27 = fake(guest_addr::WanderingShooter_BeginAnim27, "Begin27");
  auto& rephase = fake(guest_addr::Object_SetPhase1028, "Rephase");
  for (uint32_t above : {1u, 0u}) {
    // Registering the fake again gives it a fresh call list, so the countdown is counted per pass.
    auto& countdown = fake(guest_addr::PhasedObject_IsCountdownAbove, "Above").returns(above);
    begin27.clear();
    rephase.clear();
    EXPECT_EQ(run(0x09000003, true), 2u);
    ASSERT_EQ(countdown.count(), 1u);
    EXPECT_EQ(countdown.call(0).ecx, kSelf);
    EXPECT_EQ(rephase.count(), above) << above;
    EXPECT_EQ(begin27.count(), 1u - above) << above;
    EXPECT_EQ(request->count(), 0u);
  }
}

// The first event creates an object and stores its ID; the second finds that ID and binds the
// existing object instead of creating another.
TEST_F(ShooterUpdateTest, LeavesAnObjectBehindOrReusesIt) {
  route(0x09000010, 3);
  stf32(kSelf + 1028, 0.25f);
  auto& create = fake(guest_addr::CreateTypedObject, "Create").returns(0x5C0000);
  st32(0x5C0000 + 8, 0x777);
  auto& bind = fake(guest_addr::SpawnedObject_BindToObjectById, "Bind").pops(16);
  fake(guest_addr::Object_GetFirstModelAttachment, "Model").returns(0);
  run(0x09000010, false, 0x16000005);
  EXPECT_EQ(create.call(0).args[0], 0x01000040u);
  EXPECT_EQ(create.call(0).args[1], 0x040000B7u);
  EXPECT_EQ(ld32(kSelf + 1192), 0x777u);
  EXPECT_EQ(bind.call(0).ecx, 0x5C0000u);
  EXPECT_EQ(bind.call(0).args[0], 0x321u);
  // A different address from the created object's shows that the second bind uses the lookup's
  // answer.
  auto& find = fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(0x5D0000);
  run(0x09000010, false, 0x16000005);
  EXPECT_EQ(find.call(0).args[0], 0x777u);
  EXPECT_EQ(create.count(), 1u);
  EXPECT_EQ(bind.calls().back().ecx, 0x5D0000u);
}

// The events-only body steps virtual 34 and, at the end of its animation, asks for the alert; the
// object left behind belongs to the events body alone, even with the leave event and a phase
// below 0.5.
TEST_F(ShooterUpdateTest, OnlyTheEventsBodyLeavesAnObjectBehind) {
  struct Case {
    const char* name;
    uint8_t body;
    uint32_t created, left_behind;
  };
  const Case cases[] = {{"events", 3, 1, 0x777}, {"events only", 5, 0, 0}};
  stf32(kSelf + 1028, 0.25f);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Cleared for each case, or the ID from the first would make the second look as if it had left
    // something behind.
    st32(kSelf + 1192, 0);
    route(0x09000010, k.body);
    auto& create = fake(guest_addr::CreateTypedObject, "Create").returns(0x5C0000);
    st32(0x5C0000 + 8, 0x777);
    auto& bind = fake(guest_addr::SpawnedObject_BindToObjectById, "Bind").pops(16);
    fake(guest_addr::Object_GetFirstModelAttachment, "Model").returns(0);
    step34->clear();
    EXPECT_EQ(run(0x09000010, true, 0x16000005), 2u);
    EXPECT_EQ(step34->count(), 1u);
    EXPECT_EQ(create.count(), k.created);
    EXPECT_EQ(bind.count(), k.created);
    EXPECT_EQ(ld32(kSelf + 1192), k.left_behind);
    ASSERT_EQ(request->count(), 1u);
    EXPECT_EQ(request->call(0).args[0], 0x0900002Au);
    EXPECT_EQ(request->call(0).arg_f32(1), -1000.0f);
    EXPECT_EQ(request->call(0).args[2], 0u);
  }
}

// The first run turns towards the goal and marks it reached; the second, with the animation ended,
// returns to waiting and clears the mark.
TEST_F(ShooterUpdateTest, WalkReachesTheGoal) {
  route(0x09000020, 4);
  fake(guest_addr::GameObject_ApplyModelDeltaFull, "Delta").pops(4);
  fake(guest_addr::Object_RelativeHeadingToPoint, "Rel").pops(16).returns_st0(0.0);
  // Passes the angle straight through, so no wrapping enters the expected yaw.
  fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& q) { g.fpush(q.arg_f32(0)); });
  stf32(guest_data::Float_2EE920, 0.5f);   // TURN
  stf32(guest_data::FloatFive, 1.0f);      // T7
  stf32(guest_data::Float_2FD958, 0.0f);   // T8
  put_floats(kSelf + 1200, {0.5f, 0.0f, 0.5f, 1.0f});
  // The faked 0.7 is below the threshold of 1.0, and that alone marks the goal as reached.
  auto& dist = fake(guest_addr::DistanceXZ, "DistXZ").returns_st0(0.7);
  run(0x09000020, false);
  EXPECT_EQ(dist.call(0).args[0], kScene + 200);
  EXPECT_EQ(dist.call(0).args[1], kSelf + 1200);
  EXPECT_EQ(ld32(kSelf + 1216) & 2, 2u);
  // The goal lies at atan2(0.5, 0.5), about 0.785, and a turn factor of 0.5 covers half of it:
  // about 0.393.
  EXPECT_FLOAT_EQ(ldf32(kScene + 220), static_cast<float>(0.5 * std::atan2(0.5, 0.5)));
  run(0x09000020, true);
  EXPECT_EQ(request->call(0).args[0], 0x09000062u);
  EXPECT_EQ(request->call(0).arg_f32(1), 1.0f);
  EXPECT_EQ(ld32(kSelf + 1216) & 2, 0u);
}

}  // namespace wandering_shooter_update_test
