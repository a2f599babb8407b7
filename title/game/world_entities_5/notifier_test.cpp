/*
 * Runs the notifier, family and small virtual methods on hand-filled guest memory, with the
 * functions they call replaced by fakes that record arguments and supply answers. The notifier
 * tests build a small timetable and follow it from set-up through firing and wrapping. The entry
 * tests fill the jump tables themselves, then compare the sequence of calls logged for an
 * animation and event. Fields are addressed by plain numeric offsets, so a changed offset in the
 * methods shows up here as a failure.
 */
#include <string>
#include <vector>

#include "title/game/world_entities_5/family_fixture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_4.h"
#include "title/symbols/game_world_entities_5.h"
#include "title/symbols/game_world_object_modes.h"

namespace notifier_test {

using namespace family_fixture;
using V = std::vector<std::string>;

constexpr uint32_t kNode = 0x600000;
// Laid out as the fakes hand it out: the record count in the first word, then 12-byte records from
// +4.
constexpr uint32_t kTable = 0x610000;
constexpr uint32_t kSchedule = 0x620000;
constexpr uint32_t kChildren = 0x630000;  // child i at kChildren + 0x100 i

// Starts from an object with a placement, three keyed children and no usable schedule id, so a
// test adds just the id and records it needs.
class NotifierTest : public FamilyTest {
 protected:
  void SetUp() override {
    FamilyTest::SetUp();
    // A non-zero clock makes the timer's stamp distinguishable from a field that was never
    // written.
    stf32(guest_data::GameClock, 4.0f);
    fake(guest_addr::RegisteredObject_GetResourceChild, "Child").pops(4).does([](GuestContext& g, const FakeCall& k) {
      // Slots 0 to 2 hold children with keys 0x50 to 0x52; higher slots answer 0, which exercises
      // the skip over empty slots.
      g.g_eax = k.args[0] < 3 ? kChildren + 0x100 * k.args[0] : 0;
    });
    for (uint32_t i = 0; i < 3; ++i) st32(kChildren + 0x100 * i + 72, 0x50 + i);
    bind_ = &fake(guest_addr::PackageEntryRef_Bind, "Bind").pops(8).returns(1);
    fake(guest_addr::PackageEntryRef_GetItemWord, "Count").pops(4).does([](GuestContext& g, const FakeCall&) {
      // The count is read when the fake is called, so a test can set it after the fixture's set-up
      // has run.
      g.g_eax = ld32(kTable);
    });
    fake(guest_addr::PackageEntryRef_GetItem, "Item").pops(4).returns(kTable + 4);
    alloc_ = &fake(guest_addr::MemAlloc, "Alloc").returns(kSchedule);
    fake(guest_addr::ResourceNode_FindTypeRecord, "TypeRecord").returns(0x700000);
    slot(37, 8);
    st32(kSelf + 16, kNode);
    st32(kSelf + 1024, 0xFFFFFFFF);
    // A junk pointer: the set-up has to clear it, or an object without a timetable would appear to
    // have one.
    st32(kSelf + 1020, 0xBAD);
  }
  // Writes record i in the package's layout; record 1, for example, starts at kTable + 16.
  void record(uint32_t i, uint32_t key, float delay, uint16_t msg) {
    uint32_t r = kTable + 4 + 12 * i;
    st32(r, key);
    stf32(r + 4, delay);
    st16(r + 8, msg);
  }
  FakeGuestFunction *bind_, *alloc_;
};

// Covers the first child, the last child and a key that no child has, which must give 0. The
// returned 4 is the argument bytes popped.
TEST_F(NotifierTest, FindSlotByKey) {
  for (uint32_t key : {0x50u, 0x52u, 0x99u}) {
    c.g_eax = 0xFFFF0000;
    EXPECT_EQ(call_this(ScheduledNotifier_FindSlotByKey, kSelf, key), 4);
    EXPECT_EQ(c.ax(), key == 0x99 ? 0u : key - 0x50);
  }
}

TEST_F(NotifierTest, SetUpLoadsAndArms) {
  st32(kNode + 36, 0x44);
  st32(kNode + 80, 0x15000003);
  st32(kTable, 2);
  record(0, 0x51, 1.5f, 7);
  // Key 0x99 belongs to no child, so this record's entry must come out with slot 0, while key 0x51
  // above resolves to slot 1.
  record(1, 0x99, 2.5f, 9);
  EXPECT_EQ(call_this(ScheduledNotifier_SetUp, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kSelf + 952), 0x44u);
  EXPECT_EQ(bind_->call(0).args[0], 0x700000u);
  EXPECT_EQ(bind_->call(0).args[1], 0x15000003u);
  EXPECT_EQ(alloc_->call(0).args[0], 24u);
  EXPECT_EQ(ld32(kSelf + 1020), kSchedule);
  EXPECT_EQ(ld16(kSelf + 1028), 2u);
  EXPECT_EQ(ld16(kSchedule), 1u);
  EXPECT_EQ(ldf32(kSchedule + 4), 1.5f);
  EXPECT_EQ(ld16(kSchedule + 8), 7u);
  EXPECT_EQ(ld16(kSchedule + 12), 0u);
  EXPECT_EQ(ld16(kSelf + 1030), 0u);
  // Remaining time and clock stamp sit next to each other: the delay of entry 0, then the clock
  // set by the fixture.
  EXPECT_EQ(floats_at(kSelf + 1032, 2), (std::vector<float>{1.5f, 4.0f}));
}

// Two ways to end with no schedule: an unusable id, where Bind is never reached, and a valid id
// whose table has no records, where nothing is allocated.
TEST_F(NotifierTest, NoScheduleWithoutAUsableId) {
  st32(kNode + 80, 0);
  call_this(ScheduledNotifier_SetUp, kSelf);
  EXPECT_EQ(bind_->count(), 0u);
  EXPECT_EQ(ld32(kSelf + 1020), 0u);
  EXPECT_EQ(ld32(kSelf + 1024), 0xFFFFFFFFu);
  // The placement's id is still 0, so the set-up keeps this value written directly into the
  // object.
  st32(kSelf + 1024, 0x15000003);
  st32(kTable, 0);  // an empty timetable: no schedule
  call_this(ScheduledNotifier_SetUp, kSelf);
  EXPECT_EQ(ld32(kSelf + 1020), 0u);
  EXPECT_EQ(alloc_->count(), 0u);
  // The timer would report expiry if asked; a count of 0 shows that the step method stops at the
  // missing schedule first.
  auto& timer = fake(guest_addr::CountdownTimer_Update, "Timer").returns(1);
  call_this(ScheduledNotifier_Step, kSelf);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(timer.count(), 0u);
}

TEST_F(NotifierTest, StepFiresOneEntryPerExpiryAndWraps) {
  auto& timer = fake(guest_addr::CountdownTimer_Update, "Timer").returns(0);
  auto& notify = fake(guest_addr::ListenerRegistry_NotifySlot, "Notify").pops(12);
  st32(kSelf + 1020, kSchedule);
  st16(kSelf + 1028, 2);
  st16(kSelf + 1030, 0);
  // Two entries: slot 3 with message 11, and slot 5 with message 12. The zero words are
  // placeholders for the delays, written as floats just below.
  put_words(kSchedule, {3, 0, 11, 5, 0, 12});
  stf32(kSchedule + 4, 1.0f);
  stf32(kSchedule + 16, 2.0f);
  call_this(ScheduledNotifier_Step, kSelf);
  EXPECT_EQ(notify.count(), 0u);
  EXPECT_EQ(c.g_eax, 2u);
  timer.returns(1);
  call_this(ScheduledNotifier_Step, kSelf);
  EXPECT_EQ(notify.call(0).ecx, guest_data::ListenerRegistry);
  EXPECT_EQ((std::vector<uint32_t>{notify.call(0).args[0], notify.call(0).args[1], notify.call(0).args[2]}),
            (std::vector<uint32_t>{kSelf, 11, 3}));
  EXPECT_EQ(ld16(kSelf + 1030), 1u);
  // After entry 0 fires, the timer holds the delay of entry 1, the one that is due next.
  EXPECT_EQ(ldf32(kSelf + 1032), 2.0f);
  call_this(ScheduledNotifier_Step, kSelf);
  EXPECT_EQ(notify.call(1).args[2], 5u);
  // Index 1 plus one reaches the count of 2, so it returns to 0 and the first delay is loaded
  // again.
  EXPECT_EQ(ld16(kSelf + 1030), 0u);
  EXPECT_EQ(ldf32(kSelf + 1032), 1.0f);
}

TEST_F(FamilyTest, SetUpDWritesTuning) {
  fake(guest_addr::GameObject_EnsureAttachment, "Attach").pops(16);
  auto& handle = fake(guest_addr::GameObject_EnsureAreaRecord1176, "Handle").pops(8);
  fake(guest_addr::GameObject_CreateAssetRef1168, "Asset").pops(4);
  EXPECT_EQ(call_this(EntityFamilyE_SetUpD, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(floats_at(kSelf + 1356, 1)[0], 5.0f);
  EXPECT_EQ(ldf32(kSelf + 1368), 10.0f);
  EXPECT_EQ(ldf32(kSelf + 1400), 20.0f);
  EXPECT_EQ(ldf32(kSelf + 1376), 4.0f);
  EXPECT_EQ(ldf32(kSelf + 1380), 1.0f);
  EXPECT_EQ(ldf32(kSelf + 1408), 10.0f);
  EXPECT_EQ(ldf32(kSelf + 1220), 2.0f);
  EXPECT_EQ(ld8(kSelf + 1343), 1u);
  EXPECT_EQ(ld32(kSelf + 1324), 1u);
  EXPECT_EQ(handle.count(), 0u);
  // A non-zero mode word is what lets the second run reach the area record; the first run must not
  // have asked for it.
  st32(kSelf + 1500, 3);
  call_this(EntityFamilyE_SetUpD, kSelf);
  EXPECT_EQ(handle.count(), 1u);
}

// Gives each block's virtual call a harmless default answer, so a test changes just the answers
// that steer the path it follows.
class EntryCTest : public FamilyTest {
 protected:
  void SetUp() override {
    FamilyTest::SetUp();
    slot(33, 4);
    fake(guest_addr::GameObjectP_EnterState2, "Enter").returns(2);
    fake(guest_addr::GameObject_ApplyCameraAxes, "Axes").pops(4);
    for (uint32_t n : {40u, 58u, 60u, 61u, 126u, 131u, 155u, 59u, 32u}) slot(n).returns(0);
    for (uint32_t n : {128u, 133u, 161u}) slot(n, 4);
    slot(34, 4).returns_st0(0.0);
    // Popped sizes must match the arguments the method pushes: a pointer and a float make 8 bytes
    // for slot 177, four words make 16 for slot 184.
    s177_ = &slot(177, 8).returns(3);
    s184_ = &slot(184, 16).returns(0);
    check_ = &fake(guest_addr::GameObjectP_CheckTimedFlag, "Check").returns(0);
    motion_ = &fake(guest_addr::GameObjectP_UpdateTargetInReach, "Motion").pops(4).returns(0);
    stf32(guest_data::Float_30039C, 0.5f);
    // Must list the same offsets in the same order as the method's own block array, since the
    // switch matches by address.
    const uint32_t blocks[10] = {0xD6, 0xE5, 0x134, 0x161, 0x1AD, 0x233, 0x261, 0x272, 0x27E, 0x28C};
    // Seven blocks in each word table (the byte tables follow them): 0x09000002 + i reaches
    // block i (i < 7); 0x09000117 + j reaches block 7 + j (j < 3).
    for (uint32_t i = 0; i < 7; ++i)
      st32(guest_data::EntityFamilyE_EnterState2C_JumpTable + 4 * i, guest_addr::EntityFamilyE_EnterState2C + blocks[i]);
    // With these tables, 0x09000007 has offset 5, picks index 5 and reaches offset 0x233, which is
    // block 5.
    for (uint32_t i = 0; i < 7; ++i) st8(guest_data::EntityFamilyE_EnterState2C_CaseIndex + i, static_cast<uint8_t>(i));
    for (uint32_t j = 0; j < 3; ++j) {
      st32(guest_data::EntityFamilyE_EnterState2C_JumpTableB + 4 * j,
           guest_addr::EntityFamilyE_EnterState2C + blocks[7 + j]);
      st8(guest_data::EntityFamilyE_EnterState2C_CaseIndexB + j, static_cast<uint8_t>(j));
    }
  }
  // Clears the log, sets the animation at +964 and the event at +588, and returns the calls made
  // after the three that open the method. Answers changed on a fake carry over to later runs in
  // the same test.
  V run(uint32_t anim, uint32_t event) {
    clear_calls();
    st32(kSelf + 964, anim);
    st32(kSelf + 588, event);
    EXPECT_EQ(call_this(EntityFamilyE_EnterState2C, kSelf), 0);
    return call_log().from(3);  // past slot33, Enter, Axes
  }
  FakeGuestFunction *s177_, *s184_, *check_, *motion_;
};

TEST_F(EntryCTest, Blocks) {
  EXPECT_EQ(run(0x09000002, 0), (V{"slot126", "slot40"}));
  EXPECT_EQ(ld32(kSelf + 588), 0u);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(run(0x09000003, 0x16000008), (V{"slot34", "slot177", "slot133", "slot40"}));
  // The limit is strict: an answer of 2 takes the pause, while 3 in the run above took slot 133.
  s177_->returns(2);
  EXPECT_EQ(run(0x09000003, 0x16000008), (V{"slot34", "slot177", "slot128", "slot40"}));
  EXPECT_EQ(run(0x090000E4, 0), (V{"slot184", "Check", "slot40"}));
  check_->returns(1);
  EXPECT_EQ(run(0x090000E4, 0), (V{"slot184", "Check", "slot131", "slot40"}));
  EXPECT_EQ(run(0x09000117, 0), (V{"slot59", "slot40"}));
  EXPECT_EQ(run(0x09000118, 0x16000001), (V{"slot128", "slot40"}));
  EXPECT_EQ(run(0x09000119, 0), (V{"slot32", "slot128", "slot40"}));
  // Beyond the second range, so the default applies and the log equals that of 0x09000119, which
  // reaches block 9 through the tables.
  EXPECT_EQ(run(0x09000300, 0), (V{"slot32", "slot128", "slot40"}));
  EXPECT_EQ(run(0x09000007, 0x16000001), (V{"slot34", "slot128", "slot40"}));
  EXPECT_EQ(run(0x09000008, 0), (V{"slot161", "slot40"}));
}

TEST_F(EntryCTest, MotionBlockAndCharacterFlags) {
  // Above the limit of 0.5 from the fixture, so the rate test passes and the character's flags
  // alone decide between the two runs.
  stf32(kSelf + 1452, 1.0f);
  s177_->returns(3);
  EXPECT_EQ(run(0x09000006, 0x16000001), (V{"slot34", "slot177", "slot133", "slot40"}));
  st32(guest_data::ActiveCharacter, 0x640000);
  fake(guest_addr::Character_TestFlags, "Flags").pops(4).returns(0x200);
  // Slot 177 is missing from the log because the flags stop the chain of tests before it. The
  // target update then answers 0, which brings the pause.
  EXPECT_EQ(run(0x09000006, 0x16000001), (V{"slot34", "Flags", "Motion", "slot128", "slot40"}));
}

TEST_F(EntryCTest, HooksAndNoModel) {
  st8(kSelf + 608, 0x01);
  slot(58).returns(1);
  st32(kSelf + 588, 0x16000001);
  EXPECT_EQ(run(0x09000002, 0x16000001), (V{"slot58"}));
  // A hook that takes over leaves the event pending; the normal ending would have cleared it.
  EXPECT_EQ(ld32(kSelf + 588), 0x16000001u);
  no_model();
  clear_calls();
  call_this(EntityFamilyE_EnterState2C, kSelf);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

TEST_F(FamilyTest, StepMessageArmsTheDelayOnce) {
  slot(33, 4);
  auto& motion = fake(guest_addr::GameObjectP_UpdateTargetInReach, "Motion").pops(4).returns(1);
  auto& rnd = fake(guest_addr::Random_Float, "Random").returns_st0(0.75);
  stf32(guest_data::GameClock, 6.0f);
  // A neighbouring animation id first, then a neighbouring message number: each alone must keep
  // the target update from running.
  st32(kSelf + 964, 0x09000003);
  EXPECT_EQ(call_this(EntityFamilyE_HandleStepMessage, kSelf, 0x100u, 0u), 8);
  EXPECT_EQ(motion.count(), 0u);
  st32(kSelf + 964, 0x09000002);
  call_this(EntityFamilyE_HandleStepMessage, kSelf, 0x101u, 0u);
  EXPECT_EQ(motion.count(), 0u);
  call_this(EntityFamilyE_HandleStepMessage, kSelf, 0x100u, 0u);
  EXPECT_EQ(rnd.call(0).ecx, guest_data::GameRandomSeed);
  EXPECT_EQ(floats_at(kSelf + 1232, 2), (std::vector<float>{0.75f, 6.0f}));
  EXPECT_EQ(ld8(kSelf + 1345), 1u);
  call_this(EntityFamilyE_HandleStepMessage, kSelf, 0x100u, 0u);
  // The second matching message updates the target again but draws no new random delay, because
  // the armed bit is already set.
  EXPECT_EQ(motion.count(), 2u);
  EXPECT_EQ(rnd.count(), 1u);
}

TEST_F(FamilyTest, SmallMethods) {
  st32(guest_data::WorldEntity_SharedWord, 0x777);
  call_this(WorldEntity_GetSharedWord, kSelf);
  EXPECT_EQ(c.g_eax, 0x777u);
  auto& cap = fake(guest_addr::GameProgress_CapInt4At32, "Cap");
  call_this(WorldEntity_CapProgressCounter, kSelf);
  EXPECT_EQ(cap.count(), 0u);
  st32(guest_data::CurrentThirteenModeObject, 0x650000);
  call_this(WorldEntity_CapProgressCounter, kSelf);
  EXPECT_EQ(cap.count(), 1u);
  // The fake sees the test's own return address, which shows that the method jumped to it and did
  // not call it.
  EXPECT_EQ(cap.call(0).ret, GuestTest::kTestReturn);
  auto& s79 = slot(79);
  const struct {
    uint32_t f, bits;
    bool calls;
  } cases[] = {{0x11, 0, false}, {0x11, 0x8000, true}, {0x100, 0x8000, false}, {0x1000, 0x8000, false}};
  for (const auto& k : cases) {
    s79.clear();
    st32(0x660000 + 64, k.f);
    st32(kSelf + 952, k.bits);
    EXPECT_EQ(call_this(WorldEntity_ReactToHit, kSelf, 0x660000u), 4);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(s79.count(), k.calls ? 1u : 0u) << k.f;
  }
}

TEST_F(FamilyTest, PooledEffectAtThePoint) {
  // Set to 0.25 and not to the value in the name, so that the products are exact in binary and can
  // be compared bit for bit.
  stf32(guest_data::FloatThreeTenths, 0.25f);
  stf32(guest_data::FloatHalf, 0.5f);
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);
  auto& add = fake(guest_addr::RecordPool_Add, "Add").pops(4);
  call_this(WorldEntity_EmitPooledEffect, kSelf);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(add.count(), 0u);
  EXPECT_EQ(query.call(0).args[0], 0x10000005u);
  std::vector<uint32_t> rec;
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([](GuestContext& g, const FakeCall& k) {
    stf32(k.args[1] + 32, 8.0f);
    g.g_eax = 1;
  });
  fake(guest_addr::GameObject_GetPointPosition, "Point").pops(4).does([](GuestContext&, const FakeCall& k) {
    stf32(k.args[0], 1.0f);
  });
  fake(guest_addr::RecordPool_Add, "Add").pops(4).returns(5).does([&](GuestContext&, const FakeCall& k) {
    // The record is a local that is released before the method returns, so its 17 words (68 bytes)
    // are copied during the call.
    for (uint32_t i = 0; i < 17; ++i) rec.push_back(ld32(k.args[0] + 4 * i));
  });
  stf32(kScene + 220, 0.125f);
  call_this(WorldEntity_EmitPooledEffect, kSelf);
  // The pool's answer of 5 passes through to the caller unchanged.
  EXPECT_EQ(c.al(), 5u);
  EXPECT_EQ(rec[0], bits(1.0f));
  EXPECT_EQ(rec[8], 0u);
  EXPECT_EQ(rec[9], bits(2.0f));
  EXPECT_EQ(rec[10], bits(8.0f));
  EXPECT_EQ(rec[11], bits(4.0f));
  EXPECT_EQ(rec[12], bits(0.125f));
  EXPECT_EQ(rec[13], 0x40C90FDBu);
  // The whole word is compared, so this also checks that the upper half of the count is zero.
  EXPECT_EQ(rec[16], 20u);
}

}  // namespace notifier_test
