#include <map>
#include <utility>
#include <vector>

#include "title/common/layouts.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/data_packages/asset_manager.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/data_packages/streaming.h"
#include "title/engine/resources/box_tree.h"
#include "title/engine/resources/cell_set.h"
#include "title/engine/resources/record_arrays.h"
#include "title/engine/resources/section.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_world_entities_8.h"
#include "title/symbols/engine_lists.h"

namespace streaming_test {

constexpr uint32_t kMgr = 0x3100000;
constexpr uint32_t kSlots = 0x3110000;
constexpr uint32_t kList = 0x3120000;
constexpr uint32_t kItems = 0x3130000;
constexpr uint32_t kItem = 0x3140000;
constexpr uint32_t kItemCells = 0x3150000;
constexpr uint32_t kPackage = 0x3200000;
constexpr uint32_t kStates = 0x3210000;
constexpr uint32_t kFile = 0x3300000;
constexpr uint32_t kRoot = 0x3310000;
constexpr uint32_t kResident = 0x3320000;
constexpr uint32_t kEntries92 = 0x3330000;
constexpr uint32_t kSection = 0x3400000;
constexpr uint32_t kCellEntry = 0x3500000;
constexpr uint32_t kShapes = 0x3600000;
constexpr uint32_t kPairs = 0x3700000;

uint32_t section_cell(uint32_t k) { return kSection + Section::kCells + SectionCell::kSize * k; }
uint32_t state(uint32_t k) { return kStates + CellState::kSize * k; }
uint32_t section_id(uint32_t n) { return Streaming::kSectionEntryBase + n; }

class StreamingTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    stf32(guest_data::LargeDistanceSentinel, 1e9f);
    stf32(guest_data::FloatFive, 5.0f);
    stf32(guest_data::FloatZero, 0.0f);
    // One package in slot 1, its file loaded, its section with three cells.
    put_words(kSlots, {0, 0, 0, 0, kFile, 0x85000000, 1, kPackage});
    st32(kMgr + AssetManager::kSlots + WordList::kCount, 2);
    st32(kMgr + AssetManager::kSlots + WordList::kData, kSlots);
    put_words(kList, {kPackage});
    st32(kMgr + AssetManager::kPackages + WordList::kCount, 1);
    st32(kMgr + AssetManager::kPackages + WordList::kData, kList);
    st32(kPackage + Package::kFile, kFile);
    st32(kPackage + Package::kCellSet + CellSet::kStateData, kStates);
    st32(kFile + PackageFile::kDataPackage, kRoot);
    st32(kRoot + PackageDataRoot::kResidentSet, kResident);
    st32(kRoot + PackageDataRoot::kCellEntryBase,
         kEntries92 - (kRoot + PackageDataRoot::kCellEntryBase));
    st32(kSection + Section::kCellCount, 3);
    for (uint32_t k = 0; k < 3; ++k) {
      st16(state(k) + CellState::kLocation, static_cast<uint16_t>(0x100 | k));
      st32(section_cell(k) + SectionCell::kStreamEntry, 100 + k);  // own entries, absent
      st32(state(k) + CellState::kItems + RecordArray::kData, kPairs + 0x100 * k);
    }
    // One view item standing in cell 2.
    put_words(kItems, {kItem});
    st32(kMgr + AssetManager::kViewItems + WordList::kCount, 1);
    st32(kMgr + AssetManager::kViewItems + WordList::kData, kItems);
    put_words(kItemCells, {state(2)});
    st32(kItem + ViewItem::kCells0 + WordList::kCount, 1);
    st32(kItem + ViewItem::kCells0 + WordList::kData, kItemCells);

