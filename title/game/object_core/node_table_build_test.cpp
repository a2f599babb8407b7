/*
 * Builds and tears down a node table in guest memory with the allocator, template lookup, bit
 * stream and node routines faked, and checks the resulting layout, the arguments passed and the
 * order of calls. The fixture wires up a table, its owner, the owner's record and two templates; a
 * test then describes its package as a list of key indices and calls the build. The fakes hand out
 * fixed addresses, so the place of each node and its save offset can be worked out by hand from
 * the template sizes.
 */
#include "title/game/object_core/node_table.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"

namespace node_table_build_test {

constexpr uint32_t kTable = 0x500000;
constexpr uint32_t kOwner = 0x510000;
constexpr uint32_t kOwnerVtable = 0x511000;
constexpr uint32_t kPackage = 0x512000;   // the owner's package resource object
constexpr uint32_t kRecord = 0x513000;    // the owner's SmallObjectRecord
constexpr uint32_t kData = 0x520000;
constexpr uint32_t kSection = 0x520100;
constexpr uint32_t kEntries = 0x520200;
constexpr uint32_t kKeys = 0x520300;
constexpr uint32_t kNodeEntries = 0x520400;  // node entry i at + 0x40 i
constexpr uint32_t kTemplateA = 0x530000;
constexpr uint32_t kTemplateB = 0x530100;
constexpr uint32_t kFirstTemplate = 0x530200;
constexpr uint32_t kTemplateTable = 0x530300;
constexpr uint32_t kArray = 0x540000;
constexpr uint32_t kArena = 0x550000;
constexpr uint32_t kNodeVtable = 0x560000;
constexpr uint32_t kConstructA = 0x700000, kSetupA = 0x700100, kDestroyA = 0x700200;
constexpr uint32_t kConstructB = 0x700300, kSetupB = 0x700400, kDestroyB = 0x700500;
constexpr uint32_t kOwnerSlot43 = 0x700600;
constexpr uint32_t kNodeSlot10 = 0x700700;
constexpr uint32_t kKeyA41 = 0x41000021u, kKeyA42 = 0x42000031u;
constexpr uint32_t kKeyB41 = 0x41000022u, kKeyB42 = 0x42000032u;
constexpr uint32_t kNoSave = 0x7FFFFFFFu;

// Stores a self-relative reference: field address plus stored value gives the target. For the
// section, 0x520100 - 0x520058 stores 0xA8 at data +88.
void put_rel(uint32_t field, uint32_t target) { st32(field, target - field); }
uint32_t node_entry(uint32_t i) { return kNodeEntries + 0x40 * i; }

class NodeTableBuildTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The table's save slot points into the record, at the offset word; the size follows at record
    // +96. A build through the table therefore shows up in the record.
    st32(kTable + 16, kRecord + 92);
    st32(kTable + 20, kOwner);
    st32(kOwner, kOwnerVtable);
    // The owner's answer from this slot decides whether save data is reserved at all. The fixture
    // answers 1; tests for an owner without save data switch it to 0.
    st32(kOwnerVtable + 4 * 43, kOwnerSlot43);
    st32(kOwner + 120, kPackage);
    st32(kOwner + 288, kRecord);
    // Marks the record as having no reservation yet, which makes the build ask the bit stream for
    // one.
    st32(kRecord + 92, kNoSave);
    // Templates: A = 200-byte nodes with 12 save bytes, B = 208-byte nodes without save data.
    put_words(kTemplateA, {kKeyA41, kKeyA42, kSetupA, 0, 0, 0, 12, 200, kConstructA, kDestroyA});
    put_words(kTemplateB, {kKeyB41, kKeyB42, kSetupB, 0, 0, 0, 0, 208, kConstructB, kDestroyB});
    // The fallback template has B's sizes and routines but its own address, so a test can tell it
    // from B.
    put_words(kFirstTemplate, {0, 0, kSetupB, 0, 0, 0, 0, 208, kConstructB, kDestroyB});
    st32(guest_data::ObjectTemplates, kFirstTemplate);
    // Four words per key entry. Index 0 leads to template A, index 1 to B, and index 2 holds a
    // pair the fake lookup answers with 0.
    put_words(kKeys, {kKeyA41, kKeyA42, 0, 0, kKeyB41, kKeyB42, 0, 0, 0x41000999u, 0x42000999u, 0, 0});
    fake(guest_addr::ObjectFactory_FindTemplate, "Find").does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.args[0] == kKeyA41 ? kTemplateA : k.args[0] == kKeyB41 ? kTemplateB : 0;
    });
    fake(guest_addr::ResourceObj_GetObject132, "Data").returns(kData);
    slot43_ = &fake(kOwnerSlot43, "Keeps").returns(1);
    alloc_ = &fake(guest_addr::MemAlloc, "MemAlloc").does([this](GuestContext& g, const FakeCall&) {
      // Relies on the build's order: the pointer array is allocated first, the arena second.
      // Swapping the two allocations would swap the addresses.
      g.g_eax = alloc_->count() == 1 ? kArray : kArena;
    });
    bits_ = &fake(guest_addr::BitStream_AllocBits, "AllocBits").pops(4).returns(0x400);
    fake(guest_addr::ObjectFactory_GetBitStream, "GetBitStream").returns(guest_data::SaveBitStream);
    bitarray_ = &fake(guest_addr::BitArray_Allocate, "BitArray").pops(8);
    setup_ = &fake(guest_addr::ResourceNode_Setup, "Setup").pops(16).does([](GuestContext& g, const FakeCall&) {
      // Because set-up leaves the load state at 0, the build has to store the idle state after it,
      // not before.
      st32(g.g_ecx + 16, 0);  // as Init leaves it
    });
    for (uint32_t fn : {kConstructA, kConstructB}) {
      // The constructor's only trace is the vtable word, which shows that it ran on the node's own
      // address and later serves the virtual call made before destruction.
      fake(fn, "Construct").does([](GuestContext&, const FakeCall& k) { st32(k.args[0], kNodeVtable); });
    }
    fake(kSetupA, "SetupA");
    fake(kSetupB, "SetupB");
  }
  // The package's node section with entries of the given key indices (none: no section).
  void package(std::initializer_list<uint16_t> keys) {
    put_rel(kData + 88, kSection);
    put_rel(kSection + 4, kEntries);
    put_rel(kSection + 12, kKeys);
    uint32_t i = 0;
    for (uint16_t k : keys) {
      st16(node_entry(i), k);
      put_rel(kEntries + 8 * i, node_entry(i));
      ++i;
    }
    st32(kSection, i);
  }
  FakeGuestFunction* slot43_ = nullptr;
  FakeGuestFunction* alloc_ = nullptr;
  FakeGuestFunction* bits_ = nullptr;
  FakeGuestFunction* bitarray_ = nullptr;
  FakeGuestFunction* setup_ = nullptr;
};

