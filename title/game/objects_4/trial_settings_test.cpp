/*
 * Checks how the trial object loads its settings and later binds its stages, by running both guest
 * functions on hand-built guest memory with the engine calls faked. One fixture builds a package
 * entry from a list of records, and its fakes answer lookups from that list and from a table of
 * stage counts. The other fakes a node table and the virtual slot in which the binding ends.
 * Fields are filled beforehand with marker values, so a test can tell a field that was written
 * from one left alone. The order of engine calls is checked through the call log.
 */
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_1.h"

namespace trial_settings_test {

// The blocks lie far enough apart that none overlaps another. Stage lists follow one another at
// 0x100 steps, so item 2 is at 0x523200.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kRecord = 0x510000;   // the object's SmallObjectRecord
constexpr uint32_t kPackage = 0x520000;
constexpr uint32_t kTable = 0x521000;    // the bound item table
constexpr uint32_t kRecords = 0x522000;  // item 0
constexpr uint32_t kPairs = 0x523000;    // stage items at kPairs + 0x100 * item
constexpr uint32_t kStages = 0x530000;
constexpr uint32_t kSlot53 = 0x540000;
constexpr uint32_t kVtable = 0x541000;
// The faked flag test reports a set bit for this ID alone; any other ID reads as clear.
constexpr uint32_t kFlagSet = 0x44000010;
constexpr uint32_t kFlagClear = 0x44000011;
constexpr uint32_t kNone = 0xFFFFFFFF;

// The nine fields stand in the order of the guest record, four bytes each, which makes its 36
// bytes.
struct SettingsRecord {
  uint32_t start, tally, plain, key224, needed, result, options;
  int32_t limit, value;
};

// Fixture for the loader: SetUp leaves an object with no spawn type and the normal mode, and
// place() must supply the entry before load() unless the bind is made to fail.
class TrialSettingsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Every word from +296 to +424 gets the marker, so a later 0x5555 proves that the loader did
    // not write there. The lines below then set the fields that need real values.
    for (uint32_t off = 296; off < 428; off += 4) st32(kObj + off, 0x5555);
    st32(kObj + 220, 0x010000C0);
    st32(kObj + 224, 0x05000001);
    st32(kObj + 288, kRecord);
    st32(kRecord, 0x4A000007);
    st32(kObj + 368, kNone);
    st32(kObj + 324, 0);
    st32(guest_data::GameStateFlags, 0);
    // 0x77 is none of the limits the options can give, and the halves 3 and 9 differ from the 1
    // and 3 the loader writes.
    st32(guest_data::CreatureSearchArgument, 0x77);
    st16(guest_data::GameProgressRecord + 80, 3);
    st16(guest_data::GameProgressRecord + 82, 9);
    find_ = &fake(guest_addr::SortedKeyTable_Find, "Find").returns(kPackage);
    // The reference's three words are captured before the table pointer is filled in, so a test
    // sees them as the loader set them up.
    bind_ = &fake(guest_addr::PackageEntryRef_Bind, "Bind").pops(8).does([&](GuestContext& g, const FakeCall&) {
      ref_words_ = {ld32(g.g_ecx), ld32(g.g_ecx + 4), ld32(g.g_ecx + 8)};
      if (bind_ok_) st32(g.g_ecx + 4, kTable);
      g.g_eax = bind_ok_ ? 1 : 0;
    });
    item_ = &fake(guest_addr::PackageEntryRef_GetItem, "Item").pops(4).does([&](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.args[0] == 0 ? kRecords : kPairs + 0x100 * k.args[0];
    });
    // Item 0 answers with the number of placed records. Other items come from the map, where one
    // that is not listed yields 0 and so gives no stages.
    word_ = &fake(guest_addr::PackageEntryRef_GetItemWord, "Word").pops(4).does([&](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.args[0] == 0 ? static_cast<uint32_t>(records_.size()) : stage_counts_[k.args[0]];
    });
    // The return value is always 1, so the word written through the second argument alone decides
    // whether a record is eligible.
    test_ = &fake(guest_addr::TestProgressFlag, "Test").pops(8).does([&](GuestContext& g, const FakeCall& k) {
      st32(k.args[1], k.args[0] == kFlagSet ? 1u : 0u);
      g.g_eax = 1;
    });
    alloc_ = &fake(guest_addr::MemAlloc, "Alloc").returns(kStages);
    // The arguments start one word above esp, past the return address. Thirteen words cover the
    // three leading arguments, two vectors of four, the flags and the scale.
    spawn_ = &fake(guest_addr::SpawnTypedObject, "Spawn").does([&](GuestContext& g, const FakeCall&) {
      spawn_words_.clear();
      for (uint32_t i = 0; i < 13; ++i) spawn_words_.push_back(ld32(g.g_esp + 4 + 4 * i));
    });
    flags_ = &fake(guest_addr::SetFlags188And92, "Flags");
  }
  void place(const std::vector<SettingsRecord>& records, uint32_t items) {
    records_ = records;
    // The first word of the bound table is the entry's item count, which is separate from the
    // number of records in item 0.
    st32(kTable, items);
    for (size_t k = 0; k < records.size(); ++k) {
      const SettingsRecord& r = records[k];
      put_words(kRecords + 36 * static_cast<uint32_t>(k),
                {r.start, r.tally, r.plain, r.key224, r.needed, r.result, r.options, static_cast<uint32_t>(r.limit),
                 static_cast<uint32_t>(r.value)});
    }
  }
  void load() { EXPECT_EQ(call_this(TrialObject_LoadSettings, kObj), 0); }

  bool bind_ok_ = true;
  std::vector<uint32_t> ref_words_, spawn_words_;
  std::vector<SettingsRecord> records_;
  std::map<uint32_t, uint32_t> stage_counts_;
  FakeGuestFunction *find_, *bind_, *item_, *word_, *test_, *alloc_, *spawn_, *flags_;
};