    fake(guest_addr::ResourceObj_GetObject132, "GetSection").returns(kSection);
    fake(guest_addr::AssetManager_ReleaseCellSetObjects, "ReleaseObjects");
    busy_ = &fake(guest_addr::PackageManager_IsBusy, "IsBusy").returns(0);
    fake(guest_addr::PtrArray_AddUnique, "AddUnique")
        .does([this](GuestContext&, const FakeCall& k) {
          uint32_t a = k.args[0], n = ld32(a + WordList::kCount);
          for (uint32_t i = 0; i < n; ++i) {
            if (ld32(ld32(a + WordList::kData) + 4 * i) == k.args[1]) return;
          }
          st32(a + WordList::kData, heap_.realloc(ld32(a + WordList::kData), 4 * (n + 1)));
          st32(ld32(a + WordList::kData) + 4 * n, k.args[1]);
          st32(a + WordList::kCount, n + 1);
          st32(a + WordList::kCapacity, n + 1);
        });
    fake(guest_addr::Package_GetEntryState84, "EntryState")
        .pops(8)
        .does([this](GuestContext& g, const FakeCall& k) {
          EXPECT_EQ(k.ecx, kRoot);
          auto it = states_.find(k.args[0]);
          g.g_eax = it == states_.end() ? 0 : it->second;
        });
    advance_ = &fake(guest_addr::PackageEntry_AdvanceState, "Advance").pops(4);
    request_ = &fake(guest_addr::DataPackage_EnsurePart, "Request").pops(12);
    unload_ = &fake(guest_addr::CellSet_UnloadCells, "UnloadCells").pops(8).returns(0);
    load_cell_ = &fake(guest_addr::CellSet_LoadCell, "LoadCell").pops(12).returns(0);
    find92_ = &fake(guest_addr::Package_FindEntry92, "FindEntry92").pops(4).returns(0);
    refit_ = &fake(guest_addr::BoxTree_Refit, "Refit").pops(12);
    clear_ = &fake(guest_addr::Array104_Clear, "Array104Clear");
  }
  void run(uint32_t mode) { EXPECT_EQ(call_this(AssetManager_UpdateStreaming, kMgr, mode), 4); }
  std::vector<std::pair<uint32_t, uint32_t>> requests() {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const FakeCall& k : request_->calls()) out.emplace_back(k.args[0], k.args[2]);
    return out;
  }
  uint32_t resident(uint32_t w) { return ld32(kResident + ResidentEntrySet::kBits + 4 * w); }
  // A resident cell 0 whose entry streams `n` objects with spheres at x = 10 i, radius 1.
  void streamed_cell(uint32_t n) {
    states_[100] = 3;
    find92_->returns(kCellEntry);
    st8(kCellEntry + CellEntry::kStreamed, 1);
    st8(kCellEntry + CellEntry::kDependentCount, static_cast<uint8_t>(n));
    for (uint32_t j = 0; j < n; ++j) {
      uint32_t o = kCellEntry + CellEntry::kDependents + CellEntry::kDependentSize * j;
      st32(o + CellDependent::kEntryIndex, j);
      put_floats(o + CellDependent::kCentre, {10.0f * j, 0, 0, 1});
      st16(kEntries92 + 16 * j + CellEntry::kLoadIndex, static_cast<uint16_t>(0x8000 | (200 + j)));
    }
  }
  // The view item's one shape, touching every cell box: its nearest point to x is x clamped to
  // [-1, 1] (y = z = 0), its size `size`.
  void one_shape(double size) {
    st32(kItem + ViewItem::kShapes + WordList::kCount, 1);
    st32(kItem + ViewItem::kShapes + WordList::kData, kShapes);
    fake(guest_addr::Shape_GetBox, "ShapeBox").pops(8);
    fake(guest_addr::PackedBox_OverlapsBoundingBox, "Overlaps").pops(4).returns(1);
    fake(guest_addr::Shape_ClosestPointToPoint, "Nearest")
        .pops(8)
        .does([this](GuestContext&, const FakeCall& k) {
          float x = ldf32(k.args[0]);
          put_floats(k.args[1], {x < -1 ? -1.0f : x > 1 ? 1.0f : x, 0, 0, 0});
        });
    fake(guest_addr::Shape_GetSize, "ShapeSize").does([size](GuestContext& g, const FakeCall&) {
      g.fpush(size);
    });
  }
  std::map<uint32_t, uint32_t> states_;
  FakeGuestFunction *busy_, *advance_, *request_, *unload_, *load_cell_, *find92_, *refit_, *clear_;
};

TEST_F(StreamingTest, NeededEntriesAreLoadedAndTheOthersReleased) {
  put_words(section_cell(2) + SectionCell::kNeededEntries, {1u << 5, 1u << 8, 0, 0});  // 5, 40
  st32(section_cell(2) + SectionCell::kStreamEntry, 5);
  put_words(kResident + ResidentEntrySet::kBits, {1u << 3, 0, 0, 0});
  states_[section_id(3)] = 3;
  run(1);
  ASSERT_EQ(advance_->count(), 1u);
  EXPECT_EQ(advance_->call(0).args[0], section_id(3));
  // The cell's own entry first (its bit left clear until resident), then the rest in order.
  EXPECT_EQ(requests(), (std::vector<std::pair<uint32_t, uint32_t>>{{section_id(5), 0x7FFFFFFE},
                                                                    {section_id(40), 0x7FFFFFFE}}));
  EXPECT_EQ(request_->call(0).args[1], 1u);
  EXPECT_EQ(resident(0), 1u << 3);  // still set while entry 3 is not reported absent
  EXPECT_EQ(resident(1), 1u << 8);
  EXPECT_EQ(unload_->call(0).ecx, kPackage + Package::kCellSet);
  EXPECT_EQ(unload_->call(0).args[1], kSection);
  // Next call: entry 5 resident is only marked; entry 3 gone clears its bit.
  states_[section_id(3)] = 0;
  states_[section_id(5)] = 3;
  request_->clear();
  run(1);
  EXPECT_TRUE(requests().empty());
  EXPECT_EQ(resident(0), 1u << 5);
}

