/*
 * Runs the cell set's guest functions against a small package laid out by hand in guest memory,
 * with fakes standing in for many of the routines they call. The fixture builds a root with one
 * section entry and constructs the set; a test then describes its section, loads it and checks the
 * guest words and the recorded calls. The order matters: section() must come before load(), since
 * the load sizes the tables from what it finds there. A set loaded through load() is destroyed
 * again at teardown unless the test has done so itself.
 */
#include "title/engine/resources/cell_set.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/core/typed_id.h"
#include "title/engine/lists/bounding_box.h"
#include "title/engine/resources/record_arrays.h"
#include "title/engine/resources/section.h"
#include "title/engine/vector_maths/package_tables.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"

namespace cell_set_test {

constexpr uint32_t kSet = 0x500000;
constexpr uint32_t kFile = 0x510000;
constexpr uint32_t kRoot = 0x511000;
constexpr uint32_t kEntries = 0x512000;
constexpr uint32_t kSection = 0x520000;
constexpr uint32_t kBlocks = 0x540000;  // info and object blocks of the cells, 0x100 apart
constexpr uint32_t kManager = 0x550000;
constexpr uint32_t kId = 0x06000001;

// Stores a self-relative link, the distance from the field to its target, which
// guest_self_relative turns back into an address. The subtraction is unsigned, so it wraps for a
// target below its field. A distance of 0 would read as no link.
void link(uint32_t field, uint32_t target) { st32(field, target - field); }

// Holds one constructed set and the package it loads from. The fakes kept as members are those
// whose calls the load test inspects.
class CellSetTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    // An empty box has its minimum above its maximum, so the first real box merged into it
    // replaces both. The unload test expects exactly these two values.
    stf32(guest_data::EmptyBoxMinimum, 1e30f);
    stf32(guest_data::EmptyBoxMaximum, -1e30f);
    st32(guest_data::ActiveAssetManager, kManager);
    // Answers through the pointer in its first argument, as the load expects. The low byte of
    // 0x0300 is clear, so a cell's number shows up there unchanged.
    register_ = &fake(guest_addr::AssetManager_RegisterSectionSlot, "RegisterSectionSlot")
                     .pops(12)
                     .does([](GuestContext&, const FakeCall& k) { st16(k.args[0], 0x0300); });
    fake(guest_addr::SectionPlacement_BuildMatrix)
        .pops(4)
        .does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0]; });
    // Only records its call, so the set's pair keeps the zeros from the constructor.
    records28_ = &fake(guest_addr::BlockSetArray_Create, "BlockSetArray_Create").pops(4);
    fake(guest_addr::Array_Resize, "Array_Resize")
        .pops(4)
        .does([this](GuestContext&, const FakeCall& k) {
          const uint32_t a = k.ecx;
          // Grows in whole steps: from capacity 0 with step 4, a request for 2 words gives 4, and
          // a request for 5 gives 8. The step must not be 0 or the loop would never end; the
          // constructor's 4 sees to that. The count is left to the caller.
          int32_t cap = lds32(a) + lds32(a + 4);
          while (cap < static_cast<int32_t>(k.args[0])) cap += lds32(a + 4);
          st32(a + 12, heap_.realloc(ld32(a + 12), static_cast<uint32_t>(cap) * 4));
          st32(a, static_cast<uint32_t>(cap));
        });
    st32(kFile + DataPackage::kRoot, kRoot);
    // The root's section table has a single entry, whose ID is kId and whose last word is the
    // section. Another ID therefore finds nothing.
    st16(kRoot + PackageDataRoot::kSections, 1);
    st16(kRoot + PackageDataRoot::kSections + 2, 1);
    link(kRoot + PackageDataRoot::kSections + 4, kEntries);
    put_words(kEntries, {kId, 0, 0, kSection});
    call_this(CellSet_ctor, kSet);
  }
  void TearDown() override {
    // Set by load() alone. Tests that call the load directly without a section, or run the
    // destructor themselves, leave it false, so the destructor does not run on them here.
    if (loaded_) {
      // The destructor's callees, answering as declared (SoundList_Stop removes its word).
      fake(guest_addr::SoundList_Stop).pops(4);
      fake(guest_addr::BlockSetArray_Destroy);
      fake(guest_addr::Array104_Clear);
      fake(guest_addr::Array104_ClearFour);
      call_this(CellSet_dtor, kSet);
    }
    FakeTitleHeapTest::TearDown();
  }
  // A section of `cells` cells and `objects` objects; cell i's info block has light bytes i + 1
  // and its object list holds the objects listed.
  void section(uint32_t cells, uint32_t objects,
               std::map<uint32_t, std::vector<uint16_t>> lists = {}) {
    st32(kSection + Section::kCellCount, cells);
    st32(kSection + Section::kObjectCount, objects);
    link(kSection + Section::kPlacements, 0x530000);
    st32(kSection + Section::kWordCount, 5);
    st32(kSection + Section::kRecord28Count, 7);
    st32(kSection + Section::kOwnedSlots, 2);
    for (uint32_t i = 0; i < cells; ++i) {
      const uint32_t r = kSection + Section::kCells + SectionCell::kSize * i;
      // Each cell has 0x200 bytes: info at 0, object block at 0x100, its indices at 0x120 and its
      // tree at 0x180. That leaves 0x60 bytes, or 48 indices, before a list would run into the
      // tree.
      const uint32_t info = kBlocks + 0x200 * i;
      link(r + SectionCell::kInfo, info);
      guest_fill(info, static_cast<uint8_t>(i + 1), 16);
      // Cell 0 gets flag word 0 and the others a nonzero one, so one section covers both results
      // of the load's flag test.
      st32(info + CellInfo::kFlagWord, i);
      st32(info + CellInfo::kWord44, 0x44 + i);
      // Read as -1, no owned object; a test that wants one overwrites this word.
      st32(info + CellInfo::kOwnedSlot, 0xFFFFFFFFu);
      st32(r + SectionCell::kEntry, i);
      // The low byte carries the cell number, which the unload test uses to choose a state for
      // each cell.
      st32(r + SectionCell::kStreamEntry, 0x08000000 + i);
      const uint32_t block = info + 0x100;
      link(r + SectionCell::kObjectBlock, block);
      // The map is a copy, and indexing it adds an empty list for a cell the test did not mention,
      // giving a count of 0.
      const auto& list = lists[i];
      st32(block + CellObjects::kCount, static_cast<uint32_t>(list.size()));
      link(block + CellObjects::kIndices, block + 0x20);
      for (size_t k = 0; k < list.size(); ++k)
        st16(block + 0x20 + 2 * static_cast<uint32_t>(k), list[k]);
      // Only the link is made and the tree's bytes are not filled in, so tests that reach the
      // refit replace it with a fake.
      link(block + CellObjects::kTree, block + 0x80);
    }
  }
  void load() {
    // call_this gives the bytes of arguments the callee removes from the stack, here two words.
    EXPECT_EQ(call_this(CellSet_Load, kSet, kFile, kId), 8);
    loaded_ = true;
  }
  // Reads the data pointer anew at each call, because another load may give the states a different
  // block.
  uint32_t state(uint32_t i) const {
    return ld32(kSet + CellSet::kStateData) + CellState::kSize * i;
  }
  uint32_t object(uint32_t j) const {
    return ld32(kSet + CellSet::kObjectData) + PackageObject::kSize * j;
  }
  bool loaded_ = false;
  FakeGuestFunction* register_ = nullptr;
  FakeGuestFunction* records28_ = nullptr;
};

