// The model rig's layer slots and the mapping of a layer model's nodes onto the rig's nodes.
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/float_classes_a/model_rig.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_resources.h"

namespace model_rig_layers_test {

// Guest addresses of the structures. The L definition belongs to the layer's model and the R
// definition to the rig's own; the mapping goes from nodes of L to nodes of R.
constexpr uint32_t kRig = 0x510000;
constexpr uint32_t kLayer = 0x512000;
constexpr uint32_t kSource = 0x530000;
constexpr uint32_t kBlock = 0x540000;
constexpr uint32_t kEntry = 0x550000;     // the layer model's table entry
constexpr uint32_t kRigEntry = 0x550100;  // the rig model's
constexpr uint32_t kDefL = 0x560000;
constexpr uint32_t kDefR = 0x570000;
constexpr uint32_t kMap = 0x580000;

class ModelRigLayersTest : public GuestTest {
 protected:
  // Only PackageRef_Init is faked here. ModelRig_RefreshLayerSources has no fake, so the tests can
  // check its effect on the source bytes.
  void SetUp() override {
    GuestTest::SetUp();
    // PackageRef_Init: {package, ID} from the source, generation -1.
    init_ = &fake(guest_addr::PackageRef_Init, "PackageRef_Init")
                 .pops(4)
                 .does([](GuestContext& g, const FakeCall& k) {
                   st32(g.g_ecx, ld32(k.args[0]));
                   st32(g.g_ecx + 4, ld32(k.args[0] + 4));
                   st32(g.g_ecx + 8, 0xFFFFFFFFu);
                 });
    put_words(kSource, {0x40, 0x1234});
  }
  FakeGuestFunction* init_ = nullptr;
};

// The flag byte starts with two unrelated bits to show that the setters OR their own bit in: 0x30
// becomes 0x31 with slot 0 and then 0x39 with slot 3.
TEST_F(ModelRigLayersTest, SetSlotReferences) {
  st8(kRig + ModelRig::kSetupFlags, 0x30);
  EXPECT_EQ(call_this(ModelRig_SetLayer0Ref, kRig, kSource), 4);
  // The references start at +84 and take 16 bytes each, so slot 0 is at +84 and slot 3 at 84 + 3 *
  // 16 = 132.
  EXPECT_EQ(init_->call(0).ecx, kRig + 84);
  EXPECT_EQ(init_->call(0).args[0], kSource);
  // The return address identifies the call site: site(1) is the routine's own address plus 1,
  // which shows that the shared helper was given the caller's site.
  EXPECT_EQ(init_->call(0).ret, guest_addr::ModelRig_SetLayer0Ref + 1);
  EXPECT_EQ(ld8(kRig + ModelRig::kSetupFlags), 0x31u);
  // The sources were refreshed after the change: slot 0 is its own, 1 and 2 empty.
  EXPECT_EQ(ld8(kRig + ModelRig::kLayerSources + 0), 0u);
  EXPECT_EQ(ld8(kRig + ModelRig::kLayerSources + 1), 3u);
  EXPECT_EQ(ld8(kRig + ModelRig::kLayerSources + 2), 3u);
  EXPECT_EQ(call_this(ModelRig_SetLayer3Ref, kRig, kSource), 4);
  EXPECT_EQ(init_->call(1).ecx, kRig + 132);
  EXPECT_EQ(ld8(kRig + ModelRig::kSetupFlags), 0x39u);
  // The ID is the second word of the reference, at 132 + 4.
  EXPECT_EQ(ld32(kRig + 136), 0x1234u);
}

TEST_F(ModelRigLayersTest, MarkDirtyReplacesSlot3sId) {
  auto& set_id = fake(guest_addr::PackageRef_SetId, "PackageRef_SetId").pops(4);
  // With a package and an ID in slot 1 the refresh makes it its own source, 1, where an empty slot
  // got 3 in the test above.
  put_words(kRig + 84 + 16, {0x40, 7});  // slot 1, to see the refresh
  EXPECT_EQ(call_this(Object_MarkDirty15, kRig, 0x0E000005u), 4);
  ASSERT_EQ(set_id.count(), 1u);
  // The fake stores nothing, so the test checks only that the ID is passed on to slot 3's
  // reference.
  EXPECT_EQ(set_id.call(0).ecx, kRig + 132);
  EXPECT_EQ(set_id.call(0).args[0], 0x0E000005u);
  EXPECT_EQ(ld8(kRig + ModelRig::kSetupFlags), 0x08u);
  EXPECT_EQ(ld8(kRig + ModelRig::kLayerSources + 1), 1u);
}

TEST_F(ModelRigLayersTest, SelectLayerMakesItOnce) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
  // The layer's constructor is not faked; it sets the stamp one below this counter, which gives
  // the 9 checked below.
  st32(guest_data::ModelFrameCounter, 10);
  EXPECT_EQ(call_this(ModelRig_SelectLayer, kRig, 1u, 0u), 8);
  EXPECT_EQ(c.g_eax, kBlock);
  ASSERT_EQ(alloc.count(), 1u);
  EXPECT_EQ(alloc.call(0).args[0], 88u);
  EXPECT_EQ(alloc.call(0).args[1], 0u);
  EXPECT_EQ(ld32(kBlock + RigLayer::kStamp), 9u);  // constructed
  EXPECT_EQ(ld32(kBlock + RigLayer::kCurrentGeneration), 0xFFFFFFFFu);
  // Slot 1's pointer is the second word of the table, and the same address becomes the current
  // layer.
  EXPECT_EQ(ld32(kRig + ModelRig::kLayers + 4), kBlock);
  EXPECT_EQ(ld32(kRig + ModelRig::kCurrentSlot), 1u);
  EXPECT_EQ(ld32(kRig + ModelRig::kCurrentLayer), kBlock);
  // The pointer is now set, so selecting the slot again must neither allocate nor construct.
  call_this(ModelRig_SelectLayer, kRig, 1u, 0u);
  EXPECT_EQ(alloc.count(), 1u);
  // Slot 3's layer is embedded: no allocation.
  st32(kRig + ModelRig::kLayers + 12, kRig + 164);  // the embedded layer at +164
  call_this(ModelRig_SelectLayer, kRig, 3u, 0u);
  EXPECT_EQ(alloc.count(), 1u);
  EXPECT_EQ(c.g_eax, kRig + 164);
  EXPECT_EQ(ld32(kRig + ModelRig::kCurrentSlot), 3u);
}

