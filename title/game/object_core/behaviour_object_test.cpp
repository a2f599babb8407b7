/*
 * Drives the behaviour object's guest routines against a hand-built object, scene, character and
 * pair of vtables at fixed addresses, and checks what they leave in guest memory, in AL and in the
 * call log. The base fixture points each vtable entry at an address of its own, so a test can fake
 * one slot and see when it is reached. Engine callees are replaced by fakes that record their
 * arguments and return chosen values, often with noise above the low byte. Fields are poked by raw
 * offset before a call and read back after it. A second fixture adds the inputs needed to post a
 * pool record and captures that record while the posting call is running.
 */
#include "title/game/object_core/behaviour_object.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_4.h"

namespace behaviour_object_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kItem = 0x520000;
constexpr uint32_t kVtable = 0x530000;
// Object and character slots get separate address ranges, so a call through the wrong vtable lands
// on a different address. Object slot 86, for example, is 0x700000 + 0x560 = 0x700560.
constexpr uint32_t kFn = 0x700000;  // object slot n at + 0x10 n
constexpr uint32_t kChar = 0x540000;
constexpr uint32_t kCharVtable = 0x541000;
constexpr uint32_t kCharFn = 0x710000;
constexpr uint32_t kHit = 0x550000;
// A nonzero clock lets a test tell a freshly stamped timer from one whose stamp was not written. A
// timer is a float value followed by the clock reading taken when it was set.
constexpr float kClock = 12.5f;

uint32_t slot(uint32_t n) { return kFn + 0x10 * n; }

void put_words_at(uint32_t a, std::initializer_list<uint32_t> v) {
  for (uint32_t w : v) {
    st32(a, w);
    a += 4;
  }
}


// Shared world for the tests. The value returned by call_this is compared throughout with the
// bytes of stack arguments the routine removes: 0, 4 or 8 for none, one or two arguments.
class BehaviourObjectTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kVtable);
    // 130 entries reach past slot 125, the highest one the tests fake.
    for (uint32_t n = 0; n < 130; ++n) {
      st32(kVtable + 4 * n, slot(n));
      st32(kCharVtable + 4 * n, kCharFn + 0x10 * n);
    }
    st32(kObj + 4, kScene);
    // The scene stores a pointer 4 bytes into the item, so the routines have to step back 4 to
    // reach it. The spawn test relies on this offset.
    st32(kScene + 316, kItem + 4);
    st32(kChar, kCharVtable);
    st32(guest_data::ActiveCharacter, kChar);
    stf32(guest_data::GameClock, kClock);
    // Scales a 31-bit integer by 2^-31, which brings the generator's output down to a fraction.
    stf32(guest_data::RandomFloatScale, 1.0f / 2147483648.0f);
    // Writing the requested id to +964 makes the request look accepted. The first reaction enters
    // its state only if its animation took, so a test swaps this behaviour out to simulate a
    // refusal.
    anim_ = &fake(guest_addr::GameObject_RequestAnimation, "Anim").pops(4).does([](GuestContext& g, const FakeCall& k) {
      st32(g.g_ecx + 964, k.args[0]);
    });
    entry_ = &fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
  }
  // What every animated state entry leaves.
  void expect_entered(uint32_t anim, uint32_t state, float param) {
    // The count is asserted first because back() needs at least one recorded call. The latest call
    // is examined, so earlier entries in the same test do not matter.
    ASSERT_GE(anim_->count(), 1u);
    EXPECT_EQ(anim_->calls().back().args[0], anim);
    ASSERT_GE(entry_->count(), 1u);
    // The model entry receives the address of the state parameter, not its value, so the field
    // inside the object is what entry 0 follows.
    EXPECT_EQ(entry_->calls().back().args[0], kObj + 1212);
    EXPECT_EQ(entry_->calls().back().args[1], 0u);
    EXPECT_EQ(ld32(kObj + 588), 0u);
    EXPECT_EQ(ld32(kObj + 956), state);
    // Tests that do not predict the parameter pass the field's own current value here.
    EXPECT_EQ(ldf32(kObj + 1212), param);
  }
  // One fake answers for all countdown timers and tells them apart by their offset in the object.
  // An offset never set up reads as false, meaning still running. Settings persist between calls
  // until overwritten or cleared.
  FakeGuestFunction& timer(uint32_t offset, bool ran_out) {
    timers_[offset] = ran_out;
    return fake(guest_addr::CountdownTimer_Update, "Timer").does([this](GuestContext& g, const FakeCall& k) {
      // The upper half of EAX is filled with noise, so a caller that tests more than AL would take
      // a running timer for an expired one.
      g.g_eax = 0xABCD0000u | (timers_[k.ecx - kObj] ? 1u : 0u);
    });
  }
  // The generator's first value from seed 0: (1013904223 >> 1) / 2^31.
  static float first_random() { return static_cast<float>(506952111.0 / 2147483648.0); }
  FakeGuestFunction* anim_ = nullptr;
  FakeGuestFunction* entry_ = nullptr;
  std::map<uint32_t, bool> timers_;
};

