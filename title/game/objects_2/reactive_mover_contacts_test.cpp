/*
 * Tests the reactive mover's contact test, hit handler and push handler against objects laid out
 * by hand in guest memory. The guest functions these routines call are replaced by fakes that
 * record their arguments, so the checks cover the calls as well as the fields, registers and
 * popped argument bytes left behind. A base fixture supplies the two objects, their class
 * descriptors and the tuning values; the hit and push fixtures derive from it and add a character
 * or a touch record. The push's inner entry points are reached through a trampoline that rebuilds
 * the stack and registers they expect.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_state_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_character_base.h"

namespace reactive_mover_contacts_test {

constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kOther = 0x520000;
constexpr uint32_t kOtherVtable = 0x521000;
constexpr uint32_t kOtherScene = 0x530000;
constexpr uint32_t kShape = 0x540000;
constexpr uint32_t kRecord = 0x550000;
constexpr uint32_t kChar = 0x560000;
constexpr uint32_t kCharScene = 0x570000;
constexpr uint32_t kFn = 0x600000;
constexpr uint32_t kTrampoline = 0x610000;
constexpr uint32_t kDescOther = 0x620000;  // a descriptor of none of the two classes
// A recognisable ESI value: the push saves ESI and uses the register for its own object, so
// finding this value afterwards proves the restore.
constexpr uint32_t kSavedEsi = 0x5E5E5E5E;

// Shared setup for all three routines. The other object counts as a reactive mover until a test
// calls kind() with a different descriptor.
class ReactiveMoverContactsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kSelf, kVtable);
    st32(kSelf + 4, kScene);
    put_object(kOther, kOtherVtable);
    // Slot 0 of the other object's table is the call that yields its class descriptor, so whatever
    // the fake at kFn returns decides the object's class.
    st32(kOtherVtable, kFn);
    // The contact test takes the other object from this link in its scene object; a zero here
    // means there is no object to classify.
    st32(kOtherScene + 324, kOther);
    // The first word of a descriptor points to its parent. With GameObject as the parent, all
    // three classes pass the game object check and differ only in the classification that follows.
    st32(guest_data::ReactiveMoverObject_TypeDescriptor, guest_data::GameObject_TypeDescriptor);
    st32(guest_data::GroupLeaderObject_TypeDescriptor, guest_data::GameObject_TypeDescriptor);
    st32(kDescOther, guest_data::GameObject_TypeDescriptor);
    // The four alarm times all differ, so the argument of the recorded alarm call shows which
    // branch started it.
    stf32(guest_data::ZoneTuningMoverContactAlarmTime, 3.0f);
    stf32(guest_data::ZoneTuningTargetContactAlarmTime, 4.0f);
    stf32(guest_data::ZoneTuningHitAlarmTime, 5.0f);
    stf32(guest_data::ZoneTuningPushAlarmTime, 6.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatTwo, 2.0f);
    stf32(guest_data::NormaliseMinLength, 0.001f);
    alarm = &fake(guest_addr::ReactiveMover_StartAlarm, "Alarm").pops(4);
    kind(guest_data::ReactiveMoverObject_TypeDescriptor);
  }
  void kind(uint32_t descriptor) { fake(kFn, "Type").returns(descriptor); }
  FakeGuestFunction* alarm = nullptr;
};

// --- the contact test ---------------------------------------------------------------------------

TEST_F(ReactiveMoverContactsTest, NoShapeNoObjectOrNoGameObjectIsNoContact) {
  auto& slot75 = fake(guest_addr::InvokeLinked324Slot75, "Slot75").returns(0);
  auto& step = fake(guest_addr::GameObject_TryStateStep, "Step");
  // The return value is the number of argument bytes popped, 8 for the two arguments. Slot75
  // answers 0 here, so the linked object is not even read.
  EXPECT_EQ(call_this(ReactiveMover_TestContacts, kSelf, kShape, kOtherScene), 8);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(slot75.call(0).args[1], kOtherScene);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Slot75"}));
  slot75.returns(1);
  // Now Slot75 succeeds but the link is empty. EAX holds nonzero values before the routine ends,
  // so AL can be 0 only because the routine sets it.
  st32(kOtherScene + 324, 0);
  c.g_eax = 0xFFFFFFFF;
  call_this(ReactiveMover_TestContacts, kSelf, kShape, kOtherScene);
  EXPECT_EQ(c.al(), 0u);
  st32(kOtherScene + 324, kOther);
  fake(kFn, "Type").returns(0x630000);  // a root descriptor: not a game object
  call_this(ReactiveMover_TestContacts, kSelf, kShape, kOtherScene);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(step.count(), 0u);
}

// When the state step answers 0, a single shape-pair test decides the contact, and the
// classification depends on the class of the other object.
TEST_F(ReactiveMoverContactsTest, WithoutTheStepOneShapeTestClassifies) {
  fake(guest_addr::InvokeLinked324Slot75, "Slot75").returns(1);
  fake(guest_addr::GameObject_TryStateStep, "Step").returns(0);
  auto& pair = fake(guest_addr::ShapePair_Test, "Pair").returns(1);
  struct Case { uint32_t descriptor; uint32_t kind; uint32_t alarm_bits; };
  const Case cases[] = {
      {guest_data::ReactiveMoverObject_TypeDescriptor, 1, bits(3.0f)},
      {guest_data::GroupLeaderObject_TypeDescriptor, 2, bits(4.0f)},
      {kDescOther, 0x77, 0},
  };
  for (const Case& k : cases) {
    kind(k.descriptor);
    // 0x77 is neither contact kind, so a hit by an object of another class shows up as an
    // untouched field.
    st32(kSelf + 1128, 0x77);
    alarm->clear();
    EXPECT_EQ(call_this(ReactiveMover_TestContacts, kSelf, kShape, kOtherScene), 8);
    EXPECT_EQ(c.al(), 1u);  // a hit counts whatever the other object is
    EXPECT_EQ(ld32(kSelf + 1128), k.kind);
    if (k.alarm_bits != 0) {
      ASSERT_EQ(alarm->count(), 1u);
      EXPECT_EQ(alarm->call(0).ecx, kSelf);
      EXPECT_EQ(alarm->call(0).args[0], k.alarm_bits);
    } else {
      EXPECT_EQ(alarm->count(), 0u);
    }
  }
  const FakeCall& q = pair.calls().back();
  EXPECT_EQ(q.args[0], kShape);
  EXPECT_EQ(q.args[2], kOtherScene);
  pair.returns(0);
  st32(kSelf + 1128, 0x77);
  call_this(ReactiveMover_TestContacts, kSelf, kShape, kOtherScene);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(kSelf + 1128), 0x77u);
}

TEST_F(ReactiveMoverContactsTest, WithTheStepEveryVolumeIsTested) {
  // Catches the address of the routine's local shape record, to check later that the volume
  // queries and the pair test work on that same record.
  uint32_t shape_record = 0;
  fake(guest_addr::InvokeLinked324Slot75, "Slot75").does([&](GuestContext& g, const FakeCall& k) {
    shape_record = k.args[0];
    g.g_eax = 1;
  });
  fake(guest_addr::GameObject_TryStateStep, "Step").returns(1);
  const uint32_t answers[] = {0x11, 0x22, 0x33, 0};
  // Plays an iterator: 0 as the last argument asks for the first volume, a previous answer asks
  // for the one after it. Passing 0x22 stops the search at n = 1 and returns 0x33; passing 0x33
  // returns the closing 0.
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does(
      [&](GuestContext& g, const FakeCall& k) {
        uint32_t n = 0;
        while (n < 3 && answers[n] != k.args[3] && k.args[3] != 0) ++n;
        g.g_eax = k.args[3] == 0 ? answers[0] : answers[n + 1];
      });
  // Only the middle volume hits. The miss after it must not clear the result, and the loop must go
  // on to the end: three pair tests, four queries, one alarm.
  const uint32_t hits[] = {0, 1, 0};
  uint32_t test_n = 0;
  auto& pair = fake(guest_addr::ShapePair_Test, "Pair").does([&](GuestContext& g, const FakeCall&) {
    g.g_eax = hits[test_n++];
  });
  EXPECT_EQ(call_this(ReactiveMover_TestContacts, kSelf, kShape, kOtherScene), 8);
  EXPECT_EQ(c.al(), 1u);
  ASSERT_EQ(query.count(), 4u);
  EXPECT_EQ(query.call(0).ecx, kOtherScene);
  EXPECT_EQ(query.call(0).args[0], 0x10000005u);
  EXPECT_EQ(query.call(0).args[1], shape_record);
  EXPECT_EQ(query.call(0).args[2], 0u);
  EXPECT_EQ(query.call(0).args[3], 0u);
  EXPECT_EQ(query.call(1).args[3], 0x11u);
  EXPECT_EQ(query.call(3).args[3], 0x33u);
  EXPECT_EQ(pair.count(), 3u);
  EXPECT_EQ(pair.call(0).args[1], shape_record);
  EXPECT_EQ(alarm->count(), 1u);
  EXPECT_EQ(ld32(kSelf + 1128), 1u);
  // No volume at all, or none that hits: no contact.
  test_n = 0;
  const uint32_t none[] = {0, 0, 0};
  fake(guest_addr::ShapePair_Test, "Pair").does([&](GuestContext& g, const FakeCall&) { g.g_eax = none[test_n++]; });
  call_this(ReactiveMover_TestContacts, kSelf, kShape, kOtherScene);
  EXPECT_EQ(c.al(), 0u);
}

// --- the hit --------------------------------------------------------------------------------------

class ReactiveMoverHitTest : public ReactiveMoverContactsTest {
 protected:
  // Gives round numbers for the knock: 0.5 s elapsed times the multiplier 4 makes a factor of 2,
  // and direction x at speed 2 makes a motion of (2, 0, 0, 0). Bit 0x2 in the record's hit flags
  // is the one the handler needs before it knocks the mover.
  void SetUp() override {
    ReactiveMoverContactsTest::SetUp();
    st32(guest_data::ActiveCharacter, kChar);
    st32(kChar + 4, kCharScene);
    stf32(guest_data::ZoneTuningRecord + 12, 4.0f);
    stf32(kSelf + 1020, 0.5f);
    put_floats(kSelf + 1028, {1.0f, 0.0f, 0.0f, 0.0f});
    stf32(kSelf + 1044, 2.0f);
    st32(kSelf + 1124, 2);
    st32(kRecord + 64, 0x2);
  }
};

TEST_F(ReactiveMoverHitTest, TouchesThatAreNotHits) {
  // A table entry is 4 bytes, so slot 81 lies at byte 324. The fake's result of 7 must be dropped,
  // as the handler answers 0 after this call.
  st32(kVtable + 4 * 81, kFn + 81);
  auto& slot81 = fake(kFn + 81, "Slot81").returns(7);
  struct Case { uint32_t flags; uint32_t state; uint32_t state_after; uint32_t result; bool slot; };
  // Without bit 0x2, bits 0x1 and 0x10 lead to slot 81, and other flags send the mover to state 4
  // unless it is already in 4 or 5. The handler tests that with an unsigned subtraction: state 0
  // minus 4 wraps to a huge number and counts as outside the range. With bit 0x2, states other
  // than 2 and 3 are ignored.
  const Case cases[] = {
      {0x0, 2, 4, 1, false},  {0x0, 0, 4, 1, false},  {0x0, 4, 4, 1, false}, {0x0, 5, 5, 1, false},
      {0x100, 3, 4, 1, false}, {0x1, 2, 2, 0, true},   {0x10, 5, 5, 0, true},  {0x11, 3, 3, 0, true},
      {0x2, 4, 4, 0, false},  {0x2, 0, 0, 0, false},  {0x2, 5, 5, 0, false},
  };
  for (const Case& k : cases) {
    st32(kRecord + 64, k.flags);
    st32(kSelf + 1124, k.state);
    slot81.clear();
    alarm->clear();
    EXPECT_EQ(call_this(ReactiveMover_OnHit, kSelf, kRecord), 4);
    EXPECT_EQ(c.al(), k.result) << k.flags << " " << k.state;
    EXPECT_EQ(ld32(kSelf + 1124), k.state_after);
    EXPECT_EQ(slot81.count(), k.slot ? 1u : 0u);
    EXPECT_EQ(alarm->count(), 0u);
    EXPECT_EQ(ldf32(kSelf + 1044), 2.0f);
  }
}

// The handler returns 1 before it writes the state or starts the alarm, so a resting mover stays
// in state 2.
TEST_F(ReactiveMoverHitTest, AHitWithoutElapsedTimeChangesNothing) {
  stf32(kSelf + 1020, 0.0f);
  EXPECT_EQ(call_this(ReactiveMover_OnHit, kSelf, kRecord), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld32(kSelf + 1124), 2u);
  EXPECT_EQ(alarm->count(), 0u);
  EXPECT_EQ(ldf32(kSelf + 1044), 2.0f);
}

TEST_F(ReactiveMoverHitTest, KnocksAwayFromTheCharacterFlat) {
  // Away = (3, 4, -4, 0) with y dropped: length 5, unit (0.6, 0, -0.8, 0); k = 0.5 x 4 = 2;
  // r = (2, 0, 0, 0) + 2 (0.6, 0, -0.8, 0) = (3.2, 0, -1.6, 0); |r| = sqrt(12.8).
  put_floats(kScene + 200, {3.0f, 5.0f, 0.0f, 7.0f});
  put_floats(kCharScene + 200, {0.0f, 1.0f, 4.0f, 7.0f});
  EXPECT_EQ(call_this(ReactiveMover_OnHit, kSelf, kRecord), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld32(kSelf + 1124), 3u);
  ASSERT_EQ(alarm->count(), 1u);
  EXPECT_EQ(alarm->call(0).args[0], bits(5.0f));
  const double m = std::sqrt(12.8);
  EXPECT_NEAR(ldf32(kSelf + 1044), m, 1e-5);
  EXPECT_NEAR(ldf32(kSelf + 1028), 3.2 / m, 1e-6);
  // Exact rather than near: the height difference is zeroed before the length is taken and the old
  // motion has no y, so the result is a true zero.
  EXPECT_EQ(ldf32(kSelf + 1032), 0.0f);
  EXPECT_NEAR(ldf32(kSelf + 1036), -1.6 / m, 1e-6);
  EXPECT_EQ(ldf32(kSelf + 1040), 0.0f);
}

TEST_F(ReactiveMoverHitTest, KnockKeepsItsLengthsAndFactorsAtTheControlWord) {
  // The away vector's squared length, root and reciprocal, the knock factor, each d x k and the new
  // motion's squared length, root and reciprocal stay on the x87 stack; v, d and r are stored
  // component by component. Bits worked out with exact fractions, each x87 step rounded to 53 or 24
  // bits and each store to a float.
  struct Case {
    uint16_t cw;
    uint32_t speed, direction[4];
  };
  // Bits 8 and 9 of the x87 control word choose the precision: both set in 0x037F, both clear in
  // 0x007F, which means 24 bits. The expected words differ by one to three units in the last
  // place, too little for a near comparison to notice, so the bits are compared.
  const Case cases[] = {
      {0x037F, 0x3ED39E21, {0xBD87A891, 0x3F6DFFFE, 0xBE3E7657, 0xBE9F369B}},
      {0x007F, 0x3ED39E20, {0xBD87A88E, 0x3F6DFFFF, 0xBE3E7659, 0xBE9F369D}},
  };
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    // The knock overwrites speed and direction, so the inputs are written again for each control
    // word. Hexadecimal floats give them exactly.
    st32(kSelf + 1124, 2);
    stf32(kSelf + 1020, 0x1.633482p-5f);
    put_floats(kSelf + 1028, {-0x1.501e26p-2f, 0x1.3bd662p-1f, 0x1.2e48e8p-5f, 0x1.c86056p-4f});
    stf32(kSelf + 1044, 0x1.3eee1p-1f);
    stf32(guest_data::ZoneTuningRecord + 12, 0x1.a2cdf2p+2f);
    put_floats(kScene + 200, {0x1.796dbp+2f, -0x1.3e108cp+2f, 0x1.57760cp+1f, -0x1.2e1c2ep+2f});
    put_floats(kCharScene + 200, {-0x1.e64cd8p+3f, 0x1.d4a9e6p+3f, 0x1.d283fap+3f, 0x1.2db50cp+4f});
    EXPECT_EQ(call_this(ReactiveMover_OnHit, kSelf, kRecord), 4);
    EXPECT_EQ(ld32(kSelf + 1044), k.speed) << std::hex << k.cw;
    EXPECT_EQ(words_at(kSelf + 1028, 4), std::vector<uint32_t>(k.direction, k.direction + 4)) << std::hex << k.cw;
  }
}

TEST_F(ReactiveMoverHitTest, TheWDifferenceCountsButNotTheHeight) {
  // Away = (0, 100, 4, 3): y dropped, length 5, unit (0, 0, 0.8, 0.6); the mover stood still.
  stf32(kSelf + 1044, 0.0f);
  st32(kSelf + 1124, 3);
  put_floats(kScene + 200, {1.0f, 100.0f, 4.0f, 7.0f});
  put_floats(kCharScene + 200, {1.0f, 0.0f, 0.0f, 4.0f});
  call_this(ReactiveMover_OnHit, kSelf, kRecord);
  // The factor 2 scales the unit vector to (0, 0, 1.6, 1.2), whose length is 2. Had the height of
  // 100 counted, z and w would have come out near zero.
  EXPECT_NEAR(ldf32(kSelf + 1044), 2.0, 1e-6);
  EXPECT_NEAR(ldf32(kSelf + 1028), 0.0, 1e-7);
  EXPECT_EQ(ldf32(kSelf + 1032), 0.0f);
  EXPECT_NEAR(ldf32(kSelf + 1036), 0.8, 1e-6);
  EXPECT_NEAR(ldf32(kSelf + 1040), 0.6, 1e-6);
}

TEST_F(ReactiveMoverHitTest, ShortAwayVectorsAreNotNormalised) {
  // Away = (0.0005, 0, 0, 0), below the minimum length: used as it is.
  put_floats(kScene + 200, {0.0005f, 0.0f, 0.0f, 0.0f});
  put_floats(kCharScene + 200, {0.0f, 0.0f, 0.0f, 0.0f});
  call_this(ReactiveMover_OnHit, kSelf, kRecord);
  // The raw 0.0005 times the factor 2 adds 0.001 to the old speed of 2. Normalised, it would have
  // added the full 2.
  EXPECT_EQ(ldf32(kSelf + 1044), static_cast<float>(2.0f + 0.0005f * 2.0f));
  EXPECT_EQ(ldf32(kSelf + 1028), 1.0f);
}

// The two positions differ only in height, so the away vector is zero and so is the new motion.
// Dividing by that length is skipped, and the old direction survives.
TEST_F(ReactiveMoverHitTest, AKnockThatLeavesItStandingKeepsItsDirection) {
  put_floats(kSelf + 1028, {0.0f, 0.0f, 1.0f, 0.0f});
  stf32(kSelf + 1044, 0.0f);
  put_floats(kScene + 200, {2.0f, 3.0f, 4.0f, 5.0f});
  put_floats(kCharScene + 200, {2.0f, 0.0f, 4.0f, 5.0f});
  call_this(ReactiveMover_OnHit, kSelf, kRecord);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ldf32(kSelf + 1044), 0.0f);
  EXPECT_EQ(floats_at(kSelf + 1028, 4), (std::vector<float>{0.0f, 0.0f, 1.0f, 0.0f}));
}

// The away vector stays zero, so the new motion equals the old one, yet the mover still enters the
// moving state.
TEST_F(ReactiveMoverHitTest, WithoutAnActiveCharacterOnlyItsOwnMotionCounts) {
  st32(guest_data::ActiveCharacter, 0);
  call_this(ReactiveMover_OnHit, kSelf, kRecord);
  EXPECT_EQ(ld32(kSelf + 1124), 3u);
  EXPECT_EQ(ldf32(kSelf + 1044), 2.0f);
  EXPECT_EQ(floats_at(kSelf + 1028, 4), (std::vector<float>{1.0f, 0.0f, 0.0f, 0.0f}));
}

// --- the push -------------------------------------------------------------------------------------

std::vector<double> g_push_stack;  // ST0 first
// The trampoline takes no parameters, so the entry to run and its x87 stack are handed over in
// these globals.
GuestFn g_push_entry = nullptr;

// Stands for the routine's own flow up to an entry: ESI saved on the stack and holding this, the
// x87 stack as the entry expects it.
void push_trampoline() {
  GuestContext& g = guest_ctx();
  g.push(g.g_esi);
  g.g_esi = g.g_ecx;
  // Pushed from last to first so that the first listed value ends up in ST0: {3, 0, 4, 0} leaves 3
  // on top. The entry itself pops the saved ESI and the argument.
  for (auto it = g_push_stack.rbegin(); it != g_push_stack.rend(); ++it) g.fpush(*it);
  g_push_entry();
}

class ReactiveMoverPushTest : public ReactiveMoverContactsTest {
 protected:
  void SetUp() override {
    ReactiveMoverContactsTest::SetUp();
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
    // The offsets used are the first and third floats, x and z. The 9 between them must affect
    // neither the position nor the direction.
    put_floats(kRecord + 8, {3.0f, 9.0f, 4.0f});
    st32(kRecord + 60, 0x100);
    stf32(kSelf + 1044, 1.0f);
    st32(kSelf + 1124, 2);
    c.g_esi = kSavedEsi;
    map(kTrampoline, push_trampoline);
  }
  // Checks what a push of a resting or moving mover leaves behind on every path: speed 1 + 2 = 3,
  // the moving state, one alarm, ESI restored, and an x87 top of 0, which shows that all pushed
  // values were popped.
  void expect_pushed(const char* what) {
    EXPECT_EQ(c.g_eax, 2u) << what;
    EXPECT_EQ(c.g_esi, kSavedEsi) << what;
    EXPECT_EQ(c.g_fpu_top, 0u) << what;
    EXPECT_EQ(ldf32(kSelf + 1044), 3.0f) << what;
    EXPECT_EQ(ld32(kSelf + 1124), 3u) << what;
    ASSERT_EQ(alarm->count(), 1u) << what;
    EXPECT_EQ(alarm->call(0).ecx, kSelf);
    EXPECT_EQ(alarm->call(0).args[0], bits(6.0f));
  }
};

TEST_F(ReactiveMoverPushTest, APushMovesAndAimsAResetMover) {
  for (uint32_t state : {2u, 3u}) {
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
    // Set beforehand because the push changes the position directly and must clear this valid
    // mark.
    st8(kScene + 126, 1);
    stf32(kSelf + 1044, 1.0f);
    st32(kSelf + 1124, state);
    alarm->clear();
    EXPECT_EQ(call_this(ReactiveMover_OnPush, kSelf, kRecord), 4);
    expect_pushed("push");
    // The push adds bit 0x2 and keeps the 0x100 that was already there.
    EXPECT_EQ(ld32(kRecord + 60), 0x102u);
    EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{4.0f, 2.0f, 7.0f, 4.0f}));
    EXPECT_EQ(ld8(kScene + 126), 0u);
    EXPECT_EQ(floats_at(kSelf + 1028, 4), (std::vector<float>{0.6f, 0.0f, 0.8f, 0.0f}));
  }
}

// The length 0.0005 is below the minimum of 0.001, so the scaling is skipped and the raw offset
// becomes the direction. The speed still rises by 2.
TEST_F(ReactiveMoverPushTest, AShortPushIsNotNormalised) {
  put_floats(kRecord + 8, {0.0005f, 0.0f, 0.0f});
  call_this(ReactiveMover_OnPush, kSelf, kRecord);
  expect_pushed("short");
  EXPECT_EQ(floats_at(kSelf + 1028, 4), (std::vector<float>{0.0005f, 0.0f, 0.0f, 0.0f}));
}

TEST_F(ReactiveMoverPushTest, OtherStatesOnlyStartTheAlarm) {
  for (uint32_t state : {0u, 1u, 4u, 5u}) {
    st32(kSelf + 1124, state);
    alarm->clear();
    // Nines stand out if a state that must not be moved has its direction rewritten. The record is
    // still marked, since that happens before the state is looked at.
    put_floats(kSelf + 1028, {9.0f, 9.0f, 9.0f, 9.0f});
    EXPECT_EQ(call_this(ReactiveMover_OnPush, kSelf, kRecord), 4);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(c.g_esi, kSavedEsi);
    EXPECT_EQ(ld32(kSelf + 1124), state);
    EXPECT_EQ(ld32(kRecord + 60) & 2, 2u);
    EXPECT_EQ(alarm->count(), 1u);
    EXPECT_EQ(alarm->call(0).args[0], bits(6.0f));
    EXPECT_EQ(ldf32(kSelf + 1044), 1.0f);
    EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
    EXPECT_EQ(ldf32(kSelf + 1028), 9.0f);
  }
}

TEST_F(ReactiveMoverPushTest, EntriesFinishTheRoutineFromTheirPoint) {
  // The direction (3, 0, 4, 0) as the routine stored it; each entry gets the x87 stack the
  // routine has at its address and ends like the routine.
  struct Case { GuestFn entry; std::vector<double> stack; std::vector<float> dir; const char* name; };
  const std::vector<float> unit = {0.6f, 0.0f, 0.8f, 0.0f};
  // Each stack is the one reached with direction (3, 0, 4, 0): 9 + 16 = 25, length 5, reciprocal
  // 0.2. The w of 0 squares to 0, so 50C5D and 50C5F share a stack. 50CC3 drops its 123 unread and
  // scales nothing. In the short case the root of 0.0000001 is about 0.0003, below the minimum, so
  // the stored direction stays as it is.
  const Case cases[] = {
      {ReactiveMover_OnPush_Entry50C45, {0.0, 4.0, 0.0}, unit, "50C45"},
      {ReactiveMover_OnPush_Entry50C4D, {3.0, 0.0, 4.0, 0.0}, unit, "50C4D"},
      {ReactiveMover_OnPush_Entry50C53, {0.0, 9.0, 4.0, 0.0}, unit, "50C53"},
      {ReactiveMover_OnPush_Entry50C5D, {0.0, 25.0}, unit, "50C5D"},
      {ReactiveMover_OnPush_Entry50C5F, {0.0, 25.0}, unit, "50C5F"},
      {ReactiveMover_OnPush_Entry50C8D, {0.2}, unit, "50C8D"},
      {ReactiveMover_OnPush_Entry50CC3, {123.0}, {3.0f, 0.0f, 4.0f, 0.0f}, "50CC3"},
      {ReactiveMover_OnPush_Entry50C5F, {0.0, 0.0000001}, {3.0f, 0.0f, 4.0f, 0.0f}, "50C5F short"},
  };
  for (const Case& k : cases) {
    // Entries that scale the direction do so in place, so it is restored before each case.
    put_floats(kSelf + 1028, {3.0f, 0.0f, 4.0f, 0.0f});
    stf32(kSelf + 1044, 1.0f);
    st32(kSelf + 1124, 2);
    alarm->clear();
    g_push_stack = k.stack;
    g_push_entry = k.entry;
    c.g_esi = kSavedEsi;
    EXPECT_EQ(icall_this(kTrampoline, kSelf, kRecord), 4) << k.name;
    expect_pushed(k.name);
    EXPECT_EQ(floats_at(kSelf + 1028, 4), k.dir) << k.name;
  }
}

}  // namespace reactive_mover_contacts_test
