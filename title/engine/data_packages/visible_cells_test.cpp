/*
 * Tests the walks that decide which cells of a package are visible, running the guest functions
 * over hand-built guest memory. The fixture lays out one package with a section, cells, links and
 * portals, and replaces mask merging and portal projection with fakes, so each test chooses which
 * portals are on screen and where. A test first describes its links and rectangles, then calls a
 * walk, and finally reads the result back from the cell states and the linked lists the walk
 * threaded through them.
 */
#include <map>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/data_packages/asset_manager.h"
#include "title/engine/data_packages/package_viewer.h"
#include "title/engine/lists/lists.h"
#include "title/engine/resources/box_tree.h"
#include "title/engine/resources/cell_set.h"
#include "title/engine/resources/record_arrays.h"
#include "title/engine/resources/section.h"
#include "title/engine/scene_base/draw_helpers.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"

namespace visible_cells_test {

constexpr uint32_t kMgr = 0x1000000;
constexpr uint32_t kSlots = 0x1010000;
constexpr uint32_t kList = 0x1020000;
constexpr uint32_t kPackage = 0x1100000;
constexpr uint32_t kStates = 0x1200000;
constexpr uint32_t kSection = 0x1300000;
constexpr uint32_t kLinks = 0x1400000;    // each cell's links 0x100 apart
constexpr uint32_t kPortals = 0x1500000;  // PortalRecords
constexpr uint32_t kRect = 0x1600000;

// Cell k has two records, its changing state here and its section data in cell(k); both use the
// same index k.
uint32_t state(uint32_t k) { return kStates + CellState::kSize * k; }
uint32_t cell(uint32_t k) { return kSection + Section::kCells + SectionCell::kSize * k; }
uint32_t portal(uint32_t i) { return kPortals + PortalRecord::kSize * i; }

// One link as a test writes it. A nonzero further says the next link belongs to the same group, so
// {1, 0, 1}, {1, 1, 0} reaches cell 1 through portals 0 and 1 together.
struct Link {
  int16_t neighbour;
  int16_t portal;
  uint8_t further;
};

class VisibleCellsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Two slots of four words each. Slot 0 stays empty and slot 1 holds the package, which is why
    // locations in these tests have 1 in their high byte.
    put_words(kSlots, {0, 0, 0, 0, 0, 0, 1, kPackage});
    st32(kMgr + AssetManager::kSlots + WordList::kCount, 2);
    st32(kMgr + AssetManager::kSlots + WordList::kData, kSlots);
    put_words(kList, {kPackage});
    st32(kMgr + AssetManager::kPackages + WordList::kCount, 1);
    st32(kMgr + AssetManager::kPackages + WordList::kData, kList);
    st8(kPackage + Package::kActive, 1);
    st32(kPackage + Package::kCellSet + CellSet::kStateData, kStates);
    // The section stores its portal table as an offset from the field itself, so the field's own
    // address is subtracted; links() does the same for link lists.
    st32(kSection + Section::kPortals, kPortals - (kSection + Section::kPortals));
    // A location packs the slot in the high byte and the cell in the low byte: cell 2 becomes
    // 0x102.
    for (uint32_t k = 0; k < 8; ++k)
      st16(state(k) + CellState::kLocation, static_cast<uint16_t>(0x100 | k));
    fake(guest_addr::ResourceObj_GetObject132, "GetSection").returns(kSection);
    // The fake removes its own two arguments, 8 bytes, from the guest stack. The pointer is kept
    // so that tests can inspect the recorded calls.
    merge_ = &fake(guest_addr::CellSet_MergeMask, "MergeMask").pops(8);
    // Portal i projects to rects_[i] when it has one.
    project_ = &fake(guest_addr::Portal_ProjectToScreenRect, "Project")
                    .pops(16)
                    .does([this](GuestContext& g, const FakeCall& k) {
                      // Reverses portal(): the record's distance from the table start, divided by
                      // the record size, gives the key into rects_.
                      uint32_t i = (k.args[0] - kPortals) / PortalRecord::kSize;
                      auto it = rects_.find(i);
                      g.g_eax = it == rects_.end() ? 0 : 1;
                      if (it != rects_.end()) {
                        for (uint32_t f = 0; f < 6; ++f) stf32(k.args[3] + 4 * f, it->second[f]);
                      }
                    });
  }
  // Writes cell k's links into its own 0x100-byte block, so a longer list would run into the next
  // cell's. It also overwrites the channel mask, with 0 by default, so a mask set separately must
  // come after this call.
  void links(uint32_t k, std::vector<Link> list, uint32_t channels = 0) {
    uint32_t at = kLinks + 0x100 * k;
    for (uint32_t i = 0; i < list.size(); ++i) {
      st16(at + CellLink::kSize * i + CellLink::kNeighbour,
           static_cast<uint16_t>(list[i].neighbour));
      st16(at + CellLink::kSize * i + CellLink::kPortal, static_cast<uint16_t>(list[i].portal));
      st8(at + CellLink::kSize * i + CellLink::kFurther, list[i].further);
    }
    st32(cell(k) + SectionCell::kLinkCount, static_cast<uint32_t>(list.size()));
    st32(cell(k) + SectionCell::kLinks, at - (cell(k) + SectionCell::kLinks));
    st32(cell(k) + SectionCell::kChannelMask, channels);
  }
  // Collects node addresses from the head along the next pointers until a zero. The tests compare
  // them with state(k) directly because the list node sits at the start of each cell state.
  std::vector<uint32_t> chain(uint32_t list) {
    std::vector<uint32_t> out;
    for (uint32_t n = ld32(list + List::kHead); n != 0; n = ld32(n + ListNode::kNext))
      out.push_back(n);
    return out;
  }
  // Portals without an entry here count as off screen: the projection fake returns 0 and leaves
  // the output rectangle untouched.
  std::map<uint32_t, std::vector<float>> rects_;
  FakeGuestFunction *merge_, *project_;
};

