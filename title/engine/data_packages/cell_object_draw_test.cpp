/*
 * Runs the cell object draw against a small set of guest records, with fakes standing in for the
 * section and environment lookups, the global parameter step and the manager's two virtual
 * methods. The fixture links one manager, package, section, cell record and object, so each test
 * changes only the field it is about. Results are read from the fakes' recorded calls and from
 * guest memory after the draw. The tests cover creation on first use, placement with and without
 * following the viewer, and the early exits that draw nothing.
 */
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/engine/data_packages/asset_manager.h"
#include "title/engine/data_packages/render_params.h"
#include "title/engine/resources/box_tree.h"
#include "title/engine/resources/cell_set.h"
#include "title/engine/resources/record_arrays.h"
#include "title/engine/resources/section.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/vector_maths/effect_instance.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"

namespace cell_object_draw_test {

constexpr uint32_t kMgr = 0x1000000;
constexpr uint32_t kMgrVtable = 0x1000800;
constexpr uint32_t kCreateFn = 0x1001000, kDrawFn = 0x1001010;
constexpr uint32_t kList = 0x1010000;
constexpr uint32_t kPackage = 0x1100000;
constexpr uint32_t kObjects = 0x1110000;  // the package's cell-object array
constexpr uint32_t kSection = 0x1200000;
constexpr uint32_t kIds = 0x1210000;
constexpr uint32_t kRecord = 0x1220000;
constexpr uint32_t kState = 0x1300000;
constexpr uint32_t kItem = 0x1310000;
constexpr uint32_t kObject = 0x1400000;

class CellObjectDrawTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    put_object(kMgr, kMgrVtable);
    // The position in this list is the virtual slot: creation sits at 4 and drawing at 6, which
    // the manager's slot constants have to match.
    put_vtable(kMgrVtable, {0, 0, 0, 0, kCreateFn, 0, kDrawFn});
    put_words(kList, {kPackage});
    st32(kMgr + AssetManager::kPackages + WordList::kCount, 1);
    st32(kMgr + AssetManager::kPackages + WordList::kData, kList);
    st32(kPackage + Package::kCellSet + CellSet::kOwnedData, kObjects);
    // The field holds a distance from its own address, so the list's address is stored minus the
    // field's.
    st32(kSection + Section::kCellObjectIds, kIds - (kSection + Section::kCellObjectIds));
    put_words(kIds, {0x30000001, 0x30000002});
    // Owned slot 1 rather than 0, so a lookup that ignored the index would pick the wrong ID and
    // the wrong array entry.
    st32(kRecord + CellInfo::kOwnedSlot, 1);
    // Only the package list is filled in, not the slot table, so the lookup has to reach the
    // package through its fallback to the first one.
    st16(kState + CellState::kLocation, 0x0003);
    put_floats(kState + CellState::kCurrentLight, {1, 2, 3, 4});
    st32(kState + CellState::kCurrentColour, 0x11223344);
    st8(kState + CellState::kCurrentFlag, 1);
    put_floats(kItem, {100, 200, 300, 1});
    // Each element has its own value, 10 plus its index, so element 12, the translation's x, is
    // 22.
    for (uint32_t k = 0; k < 16; ++k) stf32(kObject + SceneNode::kWorld + 4 * k, 10.0f + k);
    // Two bits are set so the test can tell clearing one flag from clearing the whole byte: 0x11
    // must become 0x01.
    st8(kObject + TreeNode::kFlags, 0x11);
    st8(kObject + SceneNode::kWorldValid, 1);
    fake(guest_addr::ResourceObj_GetObject132, "GetSection").returns(kSection);
    fake(guest_addr::ResourceObj_GetEntryData, "GetEnvironment").pops(4).returns(kRecord);
    create_ = &fake(kCreateFn, "Create").pops(12).returns(kObject);
    // The values are copied during the call because the parameter block is a local of the draw and
    // does not outlive it.
    apply_ = &fake(guest_addr::RenderParams_ApplyGlobal, "ApplyGlobal")
                  .does([this](GuestContext&, const FakeCall& k) {
                    params_ = floats_at(k.args[0], 4);
                    value_ = ld16(k.args[0] + RenderParams::kLevel);
                  });
    // The placement is a local of the draw as well, so its 16 floats are taken here.
    draw_ = &fake(kDrawFn, "Draw").pops(16).does([this](GuestContext&, const FakeCall& k) {
      placement_ = floats_at(k.args[1], 16);
    });
  }
  // The expected 8 is the size of the two popped arguments, checked on each draw, early exits
  // included.
  void draw() { EXPECT_EQ(call_this(AssetManager_DrawCellObject, kMgr, kItem, kState), 8); }
  std::vector<float> params_, placement_;
  uint32_t value_ = 0;
  FakeGuestFunction *create_, *apply_, *draw_;
};

