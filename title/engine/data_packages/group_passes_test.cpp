/*
 * Draws groups 2 and 3 through the real pass functions over a small hand-built scene with one
 * package and four objects. The objects cover each way through the visibility test, so both passes
 * must draw objects 0 and 3 alone. The draw fake samples the global state during the call, since
 * the passes restore it before they return. Each test links its own group before running the pass.
 */
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/data_packages/asset_manager.h"
#include "title/engine/lists/lists.h"
#include "title/engine/resources/box_tree.h"
#include "title/engine/resources/cell_set.h"
#include "title/engine/resources/record_arrays.h"
#include "title/engine/resources/section.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace group_passes_test {

constexpr uint32_t kMgr = 0x1000000;
constexpr uint32_t kHeads = 0x1010000;
constexpr uint32_t kList = 0x1020000;
constexpr uint32_t kPackage = 0x1100000;
constexpr uint32_t kStates = 0x1110000;
constexpr uint32_t kObjects = 0x1200000;  // 0x200 apart, group nodes at +0x100
constexpr uint32_t kVtable = 0x1300000;
constexpr uint32_t kDrawFn = 0x1300100;

// Objects are 0x200 bytes apart, which leaves room for the list nodes in the upper half of each.
uint32_t object(uint32_t i) { return kObjects + 0x200 * i; }
uint32_t state(uint32_t k) { return kStates + CellState::kSize * k; }

class GroupPassesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    st32(kMgr + AssetManager::kGroupHeads, kHeads);
    put_words(kList, {kPackage});
    st32(kMgr + AssetManager::kPackages + WordList::kCount, 1);
    st32(kMgr + AssetManager::kPackages + WordList::kData, kList);
    st32(kPackage + Package::kCellSet + CellSet::kStateData, kStates);
    // Cell 1 is the one cell given a level; cell 0 keeps level 0 and so hides whatever lies in it.
    st8(state(1) + CellState::kLevel, 1);
    // The draw method is the tenth entry, slot 9. The slots before it are zero, so a call through
    // a wrong one would not reach the fake.
    put_vtable(kVtable, {0, 0, 0, 0, 0, 0, 0, 0, 0, kDrawFn});
    // Modes are gathered for each draw, while the base matrix and winding flag keep the values of
    // the last one.
    draw_ = &fake(kDrawFn, "Draw").pops(8).does([this](GuestContext&, const FakeCall& k) {
      modes_.push_back(ld32(guest_data::VisitMode));
      EXPECT_EQ(ldf32(k.args[0]), 1.0f);
      EXPECT_EQ(k.args[1], kMgr + AssetManager::kRenderParams);
      base_ = floats_at(guest_data::DrawBaseMatrix, 16);
      active_ = ld8(guest_data::FlipWinding);
    });
    // Objects: 0 in cell 1; 1 hidden; 2 located into cell 0 (level 0); 3 located into cell 1.
    for (uint32_t i = 0; i < 4; ++i) {
      put_object(object(i), kVtable);
      // 0xFFFF means no location code yet, which sends the object through the locate call.
      st16(object(i) + SceneObject::kLocationCode, 0xFFFF);
    }
    // Code 0x0001 means package slot 0, cell 1.
    st16(object(0) + SceneObject::kLocationCode, 0x0001);
    st16(object(1) + SceneObject::kLocationCode, 0x0001);
    st8(object(1) + TreeNode::kFlags, NodeFlags::kDelete);
    // The locate fake turns the first position float straight into the code, so 0.0 lands in cell
    // 0 and 1.0 in cell 1.
    stf32(object(2) + SceneNode::kPosition, 0.0f);
    stf32(object(3) + SceneNode::kPosition, 1.0f);
    fake(guest_addr::AssetManager_LocatePoint, "Locate")
        .pops(8)
        .does([](GuestContext&, const FakeCall& k) {
          st16(k.args[0], static_cast<uint16_t>(ldf32(k.args[1])));
        });
  }
  // Puts all four objects into group g. The node address depends on g, so one object can be in
  // several groups without its links clashing.
  void group(uint32_t g) {
    for (uint32_t i = 0; i < 4; ++i) {
      uint32_t node = object(i) + 0x100 + 0x10 * g;
      st32(node + ListNode::kOwner, object(i));
      c.call_this(kTestReturn, List_Append, kHeads + List::kSize * g, node);
    }
  }
  // The draw calls' this pointers, in call order, which is also the order of the list.
  std::vector<uint32_t> drawn() {
    std::vector<uint32_t> out;
    for (const FakeCall& k : draw_->calls()) out.push_back(k.ecx);
    return out;
  }
  FakeGuestFunction* draw_;
  std::vector<uint32_t> modes_;
  std::vector<float> base_;
  uint32_t active_ = 0;
};