TEST_F(ModelRigLayersTest, SelectLayerAllocationFails) {
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  // The old layer and the nonzero EAX make sure that the zeros checked below are written by the
  // call and not left over.
  st32(kRig + ModelRig::kCurrentLayer, 0x1234);
  c.g_eax = 1;
  call_this(ModelRig_SelectLayer, kRig, 2u, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kRig + ModelRig::kLayers + 8), 0u);
  // The slot becomes current even without a layer, so a caller has to look at EAX or the layer
  // pointer, not at the slot number. The zero in the table also means that a later selection tries
  // the allocation again.
  EXPECT_EQ(ld32(kRig + ModelRig::kCurrentSlot), 2u);
  EXPECT_EQ(ld32(kRig + ModelRig::kCurrentLayer), 0u);
  EXPECT_EQ(call_log(), std::vector<std::string>{"MemAlloc"});
}

TEST_F(ModelRigLayersTest, FlagBytes) {
  put_words(kRig + 12, {0x01011010u});  // bytes +12 .. +15: 0x10, 0x10, 1, 1
  st8(kRig + ModelRig::kMatricesReady, 1);
  c.g_eax = 5;
  call_this(ModelRig_ClearFlags14And16, kRig);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld8(kRig + ModelRig::kMatricesReady), 0u);
  EXPECT_EQ(ld8(kRig + ModelRig::kStateFlags), 0u);
  // The setup flags must survive, as the routine clears only the ready byte and the state flags.
  EXPECT_EQ(ld8(kRig + ModelRig::kSetupFlags), 1u);
  call_this(Object_SetLowFlags13, kRig);
  // The low four bits are added to the 0x10 that was already there.
  EXPECT_EQ(ld8(kRig + ModelRig::kHideRebuildBits), 0x1Fu);
}

// ---------------------------------------------------------------------------------------------
// ModelRig_MapLayerNodes
// ---------------------------------------------------------------------------------------------