TEST_F(CellSetTest, ConstructorZeroesTheTables) {
  // A pattern other than 0 tells the fields the constructor writes from those it leaves alone, as
  // the last two checks show.
  guest_fill(kSet, 0x77, CellSet::kSize);
  call_this(CellSet_ctor, kSet);
  EXPECT_EQ(ld32(kSet + CellSet::kStates), guest_data::CellStateArrayDerived_vtable);
  EXPECT_EQ(ld32(kSet + CellSet::kObjects), guest_data::PackageObjectArrayDerived_vtable);
  EXPECT_EQ(ld32(kSet + CellSet::kWords), guest_data::WordArrayDerived_vtable);
  EXPECT_EQ(ld32(kSet + CellSet::kStateData), 0u);
  EXPECT_EQ(ld32(kSet + CellSet::kMaskStep), 4u);
  EXPECT_EQ(ld32(kSet + CellSet::kMaskData), 0u);
  EXPECT_EQ(ld32(kSet + CellSet::kOwnedStep), 4u);
  EXPECT_EQ(ld32(kSet + CellSet::kSounds), 0u);
  // Slot 7 is the last of the eight, so its cleared state shows that the loop reached the end.
  EXPECT_EQ(ld32(kSet + CellSet::kSlots + 48 * 7 + SoundSlot::kState), 0u);
  EXPECT_EQ(ld32(kSet + CellSet::kSlots + 48 * 7 + SoundSlot::kSoundId), 0x77777777u);
  EXPECT_EQ(ld8(kSet + CellSet::kMergeMode), 0x77u) << "not written";
}