TEST_F(BehaviourObjectTest, ConstructSetsTheBehaviourDefaults) {
  // Fills the subclass's own fields with a pattern, so a default that is written can be told from
  // a field the constructor leaves alone.
  for (uint32_t off = 1020; off < 1224; off += 4) st32(kObj + off, 0xA5A5A5A5u);
  fake(guest_addr::GameObject_Construct, "GameObjectCtor");
  auto& params = fake(guest_addr::ObjectParamBlock_ctor, "Params");
  auto& flag4 = fake(guest_addr::RegisteredObject_SetFlag4, "Flag4");
  EXPECT_EQ(call_this(BehaviourObject_Construct, kObj), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"GameObjectCtor", "Params", "Flag4"}));
  EXPECT_EQ(params.call(0).ecx, kObj + 1020);
  EXPECT_EQ(flag4.call(0).ecx, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::BehaviourObject_vtable);
  EXPECT_EQ(ld32(kObj + 1164), 0u);
  EXPECT_EQ(ldf32(kObj + 1168), kClock);
  // This is the largest finite float: until a radius is set, no finite distance lies outside it.
  EXPECT_EQ(ld32(kObj + 1204), 0x7F7FFFFFu);
  EXPECT_EQ(ld32(kObj + 1208), 0x7F7FFFFFu);
  EXPECT_EQ(ld32(kObj + 1220), 0u);
  // The state parameter keeps the fill pattern, so construction gives it no value; the state
  // entries write it.
  EXPECT_EQ(ld32(kObj + 1212), 0xA5A5A5A5u);
}

TEST_F(BehaviourObjectTest, CreateAndSmallMethods) {
  // A failed allocation has to come back as null. The size asked for, 1224, is the whole object.
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  call_std(BehaviourObject_Create);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(alloc.call(0).args[0], 1224u);
  fake(guest_addr::GameObject_Construct, "GameObjectCtor");
  fake(guest_addr::ObjectParamBlock_ctor, "Params");
  fake(guest_addr::RegisteredObject_SetFlag4, "Flag4");
  alloc.returns(kObj);
  call_std(BehaviourObject_Create);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::BehaviourObject_vtable);
  call_this(BehaviourObject_GetTypeDescriptor, kObj);
  EXPECT_EQ(c.g_eax, guest_data::BehaviourObject_TypeDescriptor);
  call_this(BehaviourObject_Return16, kObj);
  EXPECT_EQ(c.g_eax, 16u);
  call_this(BehaviourObject_Return25, kObj);
  EXPECT_EQ(c.g_eax, 25u);
  st32(kObj + 1220, 0x1000);
  // The bit is merged into the word: 0x1000 becomes 0x1002. The argument is removed from the stack
  // and leaves no trace in the flags.
  EXPECT_EQ(call_this(BehaviourObject_SetFlag2, kObj, 77u), 4);
  EXPECT_EQ(ld32(kObj + 1220), 0x1002u);
}

TEST_F(BehaviourObjectTest, SimpleStateEntries) {
  // A nonzero word at +588 makes the clearing on state entry visible.
  st32(kObj + 588, 0x16000004u);
  st32(kObj + 1220, 0xFFFF);
  EXPECT_EQ(call_this(BehaviourObject_EnterState10, kObj, 0.75f, 7u), 8);
  expect_entered(0x09000029, 10, 0.75f);
  EXPECT_EQ(ld32(kObj + 1216), 7u);
  EXPECT_EQ(ld32(kObj + 1220), 0xFFFFu);  // state 10 keeps a pending attack
  // Here the second argument is the state to enter, not the state to return to, and entering drops
  // the pending attack: 0xFFFF becomes 0xFFFD.
  EXPECT_EQ(call_this(BehaviourObject_EnterAnim29State, kObj, 0.25f, 33u), 8);
  expect_entered(0x09000029, 33, 0.25f);
  EXPECT_EQ(ld32(kObj + 1220), 0xFFFDu);
}

TEST_F(BehaviourObjectTest, State3NeedsAThrowingHit) {
  // Either bit of 0x22 is enough. 0x44 and 0x0200 are set bits outside that mask and must be
  // turned down like zero.
  for (uint32_t flags : {0x02u, 0x20u, 0x01u, 0x44u, 0x00u, 0x0200u}) {
    st32(kObj + 956, 8);
    st32(kHit + 64, flags);
    // Forgets requests from earlier rounds, so a refused hit can be shown to have requested no
    // animation.
    anim_->clear();
    EXPECT_EQ(call_this(BehaviourObject_EnterState3OnHit, kObj, kHit), 4);
    bool throws = (flags & 0x22) != 0;
    EXPECT_EQ(c.al(), throws ? 1u : 0u) << flags;
    if (throws) {
      expect_entered(0x09000028, 3, 0.0f);
    } else {
      EXPECT_EQ(ld32(kObj + 956), 8u);
      EXPECT_EQ(anim_->count(), 0u);
    }
  }
}

TEST_F(BehaviourObjectTest, State5SpawnsThenEntersAndDropsTheHookFloat) {
  auto& spawn = fake(guest_addr::SpawnTypedObjectAtObject, "Spawn");
  // The hook leaves a float on the FPU stack that its caller has no use for. The caller still has
  // to pop it, or each entry would use up another stack register.
  auto& hook = fake(slot(35), "Hook35").returns_st0(9.0);
  uint32_t top = c.g_fpu_top;
  // The argument is a byte-sized truth value: 0x100 has a zero low byte and counts as false, so
  // slot 35 is not called. The object is spawned in both cases.
  EXPECT_EQ(call_this(BehaviourObject_EnterState5, kObj, 0x100u), 4);
  EXPECT_EQ(hook.count(), 0u);
  expect_entered(0x09000117, 5, 0.0f);
  EXPECT_EQ(spawn.call(0).args[0], 0x04000169u);
  EXPECT_EQ(spawn.call(0).args[1], kScene);
  EXPECT_EQ(spawn.call(0).args[2], 0u);
  call_this(BehaviourObject_EnterState5, kObj, 1u);
  EXPECT_EQ(hook.count(), 1u);
  EXPECT_EQ(c.g_fpu_top, top);
  EXPECT_EQ(call_log().front(), "Spawn");
}

