/*
 * Runs the level, accessory and visibility routines of a guest object against hand-built guest
 * memory, with the engine functions they call replaced by recording fakes. A test writes the
 * counter, mode, level and held accessory into fixed addresses, calls one routine, then checks the
 * fields it left and the calls it made. The main path is the level update: it may stop early,
 * otherwise it picks a level from the counter and changes skin and accessory to match. The later
 * tests call the smaller accessory, event and show routines directly. The fakes' shared call log
 * pins the order of calls.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_object_modes.h"

namespace skin_level_test {

// These blocks stand in for guest structures and are spaced so that field offsets cannot run into
// a neighbour: the largest offset used on the object is 1232 (0x4D0), while the closest blocks are
// 0x1000 apart.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kModel = 0x520000;
constexpr uint32_t kModelVt = 0x521000;
constexpr uint32_t kSetSkin = 0x3B00000;   // the model item's slot 6 (a test address)
constexpr uint32_t kRecord = 0x530000;
constexpr uint32_t kNewItem = 0x540000;    // items made by CreateItemForTypedRecord, 0x100 apart
constexpr uint32_t kOldAcc = 0x550000;
constexpr uint32_t kChar = 0x560000;
constexpr uint32_t kCharScene = 0x570000;
constexpr uint32_t kCharVt = 0x571000;
constexpr uint32_t kNearSlot = 0x3B00100;  // the character's slot 140 (a test address)
constexpr uint32_t kSecond = 0x580000;
constexpr uint32_t kEventRecord = 0x590000;

// Fixture holding one object, its scene, one model item and a character. GoogleTest builds a new
// fixture for each test, so a behaviour swapped in one test does not leak into the next.
class SkinLevelTest : public GuestTest {
 protected:
  // The base SetUp has to run first, because the stores and fakes below rely on the guest
  // environment it prepares. The active character is left unset, so a test that wants the flag and
  // near questions must store kChar there itself.
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatHalf, 0.5f);
    st32(kObj + 4, kScene);
    // Attachment links point 4 bytes into an item, hence kModel + 4 for the item at kModel. The
    // next link sits at item + 8, which HideAndShow uses to chain a second item.
    st32(kScene + 316, kModel + 4);
    st32(kModel, kModelVt);
    st32(kModelVt + 4 * 6, kSetSkin);
    // A nonzero value here makes the record usable. With 0 the accessory routine finds the record
    // but creates nothing.
    st32(kRecord + 36, 1);
    // The accessory IDs' case bodies, in the order of the IDs.
    for (uint32_t k = 0; k < 4; ++k) {
      // The table holds guest code addresses, 8 bytes apart: the first entry is the routine + 0x40
      // and the fourth is + 0x58. Level 1 uses the first entry, so level 3 reads the one at +
      // 0x50.
      st32(guest_data::ThirteenModeObject_ReplaceAccessory_JumpTable + 4 * k,
           guest_addr::ThirteenModeObject_ReplaceAccessory + 0x40 + 8 * k);
    }
    find_ = &fake(guest_addr::SortedKeyTable_Find, "find").returns(kRecord);
    // The pops value is the number of argument bytes the callee removes from the stack: 8 for two
    // arguments, 16 for the four of the query. It must match the real callee, or the stack pointer
    // drifts in the routine under test. Fakes without it leave the cleanup to the caller.
    skin_ = &fake(kSetSkin, "skin").pops(8);
    select_ = &fake(guest_addr::ResourceObj_SelectEntry140, "select").pops(12);
    create_ = &fake(guest_addr::CreateItemForTypedRecord, "create").does(
        [this](GuestContext& g, const FakeCall& k) {
          uint32_t item = kNewItem + 0x100 * made_++;
          // The ID is stored at item + 32, where the update looks for it on a held accessory.
          // Without this store a second update could not tell that the right accessory is already
          // in place.
          st32(item + 32, k.args[1]);
          g.g_eax = item;
        });
    attach_ = &fake(guest_addr::SceneObject_Attach, "attach").pops(4);
    set_mode_ = &fake(guest_addr::ModelItem_SetMode, "play").pops(4);
    // The default answer of 0 means no point was found, so a new accessory keeps its own position
    // unless a test replaces this behaviour.
    query_ = &fake(guest_addr::SceneObject_QueryAttachments, "query").pops(16).does(
        [](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
    destroy_ = &fake(guest_addr::SceneObject_DestroyAttachment, "destroy").pops(4);
    enter_ = &fake(guest_addr::ThirteenModeObject_SetMode, "enter").pops(4);
    flags_ = &fake(guest_addr::Character_TestFlags, "flags").pops(4).does(
        [](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
    forward_ = &fake(guest_addr::InstallActiveCharacterForwarder, "forward");
    near_ = &fake(kNearSlot, "near").pops(4).does(
        [](GuestContext& g, const FakeCall&) { g.set_al(0); });
    st32(kChar, kCharVt);
    st32(kCharVt + 4 * 140, kNearSlot);
    st32(kChar + 4, kCharScene);
  }
  void set_counter(int32_t n, bool progress_bit) {
    st32(guest_data::ProgressClampedValue, static_cast<uint32_t>(n));
    // The two values differ in bit 2 and also in the bits below it: 0x4 has that bit alone, 0x3
    // has the lower two without it. Code that tested a wrong low bit would therefore fail the band
    // rows.
    st32(guest_data::ProgressDerivedBits, progress_bit ? 0x4u : 0x3u);
  }
  // The expected 0 is the count of stack argument bytes popped; the update takes none beyond the
  // object. Routines with one argument give 4 and the one with two gives 8.
  void update() { EXPECT_EQ(call_this(ThirteenModeObject_UpdateLevel, kObj), 0); }
  uint32_t made_ = 0;
  FakeGuestFunction *find_, *skin_, *select_, *create_, *attach_, *set_mode_, *query_, *destroy_,
      *enter_, *flags_, *forward_, *near_;
};

// One row of the band table: the inputs, then the state and calls expected after a single update.
struct BandCase {
  int32_t counter;
  bool progress_bit;
  int32_t mode;
  uint32_t level;           // the level afterwards
  uint32_t skin;            // 0: no skin change
  uint32_t accessory;       // the accessory ID made, 0: none
  bool enters_mode7;
};

TEST_F(SkinLevelTest, BandsChooseLevelSkinAndAccessory) {
  // Each band is tried at both ends. From 33 to 64 the progress bit decides: 33 with the bit gives
  // level 0, 33 without it gives level 1. Mode 3 enters mode 7 instead of taking a level when the
  // counter is 32 or less, or is 33 to 64 without the bit.
  const BandCase cases[] = {
      {0, false, 6, 0, 0x03000052, 0x0400004F, false},
      {32, true, 11, 0, 0x03000052, 0x0400004F, false},
      {32, true, 3, 9, 0, 0, true},  // level untouched, mode 7 entered
      {33, true, 3, 0, 0x03000052, 0x0400004F, false},
      {64, true, 0, 0, 0x03000052, 0x0400004F, false},
      {33, false, 12, 1, 0x03000051, 0x0400004D, false},
      {64, false, 3, 9, 0, 0, true},
      {65, false, 3, 1, 0x03000051, 0x0400004D, false},
      {96, true, 5, 1, 0x03000051, 0x0400004D, false},
      {97, false, 5, 2, 0x03000050, 0x0400004E, false},
      {128, false, 5, 2, 0x03000050, 0x0400004E, false},
      {129, false, 5, 3, 0x0300002E, 0x04000050, false},
      {160, false, 5, 3, 0x0300002E, 0x04000050, false},
  };
  for (const BandCase& k : cases) {
    clear_calls();
    made_ = 0;
    st32(kObj + 1216, 0);
    // Clearing the byte keeps the 19 written in an earlier row from satisfying the check in this
    // one.
    st8(kNewItem + 124, 0);  // the item is made at the same address in every row
    st32(kObj + 1220, 9);  // a level no band has, so every band changes it
    st32(kObj + 1188, static_cast<uint32_t>(k.mode));
    set_counter(k.counter, k.progress_bit);
    update();
    EXPECT_EQ(ld32(kObj + 1220), k.level) << k.counter << " mode " << k.mode;
    if (k.skin != 0) {
      // An assertion that ends the test is needed here, since the lines after it index the first
      // recorded call.
      ASSERT_EQ(skin_->count(), 1u) << k.counter;
      EXPECT_EQ(skin_->call(0).ecx, kModel);
      EXPECT_EQ(skin_->call(0).args[0], kRecord);
      EXPECT_EQ(skin_->call(0).args[1], k.skin);
      ASSERT_EQ(create_->count(), 1u);
      EXPECT_EQ(create_->call(0).args[1], k.accessory);
      EXPECT_EQ(ld32(kObj + 1216), kNewItem);
      EXPECT_EQ(ld8(kNewItem + 124), 19u) << k.counter;
    } else {
      EXPECT_EQ(skin_->count(), 0u);
      EXPECT_EQ(create_->count(), 0u);
    }
    EXPECT_EQ(enter_->count(), k.enters_mode7 ? 1u : 0u) << k.counter;
    if (k.enters_mode7) {
      // The fake for entering a mode writes no memory, so the 7 in the object's field has to come
      // from the update itself. The call receives 1, not 7.
      EXPECT_EQ(ld32(kObj + 1188), 7u);
      EXPECT_EQ(enter_->call(0).args[0], 1u);
    } else {
      EXPECT_EQ(ld32(kObj + 1188), static_cast<uint32_t>(k.mode));
    }
  }
}

// Counter 100 falls in 97 to 128, so the level goes from 3 to 2. The skin is changed before the
// old accessory is destroyed, and the new one is created only after that. The record is looked up
// twice, once for the skin and once for the accessory.
TEST_F(SkinLevelTest, LevelChangeOrder) {
  set_counter(100, false);
  st32(kObj + 1188, 3);
  st32(kObj + 1216, kOldAcc);
  st32(kObj + 1220, 3);
  st32(guest_data::CurrentThirteenModeObject, kObj);
  st32(guest_data::ActiveCharacter, kChar);
  update();
  EXPECT_EQ(call_log(), (std::vector<std::string>{"flags", "flags", "near", "find", "skin",
                                                  "select", "forward", "destroy", "find",
                                                  "create", "attach", "play", "query", "play"}));
  EXPECT_EQ(select_->call(0).args[1], 0x09000002u);
  // The select fake does not touch the scene, so this proves that the update records the selected
  // entry there as well as passing it on.
  EXPECT_EQ(ld32(kScene + 376), 0x09000002u);
  EXPECT_EQ(destroy_->call(0).ecx, kScene);
  EXPECT_EQ(destroy_->call(0).args[0], kOldAcc);
  EXPECT_EQ(forward_->call(0).args[0], kModel);
}

TEST_F(SkinLevelTest, SameLevelWithAnAccessoryDoesNothing) {
  set_counter(100, false);
  st32(kObj + 1188, 3);
  st32(kObj + 1216, kOldAcc);
  // This is the ID that belongs to level 2, the level that counter 100 selects, so neither level
  // nor accessory needs changing.
  st32(kOldAcc + 32, 0x0400004E);
  st32(kObj + 1220, 2);
  st32(guest_data::ActiveCharacter, kChar);
  update();
  EXPECT_EQ(call_log(), (std::vector<std::string>{"flags", "flags", "near"}));
  // Without an accessory the same level is rebuilt.
  st32(kObj + 1216, 0);
  update();
  EXPECT_EQ(create_->count(), 1u);
}

TEST_F(SkinLevelTest, LowCounterInMode3EntersMode7WithoutSkin) {
  set_counter(10, true);
  st32(kObj + 1188, 3);
  st32(kObj + 1220, 3);
  update();
  EXPECT_EQ(skin_->count(), 0u);
  EXPECT_EQ(enter_->count(), 1u);
  EXPECT_EQ(ld32(kObj + 1188), 7u);
  // The level stays at 3 because entering mode 7 bypasses the level change.
  EXPECT_EQ(ld32(kObj + 1220), 3u);
}

TEST_F(SkinLevelTest, Mode7FlagsAndHiddenStopEarly) {
  set_counter(10, true);
  st32(kObj + 1188, 7);
  update();
  EXPECT_EQ(call_log(), (std::vector<std::string>{}));
  st32(guest_data::ActiveCharacter, kChar);
  // Counter 10 in mode 3 would normally enter mode 7, so a missing "enter" in the log shows that
  // the update stopped at the flags. An answer to the first question, asked with 2, prevents the
  // second, asked with 1.
  flags_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 2; });
  st32(kObj + 1188, 3);
  update();
  EXPECT_EQ(call_log(), (std::vector<std::string>{"flags"}));
  clear_calls();
  flags_->does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0] == 1 ? 1 : 0; });
  update();
  EXPECT_EQ(call_log(), (std::vector<std::string>{"flags", "flags"}));
  EXPECT_EQ(flags_->call(0).args[0], 2u);
  EXPECT_EQ(flags_->call(1).args[0], 1u);
  // Hidden: the accessory goes and nothing else happens.
  clear_calls();
  flags_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  // Bit 0 of this field marks the object hidden. The check comes after both flag questions and
  // before the near question, which is why "near" is missing from the log.
  st32(kObj + 1232, 1);
  st32(kObj + 1216, kOldAcc);
  update();
  EXPECT_EQ(call_log(), (std::vector<std::string>{"flags", "flags", "destroy"}));
  EXPECT_EQ(ld32(kObj + 1216), 0u);
}

// Counter 150 gives level 3, which the object already has with its matching accessory, so the
// first creation is due to nearness alone. The near accessory has the ID that the replace routine
// gives for level 4, a level that no counter band selects.
TEST_F(SkinLevelTest, NearAccessoryIsMadeOnceAndReplacedWhenNearEnds) {
  set_counter(150, false);
  st32(kObj + 1188, 3);
  st32(kObj + 1220, 3);
  st32(kObj + 1216, kOldAcc);
  st32(kOldAcc + 32, 0x04000050);
  st32(guest_data::ActiveCharacter, kChar);
  // The character answers true to both questions.
  near_->does([](GuestContext& g, const FakeCall&) { g.set_al(1); });
  update();
  ASSERT_EQ(create_->count(), 1u);
  EXPECT_EQ(create_->call(0).args[1], 0x040000B5u);
  EXPECT_EQ(ld32(kObj + 1216), kNewItem);
  EXPECT_EQ(near_->count(), 2u);
  EXPECT_EQ(near_->call(0).args[0], 0u);
  EXPECT_EQ(near_->call(1).args[0], 1u);
  update();  // kept
  EXPECT_EQ(create_->count(), 1u);
  // Near ends: the level accessory is rebuilt.
  near_->does([](GuestContext& g, const FakeCall&) { g.set_al(0); });
  update();
  ASSERT_EQ(create_->count(), 2u);
  EXPECT_EQ(create_->call(1).args[1], 0x04000050u);
  // Three updates make two accessories but change the skin once.
  EXPECT_EQ(skin_->count(), 1u);
}

TEST_F(SkinLevelTest, NearByHeightWhenTheSecondAnswerIsFalse) {
  set_counter(150, false);
  st32(kObj + 1188, 3);
  st32(kObj + 1220, 3);
  st32(kObj + 1216, kOldAcc);
  st32(kOldAcc + 32, 0x04000050);
  st32(guest_data::ActiveCharacter, kChar);
  near_->does([](GuestContext& g, const FakeCall& k) { g.set_al(k.args[0] == 0 ? 1 : 0); });
  struct Case { float char_y, y; bool near; };
  // The height difference must be below 0.5: 0.25 counts as near, while exactly 0.5 does not.
  // These values are exact in binary, so rounding cannot blur the boundary. When not near, the
  // held accessory already fits level 3 and nothing is created.
  for (Case k : {Case{1.0f, 1.25f, true}, Case{1.0f, 1.5f, false}, Case{1.0f, 2.0f, false}}) {
    create_->clear();
    // A near row replaces the accessory, so the old one is put back to give each row the same
    // start.
    st32(kObj + 1216, kOldAcc);
    stf32(kCharScene + 204, k.char_y);
    stf32(kScene + 204, k.y);
    update();
    EXPECT_EQ(create_->count(), k.near ? 1u : 0u) << k.y;
  }
}

TEST_F(SkinLevelTest, ReplaceAccessoryIds) {
  struct Case { uint32_t level; uint32_t id; };
  // Levels 1 to 4 go through the jump table; anything else falls back to 0x0400004F. The value
  // 0xFFFFFFFF checks that a level that would be negative as a signed number also takes the
  // fallback.
  for (Case k : {Case{1, 0x0400004D}, Case{2, 0x0400004E}, Case{3, 0x04000050},
                 Case{4, 0x040000B5}, Case{0, 0x0400004F}, Case{5, 0x0400004F},
                 Case{0xFFFFFFFF, 0x0400004F}}) {
    create_->clear();
    EXPECT_EQ(call_this(ThirteenModeObject_ReplaceAccessory, kObj, k.level), 4);
    ASSERT_EQ(create_->count(), 1u);
    EXPECT_EQ(create_->call(0).args[0], kRecord);
    EXPECT_EQ(create_->call(0).args[1], k.id) << k.level;
  }
}

TEST_F(SkinLevelTest, ReplaceAccessoryFollowsTheTable) {
  // A table naming the bodies in reverse: level 1 reaches the fourth body.
  for (uint32_t k = 0; k < 4; ++k) {
    // Entry 0 now holds + 0x58, the body level 4 normally reaches, so level 1 must yield
    // 0x040000B5. This fails if the routine picks the ID from the level without reading the table
    // in guest memory.
    st32(guest_data::ThirteenModeObject_ReplaceAccessory_JumpTable + 4 * k,
         guest_addr::ThirteenModeObject_ReplaceAccessory + 0x58 - 8 * k);
  }
  const uint32_t ids[4] = {0x040000B5, 0x04000050, 0x0400004E, 0x0400004D};
  for (uint32_t level = 1; level <= 4; ++level) {
    create_->clear();
    call_this(ThirteenModeObject_ReplaceAccessory, kObj, level);
    EXPECT_EQ(create_->call(0).args[1], ids[level - 1]) << level;
  }
}

TEST_F(SkinLevelTest, ReplaceAccessoryWithoutAUsableRecord) {
  st32(kObj + 1216, kOldAcc);
  st32(kRecord + 36, 0);
  EXPECT_EQ(call_this(ThirteenModeObject_ReplaceAccessory, kObj, 2u), 4);
  // The old accessory is destroyed before the lookup, so a failed lookup leaves the object with
  // none and its pointer at 0 rather than pointing at a destroyed item.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"destroy", "find"}));
  EXPECT_EQ(ld32(kObj + 1216), 0u);
  find_->returns(0);
  EXPECT_EQ(call_this(ThirteenModeObject_ReplaceAccessory, kObj, 2u), 4);
  EXPECT_EQ(create_->count(), 0u);
}

TEST_F(SkinLevelTest, ReplaceAccessoryFailedCreation) {
  // A creation that answers 0 must leave the accessory pointer at 0 and must not reach the attach
  // call.
  create_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  call_this(ThirteenModeObject_ReplaceAccessory, kObj, 2u);
  EXPECT_EQ(ld32(kObj + 1216), 0u);
  EXPECT_EQ(attach_->count(), 0u);
  EXPECT_EQ(call_this(ThirteenModeObject_ReplaceAccessory_Entry09BF48, kObj, 0u), 4);
}

TEST_F(SkinLevelTest, PlaceAccessoryCopiesTheAnsweredPoint) {
  st32(kObj + 1216, kOldAcc);
  put_floats(kOldAcc + 200, {9.0f, 9.0f, 9.0f, 9.0f});
  st8(kOldAcc + 126, 1);
  call_this(ThirteenModeObject_PlaceAccessoryAtPoint, kObj);  // no answer: left alone
  EXPECT_EQ(floats_at(kOldAcc + 200, 4), (std::vector<float>{9.0f, 9.0f, 9.0f, 9.0f}));
  EXPECT_EQ(ld8(kOldAcc + 126), 1u);
  query_->does([this](GuestContext& g, const FakeCall& k) {
    put_floats(k.args[1], {1.0f, 2.0f, 3.0f, 4.0f});
    g.g_eax = 1;
  });
  EXPECT_EQ(call_this(ThirteenModeObject_PlaceAccessoryAtPoint, kObj), 0);
  // Index 1 is the answered query; index 0 was the earlier one that found no point.
  EXPECT_EQ(query_->call(1).ecx, kScene);
  EXPECT_EQ(query_->call(1).args[0], 0x10000012u);
  EXPECT_EQ(query_->call(1).args[2], 4u);
  EXPECT_EQ(query_->call(1).args[3], 0u);
  EXPECT_EQ(floats_at(kOldAcc + 200, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  // The byte at + 126 is cleared together with the position write, and stays 1 when there was no
  // answer.
  EXPECT_EQ(ld8(kOldAcc + 126), 0u);
  st32(kObj + 1216, 0);
  query_->clear();
  call_this(ThirteenModeObject_PlaceAccessoryAtPoint, kObj);
  EXPECT_EQ(query_->count(), 0u);
}

TEST_F(SkinLevelTest, RestartStopsAHeldAccessoryFirst) {
  st32(kObj + 1216, kOldAcc);
  for (uint32_t mode : {1u, 0u, 5u}) {
    set_mode_->clear();
    st32(kOldAcc + 272, mode);
    EXPECT_EQ(call_this(ThirteenModeObject_RestartAccessory, kObj), 0);
    std::vector<uint32_t> modes;
    for (size_t i = 0; i < set_mode_->count(); ++i) modes.push_back(set_mode_->call(i).args[0]);
    // An accessory whose mode is 1 gets mode 2 before mode 5; with 0 or 5 it goes straight to 5.
    EXPECT_EQ(modes, mode == 1 ? (std::vector<uint32_t>{2, 5}) : (std::vector<uint32_t>{5}));
  }
}

TEST_F(SkinLevelTest, ItemEventRecordsAndStopsTheAccessoryOnItsEnd) {
  st32(kObj + 1216, kOldAcc);
  struct Case { uint32_t event; uint32_t item; size_t stops; };
  // The accessory is stopped only when both conditions hold: the event is 0xFFFFFFFF and the item
  // is the held accessory. The first two rows each break one of them, yet their event is still
  // recorded.
  for (Case k : {Case{0x12, kOldAcc, 0}, Case{0xFFFFFFFF, kModel, 0}, Case{0xFFFFFFFF, kOldAcc, 1}}) {
    set_mode_->clear();
    st32(kEventRecord + 12, k.event);
    // Seeding the register with 7 makes the later check for 0 prove that the routine set it.
    c.g_eax = 7;
    EXPECT_EQ(call_this(ThirteenModeObject_OnItemEvent, kObj, kEventRecord, k.item), 8);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(ld32(kObj + 588), k.event);
    ASSERT_EQ(set_mode_->count(), k.stops);
    if (k.stops) {
      EXPECT_EQ(set_mode_->call(0).args[0], 2u);
    }
  }
}

TEST_F(SkinLevelTest, HideAndShow) {
  // Two attachment items: the model and a second one after it.
  constexpr uint32_t kItem2 = 0x5A0000;
  st32(kModel + 8, kItem2 + 4);
  st32(kItem2 + 8, 0);
  st16(kModel + 16, 0x0103);
  st16(kItem2 + 16, 0x0101);
  // The second item is reached through the object's own pointer and is not in the scene's list, so
  // both routes must be updated.
  st32(kObj + 596, kSecond);
  st16(kSecond + 16, 0x0011);
  st32(kObj + 1216, kOldAcc);
  st32(kObj + 1232, 0x10);
  // The low byte of 0x100 is 0, so this hides. Hiding sets bit 0 of the object's field and clears
  // bit 0 of each item's flags, keeping the rest: 0x10 becomes 0x11, and 0x0103 becomes 0x0102.
  EXPECT_EQ(call_this(ThirteenModeObject_SetShown, kObj, 0x100u), 4);  // only the byte counts
  EXPECT_EQ(ld32(kObj + 1232), 0x11u);
  EXPECT_EQ(ld16(kModel + 16), 0x0102u);
  EXPECT_EQ(ld16(kItem2 + 16), 0x0100u);
  EXPECT_EQ(ld16(kSecond + 16), 0x0010u);
  EXPECT_EQ(destroy_->count(), 1u);
  EXPECT_EQ(ld32(kObj + 1216), 0u);
  st8(kModel + 126, 1);
  st8(kItem2 + 126, 1);
  st8(kSecond + 126, 1);
  EXPECT_EQ(call_this(ThirteenModeObject_SetShown, kObj, 1u), 4);
  EXPECT_EQ(ld32(kObj + 1232), 0x10u);
  EXPECT_EQ(ld16(kModel + 16), 0x0103u);
  EXPECT_EQ(ld16(kItem2 + 16), 0x0101u);
  EXPECT_EQ(ld16(kSecond + 16), 0x0011u);
  // Showing also clears the byte at + 126 on all three items; the OR is 0 only if each of them is
  // 0.
  EXPECT_EQ(ld8(kModel + 126) | ld8(kItem2 + 126) | ld8(kSecond + 126), 0u);
  EXPECT_EQ(destroy_->count(), 1u);
}

}  // namespace skin_level_test