// Record 0 needs no flag, record 1 names a set flag and record 2 a clear one, so two records apply
// and the texts of record 1 remain.
TEST_F(TrialSettingsTest, EligibleRecordsApplyInOrder) {
  place({{0x28000001, 0x28000002, 0x28000003, kNone, kNone, 0x44000050, 0x1, 90, 7},
         {0x28000011, 0x28000012, 0x28000013, 0x0500000B, kFlagSet, 0x44000051, 0x4, 60, 8},
         {0x28000021, 0x28000022, 0x28000023, 0x0500000C, kFlagClear, 0x44000052, 0x1, 30, 9}},
        1);
  load();
  EXPECT_EQ(find_->call(0).args[0], 0x010000C0u);
  EXPECT_EQ(bind_->call(0).args[0], kPackage);
  EXPECT_EQ(bind_->call(0).args[1], 0x14000023u);
  EXPECT_EQ(ref_words_, (std::vector<uint32_t>{guest_data::PackageEntryRef_vtable, 0, kNone}));
  // Two tests for three records: the one without a needed flag is accepted without asking.
  EXPECT_EQ(test_->calls().size(), 2u);
  EXPECT_EQ(test_->call(0).ecx, guest_data::ProgressFlags);
  EXPECT_EQ(ld32(kObj + 296), 0u);
  EXPECT_EQ(ld32(kObj + 424), 2u);
  EXPECT_EQ(ld32(kObj + 352), 0x28000011u);
  EXPECT_EQ(ld32(kObj + 356), 0x28000012u);
  EXPECT_EQ(ld32(kObj + 360), 0x28000013u);
  EXPECT_EQ(ld32(kObj + 384), 0x44000051u);
  EXPECT_EQ(ld32(kObj + 388), 90u);  // from record 0 (option 0x1); record 1 takes +392
  EXPECT_EQ(ld32(kObj + 392), 8u);
  // Record 0 carries -1 as its section key and keeps the old one; record 1 then replaces it.
  EXPECT_EQ(ld32(kObj + 224), 0x0500000Bu);
  EXPECT_EQ(ld32(guest_data::CreatureSearchArgument), 0x77u);  // no limit bit
  EXPECT_EQ(ld32(kObj + 416), 0x4A000007u);
  // Two records applied: the progress record's halves +80/+82 become 1 and 3.
  EXPECT_EQ(ld16(guest_data::GameProgressRecord + 80), 1u);
  EXPECT_EQ(ld16(guest_data::GameProgressRecord + 82), 3u);
  EXPECT_EQ(flags_->calls().size(), 1u);
  EXPECT_EQ(flags_->call(0).ecx, kObj);
  EXPECT_TRUE(spawn_->calls().empty());
  // A one-item entry leaves the stages alone.
  EXPECT_TRUE(alloc_->calls().empty());
  EXPECT_EQ(ld32(kObj + 328), 0x5555u);
}