TEST_F(BehaviourObjectTest, State9PicksTheAnimationByDistance) {
  struct Case {
    double d;
    // The limit passed in is 5.0. Distances 5.0 and 7.0 take the far animation, so the boundary
    // belongs to the far side. NaN fails the comparison and falls to the near one.
    uint32_t anim;
  } cases[] = {{3.0, 0x09000002}, {5.0, 0x09000015}, {7.0, 0x09000015}, {std::nan(""), 0x09000002}};
  for (const Case& k : cases) {
    // The seed is put back for each case, because entering the state draws one random number and
    // advances it. From seed 0 the parameter is 506952111 / 2^31, about 0.236.
    st32(guest_data::RandomSeed, 0);
    auto& dist = fake(guest_addr::DistanceFromActiveCharacter, "Dist").returns_st0(k.d);
    EXPECT_EQ(call_this(BehaviourObject_EnterState9, kObj, 5.0f, 44u), 8);
    expect_entered(k.anim, 9, first_random());
    // The second argument is kept at +968; the reaction into state 11 writes the same field.
    EXPECT_EQ(ld32(kObj + 968), 44u);
    EXPECT_EQ(dist.call(0).args[0], kScene + 200);
    EXPECT_EQ(dist.call(0).arg_f32(1), 0.0f);
    EXPECT_EQ(ld32(guest_data::RandomSeed), 1013904223u);
  }
}

TEST_F(BehaviourObjectTest, RandomValueFollowsTheSharedGenerator) {
  st32(guest_data::RandomSeed, 1);
  fake(guest_addr::DistanceFromActiveCharacter, "Dist").returns_st0(1.0);
  call_this(BehaviourObject_EnterState9, kObj, 5.0f, 0u);
  // The next seed is seed * 1664525 + 1013904223 in 32-bit arithmetic, so seed 1 gives 1015568748.
  // Dropping the low bit leaves 507784374, and scaling by 2^-31 gives about 0.2365.
  uint32_t state = 1664525u + 1013904223u;
  EXPECT_EQ(ld32(guest_data::RandomSeed), state);
  // The division is done in double and rounded to float once, so the expected value can be
  // compared exactly.
  EXPECT_EQ(ldf32(kObj + 1212), static_cast<float>(static_cast<double>(state >> 1) / 2147483648.0));
}

TEST_F(BehaviourObjectTest, ReactionFirstThenSecond) {
  // A zero answer means the character shows neither of the flags asked about with mask 3, and the
  // object does not react.
  auto& test = fake(guest_addr::Character_TestFlags, "TestFlags").pops(4).returns(0);
  // Without bit 0x4 nothing is asked.
  EXPECT_EQ(call_this(BehaviourObject_ReactToCharacter, kObj), 0);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(test.count(), 0u);
  // Reacting is enabled and an attack is pending, while bit 0x8 is clear, so the first reaction is
  // the one due.
  st32(kObj + 1220, 0x06);
  st32(kObj + 956, 8);
  st32(kObj + 588, 0x16000004u);
  call_this(BehaviourObject_ReactToCharacter, kObj);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(test.call(0).ecx, kChar);
  EXPECT_EQ(test.call(0).args[0], 3u);
  // The first reaction whose animation does not take: bit 0x8 set anyway, nothing else.
  test.returns(0x02);
  // Leaves +964 unwritten, so the animation request appears refused.
  anim_->does([](GuestContext&, const FakeCall&) {});
  call_this(BehaviourObject_ReactToCharacter, kObj);
  EXPECT_EQ(c.al(), 0u);
  // 0x06 becomes 0x0E: the first reaction is used up even though its animation failed, and the
  // pending attack stays because no state was entered.
  EXPECT_EQ(ld32(kObj + 1220), 0x0Eu);
  EXPECT_EQ(ld32(kObj + 956), 8u);
  EXPECT_EQ(ld32(kObj + 588), 0x16000004u);
  EXPECT_EQ(anim_->call(0).args[0], 0x09000113u);
  // The next one goes straight to state 11.
  call_this(BehaviourObject_ReactToCharacter, kObj);
  EXPECT_EQ(c.al(), 1u);
  expect_entered(0x0900013B, 11, ldf32(kObj + 1212));
  EXPECT_EQ(ld32(kObj + 968), 5u);
  // A first reaction that takes: state 15.
  st32(kObj + 1220, 0x06);
  st32(kObj + 588, 0x16000004u);
  anim_->does([](GuestContext& g, const FakeCall& k) { st32(g.g_ecx + 964, k.args[0]); });
  call_this(BehaviourObject_ReactToCharacter, kObj);
  EXPECT_EQ(c.al(), 1u);
  expect_entered(0x09000113, 15, ldf32(kObj + 1212));
  // A successful entry adds 0x8 and drops the pending attack 0x2: 0x06 becomes 0x0C.
  EXPECT_EQ(ld32(kObj + 1220), 0x0Cu);
}

