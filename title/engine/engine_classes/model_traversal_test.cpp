#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/check_reports.h"
#include "runtime/core/testing/guest_test.h"
#include "title/engine/engine_classes/aabb.h"
#include "title/engine/engine_classes/model_culling.h"
#include "title/engine/engine_classes/model_nodes.h"
#include "title/engine/engine_classes/model_queries.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"

namespace model_traversal_test {

constexpr uint32_t kNodeVt = 0x560000;
constexpr uint32_t kLeafVt = 0x560100;
constexpr uint32_t kSlotFns = 0x570000;  // the leaves' stand-in methods
constexpr uint32_t kNode = 0x500000;
constexpr uint32_t kGroup = 0x510000;
constexpr uint32_t kBase = 0x5A0000;  // per-leaf records
constexpr uint32_t kCtx = 0x520000;   // CollectContext
constexpr uint32_t kRecs = 0x521000;  // its CollectRecord array
constexpr uint32_t kQuery = 0x530000;

uint32_t slot_fn(uint32_t slot) { return kSlotFns + 0x10 * slot; }

class ModelTraversalTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    for (uint32_t s = 0; s < 16; ++s) st32(kLeafVt + 4 * s, slot_fn(s));
  }
  void put_vec(uint32_t at, const std::vector<float>& v) {
    for (size_t i = 0; i < v.size(); ++i) stf32(at + 4 * static_cast<uint32_t>(i), v[i]);
  }
  void put_node(uint32_t at, const std::vector<uint32_t>& children) {
    st32(at, kNodeVt);
    st32(at + ModelNode::kChildCount, static_cast<uint32_t>(children.size()));
    for (size_t k = 0; k < children.size(); ++k) {
      uint32_t slot = at + ModelNode::kChildren + 4 * static_cast<uint32_t>(k);
      st32(slot, children[k] - slot);
    }
  }
  void put_leaf(uint32_t at, uint16_t number, std::vector<float> box = {0, 0, 0, 0, 1, 1, 1, 0}) {
    put_object(at, kLeafVt);
    st16(at + ModelObject::kLeafNumber, number);
    put_vec(at + ModelObject::kBox, box);
  }
  // Entry i of a group at `group`: count and target (absolute address).
  void put_entry(uint32_t group, uint32_t i, int32_t count, uint32_t target,
                 std::vector<float> lo = {0, 0, 0}, std::vector<float> hi = {1, 1, 1}) {
    uint32_t e = group + i * BoxTreeEntry::kSize;
    put_vec(e, lo);
    put_vec(e + 16, hi);
    st32(e + BoxTreeEntry::kCount, static_cast<uint32_t>(count));
    st32(e + BoxTreeEntry::kTarget, target - (e + BoxTreeEntry::kTarget));
  }
  void put_tree(uint32_t node, uint32_t group) {
    st32(node + ModelNode::kBoxTree, group - (node + ModelNode::kBoxTree));
  }
  // The view's culling answers by box address (partly inside when not listed).
  FakeGuestFunction& cull(std::map<uint32_t, int32_t> answers) {
    return fake(guest_addr::Box_TransformCornersCull, "Box_TransformCornersCull")
        .does([answers](GuestContext& g, const FakeCall& k) {
          auto it = answers.find(k.args[0]);
          g.g_eax = static_cast<uint32_t>(it == answers.end() ? 1 : it->second);
        });
  }
};

// ---- drawing ----

