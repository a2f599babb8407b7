// The model rig's node side: set-up from the model's nodes, shared set-up, node lookups by key
// and by nearness, and the deleting destructor.
#include <array>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/float_classes_a/model_rig.h"
#include "title/engine/lists/lists.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_vector_maths.h"

namespace model_rig_nodes_test {

// Runs the rig's set-up, lookup and delete functions on hand-written guest memory, with the calls
// to package references, the allocator and the destructor replaced by fakes. The base fixture lays
// out one chain, from entry to model definition to its tables, and a fake lookup that returns
// kEntry puts that model within a function's reach. The nearest-node and set-up fixtures extend it
// with the fakes their tests share. Tests then compare registers, rig fields and recorded calls,
// often after preloading a register or field with a different value, so that a pass proves the
// function wrote it.
constexpr uint32_t kRig = 0x510000;
constexpr uint32_t kTemplate = 0x511000;
constexpr uint32_t kEntry = 0x520000;
constexpr uint32_t kDef = 0x521000;
constexpr uint32_t kSource = 0x530000;
constexpr uint32_t kPoint = 0x530100;
constexpr uint32_t kBlock = 0x600000;
constexpr uint32_t kFar = 0x7F7FFFFF;  // the test's limit: the largest float

// Holds the state common to both kinds of test: the constant one, the distance limit and an entry
// that leads to kDef. The node and key tables are left to each test, since a missing table is
// itself a case.
class ModelRigNodesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    // Stored as a bit pattern, so the limit is exactly the largest finite float; tests that need a
    // tighter or infinite limit overwrite it.
    st32(guest_data::EmptyBoxMinimum, kFar);
    st32(kEntry + RigPackageRef::kEntryRecord, kDef);
  }

  // The model: node parents and subtree ends at def + 0x100, the node key table at def + 0x400.
  void put_nodes(const std::vector<std::array<uint16_t, 2>>& nodes, uint32_t channels = 0) {
    st32(kDef + ModelDef::kNodeCount, static_cast<uint32_t>(nodes.size()));
    st32(kDef + ModelDef::kChannelCount, channels);
    // Table offsets are relative to the field that holds them, so the field's own offset is
    // subtracted: field address + (0x100 - kNodes) lands on def + 0x100.
    st32(kDef + ModelDef::kNodes, 0x100 - ModelDef::kNodes);
    for (size_t i = 0; i < nodes.size(); ++i) {
      // Each node entry is 8 bytes, with the parent index first and the subtree end in the next
      // halfword; the other 4 bytes are not written here.
      st16(kDef + 0x100 + 8 * i, nodes[i][0]);
      st16(kDef + 0x100 + 8 * i + 2, nodes[i][1]);
    }
  }
  void put_keys(const std::vector<std::array<uint16_t, 2>>& keys) {
    st32(kDef + ModelDef::kNodeKeys, 0x400 - ModelDef::kNodeKeys);
    for (size_t i = 0; i < keys.size(); ++i) {
      // A key entry is 4 bytes, node index first and key second, so {3, 0x0100} maps key 0x0100 to
      // node 3. The list passed in must finish with a 0xFFFF key, because the search has no count
      // and stops at that value alone.
      st16(kDef + 0x400 + 4 * i, keys[i][0]);
      st16(kDef + 0x400 + 4 * i + 2, keys[i][1]);
    }
  }
};

// ---------------------------------------------------------------------------------------------
// Object_FindRecord72
// ---------------------------------------------------------------------------------------------

