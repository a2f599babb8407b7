/*
 * Checks how emission lists grow, share out random samples, expand composites and produce points.
 * The list routines run for real and call one another: generating points distributes the samples,
 * which first computes the cumulative shares. What the objects answer through their vtables, the
 * random draws and the mesh sampler are faked, so the outcome of a draw can be worked out by hand.
 * The fixture provides a mesh vtable and a node vtable, and their type descriptors decide which
 * path an element takes. The tests hand the main list's element array back to the heap at the end.
 */
#include "title/engine/engine_classes/emit_list.h"

#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/engine_classes/model_nodes.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_renderer.h"

namespace emit_list_test {

constexpr uint32_t kList = 0x500000;
constexpr uint32_t kMeshVt = 0x560000;
constexpr uint32_t kNodeVt = 0x560100;
constexpr uint32_t kMeshDesc = 0x561000;
constexpr uint32_t kOtherDesc = 0x561100;
constexpr uint32_t kFns = 0x570000;
constexpr uint32_t kObjects = 0x580000;  // model objects, 0x100 apart
constexpr uint32_t kMatrix = 0x590000;
// Equal to the largest masked draw, 0x7FFF, so a draw v becomes about v * total / 32767.
constexpr float kRandomRange = 32767.0f;  // the title's constant as the tests set it

uint32_t fn(uint32_t i) { return kFns + 0x10 * i; }
uint32_t object(uint32_t i) { return kObjects + 0x100 * i; }

class EmitListTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    stf32(guest_data::Float_2F078C, kRandomRange);
    stf32(guest_data::FloatOne, 1.0f);
    // The mesh descriptor leads to the mesh type and kOtherDesc does not, which sends node objects
    // down the expansion path.
    st32(kMeshDesc, guest_data::Mesh_TypeDescriptor);
    // Slot 0 gives the type descriptor, slot 12 the unit count and slot 13 the expansion. Meshes
    // leave slot 13 empty because the sampler is called for them directly; tests that reach a
    // node's slot 13 install its fake themselves.
    std::vector<uint32_t> mesh_slots(14, 0), node_slots(14, 0);
    mesh_slots[0] = fn(0);
    mesh_slots[12] = fn(12);
    node_slots[0] = fn(1);
    node_slots[12] = fn(12);
    node_slots[13] = fn(13);
    for (size_t i = 0; i < 14; ++i) {
      st32(kMeshVt + 4 * static_cast<uint32_t>(i), mesh_slots[i]);
      st32(kNodeVt + 4 * static_cast<uint32_t>(i), node_slots[i]);
    }
    fake(fn(0), "Mesh_Descriptor").returns(kMeshDesc);
    fake(fn(1), "Node_Descriptor").returns(kOtherDesc);
    // With one unit an object's share equals its weight.
    units_ = &fake(fn(12), "Units").returns(1);
    // Draws are used up in order. Once they run out the draw is 0, which falls on the first
    // element as its share is not negative.
    random_ =
        &fake(guest_addr::Random_Int, "Random_Int").does([this](GuestContext& g, const FakeCall&) {
          g.g_eax = draws_.empty() ? 0u : draws_.front();
          if (!draws_.empty()) draws_.erase(draws_.begin());
        });
    call_this(EmitList_Init, kList);
  }
  // Appends an element for `obj` with a weight.
  uint32_t add(uint32_t obj, uint32_t vt, float weight, uint32_t value = 0) {
    put_object(obj, vt);
    stf32(obj + EmitObject::kWeight, weight);
    call_this(EmitList_Append, kList, 1u);
    uint32_t e = c.g_eax;
    // Append only reserves the space, so the element must be initialised before its object is
    // used.
    call_this(EmitElement_Init, e, obj, value, kMatrix);
    return e;
  }
  // Reads the array pointer afresh each time, since an Append that grows the list may move the
  // array.
  uint32_t element(uint32_t i) {
    return ld32(kList + EmitList::kElements) + i * EmitElement::kSize;
  }
  // Gives the list's element array back to the heap, as its owner would.
  void call_cdecl_free() { heap_.free(ld32(kList + EmitList::kElements)); }
  std::vector<uint32_t> draws_;
  FakeGuestFunction* units_ = nullptr;
  FakeGuestFunction* random_ = nullptr;
};