TEST_F(BehaviourObjectTest, States11To14StepAsideForAReaction) {
  auto& test = fake(guest_addr::Character_TestFlags, "TestFlags").pops(4).returns(1);
  fake(guest_addr::DistanceFromActiveCharacter, "Dist").returns_st0(9.0);
  st32(kObj + 1220, 0x0C);  // reacting, second reaction
  call_this(BehaviourObject_EnterState12, kObj, 0.5f);
  // State 12 was asked for, but the reaction takes over and the entry does nothing further;
  // otherwise 12 would be stored here.
  EXPECT_EQ(ld32(kObj + 956), 11u);  // the reaction's state
  call_this(BehaviourObject_EnterState11, kObj, 5.0f, 3u);
  // The 5 comes from the reaction. The caller's 3 would be here had the normal entry run.
  EXPECT_EQ(ld32(kObj + 968), 5u);
  st32(kObj + 1220, 0x02);  // not reacting
  struct Case {
    GuestFn fn;
    uint32_t anim, state;
  } cases[] = {{BehaviourObject_EnterState12, 0x09000027, 12}, {BehaviourObject_EnterState14, 0x09000091, 14}};
  for (const Case& k : cases) {
    st32(kObj + 1220, 0x02);
    EXPECT_EQ(call_this(k.fn, kObj, 0.5f), 4);
    expect_entered(k.anim, k.state, 0.5f);
    EXPECT_EQ(ld32(kObj + 1220), 0u);
  }
  // Unlike states 12 and 14, state 11 leaves the pending attack set, so 0x02 survives.
  st32(kObj + 1220, 0x02);
  EXPECT_EQ(call_this(BehaviourObject_EnterState11, kObj, 5.0f, 3u), 8);
  expect_entered(0x0900013B, 11, ldf32(kObj + 1212));
  EXPECT_EQ(ld32(kObj + 968), 3u);
  EXPECT_EQ(ld32(kObj + 1220), 0x02u);
  // The character was asked just for the two entries made with bit 0x4 set; without that bit the
  // entries go straight ahead.
  EXPECT_EQ(test.count(), 2u);
}

TEST_F(BehaviourObjectTest, ExitSequenceRunsItsHooksInOrder) {
  // 0x6000 combines the exit hook bit 0x2000 with the group clearing bit 0x4000. Clearing also
  // needs bit 0 of the scene word at +248, which 0x11 has.
  st32(kObj + 1220, 0x6000);
  st32(kScene + 248, 0x11);
  auto& clear = fake(guest_addr::SceneObject_ClearGroupBits, "Clear").pops(8);
  fake(slot(86), "Exit86");
  fake(slot(53), "Timer53");
  // The slot 69 answer counts by its low byte: 0xFFFFFF01 lets slot 70 run, and 0x100 further down
  // does not.
  auto& test = fake(slot(69), "Test69").pops(4).returns(0xFFFFFF01u);
  auto& action = fake(slot(70), "Action70").pops(4);
  EXPECT_EQ(call_this(BehaviourObject_RunExitSequence, kObj, 0x99u, 0.125f), 8);
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"Clear", "Exit86", "Timer53", "Test69", "Action70", "Anim", "Entry"}));
  EXPECT_EQ(clear.call(0).args[0], guest_data::AssetManager);
  EXPECT_EQ(clear.call(0).args[1], 1u);
  EXPECT_EQ(test.call(0).args[0], 0x99u);
  EXPECT_EQ(action.call(0).arg_f32(0), 0.5f);
  // Bit 0x20 is added to record that the exit hook ran. Posting a pool record later checks that
  // bit and gives up.
  EXPECT_EQ(ld32(kObj + 1220), 0x6020u);
  expect_entered(0x09000054, 16, 0.125f);
  // Plain flags, group bit 0 clear, test answering 0 in AL: only the timer hook and the test.
  clear_calls();
  st32(kObj + 1220, 0x4000);
  // 0x10 has bit 0 clear, so the clearing is skipped although flag 0x4000 asks for it. The
  // animation and state entry still follow.
  st32(kScene + 248, 0x10);
  test.returns(0x100);
  call_this(BehaviourObject_RunExitSequence, kObj, 0u, 0.0f);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Timer53", "Test69", "Anim", "Entry"}));
}

