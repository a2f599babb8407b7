/*
 * Runs AssetManager_DrawSceneObjects over a manager laid out by hand in guest memory and checks
 * which objects reach their virtual Draw, in what order and under which global state. The fixture
 * builds one package with four cell states and puts fakes in place of drawing, light selection and
 * culling; a test then appends objects to list 0, adjusts flags or fakes, and runs the pass once.
 * The Draw fake samples the globals during the pass, because the visit mode is put back
 * afterwards.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/data_packages/asset_manager.h"
#include "title/engine/data_packages/render_params.h"
#include "title/engine/lists/lists.h"
#include "title/engine/resources/box_tree.h"
#include "title/engine/resources/cell_set.h"
#include "title/engine/resources/record_arrays.h"
#include "title/engine/resources/section.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"

namespace scene_object_draw_test {

constexpr uint32_t kMgr = 0x1000000;
constexpr uint32_t kHeads = 0x1010000;
constexpr uint32_t kList = 0x1020000;
constexpr uint32_t kPackage = 0x1100000;
constexpr uint32_t kStates = 0x1110000;
constexpr uint32_t kSection = 0x1120000;
constexpr uint32_t kObjects = 0x1200000;  // 0x200 apart
constexpr uint32_t kVtable = 0x1300000;
constexpr uint32_t kDrawFn = 0x1300100;
constexpr uint32_t kLighting = 0x1400000;

uint32_t object(uint32_t i) { return kObjects + 0x200 * i; }
uint32_t state(uint32_t k) { return kStates + CellState::kSize * k; }

class SceneObjectDrawTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    st32(kMgr + AssetManager::kObjectHeads, kHeads);
    st32(kMgr + AssetManager::kLighting, kLighting);
    // Two slots of four words each: slot 0 is empty and slot 1 ends in the package. The location
    // codes below have 1 in the high byte and the cell number in the low byte, so 0x0102 means
    // cell 2.
    put_words(kList + 0x100, {0, 0, 0, 0, 0, 0, 1, kPackage});
    st32(kMgr + AssetManager::kSlots + WordList::kCount, 2);
    st32(kMgr + AssetManager::kSlots + WordList::kData, kList + 0x100);
    put_words(kList, {kPackage});
    st32(kMgr + AssetManager::kPackages + WordList::kCount, 1);
    st32(kMgr + AssetManager::kPackages + WordList::kData, kList);
    st32(kPackage + Package::kCellSet + CellSet::kStateData, kStates);
    // Each cell gets a colour that identifies it: a draw that records 0x102 ran with the state of
    // cell 2 loaded.
    for (uint32_t k = 0; k < 4; ++k) st32(state(k) + CellState::kCurrentColour, 0x100 + k);
    // Draw is virtual slot 9, after nine empty entries.
    put_vtable(kVtable, {0, 0, 0, 0, 0, 0, 0, 0, 0, kDrawFn});
    draw_ = &fake(kDrawFn, "Draw").pops(8).does([this](GuestContext&, const FakeCall& k) {
      modes_.push_back(ld32(guest_data::VisitMode));
      colours_.push_back(ld32(guest_data::CurrentCellEnvironment));
      EXPECT_EQ(k.args[1], kMgr + AssetManager::kRenderParams);
    });
    select_ = &fake(guest_addr::LightPool_SelectLeaf, "SelectCell").pops(4);
    cull_ = &fake(guest_addr::Box_TransformCornersCull, "Cull").returns(1);
    fake(guest_addr::SceneObject_SetBoundsFromAttachments, "Bounds").pops(4);
  }
  // Object i in list 0 with its code, mode and flags.
  void add(uint32_t i, uint16_t code, uint8_t mode = 0, uint16_t flags = NodeFlags::kActive) {
    uint32_t o = object(i);
    put_object(o, kVtable);
    st16(o + SceneObject::kLocationCode, code);
    st8(o + SceneObject::kCullMode, mode);
    // A marker value: finding it after the pass means that the byte was not written.
    st8(o + SceneObject::kVisibility, 0x77);
    st16(o + TreeNode::kFlags, flags);
    // Appended directly, without the priority sort, so objects are visited in the order of the add
    // calls.
    c.call_this(kTestReturn, List_Append, kHeads, o + TreeNode::kListNode);
  }
  // The result is the number of argument bytes popped; the pass takes none.
  void draw_all() { EXPECT_EQ(call_this(AssetManager_DrawSceneObjects, kMgr), 0); }
  std::vector<uint32_t> drawn() {
    std::vector<uint32_t> out;
    for (const FakeCall& k : draw_->calls()) out.push_back(k.ecx);
    return out;
  }
  FakeGuestFunction *draw_, *select_, *cull_;
  std::vector<uint32_t> modes_, colours_;
};

TEST_F(SceneObjectDrawTest, LightValuesLoadWhenTheCellChangesAndPassMarksSetTheFlags) {
  add(0, 0x0101);
  add(1, 0x0101);
  add(2, 0x0102);
  add(3, 0x0101);
  add(4, 0x0101, 0, NodeFlags::kActive | NodeFlags::kDelete);  // hidden: skipped
  add(5, 0x0101, 0, 0);                                        // not shown: skipped
  // Object 1 enters the pass already marked: it is still drawn, but in mode 2 instead of 3, and
  // the mark is cleared.
  st8(object(1) + SceneNode::kTransformFlags, SceneObjectDraw::kDrawnInPass);
  st32(guest_data::VisitMode, 0x55);
  draw_all();
  EXPECT_EQ(drawn(), (std::vector<uint32_t>{object(0), object(1), object(2), object(3)}));
  // The cells run 1, 1, 2, 1, which makes three selections for four draws: going back to cell 1
  // counts as a change again.
  EXPECT_EQ(select_->count(), 3u);
  EXPECT_EQ(select_->call(1).args[0], 2u);
  EXPECT_EQ(select_->call(0).ecx, kLighting);
  EXPECT_EQ(colours_, (std::vector<uint32_t>{0x101, 0x101, 0x102, 0x101}));
  EXPECT_EQ(modes_, (std::vector<uint32_t>{3, 2, 3, 3}));
  EXPECT_EQ(ld8(object(1) + SceneNode::kTransformFlags), 0);
  EXPECT_EQ(ld32(guest_data::VisitMode), 0x55u);
  EXPECT_EQ(ld8(object(0) + SceneObject::kVisibility), 0x77);  // mode 0: never written
  EXPECT_EQ(ld8(object(4) + SceneObject::kVisibility), 0x77);
}

TEST_F(SceneObjectDrawTest, CullingModesDecideAndRecordTheVisibility) {
  add(0, 0x0101, 1);  // frustum: culled
  add(1, 0x0101, 1);  // frustum: visible
  add(2, 0x0103, 2);  // cells: its cell has no level, one cell only: not visible
  add(3, 0x0101, 1, NodeFlags::kActive | SceneObjectDraw::kPortalCulled);  // portal test
  add(4, 0x0101, 7);  // unknown mode: not visible
  uint32_t culls = 0;
  // The first call culls and later ones pass. This relies on object 0 standing first in the list,
  // so that it takes the 0 and object 1 a 1.
  fake(guest_addr::Box_TransformCornersCull, "Cull").does([&](GuestContext& g, const FakeCall&) {
    g.g_eax = culls++ == 0 ? 0 : 1;
  });
  fake(guest_addr::ResourceObj_GetObject132, "GetSection").returns(kSection);
  auto& collect = fake(guest_addr::Section_CollectCellsInBox, "CollectCells").pops(12).returns(1);
  auto& portal =
      fake(guest_addr::AssetManager_PortalReachesCell107, "PortalReaches").pops(8).returns(0);
  draw_all();
  EXPECT_EQ(drawn(), std::vector<uint32_t>{object(1)});
  EXPECT_EQ(ld8(object(0) + SceneObject::kVisibility), SceneObjectDraw::kNotVisible);
  EXPECT_EQ(ld8(object(1) + SceneObject::kVisibility), 0);
  EXPECT_EQ(ld8(object(2) + SceneObject::kVisibility), SceneObjectDraw::kNotVisible);
  // Objects 3 and 4 are not drawn and still hold 0, like the drawn object 1, so a zero byte alone
  // does not mean that an object was drawn.
  EXPECT_EQ(ld8(object(3) + SceneObject::kVisibility), 0);
  EXPECT_EQ(ld8(object(4) + SceneObject::kVisibility), 0);
  EXPECT_EQ(collect.call(0).ecx, kSection);
  // The portal test gets the whole location code, while SelectCell gets just the cell number.
  EXPECT_EQ(portal.call(0).args[0], 0x101u);
}

TEST_F(SceneObjectDrawTest, AnObjectOutsideItsCellViewIsStillDrawnWhenInTheFrustum) {
  add(0, 0x0101, 2);
  // With a level set, the cell's view rectangle is tested. Its failure is recorded but does not
  // hide the object, since the fixture's Cull still answers 1.
  st8(state(1) + CellState::kPendingLevel, 1);
  auto& on_screen = fake(guest_addr::Box_IsOnScreen, "BoxTouchesRect").returns(0);
  draw_all();
  EXPECT_EQ(on_screen.call(0).args[0], state(1) + CellState::kViewBounds);
  EXPECT_EQ(on_screen.call(0).args[1], object(0) + SceneNode::kBox);
  EXPECT_EQ(drawn(), std::vector<uint32_t>{object(0)});
  EXPECT_EQ(ld8(object(0) + SceneObject::kVisibility), SceneObjectDraw::kOutsideCellView);
}

}  // namespace scene_object_draw_test