TEST_F(NodeTableBuildTest, ConstructClearsTenWords) {
  // Fills eleven words, one more than the 40-byte table, so that a clear running past the end is
  // caught at +40.
  for (uint32_t off = 0; off < 44; off += 4) st32(kTable + off, 0xA5A5A5A5u);
  c.g_ecx = kTable;
  EXPECT_EQ(call_this(NodeTable_Construct, kTable), 0);
  EXPECT_EQ(c.g_eax, kTable);
  EXPECT_EQ(c.g_ecx, 0u);
  for (uint32_t off = 0; off < 40; off += 4) EXPECT_EQ(ld32(kTable + off), 0u) << off;
  EXPECT_EQ(ld32(kTable + 40), 0xA5A5A5A5u);
}

TEST_F(NodeTableBuildTest, PendingLoadsCountLoadingNodesThatAreNotFrozen) {
  struct Node {
    // Only the first and fourth count: both are in state 2 with bit 0x20 clear (0x8E does not
    // contain it). The last has 0x120, whose low byte is 0x20, so it is frozen.
    uint32_t state, flags;
  } nodes[] = {{2, 0}, {2, 0x20}, {3, 0}, {2, 0x8E}, {1, 0}, {2, 0x120}};
  for (uint32_t i = 0; i < 6; ++i) {
    uint32_t n = kArena + 0x100 * i;
    st32(n + 16, nodes[i].state);
    st16(n + 24, static_cast<uint16_t>(nodes[i].flags));
    st32(kArray + 4 * i, n);
  }
  st32(kTable + 28, kArray);
  st32(kTable + 24, 6);
  call_this(NodeTable_CountPendingLoads, kTable);
  EXPECT_EQ(c.g_eax, 2u);
  // The count is compared as signed, so 0xFFFFFFFF is -1 and the loop ends before reading a node.
  for (uint32_t count : {0u, 0xFFFFFFFFu}) {
    st32(kTable + 24, count);
    call_this(NodeTable_CountPendingLoads, kTable);
    EXPECT_EQ(c.g_eax, 0u);
  }
  c.g_edx = kArray;
  // This entry takes the count from ECX, here 4, and the array from EDX. The first four nodes
  // already hold both pending ones.
  EXPECT_EQ(call_this(NodeTable_CountPendingLoads_Entry29886, 4u), 0);
  EXPECT_EQ(c.g_eax, 2u);
}