TEST_F(CellSetTest, LoadBuildsTheCellsObjectsAndTables) {
  // 33 is the smallest object count that needs a second mask word, which the test checks for
  // presence and for being cleared.
  section(3, 33);
  load();
  EXPECT_EQ(ld32(kSet + CellSet::kFile), kFile);
  EXPECT_EQ(ld32(kSet + CellSet::kId), kId);
  ASSERT_EQ(register_->count(), 1u);
  EXPECT_EQ(register_->call(0).ecx, kManager);
  EXPECT_EQ(register_->call(0).args[1], kRoot);
  EXPECT_EQ(register_->call(0).args[2], kSection);
  EXPECT_EQ(lds32(kSet + CellSet::kStateCount), 3);
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t s = state(i);
    EXPECT_EQ(ld16(s + CellState::kLocation), 0x0300u + i);
    EXPECT_EQ(ld8(s + CellState::kLoaded), 0u);
    EXPECT_EQ(ld8(s + CellState::kLight + 15), i + 1);
    EXPECT_EQ(ld32(s + CellState::kInfoWord), 0x44u + i);
    EXPECT_EQ(ld8(s + CellState::kInfoFlag), i != 0 ? 1u : 0u);
    EXPECT_EQ(ld8(s + CellState::kCurrentLight), i + 1);
    // The word after the 16 light bytes matches the info word, which shows that the current light
    // was copied after that word was stored.
    EXPECT_EQ(ld32(s + CellState::kCurrentLight + 16), 0x44u + i);
    EXPECT_EQ(ld32(s + CellState::kItem), s) << "reset: the record is its own list item";
  }
  EXPECT_EQ(lds32(kSet + CellSet::kObjectCount), 33);
  // Object 32 is the last of the 33 and carries its own placement index.
  EXPECT_EQ(ld16(object(32) + PackageObject::kPlacementIndex), 32u);
  EXPECT_EQ(lds32(kSet + CellSet::kMaskCount), 2) << "33 objects: two mask words";
  EXPECT_EQ(ld32(ld32(kSet + CellSet::kMaskData) + 4), 0u);
  EXPECT_EQ(lds32(kSet + CellSet::kWords + RecordArray::kCount), 5);
  ASSERT_EQ(records28_->count(), 1u);
  EXPECT_EQ(records28_->call(0).ecx, kSet + CellSet::kRecords28);
  EXPECT_EQ(records28_->call(0).args[0], 7u);
  EXPECT_EQ(lds32(kSet + CellSet::kOwnedCount), 2);
  EXPECT_EQ(ld32(ld32(kSet + CellSet::kOwnedData) + 4), 0u);
}

TEST_F(CellSetTest, TheMaskFollowsTheObjectCount) {
  // 32 objects fill one word exactly: (32 + 31) / 32 = 1. A formula that always added a word would
  // give 2.
  section(1, 32);
  load();
  EXPECT_EQ(lds32(kSet + CellSet::kMaskCount), 1);
  const uint32_t block = ld32(kSet + CellSet::kMaskData);
  // The second load runs on the same set without constructing it again, so the resize meets an
  // existing block and takes its freeing branch.
  section(1, 0);
  call_this(CellSet_Load, kSet, kFile, kId);
  EXPECT_EQ(lds32(kSet + CellSet::kMaskCount), 0);
  EXPECT_EQ(ld32(kSet + CellSet::kMaskData), 0u);
  EXPECT_FALSE(heap_.live(block)) << "0 objects free the mask";
}

TEST_F(CellSetTest, LoadWithoutASectionLeavesTheTablesEmpty) {
  // The ID is not in the root's table, so the load stops at the lookup, before the section is
  // registered. It still removes both arguments.
  EXPECT_EQ(call_this(CellSet_Load, kSet, kFile, 0x06000002u), 8);
  EXPECT_EQ(ld32(kSet + CellSet::kId), 0x06000002u);
  EXPECT_EQ(ld32(kSet + CellSet::kStateData), 0u);
  EXPECT_EQ(register_->count(), 0u);
  // A null file gives root 0 and takes the earlier exit, yet the file word is still stored.
  call_this(CellSet_Load, kSet, 0u, kId);
  EXPECT_EQ(ld32(kSet + CellSet::kFile), 0u);
}