TEST_F(BehaviourObjectTest, SpawnAtPointNeedsAModelItem) {
  // The type word at item +28 becomes the first argument of the spawn call.
  st32(kItem + 28, 0x0100ABCDu);
  put_words(guest_data::DefaultOrientation, {11, 12, 13, 14});
  fake(guest_addr::GameObject_GetPointPosition, "Point").pops(4).does([](GuestContext&, const FakeCall& k) {
    put_words_at(k.args[0], {1, 2, 3, 4});
  });
  std::vector<uint32_t> words;
  fake(guest_addr::SpawnAtPosition, "Spawn").does([&](GuestContext& g, const FakeCall&) {
    // On entry to the fake the stack pointer is at the return address, so arguments start 4 bytes
    // above it. Position and orientation are passed by value, four words each, making twelve words
    // in all with the two ids, a zero and 1.0.
    for (uint32_t i = 0; i < 12; ++i) words.push_back(ld32(g.g_esp + 4 + 4 * i));
  });
  fake(slot(86), "Exit86");
  fake(slot(72), "Spawn72");
  EXPECT_EQ(call_this(BehaviourObject_SpawnAtPoint, kObj, 1u), 4);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(words, (std::vector<uint32_t>{0x0100ABCDu, 0x0400006Au, 1, 2, 3, 4, 11, 12, 13, 14, 0, 0x3F800000u}));
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Point", "Spawn", "Exit86", "Spawn72"}));
  // Both heads mean there is no item: 0 is a null pointer, and 4 is what a null item looks like
  // after the 4-byte offset. The spawn is skipped, but slots 86 and 72 still run.
  for (uint32_t head : {0u, 4u}) {
    clear_calls();
    st32(kScene + 316, head);
    call_this(BehaviourObject_SpawnAtPoint, kObj, 1u);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Exit86", "Spawn72"}));
  }
  clear_calls();
  st32(kScene + 316, kItem + 4);
  // An item is present again, but the low byte of the argument is zero, so it is the argument that
  // suppresses the spawn.
  call_this(BehaviourObject_SpawnAtPoint, kObj, 0x100u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Exit86", "Spawn72"}));
}

TEST_F(BehaviourObjectTest, TimedStateReturnsWhenTheStaggerRunsOut) {
  st32(kObj + 956, 10);
  st32(kObj + 1216, 4);
  // Bit 0x1 is carried along to show that the return clears the pending attack and nothing else:
  // 0x03 becomes 0x01.
  st32(kObj + 1220, 0x03);
  auto& hook = fake(slot(53), "Timer53");
  auto& t = timer(640, false);
  call_this(BehaviourObject_UpdateTimedState, kObj);
  EXPECT_EQ(ld32(kObj + 956), 10u);
  EXPECT_EQ(hook.count(), 0u);
  EXPECT_EQ(t.call(0).ecx, kObj + 640);
  timer(640, true);
  call_this(BehaviourObject_UpdateTimedState, kObj);
  EXPECT_EQ(hook.count(), 1u);
  // The state comes from the return state stored at +1216, which state 10 fills on entry. The
  // state timer then starts at 0.5.
  EXPECT_EQ(ld32(kObj + 956), 4u);
  EXPECT_EQ(ldf32(kObj + 1164), 0.5f);
  EXPECT_EQ(ldf32(kObj + 1168), kClock);
  EXPECT_EQ(ld32(kObj + 1220), 0x01u);
}

// Two effects are tried in turn. A hit with a bit of 0x11 cuts a running stagger short if +608 has
// bit 0x01. If that does not apply, bit 0x04 resets the object to state 0.
TEST_F(BehaviourObjectTest, CheckTimerOnHit) {
  struct Case {
    uint8_t hit;
    bool stagger_ran_out;
    uint16_t hit_flags;
    uint32_t state;
    uint8_t answer;
    bool cut;              // stagger stopped, state timer 2.0
    uint32_t state_after;
    bool hook;
  } cases[] = {
      {0x01, false, 0x01, 6, 1, true, 6, false},   {0x10, false, 0x01, 6, 1, true, 6, false},
      {0x01, true, 0x01, 6, 0, false, 6, false},   {0x01, false, 0x00, 6, 0, false, 6, false},
      {0x05, true, 0x01, 6, 1, false, 0, true},    {0x04, false, 0x01, 6, 1, false, 0, true},
      {0x04, false, 0x01, 0, 1, false, 0, false},  {0x02, false, 0x01, 6, 0, false, 6, false},
  };
  for (const Case& k : cases) {
    clear_calls();
    st8(kHit + 64, k.hit);
    st16(kObj + 608, k.hit_flags);
    st32(kObj + 956, k.state);
    st32(kObj + 1216, 99);
    // An arbitrary running value: it stays 0.15 unless the hit stops the stagger, which sets it to
    // zero.
    stf32(kObj + 640, 0.15f);
    st32(kObj + 1164, 0);
    auto& t = timer(640, k.stagger_ran_out);
    auto& leave = fake(slot(52), "Leave52");
    EXPECT_EQ(call_this(BehaviourObject_CheckTimerOnHit, kObj, kHit), 4);
    EXPECT_EQ(c.al(), k.answer) << int(k.hit);
    // The timer is consulted whenever the hit has a bit of 0x11, even in the case where +608 is
    // zero and the cut is refused.
    EXPECT_EQ(t.count(), (k.hit & 0x11) != 0 ? 1u : 0u);
    EXPECT_EQ(ldf32(kObj + 640), k.cut ? 0.0f : 0.15f);
    EXPECT_EQ(ldf32(kObj + 1164), k.cut ? 2.0f : 0.0f);
    EXPECT_EQ(ld32(kObj + 956), k.state_after);
    EXPECT_EQ(leave.count(), k.hook ? 1u : 0u);
    // A reset saves the state it leaves as the return state; 99 shows that nothing was saved.
    EXPECT_EQ(ld32(kObj + 1216), k.hook ? k.state : 99u);
  }
}

TEST_F(BehaviourObjectTest, StartHitTimers) {
  // 0x88 holds both the starting bit 0x08 and the blocking bit 0x80, and the blocking bit wins.
  st32(kHit + 64, 0x88);
  EXPECT_EQ(call_this(BehaviourObject_StartHitTimers, kObj, kHit), 4);
  EXPECT_EQ(c.al(), 0u);
  st32(kHit + 64, 0x07);
  call_this(BehaviourObject_StartHitTimers, kObj, kHit);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld16(kObj + 608), 0u);
  st32(kHit + 64, 0x0100'0008u);  // the whole word is tested
  st32(kObj + 1220, 0x02);
  call_this(BehaviourObject_StartHitTimers, kObj, kHit);
  EXPECT_EQ(c.al(), 1u);
  // Bit 0x10 at +608 marks the hit timers as running. The stagger at +640 gets 0.2 and the limit
  // at +648 gets 1.0, both stamped with the current clock.
  EXPECT_EQ(ld16(kObj + 608), 0x10u);
  EXPECT_EQ(floats_at(kObj + 640, 4), (std::vector<float>{0.2f, kClock, 1.0f, kClock}));
  expect_entered(0x09000029, 1, 0.0f);
  EXPECT_EQ(ld32(kObj + 1220), 0u);
  // Already running: only the stagger restarts.
  st32(kObj + 956, 7);
  // The old values make it visible which timer is rewritten. The limit keeps 0.5 and its stamp
  // 2.0, so repeated hits cannot prolong it, and the state is not entered again.
  put_floats(kObj + 640, {0.01f, 1.0f, 0.5f, 2.0f});
  anim_->clear();
  call_this(BehaviourObject_StartHitTimers, kObj, kHit);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(floats_at(kObj + 640, 4), (std::vector<float>{0.2f, kClock, 0.5f, 2.0f}));
  EXPECT_EQ(ld32(kObj + 956), 7u);
  EXPECT_EQ(anim_->count(), 0u);
}

TEST_F(BehaviourObjectTest, HitTimersEndInExitOrRecovery) {
  fake(slot(53), "Timer53");
  fake(slot(69), "Test69").pops(4).returns(0);
  // The limit ran out: the exit sequence with 0.0.
  timer(648, true);
  call_this(BehaviourObject_UpdateHitTimers, kObj);
  expect_entered(0x09000054, 16, 0.0f);
  // Recovering and the stagger ran out: state 2.
  timer(648, false);
  timer(640, true);
  // This value at +588 is what the update takes as recovering. With it set, an expired stagger
  // leads to state 2.
  st32(kObj + 588, 0x16000004u);
  st16(kObj + 608, 0x11);
  st32(kObj + 1220, 0x03);
  call_this(BehaviourObject_UpdateHitTimers, kObj);
  expect_entered(0x09000029, 2, 1.0f);
  // Bit 0x10 is dropped and bit 0x01 kept: 0x11 becomes 0x01. That leaves the bit that lets a
  // later hit cut a stagger short.
  EXPECT_EQ(ld16(kObj + 608), 0x01u);
  EXPECT_EQ(ldf32(kObj + 1164), 0.2f);
  EXPECT_EQ(ld32(kObj + 1220), 0x01u);
  // Not recovering: the stagger is not even asked.
  st32(kObj + 956, 9);
  st32(kObj + 588, 0x16000005u);
  auto& t = timer(640, true);
  // Discards earlier calls so the count below covers this update alone.
  t.clear();
  call_this(BehaviourObject_UpdateHitTimers, kObj);
  EXPECT_EQ(ld32(kObj + 956), 9u);
  EXPECT_EQ(t.count(), 1u);  // only the limit
}

TEST_F(BehaviourObjectTest, MatchesQuery) {
  // A match needs a bit shared by the query flags at +980 and the mask, an expired state timer,
  // and a slot 121 answer that differs from the current state. Matching on 0x04 or 0x40 also needs
  // the stagger to have run out.
  struct Case {
    uint32_t query_flags, mask;
    bool state_timer_out;
    uint32_t slot121;
    bool stagger_out;
    uint8_t answer;
  } cases[] = {
      {0x01, 0x02, true, 0, true, 0},   {0x03, 0x02, false, 0, true, 0}, {0x03, 0x02, true, 6, true, 0},
      {0x03, 0x02, true, 7, false, 1},  {0x04, 0x04, true, 7, false, 0}, {0x44, 0x40, true, 7, true, 1},
      {0x400, 0x4400, true, 7, false, 1},  // the stagger bits are read from the low byte only
  };
  // With state 6 current, a slot 121 answer of 6 refuses the query and 7 lets it pass.
  st32(kObj + 956, 6);
  for (const Case& k : cases) {
    st32(kObj + 980, k.query_flags);
    timers_.clear();
    timer(1164, k.state_timer_out);
    timer(640, k.stagger_out);
    fake(slot(121), "State121").returns(k.slot121);
    EXPECT_EQ(call_this(BehaviourObject_MatchesQuery, kObj, k.mask), 4);
    EXPECT_EQ(c.al(), k.answer) << k.query_flags << "/" << k.mask;
  }
}

TEST_F(BehaviourObjectTest, RangeTests) {
  // The near test reads the radius at +1204 and the far one +1208. The radius is inclusive: 5.0
  // passes at 5.0 and 5.5 fails. A character in state 17 or 18 is accepted further out, here at
  // 9.5 with radius 5.0. NaN is refused.
  struct Case {
    bool far_test, flat;
    uint32_t refuse, state1718;
    bool character;
    float radius;
    double d;
    uint8_t answer;
  } cases[] = {
      {false, true, 0, 0, true, 3.4028235e38f, 1.0e6, 1},
      {true, false, 0, 0, true, 3.4028235e38f, 1.0e6, 1},
      {false, true, 0, 0, true, 5.0f, 5.0, 1},
      {false, false, 0, 0, true, 5.0f, 5.5, 0},
      {false, false, 0, 1, true, 5.0f, 9.5, 1},
      {true, true, 0x100, 0, true, 5.0f, 1.0, 0},
      {false, true, 0x100, 0, true, 5.0f, 1.0, 1},
      {true, true, 0, 0, false, 5.0f, 1.0e6, 0},
      {false, true, 0, 0, true, 5.0f, std::nan(""), 0},
  };
  for (const Case& k : cases) {
    clear_calls();
    st32(guest_data::ActiveCharacter, k.character ? kChar : 0);
    stf32(kObj + (k.far_test ? 1208 : 1204), k.radius);
    // The far test asks for flags and any set bit refuses: 0x100 has a zero low byte and still
    // counts. The near test gives yes with the same flags.
    auto& flags = fake(guest_addr::Character_TestFlags, "TestFlags").pops(4).returns(k.refuse);
    fake(guest_addr::Character_IsInState17Or18, "State1718").returns(k.state1718);
    auto& flat = fake(guest_addr::FlatDistanceFromActiveCharacter, "Flat").returns_st0(k.d);
    auto& full = fake(guest_addr::DistanceFromActiveCharacter, "Full").returns_st0(k.d);
    // The argument picks flat or full distance by its low byte, so 0x100 selects the full one.
    EXPECT_EQ(call_this(k.far_test ? BehaviourObject_IsCharacterInFarRange : BehaviourObject_IsCharacterNear, kObj,
                        k.flat ? 1u : 0x100u),
              4);
    EXPECT_EQ(c.al(), k.answer) << k.radius << "/" << k.d;
    if (k.far_test && k.character) {
      ASSERT_EQ(flags.count(), 1u);
      EXPECT_EQ(flags.call(0).args[0], 0x103u);
    }
    // A far test that refuses is not required to have measured a distance, so the distance call is
    // checked for near tests and accepted far ones.
    if (k.answer != 0 || !k.far_test) {
      EXPECT_EQ((k.flat ? flat : full).count(), 1u);
      EXPECT_EQ((k.flat ? flat : full).call(0).args[0], kScene + 200);
    }
  }
}

TEST_F(BehaviourObjectTest, AttackNotificationReachesTheCharacter) {
  auto& point = fake(guest_addr::GameObject_UpdatePoint41, "Point41").pops(4);
  uint32_t record = 0;
  // 0x100 has a zero low byte, so the first call counts as no contact: the character is not told
  // and no attack becomes pending.
  auto& touch = fake(guest_addr::Object_TouchesActiveCharacter, "Touch").returns(0x100).does(
      [&](GuestContext&, const FakeCall& k) {
        record = k.args[1];
        // The record is inspected inside the fake, while the routine that built it is still
        // running.
        EXPECT_EQ(ld32(record + 56), 0xFFFFFFFFu);
        EXPECT_EQ(ld32(record + 68), 0u);
      });
  fake(slot(32), "Word32").returns(0x77);
  // The character is notified through its own slot 121, which takes six words. One is the address
  // of the same record used for the contact test, another the word from the object's slot 32.
  auto& tell = fake(kCharFn + 0x10 * 121, "Tell").pops(24);
  EXPECT_EQ(call_this(BehaviourObject_NotifyCharacterOfAttack, kObj), 0);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(point.call(0).args[0], 0x1900000Au);
  EXPECT_EQ(touch.call(0).args[0], kScene);
  EXPECT_EQ(tell.count(), 0u);
  EXPECT_EQ(ld32(kObj + 1220), 0u);
  touch.returns(1);
  call_this(BehaviourObject_NotifyCharacterOfAttack, kObj);
  EXPECT_EQ(c.al(), 1u);
  ASSERT_EQ(tell.count(), 1u);
  EXPECT_EQ(tell.call(0).ecx, kChar);
  EXPECT_EQ(std::vector<uint32_t>(tell.call(0).args, tell.call(0).args + 6),
            (std::vector<uint32_t>{32, 0, 1, record, 0x77, 0}));
  // The pending bit is set just when contact was made; several state entries clear it again.
  EXPECT_EQ(ld32(kObj + 1220), 2u);
}

class BehaviourPoolTest : public BehaviourObjectTest {
 protected:
  void SetUp() override {
    BehaviourObjectTest::SetUp();
    // The two factors are read from guest data, so they have to be in place before sizes are
    // derived from them.
    stf32(guest_data::FloatThreeTenths, 0.3f);
    stf32(guest_data::FloatHalf, 0.5f);
    // Of this position the record takes the height, y = 2. Its x and z come from the object's
    // point instead.
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
    // The second component, 1.25, reappears unchanged at record +48 as 0x3FA00000.
    put_floats(kScene + 216, {0.0f, 1.25f, 0.0f, 0.0f});
    // Zeroes the fields at +32 to +67 except +52, so values found there later were written by the
    // posting routine.
    fake(guest_addr::PoolRecord_Init, "Init").does([](GuestContext& g, const FakeCall&) {
      for (uint32_t off = 32; off < 68; off += 4) st32(g.g_ecx + off, 0);
      st32(g.g_ecx + 52, 0x40C90FDBu);
    });
    fake(guest_addr::GameObject_GetPointPosition, "Point").pops(4).does([](GuestContext&, const FakeCall& k) {
      put_floats_at(k.args[0], {4.0f, 7.0f, 5.0f, 1.0f});
    });
    fake(slot(125), "Word125").returns(0xABCD1234u);
    fake(guest_addr::TargetPoint_Refresh, "Target");
    // Copies the record out during the call, since its address comes from the caller and the
    // contents are needed afterwards.
    fake(guest_addr::RecordPool_Add, "Add").pops(4).returns(1).does([this](GuestContext&, const FakeCall& k) {
      EXPECT_EQ(k.ecx, guest_data::RecordPool);
      posted_ = floats_of(k.args[0]);
      words_ = {ld32(k.args[0] + 48), ld32(k.args[0] + 60), ld16(k.args[0] + 64), ld16(k.args[0] + 66)};
    });
  }
  // Makes slot 75 succeed with size 2.0 and alternative size 3.0. Kind decides whether a segment
  // is fetched, and options whether the alternative size is used.
  void fill(uint8_t kind, uint8_t options) {
    fake(slot(75), "Fill75").pops(4).returns(1).does([kind, options](GuestContext&, const FakeCall& k) {
      stf32(k.args[0] + 32, 2.0f);
      stf32(k.args[0] + 36, 3.0f);
      st8(k.args[0] + 44, options);
      st8(k.args[0] + 47, kind);
    });
  }
  static std::vector<float> floats_of(uint32_t r) {
    std::vector<float> v;
    for (uint32_t off = 0; off < 48; off += 4) v.push_back(ldf32(r + off));
    return v;
  }
  static void put_floats_at(uint32_t a, std::initializer_list<float> v) {
    for (float f : v) {
      stf32(a, f);
      a += 4;
    }
  }
  // The first 48 bytes of the posted record as floats: position at 0 to 3, target at 4 to 7,
  // height at 8, then 0.3 of the size, the size and half the size.
  std::vector<float> posted_;
  // The record's word at +48, word at +60 and halfwords at +64 and +66, in that order.
  std::vector<uint32_t> words_;
};

TEST_F(BehaviourPoolTest, PostsARecordAroundTheObjectsPoint) {
  fill(0, 0);
  st32(kObj + 1220, 0x1000);
  EXPECT_EQ(call_this(BehaviourObject_PostPoolRecord, kObj), 0);
  EXPECT_EQ(c.al(), 1u);  // the pool's truth value, passed on
  // Position (4, y0 = 2, 5, 1); target untouched by the fakes; height 7 - 2; size 2.
  EXPECT_EQ(posted_, (std::vector<float>{4.0f, 2.0f, 5.0f, 1.0f, 0, 0, 0, 0, 5.0f, 2.0f * 0.3f, 2.0f, 1.0f}));
  // The slot 125 answer 0xABCD1234 is cut to its low half. The last value is 0x30 because the
  // object has flag 0x1000; without it the field is 0.
  EXPECT_EQ(words_, (std::vector<uint32_t>{0x3FA00000u, 0, 0x1234, 0x30}));
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Fill75", "Init", "Point", "Word125", "Target", "Add"}));
}

TEST_F(BehaviourPoolTest, VolumeSizeComesFromTheSegmentOrTheAlternative) {
  // Options 1 and 2 fall within mask 0x03 and select the alternative size 3.0. Options 0 and 4 do
  // not, so the segment's 8.0 is used.
  for (uint8_t options : {0, 1, 2, 4}) {
    clear_calls();
    fill(3, options);
    auto& segment = fake(guest_addr::Volume_GetSegment, "Segment").pops(4).does([](GuestContext& g, const FakeCall& k) {
      // The segment is written 48 bytes into the buffer passed as the volume itself, and its float
      // at +32 is the size read back.
      EXPECT_EQ(k.args[0], g.g_ecx + 48);
      stf32(k.args[0] + 32, 8.0f);
    });
    call_this(BehaviourObject_PostPoolRecord, kObj);
    float size = (options & 3) != 0 ? 3.0f : 8.0f;
    // The segment is fetched even when the alternative size then replaces its result.
    EXPECT_EQ(segment.count(), 1u);
    EXPECT_EQ(posted_[10], size) << int(options);
    EXPECT_EQ(posted_[11], size * 0.5f);
    EXPECT_EQ(words_[3], 0u);
  }
}

TEST_F(BehaviourPoolTest, NothingPostedAfterTheExitHookOrWithoutABuffer) {
  st32(kObj + 1220, 0x20);
  // The low byte starts as 0x78, so a zero in AL has to be written by the early return.
  c.g_eax = 0x12345678;
  call_this(BehaviourObject_PostPoolRecord, kObj);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_TRUE(call_log().empty());
  st32(kObj + 1220, 0);
  // The low byte is zero, so the buffer counts as not filled and the routine stops before
  // preparing a record.
  fake(slot(75), "Fill75").pops(4).returns(0x100);
  call_this(BehaviourObject_PostPoolRecord, kObj);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Fill75"}));
}

}  // namespace behaviour_object_test