TEST_F(ModelRigNodesTest, FindByKey) {
  auto& lookup = fake(guest_addr::PackageRef_Lookup116, "Lookup").returns(kEntry);
  st32(kRig + ModelRig::kNodeBlock, kBlock);
  // Key 0x0200 appears twice, for nodes 7 and 2, to show that the scan stops at the first hit. The
  // final entry names node 9, so treating the end key as a match would give a visible wrong
  // address instead of 0.
  put_keys({{3, 0x0100}, {7, 0x0200}, {2, 0x0200}, {9, 0xFFFF}});
  struct Case {
    uint32_t key, flags, node;
  };
  const Case cases[] = {
      {0x0100, 0, kBlock + 3 * 72},
      {0xABCD0200, 0, kBlock + 7 * 72},  // only the low 16 bits count; the first match wins
      {0x0300, 0, 0},                    // not in the table
      {0xFFFF, 0, 0},                    // the end entry is no match
      {0x0100, 0x20, kBlock + 3 * 72},   // layer 3's table, the rig's own nodes
      {0x0100, 0x120, kBlock + 3 * 72},  // the flags are a byte
  };
  for (const auto& k : cases) {
    // Clearing the recorded calls makes call(0) below the current case's lookup and lets the count
    // be checked as exactly one per case.
    lookup.clear();
    EXPECT_EQ(call_this(Object_FindRecord72, kRig, k.key, k.flags), 8);
    EXPECT_EQ(c.g_eax, k.node) << std::hex << k.key;
    ASSERT_EQ(lookup.count(), 1u);
    // The receiver shows which reference was searched: offset 24 is the rig's own model reference
    // and 132 is layer 3's. Flags 0x120 are cut to 0x20 and so also give 132.
    EXPECT_EQ(lookup.call(0).ecx, kRig + ((k.flags & 0x20) != 0 ? 132u : 24u));
    EXPECT_EQ(lookup.call(0).ret, guest_addr::Object_FindRecord72 + 1);
  }
}