// Four eligible records still give a count of 3. The second load on the same object shows that the
// count starts again from 0 and that a single record leaves the progress half at the 3 put there.
TEST_F(TrialSettingsTest, AppliedCountStopsAtThree) {
  SettingsRecord always{1, 2, 3, kNone, kNone, kNone, 0, 0, 0};
  place({always, always, always, always}, 1);
  load();
  EXPECT_EQ(ld32(kObj + 424), 3u);
  EXPECT_EQ(ld16(guest_data::GameProgressRecord + 80), 1u);
  place({always}, 1);
  st16(guest_data::GameProgressRecord + 80, 3);
  load();
  EXPECT_EQ(ld32(kObj + 424), 1u);
  EXPECT_EQ(ld16(guest_data::GameProgressRecord + 80), 3u);
}

// Both records name a clear flag, so only the mode bits can make one apply. 0x18 takes record 0,
// whose start text is also replaced, 0x28 takes record 1, and 0x08 alone takes none and leaves the
// markers.
TEST_F(TrialSettingsTest, AltModeChoosesTheRecordByBit) {
  std::vector<SettingsRecord> recs = {{0x28000101, 0xA2, 0xA3, kNone, kFlagClear, 0x44000050, 0x1, 90, 0},
                                      {0xB1, 0xB2, 0xB3, kNone, kFlagClear, 0x44000051, 0x1, 60, 0}};
  struct Case {
    uint32_t mode, start, text, time_limit;
    int32_t applied;
  };
  for (const Case& k : {Case{0x18, 0x28000742, 0xA2, 0, 1}, Case{0x28, 0xB1, 0xB2, 0, 1},
                        Case{0x08, 0x5555, 0x5555, 0x5555, 0}}) {
    // The markers are renewed for each case, because the fields written by the case before would
    // otherwise look like results of this one.
    for (uint32_t off = 352; off <= 392; off += 4) st32(kObj + off, 0x5555);
    st32(kObj + 368, kNone);
    place(recs, 1);
    clear_calls();
    st32(guest_data::GameStateFlags, k.mode);
    load();
    EXPECT_EQ(ld32(kObj + 424), static_cast<uint32_t>(k.applied)) << k.mode;
    EXPECT_EQ(ld32(kObj + 352), k.start) << k.mode;
    EXPECT_EQ(ld32(kObj + 356), k.text) << k.mode;
    EXPECT_EQ(ld32(kObj + 388), k.time_limit) << k.mode;
    if (k.applied != 0) {
      // The records do name result flags, but the alternative mode stores -1 in their place.
      EXPECT_EQ(ld32(kObj + 384), kNone) << k.mode;
    }
    // The chosen record is taken whatever its flag; the flag rule runs only without bits 4 and 5.
    EXPECT_EQ(test_->calls().size(), k.mode == 0x08 ? 2u : 0u) << k.mode;
  }
}

TEST_F(TrialSettingsTest, TargetLimitFromTheFirstOptionBit) {
  struct Case {
    uint32_t options, limit;
  };
  // The first five cases try each bit alone. 0xC0 and 0x600 set two bits each and give the limit
  // of the lower one, while 0x2 holds no limit bit and leaves 0x77.
  for (const Case& k : {Case{0x40, 2}, Case{0x80, 4}, Case{0x100, 6}, Case{0x200, 8}, Case{0x400, kNone},
                        Case{0xC0, 2}, Case{0x600, 8}, Case{0x2, 0x77}}) {
    st32(guest_data::CreatureSearchArgument, 0x77);
    place({{1, 2, 3, kNone, kNone, kNone, k.options, 0, 0}}, 1);
    load();
    EXPECT_EQ(ld32(guest_data::CreatureSearchArgument), k.limit) << k.options;
  }
}