// A ModelDef with the parents, the sorted {node, key} list and the node-set signature.
void put_def(uint32_t def, const std::vector<uint16_t>& parents,
             const std::vector<std::pair<uint16_t, uint16_t>>& keys, uint32_t signature) {
  // Nodes are 8 bytes with the parent index first, and 0xFFFF marks a root. Key entries are 4
  // bytes, node then key, and must be passed in ascending key order.
  st32(def + ModelDef::kNodeCount, static_cast<uint32_t>(parents.size()));
  // Only the first of the four signature words varies, so two definitions have equal node sets
  // exactly when their signature arguments are equal.
  const uint32_t sig[4] = {signature, 2, 3, 4};
  for (uint32_t i = 0; i < 4; ++i) st32(def + ModelDef::kNodeSignature + 4 * i, sig[i]);
  // Both offsets count from their own field, so the nodes end up at def + 0x100 and the keys at
  // def + 0x400.
  st32(def + ModelDef::kNodes, 0x100 - ModelDef::kNodes);
  st32(def + ModelDef::kSortedKeys, 0x400 - ModelDef::kSortedKeys);
  for (size_t i = 0; i < parents.size(); ++i) st16(def + 0x100 + 8 * i, parents[i]);
  for (size_t i = 0; i < keys.size(); ++i) {
    st16(def + 0x400 + 4 * i, keys[i].first);
    st16(def + 0x400 + 4 * i + 2, keys[i].second);
  }
  // The list ends with an entry whose key is 0xFFFF, so no length is stored.
  st16(def + 0x400 + 4 * keys.size() + 2, 0xFFFF);
}

class MapLayerNodesTest : public ModelRigLayersTest {
 protected:
  // The starting state leads to the node map: the packages are equal, but the entry's base ID
  // 0x2000 differs from the rig's 0x1000, and the signatures differ too. Each test changes just
  // what it needs to reach another path.
  void SetUp() override {
    ModelRigLayersTest::SetUp();
    st32(kRig + ModelRig::kCurrentLayer, kLayer);
    put_words(kRig + ModelRig::kModelRef, {0x40, 0x1000});
    st32(kLayer + RigLayer::kCurrentRef, 0x40);
    put_words(kEntry + 12, {kDefL, 0x2000});
    st32(kRigEntry + 12, kDefR);
    // Rig model: 0 root key 10, 1 under 0 key 20, 2 under 1 key 30.
    put_def(kDefR, {0xFFFF, 0, 1}, {{0, 10}, {1, 20}, {2, 30}}, 0xAAAA);
    // Layer model: 0 root (key 5), 1 under 0 key 30, 2 under 1 (key 40), 3 root, 4 under 3.
    put_def(kDefL, {0xFFFF, 0, 1, 0xFFFF, 3}, {{0, 5}, {1, 30}, {2, 40}}, 0xBBBB);
    // Bit 31 lies outside both models' node ranges, so it shows whether a path adds to the mask,
    // rebuilds it or leaves it alone.
    put_words(kLayer + RigLayer::kNodeMask, {0x80000000u, 0, 0, 0});
    get_ = &fake(guest_addr::PackageRef_Get116, "Get116").returns(kRigEntry);
    alloc_ = &fake(guest_addr::MemAlloc, "MemAlloc").returns(kMap);
  }
  uint32_t mask_word(uint32_t k) { return ld32(kLayer + RigLayer::kNodeMask + 4 * k); }
  FakeGuestFunction* get_ = nullptr;
  FakeGuestFunction* alloc_ = nullptr;
};

// The rig's own model: no signature compared, no map; bits 0 .. n-1 added to the mask.
TEST_F(MapLayerNodesTest, OwnModelUsesTheRigsNodes) {
  // Equal package and base ID are enough to treat the model as the rig's own, so not even the
  // rig's entry is looked up.
  st32(kEntry + 16, 0x1000);
  EXPECT_EQ(call_this(ModelRig_MapLayerNodes, kRig, 0x99u, kEntry), 8);
  EXPECT_TRUE(call_log().empty());
  // Five nodes give bits 0 to 4, 0x1F, added to the old bit 31.
  EXPECT_EQ(mask_word(0), 0x8000001Fu);
  EXPECT_EQ(ld32(kLayer + RigLayer::kNodeMap), 0u);
}