TEST_F(ModelRigNodesTest, FindByKeyWithoutModelData) {
  auto& lookup = fake(guest_addr::PackageRef_Lookup116, "Lookup").returns(0);
  // A valid key table is in place from the start, so the first two zero results come from the
  // missing entry or definition and not from a failed search.
  put_keys({{3, 0x0100}, {9, 0xFFFF}});
  call_this(Object_FindRecord72, kRig, 0x0100u, 0u);
  EXPECT_EQ(c.g_eax, 0u);          // no entry
  lookup.returns(kEntry + 0x100);  // an entry without a ModelDef
  // EAX still holds the fake's or the previous result, so a nonzero value is put there to show
  // that the function itself reports 0.
  c.g_eax = 1;
  call_this(Object_FindRecord72, kRig, 0x0100u, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  lookup.returns(kEntry);
  // A zero offset means that there is no table; it is not resolved to the address of the field
  // itself.
  st32(kDef + ModelDef::kNodeKeys, 0);  // no key table
  c.g_eax = 1;
  call_this(Object_FindRecord72, kRig, 0x0100u, 0u);
  EXPECT_EQ(c.g_eax, 0u);
}

// ---------------------------------------------------------------------------------------------
// ModelRig_FindNearestNode
// ---------------------------------------------------------------------------------------------

class NearestNodeTest : public ModelRigNodesTest {
 protected:
  void SetUp() override {
    ModelRigNodesTest::SetUp();
    lookup_ = &fake(guest_addr::PackageRef_Lookup116, "Lookup").returns(kEntry);
    st32(kRig + ModelRig::kNodeBlock, kBlock);
    // The fourth component is deliberately large: if w entered the distance, the expected squares
    // noted in the tests would no longer hold.
    put_floats(kPoint, {1.0f, 2.0f, 3.0f, 100.0f});
  }
  // Node i's matrix (at 0x700000 + 64 i) with translation t.
  void put_node_at(uint32_t i, float x, float y, float z, float w) {
    uint32_t m = 0x700000 + 64 * i;
    st32(kBlock + 72 * i + RigNode::kMatrix, m);
    // Byte 48 is row 3 of a 4x4 float matrix (3 rows of 16 bytes), which holds the translation.
    // The other rows stay unwritten because the search does not read them.
    put_floats(m + 48, {x, y, z, w});
  }
  FakeGuestFunction* lookup_ = nullptr;
};

TEST_F(NearestNodeTest, NearestWins) {
  // The search takes its node count from the model definition, not from the rig, so tests set it
  // there.
  st32(kDef + ModelDef::kNodeCount, 3);
  put_node_at(0, 5.0f, 2.0f, 3.0f, 0.0f);    // 16
  put_node_at(1, 1.0f, 0.0f, 3.0f, -50.0f);  // 4: w is not used
  put_node_at(2, 1.0f, 2.0f, 6.0f, 0.0f);    // 9
  EXPECT_EQ(call_this(ModelRig_FindNearestNode, kRig, kPoint, 0x20u), 8);
  EXPECT_EQ(c.g_eax, kBlock + 72);
  EXPECT_EQ(lookup_->call(0).ecx, kRig + 132);
}

TEST_F(NearestNodeTest, TiesKeepTheEarlierNode) {
  st32(kDef + ModelDef::kNodeCount, 3);
  put_node_at(0, 9.0f, 9.0f, 9.0f, 0.0f);
  // Node 0 is 149 away squared (64 + 49 + 36). Node 1 replaces it with 4, and node 2, also at 4,
  // fails the strict comparison, so node 1 stays.
  put_node_at(1, 1.0f, 2.0f, 1.0f, 0.0f);  // 4
  put_node_at(2, 1.0f, 0.0f, 3.0f, 0.0f);  // 4
  call_this(ModelRig_FindNearestNode, kRig, kPoint, 0u);
  EXPECT_EQ(c.g_eax, kBlock + 72);
  EXPECT_EQ(lookup_->call(0).ecx, kRig + 24);
}

// The differences, the squared distance and the best stay on the x87 stack: from the point
// (1, 2, 3) a node (1, 2^-12) off is 1 + 2^-24 away squared, which a float rounds to the 1 of a
// node (1, 0) off, so the second node is nearer only at 53 bits; nodes 2^70 and 2^71 off square
// beyond the float range and the first beats an infinite limit at both words.
TEST_F(NearestNodeTest, DistancesAreComparedUnrounded) {
  st32(kDef + ModelDef::kNodeCount, 2);
  const struct {
    uint16_t cw;
    float off0, off0y, off1;
    float limit;
    uint32_t node;
  } cases[] = {
      {0x007F, 1, 0x1p-12f, 1, 25, kBlock},
      {0x037F, 1, 0x1p-12f, 1, 25, kBlock + 72},
      {0x007F, 0x1p70f, 0, 0x1p71f, std::numeric_limits<float>::infinity(), kBlock},
      {0x037F, 0x1p70f, 0, 0x1p71f, std::numeric_limits<float>::infinity(), kBlock},
  };
  for (const auto& k : cases) {
    // The control word selects the x87 precision: 0x007F rounds significands to 24 bits, 0x037F
    // does not. In the first pair, 1 + 2^-24 rounds to 1 at 24 bits and ties, which keeps node 0;
    // unrounded it is larger, and node 1 wins. Precision control leaves the exponent range alone,
    // so 2^140 stays finite and below infinity under both words.
    c.g_fpu_cw = k.cw;
    stf32(guest_data::EmptyBoxMinimum, k.limit);
    put_node_at(0, 1.0f + k.off0, 2.0f + k.off0y, 3.0f, 0.0f);
    put_node_at(1, 1.0f + k.off1, 2.0f, 3.0f, 0.0f);
    c.g_eax = 1;
    call_this(ModelRig_FindNearestNode, kRig, kPoint, 0u);
    EXPECT_EQ(c.g_eax, k.node) << std::hex << k.cw << " " << k.off0;
  }
}

// Strictly nearer than the limit: a node exactly at it, or NaN, is no hit; no nodes, no answer.
TEST_F(NearestNodeTest, TheLimitIsExclusive) {
  stf32(guest_data::EmptyBoxMinimum, 25.0f);
  st32(kDef + ModelDef::kNodeCount, 2);
  put_node_at(0, 1.0f, 2.0f, 8.0f, 0.0f);  // 25
  // A NaN coordinate makes the whole distance NaN, and a less-than comparison with NaN is false,
  // so such a node cannot become the best.
  put_node_at(1, std::numeric_limits<float>::quiet_NaN(), 2.0f, 3.0f, 0.0f);
  c.g_eax = 1;
  call_this(ModelRig_FindNearestNode, kRig, kPoint, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  st32(kDef + ModelDef::kNodeCount, 0);
  c.g_eax = 1;
  call_this(ModelRig_FindNearestNode, kRig, kPoint, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  // The node count is still zero here, so this last step also covers a lookup that finds no entry
  // at all.
  lookup_->returns(0);
  c.g_eax = 1;
  call_this(ModelRig_FindNearestNode, kRig, kPoint, 0u);
  EXPECT_EQ(c.g_eax, 0u);
}

// ---------------------------------------------------------------------------------------------
// ModelRig_Init
// ---------------------------------------------------------------------------------------------

class RigInitTest : public ModelRigNodesTest {
 protected:
  void SetUp() override {
    ModelRigNodesTest::SetUp();
    // The reference initialiser takes one stack argument and removes it itself, so the fake must
    // pop 4 bytes to keep the guest stack balanced.
    init_ = &fake(guest_addr::PackageRef_Init, "PackageRef_Init").pops(4);
    get_ = &fake(guest_addr::PackageRef_Get116, "PackageRef_Get116").returns(kEntry);
    alloc_ = &fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
    put_words(kSource, {0x40, 0x1234});
  }
  FakeGuestFunction* init_ = nullptr;
  FakeGuestFunction* get_ = nullptr;
  FakeGuestFunction* alloc_ = nullptr;
};

TEST_F(RigInitTest, BuildsTheNodeTree) {
  // 0 root (subtree 0..3), 1 under 0 (alone), 2 under 0 (2..3), 3 root (end = own index),
  // 4 under 2.
  put_nodes({{0xFFFF, 3}, {0, 1}, {0, 4}, {0xFFFF, 3}, {2, 5}}, 3);
  // Fills the whole block, 5 * (72 + 64) + 12 = 692 bytes, with a junk pattern, so each zero and
  // identity value checked below must have been written by the set-up.
  for (uint32_t i = 0; i < 5 * 136 + 12; ++i) st8(kBlock + i, 0xCD);
  st8(kRig + ModelRig::kSetupFlags, 0x30);
  st8(kRig + ModelRig::kMatricesReady, 1);
  st8(kRig + ModelRig::kStateFlags, 1);
  c.g_eax = 0xFFFFFF00u;
  EXPECT_EQ(call_this(ModelRig_Init, kRig, kSource), 4);
  EXPECT_EQ(c.al(), 1u);
  ASSERT_EQ(init_->count(), 1u);
  EXPECT_EQ(init_->call(0).ecx, kRig + ModelRig::kModelRef);
  EXPECT_EQ(init_->call(0).args[0], kSource);
  EXPECT_EQ(get_->call(0).ecx, kRig + ModelRig::kModelRef);
  ASSERT_EQ(alloc_->count(), 1u);
  // One allocation serves three arrays: 5 nodes of 72 bytes, 5 matrices of 64 bytes, then 3
  // channels of 4 bytes. The matrices therefore start at 5 * 72 and the channels at 5 * 136.
  EXPECT_EQ(alloc_->call(0).args[0], 5u * 136 + 3 * 4);
  EXPECT_EQ(alloc_->call(0).args[1], 2u);
  EXPECT_EQ(ld32(kRig + ModelRig::kNodeCount), 5u);
  EXPECT_EQ(ld32(kRig + ModelRig::kChannelCount), 3u);
  EXPECT_EQ(ld32(kRig + ModelRig::kNodeBlock), kBlock);
  EXPECT_EQ(ld32(kRig + ModelRig::kMatrices), kBlock + 5 * 72);
  EXPECT_EQ(ld32(kRig + ModelRig::kChannels), kBlock + 5 * 136);
  auto node = [](uint32_t i) { return kBlock + 72 * i; };
  // Roots 0 and 3 on the rig's list, children in index order.
  EXPECT_EQ(ld32(kRig + ModelRig::kRoots + List::kHead), node(0));
  EXPECT_EQ(ld32(kRig + ModelRig::kRoots + List::kTail), node(3));
  EXPECT_EQ(ld32(node(0) + RigNode::kNext), node(3));
  EXPECT_EQ(ld32(node(3) + RigNode::kPrevious), node(0));
  EXPECT_EQ(ld32(node(0) + RigNode::kChildren + List::kHead), node(1));
  EXPECT_EQ(ld32(node(0) + RigNode::kChildren + List::kTail), node(2));
  EXPECT_EQ(ld32(node(1) + RigNode::kNext), node(2));
  EXPECT_EQ(ld32(node(2) + RigNode::kChildren + List::kHead), node(4));
  EXPECT_EQ(ld32(node(4) + RigNode::kNext), 0u);
  EXPECT_EQ(ld32(node(3) + RigNode::kChildren + List::kHead), 0u);
  // A mask covers bits from the node's index up to but excluding its end: node 0 with end 3 gives
  // 0x7, node 2 with end 4 gives 0xC. An end equal to the index still yields the node's own bit,
  // as 0x2 and 0x8 show. The ends come from the model data and are not derived from the parents,
  // so node 2's mask lacks bit 4 although node 4 is its child.
  const uint32_t masks[] = {0x7, 0x2, 0xC, 0x8, 0x10};
  const uint16_t parents[] = {0xFFFF, 0, 0, 0xFFFF, 2};
  for (uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(ld32(node(i) + RigNode::kSubtreeMask), masks[i]) << i;
    for (uint32_t w = 1; w < 4; ++w) EXPECT_EQ(ld32(node(i) + RigNode::kSubtreeMask + 4 * w), 0u);
    EXPECT_EQ(ld16(node(i) + RigNode::kIndex), i);
    EXPECT_EQ(ld16(node(i) + RigNode::kParent), parents[i]);
    uint32_t m = kBlock + 5 * 72 + 64 * i;
    EXPECT_EQ(ld32(node(i) + RigNode::kMatrix), m);
    // In 16 floats stored row by row, indices 0, 5, 10 and 15 are the diagonal.
    for (uint32_t k = 0; k < 16; ++k)
      EXPECT_EQ(ldf32(m + 4 * k), k % 5 == 0 ? 1.0f : 0.0f) << "matrix " << i << " " << k;
    EXPECT_EQ(floats_at(node(i) + RigNode::kTranslation, 4), (std::vector<float>{0, 0, 0, 1}));
    EXPECT_EQ(floats_at(node(i) + RigNode::kRotation, 4), (std::vector<float>{0, 0, 0, 1}));
  }
  for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(ld32(kBlock + 5 * 136 + 4 * k), 0u);
  // Set-up bits are ORed in: the earlier 0x30 survives and the low four bits are added.
  EXPECT_EQ(ld8(kRig + ModelRig::kSetupFlags), 0x3Fu);
  EXPECT_EQ(ld8(kRig + ModelRig::kMatricesReady), 0u);
  EXPECT_EQ(ld8(kRig + ModelRig::kStateFlags), 0u);
}

TEST_F(RigInitTest, NoModelData) {
  for (uint32_t entry : {0u, kEntry + 0x100}) {  // no entry; an entry without a ModelDef
    get_->returns(entry);
    // The marker 77 must survive, because the function returns before it stores counts or
    // allocates anything.
    st32(kRig + ModelRig::kNodeCount, 77);
    c.g_eax = 0xFFFFFFFFu;
    EXPECT_EQ(call_this(ModelRig_Init, kRig, kSource), 4);
    EXPECT_EQ(c.al(), 0u);
    EXPECT_EQ(alloc_->count(), 0u);
    EXPECT_EQ(ld32(kRig + ModelRig::kNodeCount), 77u);
  }
  EXPECT_EQ(init_->count(), 2u);  // the reference is set from the source all the same
}

// ---------------------------------------------------------------------------------------------
// ModelRig_InitShared
// ---------------------------------------------------------------------------------------------

TEST_F(RigInitTest, SharedSetUpBorrowsTheTemplatesNodes) {
  auto& refresh = fake(guest_addr::ModelRig_RefreshLayerSources, "Refresh");
  // The template's model reference differs from the source in its second word (0x99 against
  // 0x1234), so the comparison below can tell a copy of the template's reference from one built
  // from the source.
  put_words(kTemplate + ModelRig::kModelRef, {0x40, 0x99, 7, 0x5000});
  // Two adjacent fields are filled at once, the node block pointer and the node count; the channel
  // count and channel pointer are written as a pair in the same way.
  put_words(kTemplate + ModelRig::kNodeBlock, {kBlock, 12});
  put_words(kTemplate + ModelRig::kMatrices, {kBlock + 0x400});
  put_words(kTemplate + ModelRig::kChannelCount, {5, kBlock + 0x900});
  st8(kRig + ModelRig::kOwnsNodes, 1);
  st8(kRig + ModelRig::kSetupFlags, 0x01);
  st8(kRig + ModelRig::kMatricesReady, 1);
  st8(kRig + ModelRig::kStateFlags, 1);
  uint32_t esp0 = c.g_esp;
  EXPECT_EQ(call_this(ModelRig_InitShared, kRig, kSource, kTemplate), 8);
  EXPECT_EQ(c.al(), 1u);
  // No allocation takes place, since the node, matrix and channel pointers are copied from the
  // template. The refresh comes after the second initialisation, when the layer 3 reference is
  // already set.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"PackageRef_Init", "PackageRef_Get116",
                                                  "PackageRef_Init", "Refresh"}));
  // The guest stack grows downwards, so a local lies below the stack pointer saved before the
  // call. The source is tested through this temporary, which leaves the rig's own references alone
  // until model data is found.
  EXPECT_LT(init_->call(0).ecx, esp0);  // a temporary reference on the stack
  EXPECT_EQ(get_->call(0).ecx, init_->call(0).ecx);
  EXPECT_EQ(init_->call(1).ecx, kRig + 132);
  EXPECT_EQ(init_->call(1).args[0], kSource);
  EXPECT_EQ(refresh.call(0).ecx, kRig);
  EXPECT_EQ(ld8(kRig + ModelRig::kOwnsNodes), 0u);
  EXPECT_EQ(ld32(kRig + ModelRig::kNodeCount), 12u);
  EXPECT_EQ(ld32(kRig + ModelRig::kChannelCount), 5u);
  EXPECT_EQ(ld32(kRig + ModelRig::kNodeBlock), kBlock);
  EXPECT_EQ(ld32(kRig + ModelRig::kMatrices), kBlock + 0x400);
  EXPECT_EQ(ld32(kRig + ModelRig::kChannels), kBlock + 0x900);
  for (uint32_t k = 0; k < 4; ++k)
    EXPECT_EQ(ld32(kRig + ModelRig::kModelRef + 4 * k),
              ld32(kTemplate + ModelRig::kModelRef + 4 * k));
  // Shared set-up adds bit 0x08 to the existing 0x01, whereas full set-up adds all four low bits.
  EXPECT_EQ(ld8(kRig + ModelRig::kSetupFlags), 0x09u);
  EXPECT_EQ(ld8(kRig + ModelRig::kMatricesReady), 0u);
  EXPECT_EQ(ld8(kRig + ModelRig::kStateFlags), 0u);
}