TEST_F(VisibleCellsTest, VisibleNeighboursJoinTheTreeWithTheUnionOfTheirPortals) {
  // Cell 0: cell 1 through portals 0 and 1 (a group of two), cell 2 through portal 2 (off
  // screen), cell 3 through portal 3 (hidden by the package's cell mask).
  links(0, {{1, 0, 1}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}});
  links(1, {});
  rects_[0] = {10, 10, 20, 20, 5, 6};
  rects_[1] = {15, 5, 30, 18, 4, 7};
  rects_[3] = {0, 0, 1, 1, 0, 0};
  // Bit 3 hides cell 3. Portal 3 still has a rectangle, so only the mask can keep that cell out.
  st32(kPackage + Package::kCellSet + CellSet::kLevelMask, 1u << 3);
  c.call_this(kTestReturn, List_PushBackItem, kMgr + AssetManager::kVisibleCells, state(0),
              state(0));
  put_floats(kRect, {0, 0, 640, 480, 0, 0});
  // The last argument is the depth: cell 0 is marked with level 1 and the neighbour it finds with
  // level 2.
  EXPECT_EQ(call_this(AssetManager_WalkCellPortals, kMgr, kPackage, state(0), kRect, 1u), 16);
  EXPECT_EQ(floats_at(state(0) + CellState::kViewBounds, 4), (std::vector<float>{0, 0, 640, 480}));
  EXPECT_EQ(ld8(state(0) + CellState::kPendingLevel), 1);
  EXPECT_EQ(merge_->call(0).args[0], cell(0) + SectionCell::kCellMask);
  EXPECT_EQ(merge_->call(0).args[1], 0u);
  EXPECT_EQ(chain(kMgr + AssetManager::kVisibleCells), (std::vector<uint32_t>{state(0), state(1)}));
  EXPECT_EQ(ld8(state(1) + CellState::kPendingLevel), 2);
  // The union takes the smaller left and top, 10 and 5, the larger right and bottom, 30 and 20,
  // then the smaller fifth value, 4, and the larger sixth, 7.
  EXPECT_EQ(floats_at(state(1) + CellState::kViewBounds, 6),
            (std::vector<float>{10, 5, 30, 20, 4, 7}));
  // The hidden cell is rejected before its portal is projected, so portal 3 adds no call.
  EXPECT_EQ(project_->count(), 3u);  // portals 0, 1 and 2
  EXPECT_EQ(ld8(state(2) + CellState::kPendingLevel), 0);
}

TEST_F(VisibleCellsTest, ChildrenAreOrderedByDepthAndTheWalkStopsAtSixteen) {
  links(0, {{1, 0, 0}, {2, 1, 0}, {3, 2, 0}});
  links(1, {});
  links(2, {});
  links(3, {});
  // The fifth value orders the children. Against cell 5 at 4, only cell 2 at 3 is nearer; cells 1
  // and 3, at 5 and 9, are not.
  rects_[0] = {0, 0, 1, 1, 5, 5};
  rects_[1] = {0, 0, 1, 1, 3, 3};
  rects_[2] = {0, 0, 1, 1, 9, 9};
  c.call_this(kTestReturn, List_PushBackItem, kMgr + AssetManager::kVisibleCells, state(0),
              state(0));
  // Cell 0 already has a child, cell 5, at depth 4.
  stf32(state(5) + CellState::kViewBounds + ScreenRect::kNear, 4.0f);
  c.call_this(kTestReturn, List_PushBackItem, state(0) + CellState::kChildHead, state(5), state(5));
  put_floats(kRect, {0, 0, 640, 480, 0, 0});
  // Starting at depth 15 puts the neighbours at 16, where the walk stops.
  call_this(AssetManager_WalkCellPortals, kMgr, kPackage, state(0), kRect, 15u);
  // Cell 2 (nearer than cell 5) is linked in front of it (the list's head stays as the node
  // insertion leaves it); cells 1 and 3 follow cell 0 in reverse order of finding.
  EXPECT_EQ(ld32(state(5) + ListNode::kPrevious), state(2));
  EXPECT_EQ(ld32(state(2) + ListNode::kNext), state(5));
  EXPECT_EQ(chain(kMgr + AssetManager::kVisibleCells),
            (std::vector<uint32_t>{state(0), state(3), state(1)}));
  EXPECT_EQ(ld8(state(1) + CellState::kPendingLevel), 0);  // depth 16: linked, not walked
}