TEST_F(MapLayerNodesTest, EqualSignatureUsesTheRigsNodes) {
  // One word is enough, since the other three signature words already match.
  put_words(kDefL + ModelDef::kNodeSignature, {0xAAAA});
  call_this(ModelRig_MapLayerNodes, kRig, 0u, kEntry);
  // The IDs differ, so the rig's definition had to be found for the comparison, but no map was
  // allocated.
  EXPECT_EQ(call_log(), std::vector<std::string>{"Get116"});
  EXPECT_EQ(get_->call(0).ecx, kRig + ModelRig::kModelRef);
  EXPECT_EQ(mask_word(0), 0x8000001Fu);
  // No nodes: the range (0, 0) is bit 0.
  st32(kDefL + ModelDef::kNodeCount, 0);
  put_words(kLayer + RigLayer::kNodeMask, {0});
  call_this(ModelRig_MapLayerNodes, kRig, 0u, kEntry);
  EXPECT_EQ(mask_word(0), 0x1u);
}

// Another node set: a map by key, unmatched nodes take their parent's rig node, the mask holds
// the matched rig nodes and their ancestors only.
TEST_F(MapLayerNodesTest, OtherNodeSetGetsAMap) {
  // The filler shows how far the map is written: the sixth byte must still be 0x77 after five
  // nodes.
  guest_fill(kMap, 0x77, 8);
  call_this(ModelRig_MapLayerNodes, kRig, 0u, kEntry);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Get116", "MemAlloc"}));
  // The map takes one byte per node of the layer's model.
  EXPECT_EQ(alloc_->call(0).args[0], 5u);
  EXPECT_EQ(alloc_->call(0).args[1], 0u);
  EXPECT_EQ(ld32(kLayer + RigLayer::kNodeMap), kMap);
  // Node 0 has no match and no parent, so it gets 0. Node 1 shares key 30 with rig node 2. Node 2
  // is unmatched and takes its parent's 2. Node 3 is a root missing from the key list and gets 0,
  // which node 4 inherits.
  const uint8_t want[] = {0, 2, 2, 0, 0, 0x77};
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(ld8(kMap + i), want[i]) << i;
  EXPECT_EQ(mask_word(0), 0x7u);  // rig node 2 with 1 and 0; the old bit cleared
}

TEST_F(MapLayerNodesTest, NoSharedKeysMapsEverythingToZero) {
  put_def(kDefL, {0xFFFF, 0, 1, 0xFFFF, 3}, {{0, 11}, {1, 21}, {2, 31}}, 0xBBBB);
  call_this(ModelRig_MapLayerNodes, kRig, 0u, kEntry);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(ld8(kMap + i), 0u) << i;
  // Mapping to rig node 0 by default is not a match, so node 0 gets no bit, and the rebuild also
  // drops bit 31.
  EXPECT_EQ(mask_word(0), 0u);
}

TEST_F(MapLayerNodesTest, MissingDataChangesNothing) {
  call_this(ModelRig_MapLayerNodes, kRig, 0u, 0u);  // no entry
  st32(kEntry + 12, 0);                             // an entry without a ModelDef
  call_this(ModelRig_MapLayerNodes, kRig, 0u, kEntry);
  // Both calls return before the rig's own model is looked up.
  EXPECT_TRUE(call_log().empty());
  st32(kEntry + 12, kDefL);
  get_->returns(0);  // the rig's own model unresolved
  call_this(ModelRig_MapLayerNodes, kRig, 0u, kEntry);
  // A failed lookup of the rig's model leaves the mask as it was and asks for no memory.
  EXPECT_EQ(mask_word(0), 0x80000000u);
  EXPECT_EQ(alloc_->count(), 0u);
  get_->returns(kRigEntry);
  alloc_->returns(0);  // the map cannot be allocated
  // An old map pointer, to show that a failed allocation replaces it with 0.
  st32(kLayer + RigLayer::kNodeMap, 0x1234);
  call_this(ModelRig_MapLayerNodes, kRig, 0u, kEntry);
  EXPECT_EQ(ld32(kLayer + RigLayer::kNodeMap), 0u);
  // Without a map the builder is not called, so the mask keeps its old bit.
  EXPECT_EQ(mask_word(0), 0x80000000u);
}

}  // namespace model_rig_layers_test