TEST_F(RigInitTest, SharedSetUpWithoutModelData) {
  get_->returns(0);
  st8(kRig + ModelRig::kOwnsNodes, 1);
  st32(kRig + ModelRig::kNodeBlock, 0x1234);
  c.g_eax = 0xFFFFFFFFu;
  EXPECT_EQ(call_this(ModelRig_InitShared, kRig, kSource, kTemplate), 8);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld8(kRig + ModelRig::kOwnsNodes), 0u);  // already cleared
  EXPECT_EQ(ld32(kRig + ModelRig::kNodeBlock), 0x1234u);
  // A single initialisation, the temporary one, shows that the failing path returns before it
  // touches the layer 3 reference.
  EXPECT_EQ(init_->count(), 1u);
}

// ---------------------------------------------------------------------------------------------
// ModelRig_Delete
// ---------------------------------------------------------------------------------------------

TEST_F(ModelRigNodesTest, DeletingDestructor) {
  auto& dtor = fake(guest_addr::ModelRig_dtor, "ModelRig_dtor");
  auto& free = fake(guest_addr::MemFree, "MemFree");
  // Flag 1 asks for the memory to be released after destruction, flag 0 for destruction alone.
  // After both calls the destructor count is therefore 2 and the free count 1. The destructor must
  // come first, as it works on the rig's memory.
  EXPECT_EQ(call_this(ModelRig_Delete, kRig, 1u), 4);
  EXPECT_EQ(c.g_eax, kRig);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"ModelRig_dtor", "MemFree"}));
  EXPECT_EQ(dtor.call(0).ecx, kRig);
  EXPECT_EQ(free.call(0).args[0], kRig);
  call_this(ModelRig_Delete, kRig, 0u);
  EXPECT_EQ(dtor.count(), 2u);
  EXPECT_EQ(free.count(), 1u);
}

}  // namespace model_rig_nodes_test