TEST_F(EmitListTest, InitAndAppendGrowByWholeSteps) {
  // The fixture has already initialised the list, so this word is dirtied to show that Init clears
  // it.
  st32(kList + EmitList::kWord, 9);
  EXPECT_EQ(call_this(EmitList_Init, kList), 0);
  EXPECT_EQ(c.g_eax, kList);
  EXPECT_EQ(ld32(kList + EmitList::kCapacity), 0u);
  EXPECT_EQ(ld32(kList + EmitList::kStep), 16u);
  EXPECT_EQ(ld32(kList + EmitList::kWord), 0u);
  EXPECT_EQ(call_this(EmitList_Append, kList, 15u), 4);
  EXPECT_EQ(ld32(kList + EmitList::kCapacity), 16u);
  uint32_t array = ld32(kList + EmitList::kElements);
  EXPECT_EQ(c.g_eax, array);
  // 15 + 3 = 18 exceeds 16, so one more step of 16 is added. The answer is the first new element,
  // at index 15.
  call_this(EmitList_Append, kList, 3u);
  EXPECT_EQ(ld32(kList + EmitList::kCapacity), 32u);
  EXPECT_EQ(ld32(kList + EmitList::kCount), 18u);
  EXPECT_EQ(c.g_eax, ld32(kList + EmitList::kElements) + 15 * EmitElement::kSize);
  EXPECT_EQ(heap_.size(ld32(kList + EmitList::kElements)), 32 * EmitElement::kSize);
  // A heap that cannot grow the array leaves the list as it was and appends nothing.
  fake(guest_addr::MemRealloc, "MemRealloc").returns(0);
  // 18 + 20 = 38 would need a capacity of 48, so the failing reallocation is reached. Count and
  // capacity are written only after it succeeds.
  call_this(EmitList_Append, kList, 20u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kList + EmitList::kCount), 18u);
  EXPECT_EQ(ld32(kList + EmitList::kCapacity), 32u);
  call_cdecl_free();
}

TEST_F(EmitListTest, SharesAreCumulative) {
  add(object(0), kMeshVt, 1.0f);
  add(object(1), kMeshVt, 1.0f);
  add(object(2), kMeshVt, 2.0f);
  add(object(3), kMeshVt, 2.0f);
  // Object 3 has weight 2 over 2 units, a share of 1, so the running sums are 1, 2, 4 and 5.
  fake(fn(12), "Units").does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.ecx == object(3) ? 2u : 1u;
  });
  EXPECT_EQ(call_this(EmitList_ComputeShares, kList), 0);
  // The total comes back on the x87 stack, and the caller has to pop it.
  EXPECT_EQ(c.fpop(), 5.0);
  EXPECT_EQ(ldf32(element(0) + EmitElement::kCumulativeShare), 1.0f);
  EXPECT_EQ(ldf32(element(2) + EmitElement::kCumulativeShare), 4.0f);
  EXPECT_EQ(ldf32(element(3) + EmitElement::kCumulativeShare), 5.0f);
  EXPECT_EQ(ld16(element(3) + EmitElement::kUnits), 2);
  call_cdecl_free();
}

TEST_F(EmitListTest, SamplesFallOnTheFirstElementReachingTheDraw) {
  add(object(0), kMeshVt, 1.0f);
  add(object(1), kMeshVt, 1.0f);
  // A stale count: without the reset before the draws, element 0 would end at 8 instead of 1.
  st16(element(0) + EmitElement::kSamples, 7);
  // total 2: x = v x (1 / (32767 / 2)); v = 0 -> element 0, v = 0x6000 (x about 1.5) -> element 1.
  draws_ = {0u, 0x6000u << 1, 0x6000u << 1 | 0xFFFF0001u};
  EXPECT_EQ(call_this(EmitList_DistributeSamples, kList, 3u), 4);
  EXPECT_EQ(ld16(element(0) + EmitElement::kSamples), 1);
  EXPECT_EQ(ld16(element(1) + EmitElement::kSamples), 2);
  EXPECT_EQ(random_->call(0).ecx, guest_data::GameRandomSeed);
  // n = 0 clears the counts and draws nothing.
  random_->clear();
  call_this(EmitList_DistributeSamples, kList, 0u);
  EXPECT_EQ(ld16(element(1) + EmitElement::kSamples), 0);
  EXPECT_EQ(random_->count(), 0u);
  call_cdecl_free();
}

