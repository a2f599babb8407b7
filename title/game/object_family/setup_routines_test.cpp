/*
 * Runs the family's setup routines as guest calls and checks what they leave in guest memory. The
 * fixture replaces the functions they call with fakes, lays out one object, its scene, a motion
 * record and an item at fixed guest addresses, and records the lookup keys and group masks passed
 * along the way. A table test compares the starting values of nineteen routines. The later tests
 * take single routines further: call order, failed lookups, the sequence counter, random values at
 * two x87 precisions, item changes and the companion object. Expectations rest on the constants
 * written in SetUp, so a changed constant there shifts results in several tests.
 */
#include <string>
#include <utility>
#include <vector>

#include "title/game/object_family/family_test_support.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"

namespace setup_routines_test {

using namespace family_test;

// Guest addresses picked by the fixture. The first two stand for data the fakes hand out, while
// kCreate and kRestart are code addresses that the routines reach only through pointers stored in
// guest memory.
constexpr uint32_t kRecordData = 0x6C0000, kItem = 0x6C1000, kCreate = 0x6C2000, kRestart = 0x6C3000;
constexpr uint32_t kCompanion = 0x6C4000;

class SetupTest : public GuestTest {
 protected:
  // Filled by the fakes in call order, so comparing the whole vector checks the number and order
  // of calls as well as the values.
  std::vector<uint32_t> masks_;
  std::vector<uint32_t> keys_;
  // What the Find fake answers. Setting it to 0 in the middle of a test makes later lookups fail,
  // because the fake reads the member at each call.
  uint32_t record_ = kRecordData;
  FakeGuestFunction* item_ = nullptr;
  FakeGuestFunction* attach_ = nullptr;
  FakeGuestFunction* random_ = nullptr;
  void SetUp() override {
    GuestTest::SetUp();
    put_family_constants();
    // These constants feed the expected values. With the random answer 0.25, Setup18 stores 0.25 x
    // 2 + 1 = 1.5.
    stf32(guest_data::Float_30B7E0, 0.5f);
    stf32(guest_data::Float_310404, 2.0f);
    stf32(guest_data::Float_315090, 1.0f);
    st32(kObject + 4, kScene);
    // The object's id, which the companion test expects back as the first argument of Bind.
    st32(kObject + 8, 0x51);
    // Four different values, so a component copied to the wrong place shows up in the table test.
    put_floats(kScene + 200, {1, 2, 3, 4});
    // The motion record is created through a pointer in the class descriptor, and Restart is then
    // reached through the second slot of the record's own table. Both pointers must be in place
    // before a routine runs.
    st32(guest_data::FamilyClassDescriptor01 + 12, kCreate);
    fake(kCreate, "Create").returns(kRecord);
    st32(kRecord, kRecordVt);
    st32(kRecordVt + 4, kRestart);
    fake(kRestart, "Restart");
    fake(guest_addr::SortedKeyTable_Find, "Find").does([&](GuestContext& g, const FakeCall& k) {
      keys_.push_back(k.args[0]);
      g.g_eax = record_;
    });
    // Passes a missing record on as a missing item, which lets a routine that does not test the
    // record itself still fail at the item.
    item_ = &fake(guest_addr::CreateItemForTypedRecord, "Item").does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.args[0] != 0 ? kItem : 0;
    });
    attach_ = &fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
    // Does the linking for real in both directions, since tests read the scene's link at +328 to
    // see that the motion record was attached.
    fake(guest_addr::SceneObject_SetLink328, "Link").pops(4).does([](GuestContext&, const FakeCall& k) {
      st32(k.ecx + 328, k.args[0]);
      st32(k.args[0] + 4, k.ecx);
    });
    // The manager argument is checked here for every test, so only the mask needs to be kept.
    fake(guest_addr::SceneObject_SetGroupMask, "Groups").pops(8).does([&](GuestContext&, const FakeCall& k) {
      EXPECT_EQ(k.args[0], guest_data::AssetManager);
      masks_.push_back(k.args[1]);
    });
    fake(guest_addr::SpawnEmitterByKey, "Emitter");
    fake(guest_addr::FamilyObject_UpdateTrailRibbons, "Ribbons").pops(12);
    fake(guest_addr::MotionRecord_SetVolumeFromAttachment, "Volume").pops(4);
    fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
    // No companion by default. Setup05 still answers 2 in the table test, so a companion that
    // cannot be made does not fail the setup.
    fake(guest_addr::CreateTypedObject, "Companion").returns(0);
    random_ = &fake(guest_addr::Random_Float, "Random").returns_st0(0.25);
    // Slot 83 of the object's table, at byte offset 332 with four bytes to a slot.
    st32(kObjectVt + 4 * 83, 0x6C5000);
    fake(0x6C5000, "Params").pops(4);
    st32(kObject, kObjectVt);
  }
  // The routines take no stack arguments, so call_this must report 0 bytes popped. The routine's
  // own answer is in eax: 2 on success, 0xFFFFFFFF on failure.
  uint32_t run(GuestFn fn) {
    EXPECT_EQ(call_this(fn, kObject), 0);
    return c.g_eax;
  }
};

