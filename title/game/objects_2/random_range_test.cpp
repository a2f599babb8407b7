/*
 * Runs the range object's routines against fake guest functions and checks the memory, arguments,
 * call order and stack bytes they leave behind. One fixture lays out an object with its table,
 * scene object and record at fixed addresses. A second one adds the two dispatch tables and the
 * fakes that the per-frame update calls. Many tests walk a table of cases, clearing recorded calls
 * between rows where they count them, so that each row is judged by itself.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_world_entities_6.h"

namespace random_range_test {

// Guest addresses picked for the test. They lie apart from each other, so a write through one does
// not land in another's fields.
constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kCharScene = 0x551000;
constexpr uint32_t kFn = 0x600000;

// Builds the smallest object the routines accept: the scene object at offset 4, the serial id at 8
// and the resource record at 16. FloatZero is written as well, because set-up and the attack body
// compare against it in guest memory.
class RandomRangeTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kSelf, kVtable);
    st32(kSelf + 4, kScene);
    st32(kSelf + 8, 0x4321);
    st32(kSelf + 16, kRecord);
    stf32(guest_data::FloatZero, 0.0f);
    // Each slot gets its own address, kFn plus the slot number, so a fake placed at kFn + 34 is
    // reached only through slot 34.
    for (uint32_t s : {34u, 40u, 71u, 77u, 122u, 123u}) st32(kVtable + 4 * s, kFn + s);
  }
};

TEST_F(RandomRangeTest, CreateAndSetUp) {
  // Both entry addresses have to behave alike, so the same checks run for each.
  for (uint32_t entry : {guest_addr::RandomRangeObject_Create, guest_addr::RandomRangeObject_Create_Entry45CB0}) {
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0x580000);
    fake(guest_addr::BehaviourObject_Construct, "Ctor");
    EXPECT_EQ(icall_std(entry), 0);
    EXPECT_EQ(c.g_eax, 0x580000u);
    // The size is checked as a number rather than through the constant, so a change to the
    // constant shows up here.
    EXPECT_EQ(alloc.call(0).args[0], 1224u);
    EXPECT_EQ(ld32(0x580000), guest_data::RandomRangeObject_vtable);
  }
  // The byte counts given to pops follow the stack arguments after the object pointer: four
  // arguments make 16 bytes.
  auto& model = fake(guest_addr::GameObject_AttachAnimatedModel, "Model").pops(16).returns(1);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  auto& flags = fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  fake(guest_addr::GameObject_EnsureAttachment, "Attach").pops(16);
  auto& enter9 = fake(guest_addr::BehaviourObject_EnterState9, "Enter9").pops(8);
  struct Case { float a, b, want_a, want_b; };
  // The first row keeps the record's own values; the second has zeros and must come out with the
  // defaults 7.0 and 55.0.
  for (const Case& k : {Case{3.0f, 9.0f, 3.0f, 9.0f}, Case{0.0f, 0.0f, 7.0f, 55.0f}}) {
    put_floats(kRecord + 52, {k.a, k.b});
    // Starts with the long flag set to see it removed: 0x801 with 0x6004 added is 0x6805, and
    // without 0x800 it is 0x6005.
    st32(kSelf + 1220, 0x801);
    // A non-zero start value, so that the 0.0 expected below proves a write.
    stf32(kSelf + 1208, 5.0f);
    EXPECT_EQ(call_this(RandomRangeObject_SetUp, kSelf), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(ldf32(kSelf + 1188), k.want_a);
    EXPECT_EQ(ldf32(kSelf + 1204), k.want_b);
    EXPECT_EQ(ldf32(kSelf + 1208), 0.0f);
    EXPECT_EQ(ld32(kSelf + 1220), 0x6005u);
  }
  EXPECT_EQ(model.call(0).args[1], 0x010000ABu);
  EXPECT_EQ(mask.call(0).args[1], 1u);
  EXPECT_EQ(flags.call(0).args[0], 0x44u);
  EXPECT_EQ(enter9.call(0).arg_f32(0), 65.0f);
  EXPECT_EQ(enter9.call(0).args[1], 3u);
  // Both refused bits now come from the record. The model fake still succeeds, so the -1 is due to
  // the flags alone.
  st32(kRecord + 36, 0x20080);
  EXPECT_EQ(call_this(RandomRangeObject_SetUp, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

TEST_F(RandomRangeTest, ChooseRange) {
  auto& rnd = fake(guest_addr::Random_Int, "Random");
  // For rows that draw, the long_range column stays false and the expected result is worked out
  // from the draw itself.
  struct Case { uint32_t flags, force, draw; bool drew, long_range; };
  const Case cases[] = {
      {0x6, 1, 0, false, false},   // bit 1 wins over bit 2 and force
      {0x4, 0, 0, false, true}, {0x0, 1, 0, false, true},
      {0x0, 0, 149, true, false},  // 149 mod 100 = 49, below 50: long
      {0x0, 0, 250, true, false},  // 50: short
      {0x0, 0, 199, true, false},  // 99: short
  };
  for (const Case& k : cases) {
    rnd.returns(k.draw);
    rnd.clear();
    st32(kSelf + 952, k.flags);
    // Bit 3 goes along as a bystander and must survive. The long flag starts as the opposite of
    // the long_range column, so rows decided without a draw have to change it.
    st32(kSelf + 1220, 0x8 | (k.long_range ? 0 : 0x800));
    EXPECT_EQ(call_this(RandomRangeObject_ChooseRange, kSelf, k.force), 4);
    // Rows fixed by a flag or by force must not use up a random number.
    EXPECT_EQ(rnd.count(), k.drew ? 1u : 0u);
    bool want_long = k.long_range || (k.drew && k.draw % 100 < 50);
    EXPECT_EQ(ldf32(kSelf + 1208), want_long ? 30.0f : 10.0f) << k.flags << " " << k.draw;
    EXPECT_EQ(ld32(kSelf + 1220), 0x8u | (want_long ? 0x800u : 0u));
  }
}

// The approach hands state 12 the range chosen before (0.0 after the long one, 1.0 after the
// short one), then chooses afresh without force: a draw decides unless the flag word fixes it.
TEST_F(RandomRangeTest, EnterApproachHandsState12TheFormerRangeThenChoosesAgain) {
  auto& rnd = fake(guest_addr::Random_Int, "Random");
  auto& enter12 = fake(guest_addr::BehaviourObject_EnterState12, "Enter12").pops(4);
  // The param column depends only on the before column, and long_after only on the flags and the
  // draw, which keeps the old and new choices apart.
  struct Case { uint32_t flags, before, draw; float param; bool drew, long_after; };
  const Case cases[] = {
      {0x0, 0x808, 250, 0.0f, true, false},  // long before; 50: short now
      {0x0, 0x008, 149, 1.0f, true, true},   // short before; 49: long now
      {0x0, 0x808, 149, 0.0f, true, true},
      {0x4, 0x008, 0, 1.0f, false, true},    // bit 2: long without a draw
      {0x2, 0x808, 0, 0.0f, false, false},   // bit 1: short without a draw
  };
  for (const Case& k : cases) {
    rnd.returns(k.draw);
    clear_calls();
    st32(kSelf + 952, k.flags);
    st32(kSelf + 1220, k.before);
    // Neither 10.0 nor 30.0, so either expected value shows that the radius was written in this
    // row.
    stf32(kSelf + 1208, 5.0f);
    EXPECT_EQ(call_this(RandomRangeObject_EnterApproach, kSelf), 0);
    ASSERT_EQ(enter12.count(), 1u);
    EXPECT_EQ(enter12.call(0).ecx, kSelf);
    // Compared as bits, which would also tell 0.0 from -0.0.
    EXPECT_EQ(bits(enter12.call(0).arg_f32(0)), bits(k.param)) << std::hex << k.before;
    // The order matters as much as the calls: state 12 is entered before the new draw.
    EXPECT_EQ(call_log(), k.drew ? (std::vector<std::string>{"Enter12", "Random"}) : (std::vector<std::string>{"Enter12"}));
    EXPECT_EQ(ldf32(kSelf + 1208), k.long_after ? 30.0f : 10.0f) << std::hex << k.before;
    EXPECT_EQ(ld32(kSelf + 1220), 0x8u | (k.long_after ? 0x800u : 0u));
  }
}

TEST_F(RandomRangeTest, RangeTestsNeedTheCharacterAtAboutTheSameHeight) {
  stf32(guest_data::FloatFive, 5.0f);
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  // Offset 204 is the Y of a position that starts at 200. With the object at 10.0, the four
  // characters below are 4.0 away twice and then exactly 5.0 away twice, above and below it.
  stf32(kScene + 204, 10.0f);
  auto& near = fake(guest_addr::BehaviourObject_IsCharacterNear, "Near").pops(4).returns(1);
  auto& far = fake(guest_addr::BehaviourObject_IsCharacterInFarRange, "Far").pops(4).returns(1);
  struct Case { float y; uint8_t answer; };
  for (const Case& k : {Case{14.0f, 1}, Case{6.0f, 1}, Case{15.0f, 0}, Case{5.0f, 0}}) {
    stf32(kCharScene + 204, k.y);
    near.clear();
    far.clear();
    EXPECT_EQ(call_this(RandomRangeObject_InRange1, kSelf, 1u), 4);
    EXPECT_EQ(c.al(), k.answer);
    EXPECT_EQ(call_this(RandomRangeObject_InRange2, kSelf, 0u), 4);
    EXPECT_EQ(c.al(), k.answer);
    // Beyond the limit the shared tests must not even be reached, so the 0 comes from the height
    // check.
    EXPECT_EQ(near.count(), k.answer ? 1u : 0u);
    EXPECT_EQ(far.count(), k.answer ? 1u : 0u);
    if (k.answer) {
      // The shared test receives the flat argument and the object unchanged, as if it had been
      // called directly.
      EXPECT_EQ(near.call(0).args[0], 1u);
      EXPECT_EQ(far.call(0).ecx, kSelf);
    }
  }
  // The shared tests not there: the flat argument is still removed.
  stf32(kCharScene + 204, 14.0f);
  // With no function at the target the jump must still account for the four argument bytes,
  // otherwise the stack would be off by one word.
  map(guest_addr::BehaviourObject_IsCharacterNear, nullptr);
  map(guest_addr::BehaviourObject_IsCharacterInFarRange, nullptr);
  EXPECT_EQ(call_this(RandomRangeObject_InRange1, kSelf, 1u), 4);
  EXPECT_EQ(call_this(RandomRangeObject_InRange2, kSelf, 0u), 4);
}

TEST_F(RandomRangeTest, SpawnPicksTheModelByFlag) {
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  put_floats(kCharScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
  stf32(guest_data::Float_2F0AF0, 1.0f);
  // The fake reports success without filling the answer, so the spawn point is not checked here.
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(1);
  for (uint32_t flags : {0u, 1u}) {
    std::vector<uint32_t> words;
    // The words are copied inside the fake because the record sits in a stack frame that is
    // released before the routine returns.
    auto& spawn = fake(guest_addr::SpawnConfiguredEntity, "Spawn").does([&](GuestContext&, const FakeCall& q) {
      for (uint32_t i = 0; i < 20; ++i) words.push_back(ld32(q.args[0] + 4 * i));
    });
    st32(kSelf + 952, flags);
    EXPECT_EQ(call_this(RandomRangeObject_SpawnFromAttachment, kSelf), 0);
    EXPECT_EQ(spawn.call(0).args[1], 0x11E8u);
    ASSERT_EQ(words.size(), 20u);
    uint32_t model = flags ? 0x010000AFu : 0x010000ABu;
    EXPECT_EQ(words[0], kScene);
    // Word 7 is the target's Y: the character's 2.0 plus the constant 1.0.
    EXPECT_EQ(std::bit_cast<float>(words[7]), 3.0f);
    EXPECT_EQ(words[10], model);
    EXPECT_EQ(words[11], 0x02000137u);
    EXPECT_EQ(words[12], model);
    EXPECT_EQ(words[13], 0x0400016Du);
    EXPECT_EQ(std::bit_cast<float>(words[17]), flags ? 0.2f : 0.3f);
    // The serial id that the fixture stored at offset 8.
    EXPECT_EQ(words[19], 0x4321u);
  }
}

TEST_F(RandomRangeTest, HitHandler) {
  // With check 0 the exit sequence runs and bit 0 is cleared, 0x7 becoming 0x6; with check 1 the
  // flags stay as they were.
  for (uint8_t check : {0, 1}) {
    fake(guest_addr::BehaviourObject_CheckTimerOnHit, "Check").pops(4).returns(check);
    auto& exit = fake(guest_addr::BehaviourObject_RunExitSequence, "Exit").pops(8);
    st32(kSelf + 1220, 0x7);
    EXPECT_EQ(call_this(RandomRangeObject_HandleHit, kSelf, 0x590000u), 4);
    EXPECT_EQ(c.g_eax, 1u);
    EXPECT_EQ(exit.count(), check ? 0u : 1u);
    EXPECT_EQ(ld32(kSelf + 1220), check ? 0x7u : 0x6u);
  }
}

// Adds the dispatch tables and the fakes of the closing steps. The fakes are kept as members so
// that a test can look at their arguments and counts.
class RandomRangeUpdateTest : public RandomRangeTest {
 protected:
  // The offsets stand in the order of the body constants in the header, so an index here is the
  // body number used in the tests' remarks.
  static constexpr uint32_t kBodies[9] = {0x24, 0x2D, 0x6F, 0xB3, 0xFF, 0x15D, 0x1C6, 0x1DB, 0x1F6};
  void SetUp() override {
    RandomRangeTest::SetUp();
    // State n selects body (8 - n) through the byte table, to show the two-level dispatch.
    for (uint32_t i = 0; i < 9; ++i) st32(guest_data::RandomRangeObject_Update_JumpTable + 4 * i, guest_addr::RandomRangeObject_Update + kBodies[i]);
    // State 3 therefore runs body 5, the attack, and state 0 runs body 8, the spawn. States 9 to
    // 16 all share body 2, which does nothing.
    for (uint32_t s = 0; s < 17; ++s) st8(guest_data::RandomRangeObject_Update_CaseIndex + s, s < 9 ? 8 - s : 2);
    chase = &fake(kFn + 34, "Chase").pops(4);
    idle = &fake(kFn + 40, "Idle");
    walk = &fake(kFn + 77, "Walk").pops(4);
    axes = &fake(guest_addr::GameObject_ApplyCameraAxes, "Axes").pops(4);
    delta = &fake(guest_addr::GameObject_ApplyModelDeltaFull, "Delta").pops(4);
    enter11 = &fake(guest_addr::BehaviourObject_EnterState11, "Enter11").pops(8);
  }
  // Runs a single frame with the given state and event. Calls are cleared first, so counts and the
  // log cover that frame alone.
  uint32_t run(uint32_t state, uint32_t event) {
    st32(kSelf + 956, state);
    st32(kSelf + 588, event);
    clear_calls();
    EXPECT_EQ(call_this(RandomRangeObject_Update, kSelf), 0);
    return c.g_eax;
  }
  FakeGuestFunction *chase, *idle, *walk, *axes, *delta, *enter11;
};

TEST_F(RandomRangeUpdateTest, AttackSpawnsOnTheCueWithAZeroParameter) {
  // The query answers 0, so nothing is spawned; its count alone shows that the spawn routine was
  // entered.
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);
  stf32(kSelf + 1212, 0.0f);
  EXPECT_EQ(run(3, 0x16000023), 2u);  // body 5: the attack
  EXPECT_EQ(query.count(), 1u);
  EXPECT_EQ(ld32(kSelf + 588), 0u);
  EXPECT_EQ(call_log().back(), "Axes");
  // The same cue with a parameter of 1.0 is ignored, and the frame moves the model and takes the
  // linked walk step instead.
  stf32(kSelf + 1212, 1.0f);
  run(3, 0x16000023);
  EXPECT_EQ(query.count(), 0u);
  EXPECT_EQ(delta->call(0).args[0], 2u);
  EXPECT_EQ(walk->call(0).args[0], 4u);
  // The cycle end changes state without moving, so the chase step runs but the walk step does not.
  run(3, 0x16000004);
  EXPECT_EQ(enter11->call(0).arg_f32(0), 40.0f);
  EXPECT_EQ(walk->count(), 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Enter11", "Chase", "Idle", "Axes"}));
}

TEST_F(RandomRangeUpdateTest, SpawnStateReturnsTheSpawnResult) {
  fake(guest_addr::BehaviourObject_SpawnAtPoint, "Spawn").pops(4).returns(0x55);
  EXPECT_EQ(run(0, 0x16000004), 0x55u);  // body 8
  // Without the end event the update returns its usual 2, sets bit 17 and leaves the chase step
  // out of the log.
  EXPECT_EQ(run(0, 0), 2u);
  EXPECT_EQ(ld32(kSelf + 952) & 0x20000, 0x20000u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Delta", "Idle", "Axes"}));
}

TEST_F(RandomRangeUpdateTest, WaitReturnsToState11WithTheLongRange) {
  // The state to return to. With the flag word at zero, only the forced choice can give the 30.0
  // expected below.
  st32(kSelf + 1216, 11);
  st32(kSelf + 952, 0);
  run(7, 0x16000004);  // body 1
  EXPECT_EQ(ldf32(kSelf + 1208), 30.0f);
  EXPECT_EQ(enter11->call(0).arg_f32(0), 40.0f);
}

}  // namespace random_range_test