TEST_F(EmitListTest, ExpandAppendsTheNodeOrItsChildren) {
  constexpr uint32_t kNode = 0x5A0000, kChild = 0x5A1000, kBase = 0x5B0000;
  st32(kNode, kNodeVt);
  st32(kNode + ModelNode::kChildCount, 1);
  st32(kNode + ModelNode::kChildren, kChild - (kNode + ModelNode::kChildren));
  put_object(kChild, kNodeVt);
  st16(kChild + ModelObject::kLeafNumber, 3);
  // Sixteen different values, so a shifted or partial copy of the matrix would show.
  for (uint32_t i = 0; i < 16; ++i) stf32(kList + EmitList::kMatrix + 4 * i, static_cast<float>(i));
  EXPECT_EQ(call_this(ModelNode_ExpandEmit, kNode, kList, kBase), 8);
  ASSERT_EQ(ld32(kList + EmitList::kCount), 1u);
  EXPECT_EQ(ld32(element(0) + EmitElement::kObject), kNode);
  EXPECT_EQ(ld32(element(0) + EmitElement::kValue), kBase);
  EXPECT_EQ(floats_at(element(0), 16), floats_at(kList + EmitList::kMatrix, 16));
  auto& expand = fake(fn(13), "Child_Expand").pops(8);
  // With bit 0 set the node hands the list to its child and does not append itself. The fake child
  // appends nothing, so the count stays at 1.
  st32(kList + EmitList::kExpand, 1);
  call_this(ModelNode_ExpandEmit, kNode, kList, kBase);
  ASSERT_EQ(expand.count(), 1u);
  EXPECT_EQ(expand.call(0).ecx, kChild);
  // The child's leaf number 3 selects its record, 3 * 104 bytes past the base.
  EXPECT_EQ(expand.call(0).args[1], kBase + 3 * 104);
  EXPECT_EQ(ld32(kList + EmitList::kCount), 1u);
  call_cdecl_free();
}

TEST_F(EmitListTest, GeneratePointsThroughMeshesAndExpansions) {
  constexpr uint32_t kBuf = 0x5C0000;
  add(object(0), kNodeVt, 1.0f, 0x77);  // a composite: expanded into a local list
  add(object(1), kMeshVt, 1.0f);        // a mesh
  put_object(object(2), kMeshVt);       // the composite's mesh part
  stf32(object(2) + EmitObject::kWeight, 1.0f);
  // The composite's expansion appends its part to the local list it is given.
  fake(fn(13), "Node_Expand").pops(8).does([](GuestContext&, const FakeCall& k) {
    uint32_t l = k.args[0];
    EXPECT_EQ(ld32(l + EmitList::kExpand), 1u);
    EXPECT_EQ(k.args[1], 0x77u);
    // Does by hand what Append would do, on memory outside the fake heap.
    st32(l + EmitList::kCount, 1);
    st32(l + EmitList::kCapacity, 1);
    st32(l + EmitList::kElements, 0x5D0000);
    st32(0x5D0000 + EmitElement::kObject, object(2));
  });
  auto& mesh = fake(guest_addr::MeshBlock_SamplePoints, "MeshBlock_SamplePoints")
                   .pops(16)
                   .does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[2]; });
  free_->does([](GuestContext&, const FakeCall&) {});  // the local array here is the test's
  // The total share is 2, so the first three draws give the composite one sample and the mesh two.
  // The fourth is used by the nested call, which spreads that one sample over the local list.
  draws_ = {0u, 0x6000u << 1, 0x6000u << 1, 0u};
  EXPECT_EQ(call_this(EmitList_GeneratePoints, kList, kBuf, 3u, 0xABu), 12);
  EXPECT_EQ(c.g_eax, 3u);
  ASSERT_EQ(mesh.count(), 2u);
  EXPECT_EQ(mesh.call(0).ecx, object(2));  // the composite's part, one sample
  EXPECT_EQ(mesh.call(0).args[1], kBuf);
  EXPECT_EQ(mesh.call(0).args[2], 1u);
  EXPECT_EQ(mesh.call(0).args[3], 0xABu);
  EXPECT_EQ(mesh.call(1).ecx, object(1));
  EXPECT_EQ(mesh.call(1).args[0], element(1));
  // The output position moves on by 16 bytes for each point reported, and the composite produced
  // one.
  EXPECT_EQ(mesh.call(1).args[1], kBuf + 16);
  EXPECT_EQ(mesh.call(1).args[2], 2u);
  // The nested call's local list was never filled, so its release passes 0. The outer local list
  // then passes the array that the expansion stored in it.
  ASSERT_EQ(free_->count(), 2u);  // the nested local list, then this one's (reused) array
  EXPECT_EQ(free_->call(1).args[0], 0x5D0000u);
  free_->does([this](GuestContext&, const FakeCall& k) {
    if (k.args[0] != 0) heap_.free(k.args[0]);
  });
  call_cdecl_free();
}

}  // namespace emit_list_test