// Expected state after one routine. The members flags and high are the low and high bytes of the
// 16-bit word at record + 8, and masks lists the group masks in call order, empty when none is
// set.
struct SetupCase {
  GuestFn fn;
  const char* name;
  int32_t mode, phase;
  float remaining, launch;
  std::vector<uint32_t> masks;
  uint8_t flags, high;
};

TEST_F(SetupTest, EveryRoutineWritesItsStartingValues) {
  // The rows share one guest memory, so the loop puts the checked words back to known values
  // before each run.
  const SetupCase cases[] = {
      {FamilyObject_Setup01, "01", 0, 0x77, 3, 2, {5}, 0x1, 0},
      {FamilyObject_Setup02, "02", 0, 2, 4, 5, {5}, 0x7, 0},
      {FamilyObject_Setup03, "03", 0, 2, 3, 5, {5}, 0x3, 0},
      {FamilyObject_Setup04, "04", 0, 2, 3, 5, {5}, 0x1, 0},
      {FamilyObject_Setup05, "05", 4, 2, 2.5f, 5, {5}, 0x2, 0},
      {FamilyObject_Setup06, "06", 4, 2, 2.5f, 2, {5}, 0x3, 0},
      {FamilyObject_Setup07, "07", 4, 2, 0, 1, {1}, 0x2, 0},
      {FamilyObject_Setup08, "08", 0, 2, 3.5f, 1, {5}, 0x3, 0x18},
      {FamilyObject_Setup09, "09", 24, 2, 3, 3, {5}, 0x0, 0x28},
      {FamilyObject_Setup10, "10", 1, 2, 3, 5, {5}, 0x1, 0},
      {FamilyObject_Setup11, "11", 1, 2, 0.5f, 5, {}, 0x1, 0},
      {FamilyObject_Setup12, "12", 0, 2, 3, 5, {5}, 0x3, 0},
      {FamilyObject_Setup13, "13", 1, 2, 3, 5, {}, 0x3, 0},
      {FamilyObject_Setup14, "14", 1, 2, 3, 5, {}, 0x3, 0},
      {FamilyObject_Setup15, "15", 1, 2, 2.5f, 5, {5}, 0x3, 0},
      {FamilyObject_Setup16, "16", 1, 2, 4, 5, {5}, 0x3, 0},
      {FamilyObject_Setup17, "17", 1, 2, 3, 5, {5}, 0x3, 0},
      {FamilyObject_Setup18, "18", 1, 2, 5.5f, 5, {1, 5}, 0x3, 0},
      {FamilyObject_Setup19, "19", 4, 0, 2, 6.5f, {5}, 0x0, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    guest_fill(kObject + 1020, 0x77, 16);  // mode and phase words read 0x77777777 until written
    // Row 01 expects 0x77 back, which shows that Setup01 leaves this word alone while the other
    // rows overwrite it.
    st32(kObject + 1036, 0x77);
    st32(kObject + 1024, 0x77);
    // Clears both flag bytes, so bits set by the previous row cannot satisfy this one.
    st16(kRecord + 8, 0);
    stf32(kRecord + 124, 9.0f);
    // Zeroed so that the scene position found here afterwards must have been copied by this row's
    // routine.
    guest_fill(kObject + 1068, 0, 16);
    masks_.clear();
    EXPECT_EQ(run(k.fn), 2u);
    EXPECT_EQ(lds32(kObject + 1024), k.mode);
    EXPECT_EQ(lds32(kObject + 1036), k.phase);
    EXPECT_EQ(ldf32(kObject + 1040), k.remaining);
    EXPECT_EQ(ldf32(kObject + 1048), k.launch);
    EXPECT_EQ(masks_, k.masks);
    EXPECT_EQ(ld8(kRecord + 8), k.flags);
    EXPECT_EQ(ld8(kRecord + 9), k.high);
    EXPECT_EQ(floats_at(kObject + 1068, 4), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(ld32(kScene + 328), kRecord);
  }
}

TEST_F(SetupTest, FullestRoutineCallsInOrder) {
  std::vector<std::vector<float>> offsets;
  // Replaces the fixture's fake to look at the arguments. The vector is copied during the call, so
  // the test compares what was passed at that moment and not what the memory holds later.
  fake(guest_addr::FamilyObject_UpdateTrailRibbons, "Ribbons").pops(12).does([&](GuestContext&, const FakeCall& k) {
    EXPECT_EQ(k.arg_f32(0), 0.05f);
    EXPECT_EQ(k.args[2], 1u);
    offsets.push_back(floats_at(k.args[1], 4));
  });
  auto& emitter = fake(guest_addr::SpawnEmitterByKey, "Emitter");
  // Any value other than -1 will do; the check below then proves that the routine resets the word.
  st32(kObject + 1028, 5);
  EXPECT_EQ(run(FamilyObject_Setup03), 2u);
  // The record lookup and the item come before the motion record is created, and Link comes before
  // Restart. The emitters and ribbons start only after the groups are set.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Item", "Attach", "Create", "Link", "Restart", "Groups", "Emitter",
                                                  "Emitter", "Ribbons", "Ribbons", "Ribbons"}));
  EXPECT_EQ(keys_, (std::vector<uint32_t>{0x0100008a}));
  EXPECT_EQ(item_->call(0).args[1], 0x020000d5u);
  EXPECT_EQ(attach_->call(0).args[0], kItem);
  EXPECT_EQ(emitter.call(0).args[0], 0x01000040u);
  EXPECT_EQ(emitter.call(0).args[1], 0x19000005u);
  EXPECT_EQ(emitter.call(0).args[2], kScene);
  EXPECT_EQ(emitter.call(0).args[3], 1u);
  EXPECT_EQ(emitter.call(0).args[4], 0xFFFFFFFFu);
  EXPECT_EQ(emitter.call(0).args[6], 20u);
  EXPECT_EQ(emitter.call(1).args[1], 0x19000006u);
  EXPECT_EQ(emitter.call(1).args[3], 2u);
  ASSERT_EQ(offsets.size(), 3u);
  for (const auto& o : offsets) EXPECT_EQ(o, (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(ld8(kScene + 128), 4);
  EXPECT_EQ(ld32(kRecord + 72), 1u);  // the default segment
  // Nine floats from +12 on, so the 2 sits at +36 and the 0.9 at +44.
  EXPECT_EQ(floats_at(kRecord + 12, 9), (std::vector<float>{0, 0, 0, 0, 0, 0, 2, 0, 0.9f}));
  EXPECT_EQ(lds32(kObject + 1028), -1);
  EXPECT_EQ(ld32(kObject + 1044), 0u);
}

TEST_F(SetupTest, MissingRecordsFailEarlyOrLate) {
  // Setup03 stops right after the lookup and leaves the launch value unwritten. Setup01 fails too,
  // but its link and starting values are already in place, so a failed answer does not mean an
  // untouched object.
  record_ = 0;
  EXPECT_EQ(run(FamilyObject_Setup03), 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find"}));
  EXPECT_EQ(ld32(kObject + 1048), 0u);
  EXPECT_EQ(run(FamilyObject_Setup01), 0xFFFFFFFFu);  // the motion step came first
  EXPECT_EQ(ld32(kScene + 328), kRecord);
  EXPECT_EQ(ldf32(kObject + 1048), 2.0f);
  EXPECT_EQ(ldf32(kObject + 1040), 3.0f);
  // Drops the earlier calls, so the emptiness check below speaks for Setup02 alone.
  attach_->clear();
  EXPECT_EQ(run(FamilyObject_Setup02), 0xFFFFFFFFu);  // no record test: the item answers 0
  EXPECT_EQ(item_->calls().back().args[0], 0u);
  EXPECT_TRUE(attach_->calls().empty());
  EXPECT_EQ(run(FamilyObject_Setup19), 0xFFFFFFFFu);
  // Setup19 has already written the scene scale when it fails.
  EXPECT_EQ(floats_at(kScene + 232, 3), (std::vector<float>{0.5f, 0.5f, 0.5f}));
  // Setup06 succeeds with the same missing record.
  EXPECT_EQ(run(FamilyObject_Setup06), 2u);
}

TEST_F(SetupTest, SequenceNumbersAndRandomScale) {
  // The routine stores the counter's old value and then raises it: the first run stores 41, the
  // second 42, and 43 is left for the next object.
  st32(guest_data::FamilySequenceCounter, 41);
  EXPECT_EQ(run(FamilyObject_Setup07), 2u);
  EXPECT_EQ(ld32(kObject + 1548), 41u);
  EXPECT_EQ(run(FamilyObject_Setup07), 2u);
  EXPECT_EQ(ld32(kObject + 1548), 42u);
  EXPECT_EQ(ld32(guest_data::FamilySequenceCounter), 43u);
  EXPECT_EQ(random_->call(0).ecx, guest_data::GameRandomSeed);
  EXPECT_EQ(floats_at(kScene + 232, 3), (std::vector<float>{1.25f, 1.25f, 1.25f}));
  EXPECT_EQ(ld32(kScene + 384), 4u);
  EXPECT_EQ(ldf32(kRecord + 128), 0.5f);
  EXPECT_EQ(ldf32(kObject + 1044), 5.0f);
}

TEST_F(SetupTest, RandomValueAndFlags) {
  auto& flags = fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  EXPECT_EQ(run(FamilyObject_Setup18), 2u);
  EXPECT_EQ(ldf32(kObject + 1320), 1.5f);  // 0.25 x 2 + 1
  EXPECT_EQ(flags.call(0).args[0], 0x3fu);
  // The call goes through slot 83 of the object's table, and its argument points into the object
  // itself.
  auto& params = fake(0x6C5000, "Params").pops(4);
  EXPECT_EQ(run(FamilyObject_Setup16), 2u);
  EXPECT_EQ(params.call(0).ecx, kObject);
  EXPECT_EQ(params.call(0).args[0], kObject + 1108);
}

TEST_F(SetupTest, RandomValueKeepsTheProductOnTheX87Stack) {
  // r × K + C with the product kept; the value is stored. Expected bits from exact fractions, each
  // step rounded to 53 or 24 bits, the store to a float.
  fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  // This value needs more than 24 bits, so rounding the product early changes the stored result.
  fake(guest_addr::Random_Float, "Random").returns_st0(0x1.cd87e65450c46p-1);
  stf32(guest_data::Float_310404, 0x1.0fa97ep+0f);
  stf32(guest_data::Float_315090, 0x1.138adcp-1f);
  // 0x037F selects the wide precision and 0x007F the 24-bit one. The two results differ by one in
  // the last place, so a wrong precision is noticed.
  for (auto [cw, want] : {std::pair<uint16_t, uint32_t>{0x037F, 0x3FBF53D3}, {0x007F, 0x3FBF53D2}}) {
    c.g_fpu_cw = cw;
    EXPECT_EQ(run(FamilyObject_Setup18), 2u);
    EXPECT_EQ(ld32(kObject + 1320), want) << std::hex << cw;
  }
}

TEST_F(SetupTest, ItemLoweringAndItemScale) {
  put_floats(kItem + 200, {1, 2, 3, 4});
  // Set beforehand, so the 0 read later proves that the byte is cleared when the item's y drops
  // from 2 to 1.5.
  st8(kItem + 126, 1);
  EXPECT_EQ(run(FamilyObject_Setup09), 2u);
  EXPECT_EQ(floats_at(kItem + 200, 4), (std::vector<float>{1, 1.5f, 3, 4}));
  EXPECT_EQ(ld8(kItem + 126), 0);
  EXPECT_EQ(floats_at(kScene + 232, 4), (std::vector<float>{0.1f, 0.1f, 0.1f, 0}));
  // Setup11 scales the item, where Setup09 above scaled the scene object.
  EXPECT_EQ(run(FamilyObject_Setup11), 2u);
  EXPECT_EQ(ld8(kItem + 124), 0x13);
  EXPECT_EQ(floats_at(kItem + 232, 4), (std::vector<float>{0.5f, 0.5f, 0.5f, 0}));
}

TEST_F(SetupTest, CompanionBindsOrIsMarked) {
  uint32_t scale = 0;
  auto& create = fake(guest_addr::CreateTypedObject, "Companion").returns(kCompanion).does([&](GuestContext&, const FakeCall& k) {
    // Read inside the fake, because this stack slot holds the argument only while the call is
    // running.
    scale = ld32(k.esp + 48);
  });
  auto& bind = fake(guest_addr::SpawnedObject_BindToObjectById, "Bind").pops(16).returns(0);
  st32(kCompanion + 8, 0x99);
  st32(kCompanion + 552, 1);
  EXPECT_EQ(run(FamilyObject_Setup05), 2u);
  EXPECT_EQ(create.call(0).args[0], 0x0100006bu);
  EXPECT_EQ(create.call(0).args[1], 0x040000beu);
  EXPECT_EQ(create.call(0).args[2], bits(1.0f));
  EXPECT_EQ(create.call(0).args[5], bits(4.0f));
  EXPECT_EQ(scale, bits(1.0f));
  EXPECT_EQ(bind.call(0).ecx, kCompanion);
  EXPECT_EQ(bind.call(0).args[0], 0x51u);
  EXPECT_EQ(bind.call(0).args[1], 0x1000002bu);
  // A failed bind adds 0x20 to the flags and keeps the 1 that was there, and the companion's id is
  // not stored in the object.
  EXPECT_EQ(ld32(kCompanion + 552), 0x21u);
  EXPECT_EQ(ld32(kObject + 1084), 0u);
  bind.returns(1);
  EXPECT_EQ(run(FamilyObject_Setup05), 2u);
  EXPECT_EQ(ld32(kObject + 1084), 0x99u);
}

TEST_F(SetupTest, AttachAndSpawnByKeys) {
  fake(guest_addr::CreateTypedObject, "Companion").returns(kCompanion);
  fake(guest_addr::SpawnedObject_BindToObjectById, "Bind").pops(16).returns(1);
  auto& destroy = fake(guest_addr::RegisteredObject_RequestDestroy, "Destroy");
  st32(kCompanion + 8, 0x99);
  // Three stack arguments are popped by the callee, hence 12. Success is answered in al, not in
  // eax as the setup routines do.
  EXPECT_EQ(call_this(FamilyObject_AttachAndSpawnByKeys, kObject, 0x01000077u, 0x0200009bu, 0x040000beu), 12);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(ld32(kObject + 1316), 0x01000077u);
  EXPECT_EQ(ld32(kObject + 1084), 0x99u);
  EXPECT_EQ(ld32(kObject + 1048), 0u);
  EXPECT_TRUE(destroy.calls().empty());
  record_ = 0;
  EXPECT_EQ(call_this(FamilyObject_AttachAndSpawnByKeys, kObject, 0x01000077u, 0x0200009bu, 0x040000beu), 12);
  EXPECT_EQ(c.al(), 0);
  // On a missing record the routine asks for the destruction of the object it was called on.
  EXPECT_EQ(destroy.call(0).ecx, kObject);
}

}  // namespace setup_routines_test