TEST_F(CellSetTest, ResetsClearTheFlagsAndMasks) {
  // 300 cells take the numbers past one byte, so cell 257 gets 257 & 0xFF = 1 in its code. 40
  // objects give two mask words, and mark() writes the second.
  section(300, 40);
  load();
  EXPECT_EQ(ld16(state(257) + CellState::kLocation), 0x0301u) << "only the low byte of the cell";
  auto mark = [&] {
    // Sets the whole byte range from level to request, so both the bytes the frame reset keeps and
    // those it clears start at 1.
    for (uint32_t f = CellState::kLevel; f <= CellState::kRequest; ++f) st8(state(5) + f, 1);
    st32(state(5) + CellState::kChildHead, 9);
    // Offset 28 is the last of the eight mask words, so a fill that stopped short would be
    // noticed.
    st32(kSet + CellSet::kLevelMask + 28, 9);
    st8(kSet + CellSet::kMergeMode, 1);
    st32(ld32(kSet + CellSet::kMaskData) + 4, 9);
  };
  mark();
  call_this(CellSet_ResetFrame, kSet);
  EXPECT_EQ(ld8(state(5) + CellState::kLevel), 1u);
  EXPECT_EQ(ld8(state(5) + CellState::kMark), 1u);
  EXPECT_EQ(ld8(state(5) + CellState::kPendingLevel), 0u);
  EXPECT_EQ(ld8(state(5) + CellState::kRequest), 0u);
  EXPECT_EQ(ld32(state(5) + CellState::kChildHead), 0u);
  EXPECT_EQ(ld32(kSet + CellSet::kLevelMask + 28), 0u);
  EXPECT_EQ(ld8(kSet + CellSet::kMergeMode), 0u);
  EXPECT_EQ(ld32(ld32(kSet + CellSet::kMaskData) + 4), 0u);
  // Dirties the set again, so that the full reset does not start from what the frame reset has
  // already cleared.
  mark();
  call_this(CellSet_Reset, kSet);
  EXPECT_EQ(ld8(state(5) + CellState::kLevel), 0u);
  EXPECT_EQ(ld8(state(5) + CellState::kMark), 0u);
}

TEST_F(CellSetTest, LoadCellSizesTheItemsAndUpdatesTheObjects) {
  // The list is out of numerical order on purpose: the calls must come for object 3 and then 1, as
  // listed.
  section(2, 4, {{1, {3, 1}}});
  load();
  auto& find =
      fake(guest_addr::Package_FindEntry92, "Package_FindEntry92").pops(4).returns(0x560000);
  st8(0x560000 + kCellEntryItemCount, 6);
  auto& update = fake(guest_addr::PackageObject_UpdateBounds, "PackageObject_UpdateBounds").pops(4);
  const uint32_t cell1 = kSection + Section::kCells + SectionCell::kSize;
  EXPECT_EQ(call_this(CellSet_LoadCell, kSet, kRoot, cell1, 1u), 12);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld8(state(1) + CellState::kLoaded), 1u);
  EXPECT_EQ(find.call(0).ecx, kRoot);
  // The entry asked for is the cell's own entry word, which the fixture set to the cell number.
  EXPECT_EQ(find.call(0).args[0], 1u);
  EXPECT_EQ(lds32(state(1) + CellState::kItems + RecordArray::kCount), 6);
  ASSERT_EQ(update.count(), 2u);
  EXPECT_EQ(update.call(0).ecx, object(3));
  EXPECT_EQ(update.call(1).ecx, object(1));
  EXPECT_EQ(update.call(0).args[0], kRoot);

  EXPECT_EQ(call_this(CellSet_LoadCell, kSet, kRoot, cell1, 1u), 12);
  EXPECT_EQ(c.al(), 0u) << "already loaded";
  // The count still stands at 2, so the second call returned before it touched the objects.
  EXPECT_EQ(update.count(), 2u);

  // With no entry the item array is never sized, but the cell is marked and AL is 1 all the same.
  find.returns(0);
  call_this(CellSet_LoadCell, kSet, kRoot, kSection + Section::kCells, 0u);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld8(state(0) + CellState::kLoaded), 1u) << "marked loaded without its entry";
  EXPECT_EQ(lds32(state(0) + CellState::kItems + RecordArray::kCount), 0);
}