TEST_F(ModelTraversalTest, GroupEntryInsideSetsFlagForTheRest) {
  constexpr uint32_t kL0 = 0x501000, kL1 = 0x502000, kL2 = 0x503000, kL3 = 0x504000;
  put_leaf(kL0, 0);
  put_leaf(kL1, 1);
  put_leaf(kL2, 2);
  put_leaf(kL3, 3);
  put_entry(kGroup, 0, -4, kL0);
  put_entry(kGroup, 1, 0, kL1);
  put_entry(kGroup, 2, 0, kL2);
  put_entry(kGroup, 3, 0, kL3);
  auto& view = cull({{kGroup + BoxTreeEntry::kSize, -1}, {kGroup + 3 * BoxTreeEntry::kSize, 0}});
  auto& draw = fake(slot_fn(3), "Leaf_Draw").pops(8);
  EXPECT_EQ(call_this(BoxTree_DrawVisible, kNode, kGroup, kBase, 1u, 0x100u), 16);
  ASSERT_EQ(view.count(), 4u);  // the entry after the inside one is still tested
  EXPECT_EQ(view.call(0).args[1], guest_data::WorldViewAuxA);
  ASSERT_EQ(draw.count(), 3u);  // the fourth is outside
  EXPECT_EQ(draw.call(0).ecx, kL0);
  EXPECT_EQ(draw.call(0).args[0], kBase);
  EXPECT_EQ(draw.call(0).args[1], 0x100u);
  EXPECT_EQ(draw.call(1).args[1], 0x101u);
  EXPECT_EQ(draw.call(2).ecx, kL2);
  EXPECT_EQ(draw.call(2).args[0], kBase + 2 * 104);
  EXPECT_EQ(draw.call(2).args[1], 0x101u);  // partly inside, but the flag stays
}

TEST_F(ModelTraversalTest, InsideInnerEntryIsNotTestedBelow) {
  constexpr uint32_t kSub = 0x510100, kL0 = 0x501000, kL1 = 0x502000;
  put_leaf(kL0, 0);
  put_leaf(kL1, 1);
  put_entry(kGroup, 0, 1, kSub);
  put_entry(kSub, 0, -2, kL0);
  put_entry(kSub, 1, 0, kL1);
  auto& view = cull({{kGroup, -1}});
  auto& draw = fake(slot_fn(3), "Leaf_Draw").pops(8);
  call_this(BoxTree_DrawVisible, kNode, kGroup, kBase, 0x7Fu, 0u);
  EXPECT_EQ(view.count(), 1u);
  ASSERT_EQ(draw.count(), 2u);
  EXPECT_EQ(draw.call(1).args[1], 1u);
  // A state whose low byte is 0xFF is "entirely inside": nothing tested at all.
  view.clear();
  call_this(BoxTree_DrawVisible, kNode, kGroup, kBase, 0x123456FFu, 0u);
  EXPECT_EQ(view.count(), 0u);
}

TEST_F(ModelTraversalTest, NodeDrawCullsItsOwnBoxUnlessNeverCulled) {
  constexpr uint32_t kL0 = 0x501000, kL1 = 0x502000;
  put_node(kNode, {kL0, kL1});
  put_leaf(kL0, 4);
  put_leaf(kL1, 1);
  auto& view = cull({{kNode + ModelObject::kBox, 0}});
  auto& draw = fake(slot_fn(3), "Leaf_Draw").pops(8);
  EXPECT_EQ(call_this(ModelNode_Draw, kNode, kBase, 0u), 8);
  EXPECT_EQ(view.count(), 1u);
  EXPECT_EQ(draw.count(), 0u);
  // Flags bit 0: no own test; children by the +92 list with their records.
  view.clear();
  call_this(ModelNode_Draw, kNode, kBase, 1u);
  EXPECT_EQ(view.count(), 0u);
  ASSERT_EQ(draw.count(), 2u);
  EXPECT_EQ(draw.call(0).args[0], kBase + 4 * 104);
  // Never culled: no test either, and a tree gets the state "inside" (no test below).
  put_entry(kGroup, 0, -1, kL0);
  put_tree(kNode, kGroup);
  st8(kNode + ModelObject::kFlags, ModelObject::kNeverCulled);
  view.clear();
  draw.clear();
  call_this(ModelNode_Draw, kNode, kBase, 0u);
  EXPECT_EQ(view.count(), 0u);
  ASSERT_EQ(draw.count(), 1u);
  EXPECT_EQ(draw.call(0).args[1], 1u);
  // Culled node with a tree hands it state 1: entries are tested even after an inside node.
  st8(kNode + ModelObject::kFlags, 0);
  cull({{kNode + ModelObject::kBox, -1}});
  auto& view2 = cull({{kNode + ModelObject::kBox, -1}});
  call_this(ModelNode_Draw, kNode, kBase, 0u);
  EXPECT_EQ(view2.count(), 2u);
}

class MeshClassTableTest : public ModelTraversalTest, protected CheckReports {};

