// The model rig's small routines: masks, layer sources, the rig chain, the layer constructor,
// the destructor body, the level bytes and the node map between two models.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/float_classes_a/model_rig.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_resources.h"

namespace model_rig_support_test {

// These are arbitrary guest addresses. Most tests write just the fields they need at them and
// leave the rest of the record as the fixture provides it.
constexpr uint32_t kMask = 0x500000;
constexpr uint32_t kRig = 0x510000;
constexpr uint32_t kRigB = 0x511000;
constexpr uint32_t kRigC = 0x512000;
// These two layers go into slots 0 and 2. Slot 1 is left without a layer, so the loops over the
// slots also meet a null pointer in the middle.
constexpr uint32_t kLayer0 = 0x520000;
constexpr uint32_t kLayer2 = 0x520100;
constexpr uint32_t kOwner = 0x530000;
constexpr uint32_t kSource = 0x530400;
constexpr uint32_t kRigVtable = 0x540000;
// In the node map tests kDefG is the layer's model and kDefL the rig's. put_model_def places
// tables up to a little past +0x400, so the 0x1000 between the two keeps them apart.
constexpr uint32_t kDefG = 0x550000;
constexpr uint32_t kDefL = 0x551000;
constexpr uint32_t kMap = 0x552000;

using Mask = std::array<uint32_t, 4>;

// Word k holds bits 32k to 32k + 31. Returning an array lets a test compare all 128 bits in one
// expectation.
Mask mask_at(uint32_t a) { return {ld32(a), ld32(a + 4), ld32(a + 8), ld32(a + 12)}; }

void put_mask(uint32_t a, const Mask& m) {
  for (uint32_t i = 0; i < 4; ++i) st32(a + 4 * i, m[i]);
}

class ModelRigSupportTest : public GuestTest {};

// ---------------------------------------------------------------------------------------------
// Mask128_SetRange
// ---------------------------------------------------------------------------------------------

TEST_F(ModelRigSupportTest, MaskSetRange) {
  struct Case {
    uint32_t a, b;
    Mask bits;
  };
  // Worked through the XOR: for 30 and 34, word 0 is 0x3FFFFFFF ^ 0xFFFFFFFF = 0xC0000000 and word
  // 1 is 0 ^ 0x3 = 0x3. For 100 and 99, word 3 is 0xF ^ 0x7 = 0x8. The order of the ends does not
  // matter because XOR is symmetric, and an end of 128 simply fills the last word.
  const Case cases[] = {
      {5, 5, {0x20u, 0, 0, 0}},
      {127, 127, {0, 0, 0, 0x80000000u}},
      {0, 40, {0xFFFFFFFFu, 0xFFu, 0, 0}},
      {40, 0, {0xFFFFFFFFu, 0xFFu, 0, 0}},
      {30, 34, {0xC0000000u, 0x3u, 0, 0}},
      {64, 96, {0, 0, 0xFFFFFFFFu, 0}},
      {0, 128, {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}},
      {100, 99, {0, 0, 0, 0x8u}},  // bit 99 only: min up to max - 1
  };
  for (const auto& k : cases) {
    // The setter ORs into the mask, so without this reset the bits of earlier cases would show up
    // in later ones.
    put_mask(kMask, {0, 0, 0, 0});
    // call_this yields the argument bytes the routine pops, here two words. The same check recurs
    // in the other tests with each routine's own count.
    EXPECT_EQ(call_this(Mask128_SetRange, kMask, k.a, k.b), 8);
    EXPECT_EQ(mask_at(kMask), k.bits) << k.a << ", " << k.b;
  }
  // Bits already set stay set.
  put_mask(kMask, {0x1u, 0, 0, 0x40000000u});
  // The range 4 to 6 covers bits 4 and 5, which is 0x30. Together with the existing bit 0 that
  // gives 0x31, and bit 126 in the last word is untouched.
  call_this(Mask128_SetRange, kMask, 4u, 6u);
  EXPECT_EQ(mask_at(kMask), (Mask{0x31u, 0, 0, 0x40000000u}));
}

// ---------------------------------------------------------------------------------------------
// Layer sources, current node map, layer masks
// ---------------------------------------------------------------------------------------------

void put_layer_ref(uint32_t rig, uint32_t slot, uint32_t package, uint32_t id) {
  // The stride of 16 has to agree with RigPackageRef::kSize, which the rig's code uses to step
  // from one slot's reference to the next.
  st32(rig + ModelRig::kLayerRefs + 16 * slot + RigPackageRef::kPackage, package);
  st32(rig + ModelRig::kLayerRefs + 16 * slot + RigPackageRef::kId, id);
}

TEST_F(ModelRigSupportTest, RefreshLayerSources) {
  struct Case {
    uint32_t refs[3][2];  // {package, ID} of slots 0 to 2
    uint8_t sources[3];
  };
  // A source is not followed any further: in the last case slot 0 stops at slot 1 and keeps 1,
  // although slot 1's own source is 2. The check for a missing package comes before the search,
  // which is why two empty slots with equal IDs do not pair up.
  const Case cases[] = {
      // slots 1 and 2 share: slot 1 takes 2
      {{{0x10, 1}, {0x20, 7}, {0x20, 7}}, {0, 2, 2}},
      // slot 0 without a package: 3 even though slot 1 also has none
      {{{0, 7}, {0, 7}, {0x20, 7}}, {3, 3, 2}},
      // same package, other ID: its own slot
      {{{0x20, 1}, {0x20, 2}, {0x30, 1}}, {0, 1, 2}},
      // the first later match counts: slot 0 matches slots 1 and 2, takes 1
      {{{0x20, 5}, {0x20, 5}, {0x20, 5}}, {1, 2, 2}},
  };
  for (const auto& k : cases) {
    for (uint32_t s = 0; s < 3; ++s) put_layer_ref(kRig, s, k.refs[s][0], k.refs[s][1]);
    // This is the pair that slots 0 to 2 hold in the last case. A search that ran on past slot 2
    // would give slot 2 the source 3 there.
    put_layer_ref(kRig, 3, 0x20, 5);  // layer 3 is never a source
    // A marker in the byte after the three sources shows that nothing is stored for slot 3.
    st8(kRig + ModelRig::kLayerSources + 3, 0x5A);
    EXPECT_EQ(call_this(ModelRig_RefreshLayerSources, kRig), 0);
    for (uint32_t s = 0; s < 3; ++s)
      EXPECT_EQ(ld8(kRig + ModelRig::kLayerSources + s), k.sources[s]) << "slot " << s;
    EXPECT_EQ(ld8(kRig + ModelRig::kLayerSources + 3), 0x5A);
  }
}

TEST_F(ModelRigSupportTest, CurrentNodeMap) {
  st32(kRig + ModelRig::kLayers + 4 * 2, kLayer2);
  // The map address is only handed back, never read through, so nothing has to be placed there.
  st32(kLayer2 + RigLayer::kNodeMap, 0x5A5A00);
  st32(kRig + ModelRig::kCurrentSlot, 2);
  c.g_eax = 1;
  call_this(ModelRig_GetCurrentNodeMap, kRig);
  EXPECT_EQ(c.g_eax, 0x5A5A00u);
  st32(kRig + ModelRig::kCurrentSlot, 1);  // no layer in slot 1
  // EAX still holds the map from the first call, so the zero below proves that the routine writes
  // EAX for an empty slot too.
  call_this(ModelRig_GetCurrentNodeMap, kRig);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(ModelRigSupportTest, CollectLayerMask) {
  st32(kRig + ModelRig::kLayers + 0, kLayer0);
  st32(kRig + ModelRig::kLayers + 8, kLayer2);
  // Slot 3 points at the layer inside the rig itself, and its mask joins the union like those of
  // the separate layers.
  st32(kRig + ModelRig::kLayers + 12, kRig + ModelRig::kEmbeddedLayer);
  put_mask(kLayer0 + RigLayer::kNodeMask, {0x1, 0x10, 0, 0});
  put_mask(kLayer2 + RigLayer::kNodeMask, {0x2, 0, 0x100, 0});
  put_mask(kRig + ModelRig::kEmbeddedLayer + RigLayer::kNodeMask, {0x4, 0, 0, 0x80000000u});
  st32(kRig + ModelRig::kOwner, kOwner);
  st32(kRig + ModelRig::kMaskSource, kSource);
  // Each word tests something different: 0x7 & 0x6 drops bit 0, the zero in word 2 removes 0x100,
  // and the full words 1 and 3 keep what the layers set.
  put_mask(kSource + RigMaskSource::kMask, {0x6, 0xFFFFFFFFu, 0, 0xFFFFFFFFu});
  const Mask all = {0x7, 0x10, 0x100, 0x80000000u};
  struct Case {
    uint8_t owner_flags;
    uint32_t restrict_word;
    Mask out;
  };
  // The owner values 0x7F and 0x80 are complements, so they pin the permission to the top bit
  // alone. The restrict argument is tested as a whole word, hence 0x100 counts as set, unlike the
  // flags of ModelRig_RemoveChained and ModelDef_BuildNodeMap, where only the low byte matters.
  const Case cases[] = {
      {0x80, 0, all},                              // no restriction asked
      {0x7F, 1, all},                              // the owner does not allow it
      {0x80, 1, {0x6, 0x10, 0, 0x80000000u}},      // cut down to the mask source
      {0xFF, 0x100, {0x6, 0x10, 0, 0x80000000u}},  // any non-zero word asks
  };
  for (const auto& k : cases) {
    st8(kOwner + RigOwner::kMaskFlags, k.owner_flags);
    // Starting from all ones shows that the output is cleared before the layers are ORed in;
    // otherwise stale bits would survive.
    put_mask(kMask, {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu});
    EXPECT_EQ(call_this(ModelRig_CollectLayerMask, kRig, kMask, k.restrict_word), 8);
    EXPECT_EQ(mask_at(kMask), k.out);
  }
}

// ---------------------------------------------------------------------------------------------
// The chain of rigs
// ---------------------------------------------------------------------------------------------

class RigChainTest : public ModelRigSupportTest {
 protected:
  // Builds the chain kRig, kRigB, kRigC, with kRigC's link left at null as the end. The second
  // vtable entry is the one the delete call reaches.
  void SetUp() override {
    ModelRigSupportTest::SetUp();
    put_vtable(kRigVtable, {0x600000, 0x600010});
    for (uint32_t r : {kRig, kRigB, kRigC}) put_object(r, kRigVtable);
    st32(kRig + ModelRig::kChained, kRigB);
    st32(kRigB + ModelRig::kChained, kRigC);
    // The fake only records the call and pops its one argument. It changes no links, so what the
    // chain holds afterwards is the work of ModelRig_RemoveChained alone.
    del_ = &fake(0x600010, "Delete").pops(4);
  }
  FakeGuestFunction* del_ = nullptr;
};

TEST_F(RigChainTest, RemoveTheMiddleRigAlone) {
  EXPECT_EQ(call_this(ModelRig_RemoveChained, kRig, kRigB, 0xFFFFFF00u), 8);  // low byte 0
  ASSERT_EQ(call_log(), std::vector<std::string>{"Delete"});
  const FakeCall& k = del_->call(0);
  EXPECT_EQ(k.ecx, kRigB);
  EXPECT_EQ(k.args[0], 1u);
  // The return address is the routine's address plus the call site's number, so it tells the two
  // delete calls apart: 1 when the target goes alone, 2 when the rest goes with it.
  EXPECT_EQ(k.ret, guest_addr::ModelRig_RemoveChained + 1);
  EXPECT_EQ(ld32(kRig + ModelRig::kChained), kRigC);
  // The link has to be cut before the delete, because ModelRig_dtor deletes whatever rig its link
  // names and would take kRigC along.
  EXPECT_EQ(ld32(kRigB + ModelRig::kChained), 0u);
}

TEST_F(RigChainTest, RemoveWithTheRest) {
  call_this(ModelRig_RemoveChained, kRig, kRigB, 1u);
  ASSERT_EQ(call_log(), std::vector<std::string>{"Delete"});
  EXPECT_EQ(del_->call(0).ecx, kRigB);
  EXPECT_EQ(del_->call(0).ret, guest_addr::ModelRig_RemoveChained + 2);
  EXPECT_EQ(ld32(kRig + ModelRig::kChained), 0u);
  EXPECT_EQ(ld32(kRigB + ModelRig::kChained), kRigC) << "its own destructor deletes the rest";
}

TEST_F(RigChainTest, RemoveWhatIsNotChained) {
  // Three ways to miss: the starting rig itself, since the search begins at its link; an address
  // that is on no chain; and 0, which equals the last rig's null link, so the loop ends as if it
  // had matched and a separate test for a null target returns before any delete.
  for (uint32_t target : {kRig, 0x513000u, 0u}) {
    call_this(ModelRig_RemoveChained, kRig, target, 0u);
    EXPECT_TRUE(call_log().empty());
    EXPECT_EQ(ld32(kRig + ModelRig::kChained), kRigB);
    EXPECT_EQ(ld32(kRigB + ModelRig::kChained), kRigC);
  }
  // From the second rig, the first one is not on its chain.
  call_this(ModelRig_RemoveChained, kRigB, kRig, 1u);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(RigChainTest, FindChainedByLayer3Reference) {
  put_layer_ref(kRig, 3, 0x40, 9);  // the rig itself is not searched
  // Only the ID differs from the wanted pair, so the search must compare both words and move on to
  // kRigC.
  put_layer_ref(kRigB, 3, 0x40, 8);
  put_layer_ref(kRigC, 3, 0x40, 9);
  put_words(kSource, {0x40, 9});
  EXPECT_EQ(call_this(ModelRig_FindChained, kRig, kSource), 4);
  EXPECT_EQ(c.g_eax, kRigC);
  // With a package that no rig holds, the walk runs off the end of the chain and the null link
  // becomes the result.
  put_words(kSource, {0x41, 9});
  call_this(ModelRig_FindChained, kRig, kSource);
  EXPECT_EQ(c.g_eax, 0u);
}

// ---------------------------------------------------------------------------------------------
// RigLayer_ctor and ModelRig_dtor
// ---------------------------------------------------------------------------------------------

TEST_F(ModelRigSupportTest, LayerConstructor) {
  // With every byte preset to 0xAA, a field the constructor failed to write could not pass for a
  // zero.
  for (uint32_t i = 0; i < RigLayer::kSize; ++i) st8(kLayer0 + i, 0xAA);
  st32(guest_data::ModelFrameCounter, 0);  // the stamp wraps to -1
  EXPECT_EQ(call_this(RigLayer_ctor, kLayer0), 0);
  EXPECT_EQ(c.g_eax, kLayer0);
  // The offsets 52 and 68 are the two generation fields, which start at -1. The other words in the
  // first 80 bytes are zero.
  for (uint32_t off = 0; off < 80; off += 4) {
    uint32_t want = (off == 52 || off == 68) ? 0xFFFFFFFFu : 0u;
    EXPECT_EQ(ld32(kLayer0 + off), want) << "+" << off;
  }
  EXPECT_EQ(ld32(kLayer0 + RigLayer::kStamp), 0xFFFFFFFFu);
  EXPECT_EQ(ld8(kLayer0 + RigLayer::kFlag), 0u);
  // The flag is stored as a single byte, so the byte after it keeps its filler.
  EXPECT_EQ(ld8(kLayer0 + RigLayer::kFlag + 1), 0xAAu);
  // At counter 0 the wrapped stamp looks the same as a constant -1. A second value shows that it
  // really is the counter minus one.
  st32(guest_data::ModelFrameCounter, 500);
  call_this(RigLayer_ctor, kLayer0);
  EXPECT_EQ(ld32(kLayer0 + RigLayer::kStamp), 499u);
}

class RigDestructorTest : public ModelRigSupportTest {
 protected:
  // Each routine the destructor calls gets its own name in the shared log, so one list can check
  // the order across all of them. The fakes free nothing, which lets the tests read a layer's
  // fields after its release.
  void SetUp() override {
    ModelRigSupportTest::SetUp();
    put_vtable(kRigVtable, {0x600000, 0x600010});
    put_object(kRigB, kRigVtable);
    chained_ = &fake(0x600010, "ChainedDelete").pops(4);
    free_ = &fake(guest_addr::MemFree, "MemFree");
    release_ = &fake(guest_addr::Array104Ext_Clear, "Release");
    alias_ = &fake(guest_addr::Array104Ext_ClearAlias, "ReleaseAlias");
  }
  FakeGuestFunction* chained_ = nullptr;
  FakeGuestFunction* free_ = nullptr;
  FakeGuestFunction* release_ = nullptr;
  FakeGuestFunction* alias_ = nullptr;
};

TEST_F(RigDestructorTest, FreesLayersChainNodesAndIds) {
  uint32_t embedded = kRig + ModelRig::kEmbeddedLayer;
  st32(kRig + ModelRig::kLayers + 0, kLayer0);
  // This layer has no node map, so slot 2's part of the log starts with the record release instead
  // of a MemFree.
  st32(kRig + ModelRig::kLayers + 8, kLayer2);
  st32(kRig + ModelRig::kLayers + 12, embedded);
  st32(kLayer0 + RigLayer::kNodeMap, 0x700000);
  st32(embedded + RigLayer::kNodeMap, 0x700100);
  st32(kRig + ModelRig::kChained, kRigB);
  st8(kRig + ModelRig::kOwnsNodes, 1);
  st32(kRig + ModelRig::kNodeBlock, 0x710000);
  st32(kRig + ModelRig::kPartIds, 0x720000);
  EXPECT_EQ(call_this(ModelRig_dtor, kRig), 0);
  // Within a slot the order matters: the map pointer and the records are reached through the
  // layer, so both must be dealt with before the layer's own memory is freed.
  const std::vector<std::string> order = {
      "MemFree",       "Release",      "ReleaseAlias", "MemFree",  // slot 0
      "Release",       "ReleaseAlias", "MemFree",                  // slot 2 (slot 1 empty)
      "MemFree",       "Release",                                  // slot 3: map and records only
      "ChainedDelete", "MemFree",      "MemFree",      "ReleaseAlias"};
  EXPECT_EQ(call_log(), order);
  const auto& frees = free_->calls();
  std::vector<uint32_t> freed;
  for (const auto& k : frees) freed.push_back(k.args[0]);
  EXPECT_EQ(freed,
            (std::vector<uint32_t>{0x700000, kLayer0, kLayer2, 0x700100, 0x710000, 0x720000}));
  const auto& release = release_->calls();
  EXPECT_EQ(release.at(0).ecx, kLayer0 + RigLayer::kRecords);
  // The calls are numbered by layers present, not by slot: with slot 1 empty, index 2 is slot 3's
  // layer. The alias calls likewise cover slots 0 and 2, then the embedded array at the very end.
  EXPECT_EQ(release.at(2).ecx, embedded + RigLayer::kRecords);
  const auto& alias = alias_->calls();
  EXPECT_EQ(alias.at(0).ecx, kLayer0 + RigLayer::kRecords);
  EXPECT_EQ(alias.at(2).ecx, kRig + ModelRig::kEmbeddedRecords);
  EXPECT_EQ(chained_->call(0).ecx, kRigB);
  EXPECT_EQ(chained_->call(0).args[0], 1u);
  // The pointers to freed layers are nulled. Slot 3's pointer stays, because its layer lies inside
  // the rig and is not freed on its own; only its map is freed and cleared.
  EXPECT_EQ(ld32(kRig + ModelRig::kLayers + 0), 0u);
  EXPECT_EQ(ld32(kRig + ModelRig::kLayers + 8), 0u);
  EXPECT_EQ(ld32(kRig + ModelRig::kLayers + 12), embedded);
  EXPECT_EQ(ld32(embedded + RigLayer::kNodeMap), 0u);
  EXPECT_EQ(ld32(kRig + ModelRig::kChained), 0u);
  // The rig's own vtable is stored on entry and the base class's as the last step, so the object
  // ends up as a plain base object.
  EXPECT_EQ(ld32(kRig), guest_data::CompactBase_vtable);
}

// A borrowed node block stays; an empty rig still frees its (null) ID list and releases the
// embedded record array.
TEST_F(RigDestructorTest, BorrowedNodesStay) {
  st8(kRig + ModelRig::kOwnsNodes, 0);
  st32(kRig + ModelRig::kNodeBlock, 0x710000);
  call_this(ModelRig_dtor, kRig);
  // The single MemFree belongs to the part-ID list. The node block is set but not freed, since the
  // ownership byte is checked first.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"MemFree", "ReleaseAlias"}));
  EXPECT_EQ(free_->call(0).args[0], 0u);
}

TEST_F(ModelRigSupportTest, TypeDescriptor) {
  call_this(ModelRig_GetTypeDescriptor, kRig);
  EXPECT_EQ(c.g_eax, guest_data::ModelRig_TypeDescriptor);
}

// ---------------------------------------------------------------------------------------------
// Level bytes
// ---------------------------------------------------------------------------------------------

TEST_F(ModelRigSupportTest, LevelRange) {
  // The flag picks the setter, and both pairs are {low, high}.
  struct Case {
    bool low;
    uint32_t n;
    uint8_t before[2], after[2];
  };
  // Both setters keep low <= high <= 10. The level being set wins and the other one moves: setting
  // low to 12 from {0, 5} stores 10 and lifts high from 5 to 10, while setting high to 0 from {4,
  // 10} pulls low down to 0.
  const Case cases[] = {
      {true, 12, {0, 5}, {10, 10}},  // clamped, high raised
      {true, 3, {0, 5}, {3, 5}},
      {true, 0xFFFFFFFFu, {0, 10}, {10, 10}},  // unsigned: huge is clamped
      {false, 0, {4, 10}, {0, 0}},             // low lowered
      {false, 7, {4, 10}, {4, 7}},
      {false, 11, {4, 6}, {4, 10}},
  };
  for (const auto& k : cases) {
    st8(kRig + ModelRig::kLevelLow, k.before[0]);
    st8(kRig + ModelRig::kLevelHigh, k.before[1]);
    EXPECT_EQ(call_this(k.low ? ModelRig_SetRangeLow : ModelRig_SetRangeHigh, kRig, k.n), 4);
    EXPECT_EQ(ld8(kRig + ModelRig::kLevelLow), k.after[0]) << k.n;
    EXPECT_EQ(ld8(kRig + ModelRig::kLevelHigh), k.after[1]) << k.n;
  }
}

// ---------------------------------------------------------------------------------------------
// ModelDef_BuildNodeMap
// ---------------------------------------------------------------------------------------------

// A ModelDef at def with the node parents and the sorted {node, key} list, its tables placed
// after it and reached by self-relative offsets.
void put_model_def(uint32_t def, const std::vector<uint16_t>& parents,
                   const std::vector<std::pair<uint16_t, uint16_t>>& keys) {
  st32(def + ModelDef::kNodeCount, static_cast<uint32_t>(parents.size()));
  // Nodes take 8 bytes each, so the 0x300 bytes up to the key list hold at most 96. The largest
  // model here has 41 and ends at +0x248.
  uint32_t nodes = def + 0x100;
  uint32_t list = def + 0x400;
  // Each offset counts from the address of the field that stores it, not from the start of the
  // model, so the field's own position is subtracted.
  st32(def + ModelDef::kNodes, nodes - (def + ModelDef::kNodes));
  st32(def + ModelDef::kSortedKeys, list - (def + ModelDef::kSortedKeys));
  for (size_t i = 0; i < parents.size(); ++i) {
    st16(nodes + 8 * i, parents[i]);
    // Filler behind the parent index would expose a read at the wrong offset within the node.
    st16(nodes + 8 * i + 2, 0x7777);
  }
  // Keys must be given in rising order, because the builder advances whichever list has the
  // smaller key and would step past a match in an unsorted one.
  for (size_t i = 0; i < keys.size(); ++i) {
    st16(list + 4 * i, keys[i].first);
    st16(list + 4 * i + 2, keys[i].second);
  }
  // The end is marked by the key 0xFFFF, and the node beside it is filler that must not be used.
  // Only the layer's list is tested for its end. The rig's marker works by being larger than any
  // real key, so the layer's side keeps advancing until it reaches its own.
  st16(list + 4 * keys.size(), 0x1234);
  st16(list + 4 * keys.size() + 2, 0xFFFF);
}

class BuildNodeMapTest : public ModelRigSupportTest {
 protected:
  void SetUp() override {
    ModelRigSupportTest::SetUp();
    // The rig's model: 0 root, 1 under 0, 2 under 1, 3 under 0, 4 root, 40 under 4 (the rest
    // roots). Keys: node 2 = 10, node 3 = 20, node 40 = 30, node 4 = 50.
    std::vector<uint16_t> rig_parents(41, 0xFFFF);
    rig_parents[1] = 0;
    rig_parents[2] = 1;
    rig_parents[3] = 0;
    rig_parents[40] = 4;
    // The keys rise while the nodes do not (40 comes before 4), so a match must take the node from
    // the entry and not from its position in the list.
    put_model_def(kDefL, rig_parents, {{2, 10}, {3, 20}, {40, 30}, {4, 50}});
    // The layer's model: 0 root (no key), 1 under 0 key 10, 2 under 3 (no key), 3 root key 30,
    // 4 under 0 key 15 (absent from the rig), 5 under 1 (no key).
    put_model_def(kDefG, {0xFFFF, 0, 3, 0xFFFF, 0, 1}, {{1, 10}, {4, 15}, {3, 30}});
  }
};

TEST_F(BuildNodeMapTest, MatchesKeysAndMarksAncestors) {
  // The layer's model has six nodes but more bytes are preset, so byte 6 shows that the map is not
  // written past the node count.
  for (uint32_t i = 0; i < 8; ++i) st8(kMap + i, 0x11);
  // The mask is cleared first, so only marked nodes remain: 2, 1, 0 and 4 give 0x7 + 0x10 = 0x17
  // in word 0, and node 40 is bit 8 of word 1, 0x100.
  put_mask(kMask, {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu});
  c.g_ecx = 0xDEAD;
  EXPECT_EQ(call_std(ModelDef_BuildNodeMap, kDefG, kDefL, kMap, kMask, 0xFFFFFF00u), 20);
  // The walk: key 10 matches, giving 1 to 2; 15 is below 20, so the layer's list advances; 20 is
  // below 30, so the rig's does; 30 matches, giving 3 to 40. Without fill the other nodes stay
  // 0xFF, node 4 among them, since its key 15 has no partner.
  const uint8_t want[] = {0xFF, 2, 0xFF, 40, 0xFF, 0xFF, 0x11};
  for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(ld8(kMap + i), want[i]) << i;
  // rig node 2 with 1 and 0; rig node 40 with 4
  EXPECT_EQ(mask_at(kMask), (Mask{0x17u, 0x100u, 0, 0}));
}

TEST_F(BuildNodeMapTest, FillTakesTheParentsEntryInIndexOrder) {
  // Filling changes the map only; the mask still covers just the matched nodes and their
  // ancestors. A filled root gets 0, which reads the same as a real match with rig node 0.
  call_std(ModelDef_BuildNodeMap, kDefG, kDefL, kMap, kMask, 1u);
  // 0: a root, 0; 2: its parent 3 matched rig node 40; 4: parent 0, now 0; 5: parent 1, 2.
  const uint8_t want[] = {0, 2, 40, 40, 0, 2};
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(ld8(kMap + i), want[i]) << i;
}

// A node whose parent has a larger index and is itself unmatched copies the parent's entry
// while it is still 0xFF.
TEST_F(BuildNodeMapTest, FillBeforeTheParentIsFilled) {
  // This replaces the layer model from SetUp with three nodes and one key. Filling is a single
  // pass, so an unmatched parent must have a lower index than its child for the child to receive a
  // filled entry.
  put_model_def(kDefG, {2, 0xFFFF, 0xFFFF}, {{1, 10}});
  call_std(ModelDef_BuildNodeMap, kDefG, kDefL, kMap, kMask, 1u);
  EXPECT_EQ(ld8(kMap + 0), 0xFFu);
  EXPECT_EQ(ld8(kMap + 1), 2u);
  EXPECT_EQ(ld8(kMap + 2), 0u);
}

}  // namespace model_rig_support_test