TEST_F(CellSetTest, UnloadCellsByEntryState) {
  section(4, 4, {{0, {0}}, {1, {1}}, {2, {2}}, {3, {3}}});
  load();
  // Indexed by cell: 0 and 4 are the two states that unload, 2 and 3 must leave the cell alone.
  const uint32_t entry_states[] = {0, 2, 3, 4};
  fake(guest_addr::Package_GetEntryState84, "Package_GetEntryState84")
      .pops(8)
      .does([&](GuestContext& g, const FakeCall& k) { g.g_eax = entry_states[k.args[0] & 0xFF]; });
  auto& clear = fake(guest_addr::Array104_Clear, "Array104_Clear");
  auto& clear_four = fake(guest_addr::Array104_ClearFour, "Array104_ClearFour");
  std::vector<std::vector<float>> boxes;
  auto& refit = fake(guest_addr::BoxTree_Refit, "BoxTree_Refit")
                    .pops(12)
                    .does([&](GuestContext&, const FakeCall& k) {
                      // The box is a guest stack local of the unload, so its eight floats are
                      // copied during the call; afterwards the memory may be reused.
                      boxes.push_back(floats_at(k.args[2], 8));
                    });
  // Cell 3 is in state 4 but not loaded: released, nothing unloaded.
  EXPECT_EQ(call_this(CellSet_UnloadCells, kSet, kRoot, kSection), 8);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(refit.count(), 0u) << "nothing unloaded: no refit";

  // Cells 0-3 loaded, with two item pairs in cell 0 and an owned object for cell 0.
  for (uint32_t i = 0; i < 4; ++i) st8(state(i) + CellState::kLoaded, 1);
  c.g_ecx = state(0) + CellState::kItems;
  call_this(Array104Array_SetSize, state(0) + CellState::kItems, 2u, 0xFFFFFFFFu);
  const uint32_t owned = 0x570000, owned_table = 0x570100, owned_delete = 0x600100;
  put_vtable(owned_table, {owned_delete});
  put_object(owned, owned_table);
  fake(owned_delete).pops(4);  // its deleting destructor, run by the set's destructor
  // The object sits in slot 1 while its cell is number 0, so using the cell number in place of the
  // slot would miss it.
  st32(ld32(kSet + CellSet::kOwnedData) + 4, owned);
  st32(guest_self_relative(kSection + Section::kCells + SectionCell::kInfo) + CellInfo::kOwnedSlot,
       1);
  st8(owned + kOwnedObjectFlags, 0x01);
  call_this(CellSet_UnloadCells, kSet, kRoot, kSection);
  // Comes from cell 3 in state 4; cell 0 in state 0 would not set it.
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld8(state(0) + CellState::kLoaded), 0u);
  EXPECT_EQ(ld8(state(1) + CellState::kLoaded), 1u) << "state 2: kept";
  EXPECT_EQ(ld8(state(2) + CellState::kLoaded), 1u) << "state 3: kept";
  EXPECT_EQ(ld8(state(3) + CellState::kLoaded), 0u) << "state 4: unloaded";
  EXPECT_EQ(clear.count(), 2u) << "cell 0's two pairs";
  EXPECT_EQ(lds32(state(0) + CellState::kItems + RecordArray::kCount), 2) << "the size stays";
  // The flag is merged into what was there: 0x01 | 0x10 = 0x11.
  EXPECT_EQ(ld8(owned + kOwnedObjectFlags), 0x11u);
  ASSERT_EQ(clear_four.count(), 2u);
  EXPECT_EQ(clear_four.call(0).ecx, object(0) + PackageObject::kParts);
  EXPECT_EQ(clear_four.call(1).ecx, object(3) + PackageObject::kParts);
  // Four refits although only cells 0 and 3 were unloaded: the kept cells' trees are refitted too.
  ASSERT_EQ(refit.count(), 4u) << "every cell's tree";
  EXPECT_EQ(refit.call(2).ecx, kSection);
  EXPECT_EQ(refit.call(2).args[0], kBlocks + 0x200 * 2 + 0x100 + 0x80);
  EXPECT_EQ(refit.call(2).args[1], kRoot);
  // Minimum and maximum are four floats each, with the fourth 0. The fake leaves the box alone, so
  // the first call shows it as the unload prepared it.
  EXPECT_THAT(boxes[0], ::testing::ElementsAre(1e30f, 1e30f, 1e30f, 0, -1e30f, -1e30f, -1e30f, 0));
}