TEST_F(CellObjectDrawTest, TheObjectIsCreatedOnceLitAndDrawnInPlace) {
  draw();
  ASSERT_EQ(create_->count(), 1u);
  EXPECT_EQ(create_->call(0).args[0], kPackage);
  // The second ID of the list, from owned slot 1.
  EXPECT_EQ(create_->call(0).args[1], 0x30000002u);
  EXPECT_EQ(create_->call(0).args[2], kState);
  EXPECT_EQ(ld32(kObjects + 4), kObject);
  EXPECT_EQ(params_, (std::vector<float>{1, 1, 1, 1}));
  EXPECT_EQ(value_, 0x7FFFu);
  EXPECT_EQ(floats_at(guest_data::CurrentCellEnvironment + CellEnvironment::kValues, 4),
            (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(ld32(guest_data::CurrentCellEnvironment), 0x11223344u);
  EXPECT_EQ(ld8(guest_data::CurrentCellEnvironment + CellEnvironment::kFlag), 1);
  EXPECT_EQ(ld8(kObject + TreeNode::kFlags), 0x01);  // no longer hidden
  EXPECT_EQ(ld8(kObject + SceneNode::kWorldValid), 0);
  EXPECT_EQ(draw_->call(0).ecx, kMgr);
  EXPECT_EQ(draw_->call(0).args[0], kObject);
  EXPECT_EQ(draw_->call(0).args[3], kState);
  ASSERT_EQ(placement_.size(), 16u);  // the draw's placement, as the draw was given it
  EXPECT_EQ(placement_[12], 22.0f);   // the object's own translation
  // The array entry is filled now, so this draw must reuse the object and leave the creation count
  // at 1.
  draw();
  EXPECT_EQ(create_->count(), 1u);
  // Following the viewer: its x and z at the record's height.
  st8(kRecord + CellInfo::kEnvironmentFlags, CellInfo::kFollowsViewer);
  stf32(kRecord + CellInfo::kFollowHeight, 7.0f);
  draw();
  // The viewer's own height of 200 must not appear; y comes from the record.
  EXPECT_EQ(std::vector<float>(placement_.begin() + 12, placement_.end()),
            (std::vector<float>{100, 7, 300, 1}));
}

// A failed creation must leave the array entry 0, draw nothing and not be remembered, so two draws
// make two requests.
TEST_F(CellObjectDrawTest, AFactoryWithoutObjectIsAskedAgainNextTime) {
  create_->returns(0);
  draw();
  draw();
  EXPECT_EQ(create_->count(), 2u);
  EXPECT_EQ(draw_->count(), 0u);
  EXPECT_EQ(ld32(kObjects + 4), 0u);
  // With no section the draw ends before it reaches the factory, so the count stays at 2.
  fake(guest_addr::ResourceObj_GetObject132, "GetSection").returns(0);
  draw();
  EXPECT_EQ(create_->count(), 2u);
}

}  // namespace cell_object_draw_test