TEST_F(GroupPassesTest, GroupTwoDrawsTheVisibleObjectsWithItsPassFlag) {
  group(2);
  st32(guest_data::VisitMode, 0x3);
  EXPECT_EQ(call_this(AssetManager_DrawGroupTwo, kMgr), 0);
  EXPECT_EQ(drawn(), (std::vector<uint32_t>{object(0), object(3)}));
  // The mode 3 gains flag 4, giving 7 for both draws.
  EXPECT_EQ(modes_, (std::vector<uint32_t>{0x7, 0x7}));
  EXPECT_EQ(ld32(guest_data::VisitMode), 0x3u);
  EXPECT_EQ(ld8(object(0) + SceneNode::kTransformFlags), SceneObjectDraw::kDrawnInPass);
  // Object 2 was located but never drawn, so it must not carry the mark.
  EXPECT_EQ(ld8(object(2) + SceneNode::kTransformFlags), 0);
  EXPECT_EQ(ld16(object(3) + SceneObject::kLocationCode), 0xFFFF);  // the located code is not kept
}

TEST_F(GroupPassesTest, TheMirrorPassReflectsInThePlaneAndRestoresTheBase) {
  group(3);
  stf32(guest_data::MirrorPlaneHeight, 2.0f);
  std::vector<float> base;
  // Indices 0, 5, 10 and 15 are the diagonal of a 4 x 4 matrix, so the base is the identity and
  // the matrix seen while drawing is the reflection itself.
  for (int k = 0; k < 16; ++k) base.push_back(k % 5 == 0 ? 1.0f : 0.0f);
  for (int k = 0; k < 16; ++k) stf32(guest_data::DrawBaseMatrix + 4 * k, base[k]);
  // The rigid inverse of a translation: the negated translation.
  fake(guest_addr::Matrix4_InverseRigid, "Inverse")
      .pops(4)
      .does([](GuestContext&, const FakeCall& k) {
        guest_copy(k.args[0], k.ecx, 64);
        // Byte 52 is row 3, column 1, the y translation. Negating it alone is enough because the
        // pass moves along y only.
        stf32(k.args[0] + 52, -ldf32(k.ecx + 52));
      });
  st32(guest_data::VisitMode, 0x1);
  EXPECT_EQ(call_this(AssetManager_DrawMirrorPass, kMgr), 0);
  EXPECT_EQ(drawn(), (std::vector<uint32_t>{object(0), object(3)}));
  // The starting mode 1 with the mirror flag 8 added.
  EXPECT_EQ(modes_[0], 0x9u);
  EXPECT_EQ(active_, 1u);
  // y mirrored about y = 2: scale -1, translation 4.
  EXPECT_EQ(base_, (std::vector<float>{1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 4, 0, 1}));
  EXPECT_EQ(floats_at(guest_data::DrawBaseMatrix, 16), base);
  EXPECT_EQ(ld32(guest_data::VisitMode), 0x1u);
  EXPECT_EQ(ld8(guest_data::FlipWinding), 0);
}

}  // namespace group_passes_test