TEST_F(CellSetTest, ACellWithoutAnObjectBlockHasNoObjectsAndNoTree) {
  section(2, 4, {{0, {0}}, {1, {1}}});
  load();
  // Overwrites the link with 0, the form in which a cell has no object block; its list and tree
  // then both read as 0.
  st32(kSection + Section::kCells + SectionCell::kObjectBlock, 0);  // cell 0: no object block
  fake(guest_addr::Package_FindEntry92).pops(4).returns(0);
  auto& update = fake(guest_addr::PackageObject_UpdateBounds, "update").pops(4);
  call_this(CellSet_LoadCell, kSet, kRoot, kSection + Section::kCells, 0u);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(update.count(), 0u);
  fake(guest_addr::Package_GetEntryState84).pops(8).returns(0);
  fake(guest_addr::Array104_ClearFour);
  auto& refit = fake(guest_addr::BoxTree_Refit, "BoxTree_Refit").pops(12);
  // Both entries answer state 0, but only cell 0 was loaded. Unloading it is enough to start the
  // refit pass, which skips its missing tree and reaches that of cell 1.
  call_this(CellSet_UnloadCells, kSet, kRoot, kSection);
  ASSERT_EQ(refit.count(), 1u) << "only cell 1 has a tree";
  EXPECT_EQ(refit.call(0).args[0], kBlocks + 0x200 + 0x100 + 0x80);
}

TEST_F(CellSetTest, DestructorDeletesOwnedObjectsStopsSoundsAndFreesTables) {
  section(2, 3);
  load();
  // The test runs the destructor itself, so the teardown must not run it a second time on the same
  // set.
  loaded_ = false;
  constexpr uint32_t kOwned = 0x570000, kTable = 0x570100, kDelete = 0x600100;
  put_vtable(kTable, {kDelete});
  put_object(kOwned, kTable);
  auto& del = fake(kDelete, "delete").pops(4);
  // Slot 0 stays null and slot 1 holds the object, so exactly one delete is expected from the two
  // slots.
  st32(ld32(kSet + CellSet::kOwnedData) + 4, kOwned);
  auto& stop = fake(guest_addr::SoundList_Stop, "SoundList_Stop").pops(4);
  auto& destroy28 = fake(guest_addr::BlockSetArray_Destroy, "BlockSetArray_Destroy");
  fake(guest_addr::Array104_Clear);
  fake(guest_addr::Array104_ClearFour);
  // Taken before the destructor, which sets the data pointer to 0; the address is needed
  // afterwards to ask the heap about the block.
  const uint32_t states = ld32(kSet + CellSet::kStateData);
  call_this(CellSet_dtor, kSet);
  ASSERT_EQ(del.count(), 1u);
  EXPECT_EQ(del.call(0).args[0], 1u);
  // The destructor frees the owned block without clearing the set's pointer to it, so the test can
  // still read through that pointer and find the fake heap's fill.
  EXPECT_EQ(ld32(ld32(kSet + CellSet::kOwnedData) + 4), 0xDDDDDDDDu)
      << "stored 0, then the block freed";
  // One stop of the common list, eight of the slots and one more of the common list. Call 1 is
  // slot 7 and call 8 is slot 0, which fixes the downward order.
  ASSERT_EQ(stop.count(), 10u);
  EXPECT_EQ(stop.call(0).ecx, kSet + CellSet::kSounds);
  EXPECT_EQ(stop.call(0).args[0], 1u);
  EXPECT_EQ(stop.call(1).ecx, kSet + CellSet::kSlots + 48 * 7);
  EXPECT_EQ(stop.call(8).ecx, kSet + CellSet::kSlots);
  EXPECT_EQ(stop.call(9).ecx, kSet + CellSet::kSounds);
  EXPECT_EQ(stop.call(9).args[0], 0u);
  EXPECT_EQ(destroy28.count(), 1u);
  EXPECT_EQ(ld32(kSet + CellSet::kWords), guest_data::WordArray_vtable);
  EXPECT_EQ(ld32(kSet + CellSet::kWordsData), 0u);
  EXPECT_EQ(ld32(kSet + CellSet::kObjects), guest_data::PackageObjectArray_vtable);
  EXPECT_EQ(ld32(kSet + CellSet::kStates), guest_data::CellStateArray_vtable);
  EXPECT_EQ(ld32(kSet + CellSet::kStateData), 0u);
  EXPECT_FALSE(heap_.live(states));
  EXPECT_EQ(heap_.live_count(), 0) << "every block freed";
}

}  // namespace cell_set_test
