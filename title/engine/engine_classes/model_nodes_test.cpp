/*
 * Builds small model trees by hand in guest memory and runs the composite node's routines over
 * them: instantiation, the second broadcast, leaf numbering, unit counting, visiting and the entry
 * delta total. Each object's first word leads to a virtual table that a test fills either with
 * fakes or with the real node and leaf routines, so a call through a slot lands where the test
 * wants it. The fakes record the receiver and arguments of each call, and the expectations compare
 * these with the order the traversal must keep. Tables, child offsets and leaf numbers have to be
 * in place before the routine under test is called, since it reads them from guest memory as it
 * goes.
 */
#include "title/engine/engine_classes/model_nodes.h"

#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_renderer.h"

namespace model_nodes_test {

constexpr uint32_t kNodeVt = 0x560000;    // composite's virtual table
constexpr uint32_t kLeafVt = 0x560100;    // a leaf class's virtual table
constexpr uint32_t kMeshVt = 0x560200;    // the mesh class's virtual table
constexpr uint32_t kFakeFns = 0x570000;   // addresses of the test's stand-in methods
constexpr uint32_t kNode = 0x500000;      // the root node (children follow it)
constexpr uint32_t kArgA = 0x540000;      // first instantiation argument
constexpr uint32_t kMeshDesc = 0x548000;  // a class derived from the mesh class
// The answer of objects that are not meshes; no test links it to the mesh class, so the class
// chain check turns them down.
constexpr uint32_t kOtherDesc = 0x548100;

// Addresses lie 16 bytes apart, so each index names a separate fake: fn(3) is 0x570030.
uint32_t fn(uint32_t i) { return kFakeFns + 0x10 * i; }

// Lays out nodes and tables as the routines read them. put_node leaves the box tree word alone, so
// a test that wants a tree sets it afterwards.
class ModelNodesTest : public GuestTest {
 protected:
  // A node at `at` with children at the given addresses (offsets from each offset word).
  void put_node(uint32_t at, const std::vector<uint32_t>& children, uint32_t vt = kNodeVt) {
    st32(at, vt);
    st32(at + ModelNode::kChildCount, static_cast<uint32_t>(children.size()));
    for (size_t k = 0; k < children.size(); ++k) {
      uint32_t slot = at + ModelNode::kChildren + 4 * static_cast<uint32_t>(k);
      // The offset counts from its own word, not from the node: child 0 of kNode at 0x501000 is
      // stored at 0x50005C as 0xFA4, and model_node_child adds the two again.
      st32(slot, children[k] - slot);
    }
  }
  void put_slots(uint32_t vt, const std::vector<uint32_t>& slots) {
    // Position in the vector is the slot number, so a table that has to answer slot 14 needs 15
    // entries.
    for (size_t i = 0; i < slots.size(); ++i) st32(vt + 4 * static_cast<uint32_t>(i), slots[i]);
  }
};

TEST_F(ModelNodesTest, InstantiateWithoutTreeCreatesTagsThenChildren) {
  constexpr uint32_t kChild0 = 0x501000, kChild1 = 0x502000;
  put_node(kNode, {kChild0, kChild1});
  st32(kChild0, 0x11);  // class keys in the data
  st32(kChild1, 0x22);
  // 0x09 has bits 0 and 3 set; the loop over tags 0 to 4 must skip 1, 2 and 4 without looking them
  // up.
  st8(kNode + ModelObject::kTags, 0x09);  // tags 0 and 3
  st32(kArgA + ModelObject::kArgContextWord, 0xC0DE);
  std::vector<uint32_t> created;
  // The address depends on the tag, so tag 3 gives 0x530300 and the creation list shows which tag
  // each object came from.
  auto& find =
      fake(guest_addr::TaggedBlock_Find, "TaggedBlock_Find")
          .pops(4)
          .does([](GuestContext& g, const FakeCall& k) { g.g_eax = 0x530000 + 0x100 * k.args[0]; });
  auto& create = fake(guest_addr::ClassRegistry_Create, "ClassRegistry_Create")
                     .does([&](GuestContext& g, const FakeCall& k) {
                       created.push_back(k.args[0]);
                       // Replaces the class key with a virtual table, as slot 1 is called through
                       // this word right after creation. The key was already read as the second
                       // argument.
                       st32(k.args[0], kLeafVt);
                       g.g_eax = k.args[0];
                     });
  auto& init = fake(fn(1), "Leaf_Instantiate").pops(8);
  put_vtable(kLeafVt, {0, fn(1)});
  EXPECT_EQ(call_this(ModelNode_Instantiate, kNode, kArgA, 0xBBu), 8);
  EXPECT_EQ(ld32(kNode + ModelObject::kContext), 0xC0DEu);
  ASSERT_EQ(find.count(), 2u);
  EXPECT_EQ(find.call(0).ecx, kNode + ModelObject::kTags);
  EXPECT_EQ(find.call(0).args[0], 0u);
  EXPECT_EQ(find.call(1).args[0], 3u);
  // Tagged sub-objects come before the children, so calls 0 and 1 belong to the tags and calls 2
  // and 3 to the children.
  EXPECT_EQ(created, (std::vector<uint32_t>{0x530000, 0x530300, kChild0, kChild1}));
  EXPECT_EQ(create.call(2).args[1], 0x11u);
  EXPECT_EQ(create.call(3).args[1], 0x22u);
  ASSERT_EQ(init.count(), 4u);
  EXPECT_EQ(init.call(2).ecx, kChild0);
  EXPECT_EQ(init.call(2).args[0], kArgA);
  EXPECT_EQ(init.call(2).args[1], 0xBBu);
}

TEST_F(ModelNodesTest, InstantiateWithTreeGoesThroughTheTreeOnly) {
  constexpr uint32_t kGroup = 0x510000, kSub = 0x510100;
  constexpr uint32_t kLeafA = 0x511000, kLeafB = 0x512000, kChild = 0x513000;
  // The child count must be nonzero for the tree to be used at all, yet this child is in no tree
  // entry and so must not be created.
  put_node(kNode, {kChild});
  st32(kNode + ModelNode::kBoxTree, kGroup - (kNode + ModelNode::kBoxTree));
  // Top group of two: an inner entry (child group of one leaf, count -1) and a leaf entry.
  st32(kGroup + BoxTreeEntry::kCount, 2);
  // The count of 2 does double duty: it is the size of the top group and, being positive, marks
  // this first entry as inner.
  st32(kGroup + BoxTreeEntry::kTarget, kSub - (kGroup + BoxTreeEntry::kTarget));
  uint32_t e1 = kGroup + BoxTreeEntry::kSize;
  st32(e1 + BoxTreeEntry::kCount, 0);
  st32(e1 + BoxTreeEntry::kTarget, kLeafB - (e1 + BoxTreeEntry::kTarget));
  // The absolute value gives a group of one, and the negative sign makes its entry a leaf.
  st32(kSub + BoxTreeEntry::kCount, static_cast<uint32_t>(-1));
  st32(kSub + BoxTreeEntry::kTarget, kLeafA - (kSub + BoxTreeEntry::kTarget));
  std::vector<uint32_t> created;
  fake(guest_addr::ClassRegistry_Create, "ClassRegistry_Create")
      .does([&](GuestContext& g, const FakeCall& k) {
        created.push_back(k.args[0]);
        st32(k.args[0], kLeafVt);
        g.g_eax = k.args[0];
      });
  auto& init = fake(fn(1), "Leaf_Instantiate").pops(8);
  put_vtable(kLeafVt, {0, fn(1)});
  call_this(ModelNode_Instantiate, kNode, kArgA, 0u);
  // The inner entry is followed to its end before the next entry of the top group, so A precedes
  // B.
  EXPECT_EQ(created, (std::vector<uint32_t>{kLeafA, kLeafB}));
  EXPECT_EQ(init.count(), 2u);
}

TEST_F(ModelNodesTest, MisalignedBoxTreeGroupStops) {
  // 0x510008 leaves 8 when divided by 16. The stop comes before the group is read, so no entries
  // are set up.
  EXPECT_DEATH(call_this(BoxTree_CreateLeaves, kNode, 0x510008u, 0u, 0u), "BoxTree_CreateLeaves");
}

TEST_F(ModelNodesTest, BroadcastSlot2ChildrenThenTags) {
  constexpr uint32_t kChild0 = 0x501000, kChild1 = 0x502000;
  put_node(kNode, {kChild0, kChild1});
  st8(kNode + ModelObject::kTags, 0x10);  // tag 4
  put_object(kChild0, kLeafVt);
  put_object(kChild1, kLeafVt);
  put_object(0x530400, kLeafVt);
  fake(guest_addr::TaggedBlock_Find, "TaggedBlock_Find").pops(4).returns(0x530400);
  auto& b2 = fake(fn(2), "Leaf_Broadcast2").pops(8);
  put_vtable(kLeafVt, {0, 0, fn(2)});
  EXPECT_EQ(call_this(ModelNode_BroadcastSlot2, kNode, 1u, 2u), 8);
  ASSERT_EQ(b2.count(), 3u);
  EXPECT_EQ(b2.call(0).ecx, kChild0);
  EXPECT_EQ(b2.call(1).ecx, kChild1);
  // The tagged object comes last, the reverse of instantiation, where tags go first.
  EXPECT_EQ(b2.call(2).ecx, 0x530400u);
  EXPECT_EQ(b2.call(2).args[1], 2u);
}

TEST_F(ModelNodesTest, NumberingFromFiveThenOnceOnly) {
  // Root: a sub-node of two leaves, then a leaf.
  constexpr uint32_t kSubNode = 0x501000, kL0 = 0x502000, kL1 = 0x503000, kL2 = 0x504000;
  put_node(kNode, {kSubNode, kL2});
  put_node(kSubNode, {kL0, kL1});
  for (uint32_t l : {kL0, kL1, kL2}) put_object(l, kLeafVt);
  std::vector<uint32_t> node_slots(15, 0), leaf_slots(15, 0);
  node_slots[14] = guest_addr::ModelNode_NumberLeaves;
  leaf_slots[14] = guest_addr::ModelLeaf_NumberSelf;
  put_slots(kNodeVt, node_slots);
  put_slots(kLeafVt, leaf_slots);
  constexpr uint32_t kCounter = 0x520000;
  st16(kCounter, 5);
  // The numbering routines answer in ax alone, so the result is read with c.ax() and the upper
  // half is not compared.
  c.g_eax = 0xAAAA0000u;
  EXPECT_EQ(call_this(ModelNode_NumberLeaves, kNode, kCounter), 4);
  EXPECT_EQ(c.ax(), 3);
  EXPECT_EQ(ld16(kL0 + ModelObject::kLeafNumber), 5);
  EXPECT_EQ(ld16(kL1 + ModelObject::kLeafNumber), 6);
  EXPECT_EQ(ld16(kL2 + ModelObject::kLeafNumber), 7);
  EXPECT_EQ(ld16(kCounter), 8);
  EXPECT_EQ(ld16(kSubNode + ModelObject::kLeafCount), 2);
  // The nonzero leaf count from the first call ends the second one early: no child is visited, and
  // the counter stays at 8.
  call_this(ModelNode_NumberLeaves, kNode, kCounter);
  EXPECT_EQ(c.ax(), 3);
  EXPECT_EQ(ld16(kCounter), 8);
  // The counter wraps at 16 bits.
  st16(kCounter, 0xFFFF);
  call_this(ModelLeaf_NumberSelf, kL0, kCounter);
  EXPECT_EQ(ld16(kL0 + ModelObject::kLeafNumber), 0xFFFF);
  EXPECT_EQ(ld16(kCounter), 0);
}

TEST_F(ModelNodesTest, QuerySlot14ShortStoresTheCount) {
  constexpr uint32_t kL0 = 0x502000, kL1 = 0x503000;
  put_node(kNode, {kL0, kL1});
  put_object(kL0, kLeafVt);
  put_object(kL1, kLeafVt);
  std::vector<uint32_t> node_slots(15, 0), leaf_slots(15, 0);
  node_slots[14] = guest_addr::ModelNode_NumberLeaves;
  leaf_slots[14] = guest_addr::ModelLeaf_NumberSelf;
  put_slots(kNodeVt, node_slots);
  put_slots(kLeafVt, leaf_slots);
  EXPECT_EQ(call_this(Object_QuerySlot14Short, kNode), 0);
  EXPECT_EQ(ld16(kNode + ModelObject::kLeafCount), 2);
  EXPECT_EQ(ld16(kL1 + ModelObject::kLeafNumber), 1);
  // An object whose slot 14 leads nowhere gets 0.
  constexpr uint32_t kBare = 0x505000, kBareVt = 0x560300;
  put_object(kBare, kBareVt);
  // A stale count makes the overwrite visible; without the store, 9 would remain.
  st16(kBare + ModelObject::kLeafCount, 9);
  call_this(Object_QuerySlot14Short, kBare);
  EXPECT_EQ(ld16(kBare + ModelObject::kLeafCount), 0);
}

TEST_F(ModelNodesTest, CountUnitsWraps) {
  constexpr uint32_t kL0 = 0x502000, kL1 = 0x503000;
  put_node(kNode, {kL0, kL1});
  put_object(kL0, kLeafVt);
  put_object(kL1, kMeshVt);
  fake(fn(3), "Leaf_Units").returns(3);
  fake(fn(4), "Mesh_Units").returns(0xFFFFFFFFu);
  std::vector<uint32_t> a(13, 0), b(13, 0);
  a[12] = fn(3);
  b[12] = fn(4);
  put_slots(kLeafVt, a);
  put_slots(kMeshVt, b);
  EXPECT_EQ(call_this(ModelNode_CountUnits, kNode), 0);
  // 3 + 0xFFFFFFFF wraps at 32 bits to 2.
  EXPECT_EQ(c.g_eax, 2u);
}

TEST_F(ModelNodesTest, VisitPassesLeafRecordsAndOrsResults) {
  constexpr uint32_t kL0 = 0x502000, kL1 = 0x503000, kBase = 0x5A0000;
  put_node(kNode, {kL0, kL1});
  put_object(kL0, kLeafVt);
  put_object(kL1, kLeafVt);
  st16(kL0 + ModelObject::kLeafNumber, 0);
  st16(kL1 + ModelObject::kLeafNumber, 2);
  std::vector<uint32_t> slots(9, 0);
  slots[8] = guest_addr::ModelLeaf_Visit;
  put_slots(kLeafVt, slots);
  auto& cb = fake(fn(5), "Callback").does([](GuestContext& g, const FakeCall& k) {
    // Each object answers with its own bit, so 0x1, 0x4 and 0x10 together give 0x15 only if all
    // three answers are ORed.
    g.g_eax = k.args[0] == kL0 ? 0x4u : (k.args[0] == kL1 ? 0x10u : 0x1u);
  });
  EXPECT_EQ(call_this(ModelNode_Visit, kNode, fn(5), kBase), 8);
  EXPECT_EQ(c.g_eax, 0x15u);
  ASSERT_EQ(cb.count(), 3u);
  EXPECT_EQ(cb.call(0).args[0], kNode);
  EXPECT_EQ(cb.call(0).args[1], 0u);
  EXPECT_EQ(cb.call(1).args[1], kBase);
  // Leaf number 2 times the 104-byte record gives 208; the index is the leaf number, not the child
  // position, which is 1.
  EXPECT_EQ(cb.call(2).args[1], kBase + 208);
  cb.clear();
  call_this(ModelNode_Visit, kNode, fn(5), 0u);
  // With no array the record is 0 rather than 208, so a callback can tell that there is none.
  EXPECT_EQ(cb.call(2).args[1], 0u);
}

TEST_F(ModelNodesTest, SumEntryDeltaOverMeshes) {
  constexpr uint32_t kMesh = 0x502000, kOther = 0x503000;
  put_node(kNode, {kMesh, kOther});
  put_object(kMesh, kMeshVt);
  put_object(kOther, kLeafVt);
  st32(kMesh + ModelMesh::kEntryBase, 130);
  st32(kMeshDesc, guest_data::Mesh_TypeDescriptor);  // derived from the mesh class
  std::vector<uint32_t> node_slots(9, 0), leaf_slots(9, 0), mesh_slots(9, 0);
  // The visit runs the callback on the root as well, so the root also needs a slot 0 that answers
  // with a descriptor.
  node_slots[0] = fn(6);
  node_slots[8] = guest_addr::ModelNode_Visit;
  leaf_slots[0] = fn(6);
  leaf_slots[8] = guest_addr::ModelLeaf_Visit;
  mesh_slots[0] = fn(7);
  mesh_slots[8] = guest_addr::ModelLeaf_Visit;
  put_slots(kNodeVt, node_slots);
  put_slots(kLeafVt, leaf_slots);
  put_slots(kMeshVt, mesh_slots);
  fake(fn(6), "Other_Descriptor").returns(kOtherDesc);
  fake(fn(7), "Mesh_Descriptor").returns(kMeshDesc);
  auto& total =
      fake(guest_addr::MeshBlock_TotalTriangleCount, "MeshBlock_TotalTriangleCount").returns(100);
  // A leftover total must be cleared first; otherwise the result would be 12315.
  st32(guest_data::EntryDeltaSum, 12345);
  EXPECT_EQ(call_this(ModelObject_SumEntryDelta, kNode), 0);
  EXPECT_EQ(c.g_eax, static_cast<uint32_t>(-30));  // 100 - 130, wrapping
  // Only the mesh is asked for its triangles; the root and the other leaf fail the class check.
  ASSERT_EQ(total.count(), 1u);
  EXPECT_EQ(total.call(0).ecx, kMesh);
  // The callback answers 0 and leaves its arguments to the caller.
  EXPECT_EQ(call_std(MeshCallback_AddEntryDelta, kOther, 0u), 0);
  EXPECT_EQ(c.g_eax, 0u);
}

}  // namespace model_nodes_test