TEST_F(TrialSettingsTest, StagesComeFromTheChosenItem) {
  put_words(kPairs + 0x100, {0x41000001, 0x40000000, 0x41000002, 0});
  put_words(kPairs + 0x200, {0x42000001, 0x3F800000});
  // Item 1 has two stages and item 2 has one, so the count alone already shows which item was
  // read.
  stage_counts_ = {{1, 2}, {2, 1}};
  struct Case {
    uint32_t options, items, want_item;
  };
  // Item 3 asked of a two-item entry falls back to item 1; item 2 of a three-item entry is taken.
  for (const Case& k : {Case{0x20, 2, 1}, Case{0x10, 3, 2}, Case{0x0, 3, 1}}) {
    place({{1, 2, 3, kNone, kNone, kNone, k.options, 0, 0}}, k.items);
    // Six words cover two stages of 12 bytes. The filler is not zero, so the check that the node
    // word is 0 proves a write.
    guest_fill32(kStages, 0x99999999, 6);
    clear_calls();
    load();
    uint32_t m = stage_counts_[k.want_item];
    EXPECT_EQ(ld32(kObj + 328), m) << k.options;
    // The size asked for is 12 bytes a stage: 24 for item 1 and 12 for item 2.
    EXPECT_EQ(alloc_->call(0).args[0], 12 * m);
    EXPECT_EQ(ld32(kObj + 324), kStages);
    for (uint32_t j = 0; j < m; ++j) {
      EXPECT_EQ(ld32(kStages + 12 * j), ld32(kPairs + 0x100 * k.want_item + 8 * j));
      EXPECT_EQ(ld32(kStages + 12 * j + 4), ld32(kPairs + 0x100 * k.want_item + 8 * j + 4));
      EXPECT_EQ(ld32(kStages + 12 * j + 8), 0u);
    }
  }
  // A failed allocation keeps the count with no array.
  alloc_->returns(0);
  place({{1, 2, 3, kNone, kNone, kNone, 0, 0, 0}}, 2);
  clear_calls();
  load();
  EXPECT_EQ(ld32(kObj + 324), 0u);
  EXPECT_EQ(ld32(kObj + 328), 2u);
  // The three Word calls are the record count, the same count again after the one record, and the
  // stage count. No second Item call follows, since without an array the pairs are not fetched.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Bind", "Item", "Word", "Word", "Word", "Alloc", "Flags"}));
}

// With a failed bind no item is read, yet the record word is still saved, the spawn still happens
// and the closing flags call is still made.
TEST_F(TrialSettingsTest, MissingEntryKeepsDefaultsAndStillSpawns) {
  bind_ok_ = false;
  st32(kObj + 368, 0x0400012C);
  // This is the start text that the alternative mode would replace; here the mode is off, so it
  // must survive.
  st32(kObj + 352, 0x28000101);
  put_words(guest_data::DefaultOrientation, {1, 2, 3, 4});
  load();
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Bind", "Spawn", "Flags"}));
  EXPECT_EQ(ld32(kObj + 296), 0u);
  EXPECT_EQ(ld32(kObj + 424), 0u);
  EXPECT_EQ(ld32(kObj + 352), 0x28000101u);  // renamed only in the alternative mode
  EXPECT_EQ(ld32(kObj + 416), 0x4A000007u);
  // The global vector for both vectors, the flags 0x80 and the scale 1.0.
  EXPECT_EQ(spawn_words_, (std::vector<uint32_t>{0, 0x010000C0, 0x0400012C, 1, 2, 3, 4, 1, 2, 3, 4, 0x80,
                                                 0x3F800000}));
}

// ---- Binding the stages to their group nodes ----

class TrialSyncTest : public GuestTest {
 protected:
  // The object gets a vtable whose slot 53 leads to a fake, because the function under test ends
  // by jumping there.
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kVtable);
    st32(kVtable + 4 * 53, kSlot53);
    st32(kObj + 288, kRecord);
    st32(kRecord, 0x4A000007);
    fake(guest_addr::TimerPopup_GetInstance, "Overlay");
    // Gives the first listed index above the one passed in. The comparison is signed, so a start
    // of 0xFFFFFFFF counts as -1 and lets index 0 or higher be found; found_ must be in rising
    // order.
    next_ = &fake(guest_addr::NodeTable_FindNextByKeys, "Next").pops(12).does([&](GuestContext& g, const FakeCall& k) {
      int32_t after = static_cast<int32_t>(k.args[2]);
      g.g_eax = kNone;
      for (uint32_t idx : found_) {
        if (static_cast<int32_t>(idx) > after) {
          g.g_eax = idx;
          break;
        }
      }
    });
    // Each index has its own node address: index 2 gives 0x560200 and index 5 gives 0x560500.
    get_ = &fake(guest_addr::NodeTable_Get, "Get").pops(4).does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = 0x560000 + 0x100 * k.args[0];
    });
    walk_ = &fake(guest_addr::ResourceNode_WalkChildren, "Walk").pops(12);
    slot_ = &fake(kSlot53, "Slot53").returns(0x1234);
    // 4 is the mode in which progress is restored, and 0x1111 marks a half that was not written.
    st32(guest_data::GameProgressRecord + 280, 4);
    st16(guest_data::GameProgressRecord + 84, 0x1111);
  }
  void sync() {
    EXPECT_EQ(call_this(SmallObject_SyncKeyPair, kObj), 0);
    // The value is the one the slot 53 fake returns, so seeing it here shows that the jump's
    // result reaches the caller unchanged.
    EXPECT_EQ(c.g_eax, 0x1234u);
  }
  std::vector<uint32_t> found_;
  FakeGuestFunction *next_, *get_, *walk_, *slot_;
};