// A mesh child made by the class registry carries the mesh class's table, which the slot list
// declares by its rule (the registry's table whose slot 0 holds the mesh class's type-descriptor
// accessor): the node's calls through it are held to the mesh operations' interfaces, and fakes
// there answer as those operations (the draw removes its two words, the unit count none).
TEST_F(MeshClassTableTest, CallsThroughItAreHeldToTheMeshOperations) {
  constexpr uint32_t kMesh = 0x501000;
  const uint32_t table = guest_data::RegisteredClass_338874_vtable;
  put_node(kNode, {kMesh});
  st8(kNode + ModelObject::kFlags, ModelObject::kNeverCulled);
  put_object(kMesh, table);
  st16(kMesh + ModelObject::kLeafNumber, 2);
  put_vtable(table, {guest_addr::RegisteredClass_GetTypeDescriptor_1CDED0, 0, 0, slot_fn(3), 0, 0,
                     0, 0, 0, 0, 0, 0, slot_fn(12)});
  auto& draw = fake(slot_fn(3), "Mesh_Draw");
  auto& units = fake(slot_fn(12), "Mesh_Units").returns(7);
  ASSERT_NE(draw.slot(), nullptr);
  EXPECT_STREQ(draw.slot()->function_name, "MeshBlock_Submit");
  EXPECT_EQ(call_this(ModelNode_Draw, kNode, kBase, 0u), 8);
  ASSERT_EQ(draw.count(), 1u);
  EXPECT_EQ(draw.call(0).ecx, kMesh);
  EXPECT_EQ(draw.call(0).args[0], kBase + 2 * 104);
  EXPECT_EQ(call_this(ModelNode_CountUnits, kNode), 0);
  EXPECT_EQ(c.g_eax, 7u);
  EXPECT_EQ(units.count(), 1u);
  // A fake of other bytes than the operation removes is a fault of the test.
  capture_reports();
  fake(slot_fn(3), "Mesh_DrawOneWord").pops(4);
  std::vector<std::string> r = reports();
  EXPECT_TRUE(mentions(r,
                       "Mesh_DrawOneWord: the fake pops 4 bytes; the routine removes 8: it stands "
                       "in slot 3 of MeshBlock_vtable, which holds MeshBlock_Submit (thiscall 8 "
                       "none)"))
      << (r.empty() ? std::string("no report") : r[0]);
}

TEST_F(ModelTraversalTest, DrawChildrenUsesSlot7WithoutOwnTest) {
  constexpr uint32_t kL0 = 0x501000;
  put_node(kNode, {kL0});
  put_leaf(kL0, 2);
  auto& view = cull({});
  auto& d7 = fake(slot_fn(7), "Leaf_Draw7").pops(8);
  EXPECT_EQ(call_this(ModelNode_DrawChildren, kNode, kBase, 6u), 8);
  EXPECT_EQ(view.count(), 0u);
  ASSERT_EQ(d7.count(), 1u);
  EXPECT_EQ(d7.call(0).args[0], kBase + 208);
  EXPECT_EQ(d7.call(0).args[1], 6u);
}

// ---- point collection ----

class CollectTest : public ModelTraversalTest {
 protected:
  void SetUp() override {
    ModelTraversalTest::SetUp();
    st32(kCtx + CollectContext::kRecords, kRecs);
    st32(kCtx + CollectContext::kCount, 0);
    st32(kCtx + CollectContext::kCapacity, 2);
    put_floats(kCtx + CollectContext::kPoint, {1.0f, 0.5f, 0.5f});  // on the x = 1 face
    stf32(kCtx + CollectContext::kMargin, 0.0f);
    st32(kCtx + CollectContext::kWord, 0xFEEDu);
    st16(kCtx + CollectContext::kValue16, 0x1234);
    for (uint32_t i = 0; i < 16; ++i)
      stf32(kCtx + CollectContext::kMatrix + 4 * i, static_cast<float>(i));
    // The transform is a stand-in that leaves the box as it is: boxes are in the point's space.
    transform_ = &fake(guest_addr::Aabb_Transform, "Aabb_Transform").pops(4);
  }
  FakeGuestFunction* transform_ = nullptr;
};