TEST_F(StreamingTest, ModeZeroOnlyClearsEntriesFoundAbsent) {
  put_words(section_cell(2) + SectionCell::kNeededEntries, {1u << 5, 0, 0, 0});
  put_words(kResident + ResidentEntrySet::kBits, {(1u << 3) | (1u << 4), 0, 0, 1u << 31});
  states_[section_id(4)] = 2;
  run(0);
  EXPECT_EQ(advance_->count(), 0u);
  EXPECT_TRUE(requests().empty());
  EXPECT_EQ(resident(0), 1u << 4);
  EXPECT_EQ(resident(3), 0u);
  EXPECT_EQ(unload_->count(), 0u);
}

TEST_F(StreamingTest, ABusyUnloadOrPackageManagerHoldsTheRequests) {
  put_words(section_cell(2) + SectionCell::kNeededEntries, {1u << 5, 1u << 8, 0, 0});
  st32(section_cell(2) + SectionCell::kStreamEntry, 5);
  unload_->returns(1);
  run(1);
  EXPECT_TRUE(requests().empty());
  unload_->returns(0);
  busy_->returns(1);
  states_[section_id(5)] = 3;
  run(1);
  EXPECT_TRUE(requests().empty());
  EXPECT_EQ(resident(0), 1u << 5);  // found resident: marked even while busy
  EXPECT_EQ(resident(1), 0u);
}

TEST_F(StreamingTest, WithoutShapesTheFirstAbsentObjectIsThePackagesCandidate) {
  streamed_cell(2);
  load_cell_->returns(1);
  st32(section_cell(1) + SectionCell::kObjectBlock, 0x100);
  st32(section_cell(1) + SectionCell::kObjectBlock + 0x100 + CellObjects::kTree, 0x40);
  run(0);
  EXPECT_EQ(load_cell_->call(0).args[0], kRoot);
  EXPECT_EQ(load_cell_->call(0).args[2], 0u);
  EXPECT_EQ(requests(), (std::vector<std::pair<uint32_t, uint32_t>>{{200, 0x7FFFFFFE}}));
  EXPECT_EQ(ld32(state(0) + CellState::kLoadedItems), 1u);
  ASSERT_EQ(refit_->count(), 1u);  // only the cell with an object block
  EXPECT_EQ(refit_->call(0).ecx, kSection);
  EXPECT_EQ(refit_->call(0).args[0], section_cell(1) + SectionCell::kObjectBlock + 0x148);
  EXPECT_EQ(refit_->call(0).args[1], kRoot);
}

TEST_F(StreamingTest, ShapesRequestTouchedObjectsAtOnceAndReleaseFarOnes) {
  streamed_cell(3);
  // One shape: its nearest point is the given x clamped to [-1, 1]; reach 2.
  one_shape(2.0);
  // Objects at x = 0 (inside: dmin < 0), 10 (d = 8: beyond reach 2 + margin 5: released), 20.
  states_[201] = 3;  // resident: released
  run(0);
  EXPECT_EQ(requests(), (std::vector<std::pair<uint32_t, uint32_t>>{{200, 0}}));
  EXPECT_EQ(request_->call(0).args[1], 0u);
  ASSERT_EQ(advance_->count(), 1u);  // object 2 is absent: only its bit is cleared
  EXPECT_EQ(advance_->call(0).args[0], 201u);
  EXPECT_EQ(clear_->call(0).ecx, kPairs + Array104::kSize * 1);
  EXPECT_EQ(ld32(state(0) + CellState::kLoadedItems) & 1u, 1u);
}

// The shape's size plus the margin K1 stays on the x87 stack before it is taken from d. A shape of
// size 0.3f: 5 + 0.3f is 5.30000001192 exactly and 5.30000019073 (0x40A9999A) at 24 bits. An
// object at d = 0x40A9999A from it (centre x = 7.3000002f, radius 1, the shape's nearest point at
// x = 1) lies beyond the margin by 1.8e-7 at 0x037F and is released; at 0x007F it lies on it and
// stays. Worked out with exact fractions.
TEST_F(StreamingTest, MarginAtEachPrecision) {
  streamed_cell(2);
  st32(kCellEntry + CellEntry::kDependents + CellEntry::kDependentSize + CellDependent::kCentre,
       0x40E9999A);
  one_shape(static_cast<double>(0.3f));
  states_[201] = 3;
  const std::pair<uint32_t, size_t> cases[] = {{0x037F, 1}, {0x007F, 0}};
  for (const auto& [cw, released] : cases) {
    const size_t before = advance_->count();
    c.g_fpu_cw = cw;
    run(0);
    EXPECT_EQ(advance_->count() - before, released) << std::hex << cw;
  }
}

}  // namespace streaming_test