TEST_F(NodeTableBuildTest, ResolveFallsBackToTheFirstTemplate) {
  package({1, 2});
  constexpr uint32_t kOut = 0x5F0000;
  EXPECT_EQ(call_std(NodeTable_ResolveTemplate, kOut, node_entry(0), kData), 0);
  EXPECT_EQ(c.g_eax, kOut);
  EXPECT_EQ(ld32(kOut), kTemplateB + 28);
  EXPECT_EQ(ld32(kOut + 4), kTemplateB + 8);
  EXPECT_EQ(ld32(kOut + 8), kTemplateB);
  // Key index 2 finds no template, so the result must come from the first word of the template
  // list.
  call_std(NodeTable_ResolveTemplate, kOut, node_entry(1), kData);
  EXPECT_EQ(ld32(kOut + 8), kFirstTemplate);
  EXPECT_EQ(ld32(kOut), kFirstTemplate + 28);
}

TEST_F(NodeTableBuildTest, BuildLaysNodesOutAndReservesTheirSaveData) {
  package({0, 1, 0});
  EXPECT_EQ(call_this(NodeTable_CreateNodes, kTable), 0);
  // Save bytes: 12 + 1, none, 12 + 1; node bytes 200 + 208 + 200.
  EXPECT_EQ(ld32(kRecord + 96), 26u);
  // One reservation covers the whole table; the nodes then take their places inside it.
  ASSERT_EQ(bits_->count(), 1u);
  EXPECT_EQ(bits_->call(0).ecx, guest_data::SaveBitStream);
  EXPECT_EQ(bits_->call(0).args[0], 26u);
  EXPECT_EQ(ld32(kRecord + 92), 0x400u);
  EXPECT_EQ(ld32(kTable + 24), 3u);
  ASSERT_EQ(bitarray_->count(), 1u);
  EXPECT_EQ(bitarray_->call(0).ecx, kTable);
  EXPECT_EQ(bitarray_->call(0).args[0], 3u);
  EXPECT_EQ(bitarray_->call(0).args[1], 1u);
  ASSERT_EQ(alloc_->count(), 2u);
  // Three pointers of 4 bytes, then 200 + 208 + 200 = 608 bytes for the arena.
  EXPECT_EQ(alloc_->call(0).args[0], 12u);
  EXPECT_EQ(alloc_->call(1).args[0], 608u);
  EXPECT_EQ(ld32(kTable + 28), kArray);
  EXPECT_EQ(ld32(kTable + 32), kArena);
  const uint32_t nodes[] = {kArena, kArena + 200, kArena + 408};
  const uint32_t tmpls[] = {kTemplateA, kTemplateB, kTemplateA};
  // The B node has no save bytes and gets no slot. It also adds nothing to the running offset, so
  // the third node follows the first directly at 12 + 1 = 13.
  const uint32_t saves[] = {0x400, kNoSave, 0x400 + 13};
  ASSERT_EQ(setup_->count(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(ld32(kArray + 4 * i), nodes[i]);
    EXPECT_EQ(ld32(nodes[i]), kNodeVtable);
    // State 1 is idle; the faked set-up had left 0 here.
    EXPECT_EQ(ld32(nodes[i] + 16), 1u);
    EXPECT_EQ(setup_->call(i).ecx, nodes[i]);
    EXPECT_EQ(setup_->call(i).args[0], tmpls[i]);
    EXPECT_EQ(setup_->call(i).args[1], i);
    EXPECT_EQ(setup_->call(i).args[2], kOwner);
    EXPECT_EQ(setup_->call(i).args[3], saves[i]) << i;
  }
  // Skips the thirteen calls logged before the first node is created. The template is looked up
  // again for each node, and its own set-up routine runs last, on a node that is already idle.
  std::vector<std::string> first_node = call_log().slice(13, 5);
  EXPECT_EQ(first_node, (std::vector<std::string>{"Find", "Construct", "Keeps", "Setup", "SetupA"}));
}

TEST_F(NodeTableBuildTest, ExistingReservationIsOnlyChecked) {
  package({0, 1});
  st32(kRecord + 92, 0x800);
  // A and B together measure 13 + 0 = 13, which equals the recorded size, so the build goes on. A
  // size matching neither the measure nor the owner's fixed size would stop it.
  st32(kRecord + 96, 13);
  call_this(NodeTable_CreateNodes, kTable);
  EXPECT_EQ(bits_->count(), 0u);
  EXPECT_EQ(ld32(kRecord + 92), 0x800u);
  EXPECT_EQ(setup_->call(0).args[3], 0x800u);
}

TEST_F(NodeTableBuildTest, FixedSaveSizeIsReservedInsteadOfTheMeasure) {
  package({0, 0});
  // The two A nodes measure 26, but the owner's fixed size of 64 is what gets reserved and
  // recorded. The nodes are still packed by their own shares, so the second starts at 13.
  st32(kOwner + 196, 64);
  call_this(NodeTable_CreateNodes, kTable);
  ASSERT_EQ(bits_->count(), 1u);
  EXPECT_EQ(bits_->call(0).args[0], 64u);
  EXPECT_EQ(ld32(kRecord + 96), 64u);
  EXPECT_EQ(setup_->call(1).args[3], 0x400u + 13);
}

TEST_F(NodeTableBuildTest, OwnerWithoutSaveDataGivesNoSaveSlots) {
  package({0, 1, 0});
  // Even the A nodes, whose template has 12 save bytes, get no slot once the owner declines.
  slot43_->returns(0);
  call_this(NodeTable_CreateNodes, kTable);
  EXPECT_EQ(bits_->count(), 0u);
  EXPECT_EQ(ld32(kRecord + 92), kNoSave);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(setup_->call(i).args[3], kNoSave);
}

TEST_F(NodeTableBuildTest, NoNodeSectionBuildsNothing) {
  // package() is not called, so there are no entries and the count is 0. The build then skips the
  // bit array and both allocations and leaves the two pointers null.
  slot43_->returns(0);
  call_this(NodeTable_CreateNodes, kTable);
  EXPECT_EQ(ld32(kTable + 24), 0u);
  EXPECT_EQ(ld32(kTable + 28), 0u);
  EXPECT_EQ(ld32(kTable + 32), 0u);
  EXPECT_EQ(alloc_->count(), 0u);
  EXPECT_EQ(bitarray_->count(), 0u);
}

TEST_F(NodeTableBuildTest, BitArraySetUpOnlyOnce) {
  package({0});
  // Any non-zero entry count means the bit array is already set up; 3 is kept although this
  // package has a single node.
  st32(kTable + 4, 3);
  call_this(NodeTable_CreateNodes, kTable);
  EXPECT_EQ(bitarray_->count(), 0u);
}

TEST_F(NodeTableBuildTest, DestroyReleasesEveryNodeThenFreesTheArena) {
  package({0, 1, 0});
  call_this(NodeTable_CreateNodes, kTable);
  const uint32_t nodes[] = {kArena, kArena + 200, kArena + 408};
  // The nodes now stand at idle (1), released (4) and loaded (3), the mix that the teardown has to
  // bring to released.
  st32(nodes[1] + 16, 4);
  st32(nodes[2] + 16, 3);
  st32(kNodeVtable + 4 * 10, kNodeSlot10);
  clear_calls();
  // Stands in for the unload by returning the loaded node to idle. Left at 3, it would hit the
  // teardown's stop for a node that is neither idle nor released.
  fake(guest_addr::NodeTable_UnloadAll, "UnloadAll").does([&](GuestContext&, const FakeCall&) {
    st32(nodes[2] + 16, 1);
  });
  auto& slot10 = fake(kNodeSlot10, "Slot10");
  auto& save = fake(guest_addr::ResourceNode_SaveState, "Save").does([&](GuestContext& g, const FakeCall&) {
    // By the time a node's state is saved, the release loop has finished, so each node reads 4,
    // including the one that was released beforehand.
    EXPECT_EQ(ld32(g.g_ecx + 16), 4u);
  });
  auto& destroy_a = fake(kDestroyA, "DestroyA");
  fake(kDestroyB, "DestroyB");
  auto& free = fake(guest_addr::MemFree, "MemFree");
  EXPECT_EQ(call_this(NodeTable_DestroyNodes, kTable), 0);
  ASSERT_EQ(slot10.count(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(slot10.call(i).ecx, nodes[i]);
    EXPECT_EQ(save.call(i).ecx, nodes[i]);
  }
  // The second call of A's routine is for the third node, because the middle one goes to B's
  // routine.
  EXPECT_EQ(destroy_a.call(1).args[0], nodes[2]);
  ASSERT_EQ(free.count(), 2u);
  // The arena goes first, then the pointer array.
  EXPECT_EQ(free.call(0).args[0], kArena);
  EXPECT_EQ(free.call(1).args[0], kArray);
  EXPECT_EQ(ld32(kTable + 24), 0u);
  EXPECT_EQ(ld32(kTable + 28), 0u);
  EXPECT_EQ(ld32(kTable + 32), 0u);
  EXPECT_EQ(call_log().front(), "UnloadAll");
  // For each node the order is fixed: it is told, then saved, then destroyed, since the first two
  // still need a live node.
  std::vector<std::string> one = call_log().slice(3, 4);
  EXPECT_EQ(one, (std::vector<std::string>{"Find", "Slot10", "Save", "DestroyA"}));
}

TEST_F(NodeTableBuildTest, FreeWithoutArenaOnlyClearsTheCount) {
  // A stale count with neither arena nor pointer array: no walk and no free, yet the count is
  // reset.
  st32(kTable + 24, 5);
  auto& free = fake(guest_addr::MemFree, "MemFree");
  call_this(NodeTable_FreeNodes, kTable);
  EXPECT_EQ(free.count(), 0u);
  EXPECT_EQ(ld32(kTable + 24), 0u);
}

}  // namespace node_table_build_test