TEST_F(CollectTest, LeafAppendsARecordWhenThePointIsInside) {
  constexpr uint32_t kL0 = 0x501000;
  put_leaf(kL0, 0);
  EXPECT_EQ(call_this(ModelLeaf_CollectAtPoint, kL0, kCtx, 0x77u, 0x100u, 0xABCD0009u), 16);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kCtx + CollectContext::kCount), 1u);
  ASSERT_EQ(transform_->count(), 1u);
  EXPECT_NE(transform_->call(0).ecx, kL0 + ModelObject::kBox);  // a copy on the stack
  EXPECT_EQ(transform_->call(0).args[0], kCtx + CollectContext::kMatrix);
  EXPECT_EQ(floats_at(kRecs, 16), floats_at(kCtx + CollectContext::kMatrix, 16));
  EXPECT_EQ(ld32(kRecs + CollectRecord::kObject), kL0);
  EXPECT_EQ(ld32(kRecs + CollectRecord::kValue), 0x77u);
  EXPECT_EQ(ld32(kRecs + CollectRecord::kWord), 0xFEEDu);
  EXPECT_EQ(ld16(kRecs + CollectRecord::kValue16), 0x1234);
  EXPECT_EQ(ld16(kRecs + CollectRecord::kTag), 0x0009);
}

TEST_F(CollectTest, LeafOutsideUntestedAndFull) {
  constexpr uint32_t kL0 = 0x501000;
  put_leaf(kL0, 0, {2, 2, 2, 0, 3, 3, 3, 0});  // the point is outside
  call_this(ModelLeaf_CollectAtPoint, kL0, kCtx, 0u, 0u, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kCtx + CollectContext::kCount), 0u);
  // Flags 2 (or 1): no test, appended.
  transform_->clear();
  call_this(ModelLeaf_CollectAtPoint, kL0, kCtx, 0u, 0x302u, 0u);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(transform_->count(), 0u);
  call_this(ModelLeaf_CollectAtPoint, kL0, kCtx, 0u, 1u, 0u);
  EXPECT_EQ(ld32(kCtx + CollectContext::kCount), 2u);
  // Full: 0 and nothing written.
  st32(kRecs + 2 * CollectRecord::kSize + CollectRecord::kObject, 0xDEADu);
  call_this(ModelLeaf_CollectAtPoint, kL0, kCtx, 0u, 2u, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kCtx + CollectContext::kCount), 2u);
  EXPECT_EQ(ld32(kRecs + 2 * CollectRecord::kSize + CollectRecord::kObject), 0xDEADu);
}