TEST_F(TrialSyncTest, StagesBindToTheirGroupNodes) {
  st32(kObj + 324, kStages);
  st32(kObj + 328, 3);
  // Three stages of three words each: key, delay and node. The first and third share a key, and
  // the second has one that no node carries.
  put_words(kStages, {0x4300000A, 0, 0, 0x4300000B, 0, 0, 0x4300000A, 0, 0});
  found_ = {2, 5};
  st32(0x560200 + 52, 0x4300000A);
  st32(0x560500 + 52, 0x4300000C);  // no stage of that group: held all the same
  // With nothing remembered, the restoring step stays out of this test.
  st32(kObj + 416, kNone);
  sync();
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Overlay", "Next", "Get", "Walk", "Next", "Get", "Walk", "Next",
                                                  "Slot53"}));
  EXPECT_EQ(next_->call(0).ecx, kObj + 240);
  EXPECT_EQ(std::vector<uint32_t>(next_->call(0).args, next_->call(0).args + 3),
            (std::vector<uint32_t>{0x4100007B, kNone, kNone}));
  // The second search carries on from index 2, the node just handled, and passes a different
  // second key from the first search.
  EXPECT_EQ(std::vector<uint32_t>(next_->call(1).args, next_->call(1).args + 3),
            (std::vector<uint32_t>{0x4100007B, 0x42000001, 2}));
  EXPECT_EQ(get_->call(1).args[0], 5u);
  EXPECT_EQ(ld32(kStages + 8), 0x560200u);  // the first stage of the group only
  EXPECT_EQ(ld32(kStages + 20), 0u);
  EXPECT_EQ(ld32(kStages + 32), 0u);
  for (size_t i = 0; i < 2; ++i) {
    const FakeCall& w = walk_->call(i);
    EXPECT_EQ(w.args[0], guest_addr::GroupNode_SetHoldFlag);
    EXPECT_EQ(w.args[1], 0u);
    EXPECT_EQ(w.args[2], 1u);
  }
  // The node at index 5 matches no stage, yet its children are walked too.
  EXPECT_EQ(walk_->call(1).ecx, 0x560500u);
  EXPECT_EQ(slot_->call(0).ecx, kObj);
}

TEST_F(TrialSyncTest, RememberedValuesReturnForTheSameRecord) {
  // A null stage array skips the node search, so the call log holds just the first and last calls.
  st32(kObj + 324, 0);
  struct Case {
    uint32_t remembered, live, progress, mode280;
    uint32_t want420;
    uint16_t want84;
  };
  // In order: both values return; no live value; no progress value; a mode other than 4, which
  // holds back progress but not the live value; another record's word; and nothing remembered. The
  // last two must leave both 0xAB and 0x1111 in place.
  for (const Case& k : {Case{0x4A000007, 12, 0x22, 4, 12, 0x22}, Case{0x4A000007, kNone, 0x22, 4, 0xAB, 0x22},
                        Case{0x4A000007, 12, kNone, 4, 12, 0x1111}, Case{0x4A000007, 12, 0x22, 3, 12, 0x1111},
                        Case{0x4A000008, 12, 0x22, 4, 0xAB, 0x1111}, Case{kNone, 12, 0x22, 4, 0xAB, 0x1111}}) {
    clear_calls();
    st32(kObj + 416, k.remembered);
    st32(kObj + 408, k.live);
    st32(kObj + 412, k.progress);
    st32(kObj + 420, 0xAB);
    st32(guest_data::GameProgressRecord + 280, k.mode280);
    st16(guest_data::GameProgressRecord + 84, 0x1111);
    sync();
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Overlay", "Slot53"}));
    EXPECT_EQ(ld32(kObj + 420), k.want420) << k.remembered << " " << k.live;
    EXPECT_EQ(ld16(guest_data::GameProgressRecord + 84), k.want84) << k.progress << " " << k.mode280;
  }
}

}  // namespace trial_settings_test