TEST_F(VisibleCellsTest, TheViewPointWalkGoesFourLevelsAndTriggersNewChannels) {
  // A chain 0 - 1 - 2 - 3 - 4 through open portals; cell 1 adds channel 1, cell 2 none new.
  for (uint32_t k = 0; k < 4; ++k)
    links(k, {{static_cast<int16_t>(k + 1), static_cast<int16_t>(k), 0}});
  links(4, {});
  // Set after links(), which would have cleared it. Cell 2 carries the same bit as cell 1, so it
  // brings nothing new and the trigger is expected only once.
  st32(cell(1) + SectionCell::kChannelMask, 1);
  st32(cell(2) + SectionCell::kChannelMask, 1);
  st8(portal(3) + PortalRecord::kFlags, 0);
  auto& trigger = fake(guest_addr::CellSet_TriggerSounds, "Trigger").pops(20);
  fake(guest_addr::ShapeQuery_Run, "Distance").pops(8).does([](GuestContext& g, const FakeCall&) {
    g.fpush(2.0);
  });
  stf32(guest_data::Float_338B44, 1e9f);
  EXPECT_EQ(call_this(AssetManager_WalkPortals, kMgr, kPackage, state(0), 0u, 0u), 16);
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(ld8(state(k) + CellState::kRequest), 1) << k;
  EXPECT_EQ(ld8(state(4) + CellState::kRequest), 0);  // reached at depth 4: linked only
  EXPECT_EQ(chain(state(3) + CellState::kChildHead), std::vector<uint32_t>{state(4)});
  EXPECT_EQ(chain(state(0) + CellState::kChildHead), std::vector<uint32_t>{state(1)});
  ASSERT_EQ(trigger.count(), 1u);
  EXPECT_EQ(trigger.call(0).ecx, kPackage + Package::kCellSet);
  EXPECT_EQ(trigger.call(0).args[1], portal(0));
  // The location of cell 1, the first cell to add a channel, entered through portal 0.
  EXPECT_EQ(trigger.call(0).args[2], 0x101u);
  EXPECT_EQ(trigger.call(0).args[3], 1u);
  EXPECT_EQ(trigger.call(0).args[4], 2u);
  // A closed portal stops the walk there.
  for (uint32_t k = 0; k < 5; ++k) st8(state(k) + CellState::kRequest, 0);
  // Portal 1 joins cells 1 and 2. The request bytes were cleared above because the first walk left
  // cell 2's at 1, which would hide the effect of closing it.
  st8(portal(1) + PortalRecord::kFlags, PortalRecord::kSpecial);
  call_this(AssetManager_WalkPortals, kMgr, kPackage, state(0), 0u, 0u);
  EXPECT_EQ(ld8(state(2) + CellState::kRequest), 0);
}

TEST_F(VisibleCellsTest, TheViewerCellStartsAWalkOverTheWholeScreen) {
  constexpr uint32_t kItem = 0x1700000, kRenderer = 0x1710000, kVtable = 0x1720000;
  stf32(guest_data::FloatOne, 1.0f);
  st32(guest_data::RendererObject, kRenderer);
  // The renderer's virtual call goes through the ninth entry, index 8, so eight zero entries come
  // first.
  put_vtable(kVtable, {0, 0, 0, 0, 0, 0, 0, 0, 0x1730000});
  put_object(kRenderer, kVtable);
  fake(0x1730000, "ReloadWorld");
  st16(kRenderer + ViewerRenderer::kScreenWidth, 640);
  st16(kRenderer + ViewerRenderer::kScreenHeight, 480);
  fake(guest_addr::AssetManager_LocatePoint, "Locate")
      .pops(8)
      .does([](GuestContext&, const FakeCall& k) { st16(k.args[0], 0x0102); });
  links(2, {});
  EXPECT_EQ(call_this(AssetManager_AddViewerCell, kMgr, kItem), 4);
  EXPECT_EQ(chain(kMgr + AssetManager::kVisibleCells), std::vector<uint32_t>{state(2)});
  // Starting from the viewer passes 1 as the second merge argument, where the direct portal walk
  // in the first test passes 0.
  EXPECT_EQ(merge_->call(0).args[1], 1u);
  // The starting rectangle comes from the renderer's 640 by 480 screen size, with both depth
  // values at 0.
  EXPECT_EQ(floats_at(state(2) + CellState::kViewBounds, 6),
            (std::vector<float>{0, 0, 640, 480, 0, 0}));
  EXPECT_EQ(ld8(state(2) + CellState::kPendingLevel), 1);
  EXPECT_EQ(ld8(guest_data::DrawMatrixDirty), 1);
}

}  // namespace visible_cells_test