TEST_F(CollectTest, NodeTestsChildrenAndTellsThemNotToTestAgain) {
  constexpr uint32_t kIn = 0x501000, kOut = 0x502000;
  put_node(kNode, {kIn, kOut});
  put_floats(kNode + ModelObject::kBox, {0, 0, 0, 0, 5, 5, 5, 0});
  put_leaf(kIn, 3);
  put_leaf(kOut, 1, {2, 2, 2, 0, 3, 3, 3, 0});
  auto& collect = fake(slot_fn(11), "Leaf_Collect").pops(16).returns(4);
  EXPECT_EQ(call_this(ModelNode_CollectAtPoint, kNode, kCtx, kBase, 0x10u, 7u), 16);
  EXPECT_EQ(c.g_eax, 4u);
  ASSERT_EQ(collect.count(), 1u);
  EXPECT_EQ(collect.call(0).ecx, kIn);
  EXPECT_EQ(collect.call(0).args[1], kBase + 3 * 104);
  EXPECT_EQ(collect.call(0).args[2], 0x12u);
  EXPECT_EQ(collect.call(0).args[3], 7u);
  // Flags bit 0: every child asked, none tested; base 0 gives record 0.
  collect.clear();
  transform_->clear();
  call_this(ModelNode_CollectAtPoint, kNode, kCtx, 0u, 1u, 7u);
  EXPECT_EQ(collect.count(), 2u);
  EXPECT_EQ(transform_->count(), 0u);
  EXPECT_EQ(collect.call(1).args[1], 0u);
  EXPECT_EQ(collect.call(1).args[2], 3u);
  // The node's own test failing: 0, no child asked.
  put_floats(kNode + ModelObject::kBox, {4, 4, 4, 0, 5, 5, 5, 0});
  collect.clear();
  call_this(ModelNode_CollectAtPoint, kNode, kCtx, 0u, 0u, 7u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(collect.count(), 0u);
}

// ---- column and box queries ----

TEST_F(ModelTraversalTest, ColumnLeavesBeforeSubgroups) {
  constexpr uint32_t kSub = 0x510100, kA = 0x501000, kB = 0x502000, kC = 0x503000, kList = 0x540000;
  put_entry(kGroup, 0, 3, kSub);                      // inner, group of 3
  put_entry(kGroup, 1, 0, kA, {0, 0, 0}, {2, 1, 1});  // x = 2 is its max: still matches
  put_entry(kGroup, 2, 0, kB, {3, 0, 0}, {4, 1, 1});  // beside the column
  put_entry(kSub, 0, -1, kC);
  put_floats(kQuery, {2.0f, 0.0f, 0.5f});
  stf32(kQuery + ColumnQuery::kLowerY, -5.0f);
  stf32(kQuery + ColumnQuery::kUpperY, 5.0f);
  put_entry(kGroup, 0, 3, kSub, {0, 0, 0}, {2, 1, 1});
  put_entry(kSub, 0, -1, kC, {1, 0, 0}, {2, 1, 1});
  st32(kList, 0);
  EXPECT_EQ(call_this(BoxTree_CollectColumn, kNode, kGroup, kQuery, kList), 12);
  EXPECT_EQ(ld32(kList), 2u);
  EXPECT_EQ(ld32(kList + 4), kA);
  EXPECT_EQ(ld32(kList + 8), kC);
}

TEST_F(ModelTraversalTest, ColumnLeafGroupOfThreeAndYRange) {
  constexpr uint32_t kList = 0x540000;
  put_entry(kGroup, 0, -3, 0x501000);
  put_entry(kGroup, 1, 0, 0x502000);
  put_entry(kGroup, 2, 0, 0x503000, {0, 2, 0}, {1, 3, 1});  // above the y range
  put_floats(kQuery, {0.5f, 0.0f, 0.5f});
  stf32(kQuery + ColumnQuery::kLowerY, 0.0f);
  stf32(kQuery + ColumnQuery::kUpperY, 1.5f);
  st32(kList, 0);
  call_this(BoxTree_CollectColumn, kNode, kGroup, kQuery, kList);
  EXPECT_EQ(ld32(kList), 2u);
  stf32(kQuery + ColumnQuery::kUpperY, 2.0f);  // touches y = 2
  st32(kList, 0);
  call_this(BoxTree_CollectColumn, kNode, kGroup, kQuery, kList);
  EXPECT_EQ(ld32(kList), 3u);
  EXPECT_EQ(ld32(kList + 12), 0x503000u);
}

TEST_F(ModelTraversalTest, ColumnListStopsAtItsCapacity) {
  // 130 matching leaves in one group: the 516-byte list takes 128 and nothing past it is written.
  constexpr uint32_t kList = 0x540000, kBig = 0x600000;
  for (uint32_t i = 0; i < 130; ++i) put_entry(kBig, i, i == 0 ? -130 : 0, 0x700000 + i);
  put_floats(kQuery, {0.5f, 0.0f, 0.5f});
  stf32(kQuery + ColumnQuery::kUpperY, 1.0f);
  st32(kList, 0);
  st32(kList + LeafList::kBlockSize, 0x5AFEu);
  call_this(BoxTree_CollectColumn, kNode, kBig, kQuery, kList);
  EXPECT_EQ(ld32(kList), 128u);
  EXPECT_EQ(ld32(kList + LeafList::kBlockSize), 0x5AFEu);
}

TEST_F(ModelTraversalTest, QueryColumnThroughTheTreeAndScratch) {
  constexpr uint32_t kA = 0x501000, kB = 0x502000, kBlock = 0x580000;
  put_node(kNode, {kA, kB});
  put_leaf(kA, 0);
  put_leaf(kB, 1);
  put_tree(kNode, kGroup);
  put_entry(kGroup, 0, -1, kB);
  put_floats(kQuery, {0.5f, 0.0f, 0.5f});
  stf32(kQuery + ColumnQuery::kUpperY, 1.0f);
  auto& alloc = fake(guest_addr::ScratchStack_Alloc, "ScratchStack_Alloc").pops(4).returns(kBlock);
  auto& release = fake(guest_addr::ScratchStack_Free, "ScratchStack_Free");
  auto& col = fake(slot_fn(10), "Leaf_Column").pops(4);
  st32(kBlock, 77);
  c.g_eax = 5;
  EXPECT_EQ(call_this(ModelNode_QueryColumn, kNode, kQuery), 4);
  EXPECT_EQ(c.g_eax, 0u);
  ASSERT_EQ(alloc.count(), 1u);
  EXPECT_EQ(alloc.call(0).args[0], LeafList::kBlockSize);
  EXPECT_EQ(ld32(alloc.call(0).ecx), 0u);  // the mark starts cleared
  ASSERT_EQ(col.count(), 1u);
  EXPECT_EQ(col.call(0).ecx, kB);
  ASSERT_EQ(release.count(), 1u);
  EXPECT_EQ(release.call(0).ecx, alloc.call(0).ecx);
  // No scratch: no leaf asked, nothing written through a null list.
  alloc.returns(0);
  col.clear();
  call_this(ModelNode_QueryColumn, kNode, kQuery);
  EXPECT_EQ(col.count(), 0u);
  // Without a tree every child is asked.
  st32(kNode + ModelNode::kBoxTree, 0);
  call_this(ModelNode_QueryColumn, kNode, kQuery);
  EXPECT_EQ(col.count(), 2u);
}

TEST_F(ModelTraversalTest, QueryBoxStopFlagAndShapeData) {
  constexpr uint32_t kA = 0x501000, kB = 0x502000, kC = 0x503000, kLink = 0x504000,
                     kShape = 0x505000;
  put_node(kNode, {kA, kB, kC});
  put_floats(kNode + ModelObject::kBox, {0, 0, 0, 0, 10, 10, 10, 0});
  put_leaf(kA, 0, {5, 5, 5, 0, 6, 6, 6, 0});  // does not overlap the query
  put_leaf(kB, 2);                            // overlaps, shape data refuses at first
  put_leaf(kC, 1);                            // overlaps, no shape data
  st32(kB + ModelObject::kShapeLink, kLink - (kB + ModelObject::kShapeLink));
  st32(kLink, kShape - kLink);
  put_floats(kQuery + BoxQuery::kBox, {0, 0, 0, 0, 2, 2, 2, 0});
  auto& shape =
      fake(guest_addr::SphereTree_SegmentHitsLeafBox, "SphereTree_SegmentHitsLeafBox").returns(0);
  auto& ask = fake(slot_fn(9), "Leaf_QueryBox").pops(12).returns(2);
  EXPECT_EQ(call_this(ModelNode_QueryBox, kNode, kQuery, kBase, 9u), 12);
  EXPECT_EQ(c.g_eax, 2u);
  ASSERT_EQ(shape.count(), 1u);
  EXPECT_EQ(shape.call(0).args[0], kLink + 4);
  EXPECT_EQ(shape.call(0).args[1], kShape);
  EXPECT_EQ(shape.call(0).args[2], kQuery);
  ASSERT_EQ(ask.count(), 1u);
  EXPECT_EQ(ask.call(0).ecx, kC);
  EXPECT_EQ(ask.call(0).args[1], kBase + 104);
  EXPECT_EQ(ask.call(0).args[2], 1u);
  // Shape accepts: both asked and ORed; with the stop flag only the first.
  shape.returns(1);
  ask.clear();
  call_this(ModelNode_QueryBox, kNode, kQuery, 0u, 0u);
  EXPECT_EQ(ask.count(), 2u);
  EXPECT_EQ(ask.call(0).args[1], 0u);
  st8(kQuery + BoxQuery::kStopFirst, 1);
  ask.clear();
  call_this(ModelNode_QueryBox, kNode, kQuery, 0u, 0u);
  EXPECT_EQ(ask.count(), 1u);
  // The node's own box apart from the query: 0 and nobody asked.
  put_floats(kNode + ModelObject::kBox, {5, 5, 5, 0, 10, 10, 10, 0});
  ask.clear();
  call_this(ModelNode_QueryBox, kNode, kQuery, 0u, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ask.count(), 0u);
}

}  // namespace model_traversal_test
