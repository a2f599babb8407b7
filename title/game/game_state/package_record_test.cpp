/*
 * Runs the routines of package_record.cpp on guest memory, with fakes standing in for the title
 * routines they call. A case sets up words in guest memory, calls a routine, then checks EAX, the
 * words written and the order of the faked calls. The number that call_this and call_std return is
 * the count of argument bytes the routine pops, so it pins the calling convention too. Several
 * cases fill memory or registers with a pattern first, so that an unwritten result shows up.
 */
#include "title/game/game_state/package_record.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"

namespace package_record_test {

// Separate guest regions 0x10000 bytes apart, so the 820-byte record, the name table and its texts
// cannot overlap.
constexpr uint32_t kPkg = 0x500000;
constexpr uint32_t kTable = 0x510000;
constexpr uint32_t kTexts = 0x520000;

class PackageRecordTest : public GuestTest {};

TEST_F(PackageRecordTest, ConstructionAndCreator) {
  // The fake leaves 0x1234 in the vtable word, so the check further down passes only if the
  // constructor stores its own vtable after the base constructor has run.
  auto& rate = fake(guest_addr::RateNode_ctor, "RateNode_ctor").does([](GuestContext& g, const FakeCall&) {
    st32(g.g_ecx, 0x1234);
    g.g_eax = g.g_ecx;
  });
  auto& cells = fake(guest_addr::CellSet_ctor, "CellSet_ctor");
  // The pattern covers offsets 780 to 819: zeros found there later were really written, and 812
  // can be shown to stay as it was.
  for (uint32_t off = 780; off < 820; off += 4) st32(kPkg + off, 0xDDDDDDDDu);
  EXPECT_EQ(call_this(PackageBase_ctor, kPkg), 0);
  EXPECT_EQ(c.g_eax, kPkg);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"RateNode_ctor", "CellSet_ctor"}));
  EXPECT_EQ(rate.call(0).ecx, kPkg);
  EXPECT_EQ(cells.call(0).ecx, kPkg + 260);
  EXPECT_EQ(ld32(kPkg), guest_data::Package_vtable);
  EXPECT_EQ(ld32(kPkg + 796), 0u);
  EXPECT_EQ(ld32(kPkg + 800), 4u);
  EXPECT_EQ(ld32(kPkg + 804), 0u);
  EXPECT_EQ(ld32(kPkg + 808), 0u);
  EXPECT_EQ(ld32(kPkg + 812), 0xDDDDDDDDu);
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kPkg);
  EXPECT_EQ(call_std(Package2F1498_Create), 0);
  EXPECT_EQ(c.g_eax, kPkg);
  EXPECT_EQ(alloc.call(0).args[0], 820u);
  EXPECT_EQ(alloc.call(0).args[1], 0u);
  EXPECT_EQ(ld32(kPkg), guest_data::Object2F1498_vtable);
  EXPECT_EQ(ld32(kPkg + 816), 0u);
  // With a failed allocation the log must hold MemAlloc alone, since a constructor call would
  // write through address 0.
  alloc.returns(0);
  clear_calls();
  call_std(Package2F1498_Create);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc"}));
}

TEST_F(PackageRecordTest, DeletingDestructorsRunTheirDestructor) {
  auto& base = fake(guest_addr::Package_dtor, "Package_dtor");
  auto& node = fake(guest_addr::TaskNode_dtor, "TaskNode_dtor");
  struct Case {
    GuestFn fn;
    FakeGuestFunction* dtor;
  } cases[] = {{PackageBase_DeletingDtor, &base}, {Package2F1498_DeletingDtor, &base},
               {TaskNodeDtor_DeletingDtor24090, &node}};
  for (const Case& k : cases) {
    expect_deleting_dtor(k.fn, guest_addr::MemFree, kPkg, [&](uint32_t self, uint32_t) {
      ASSERT_GE(k.dtor->count(), 1u);
      EXPECT_EQ(k.dtor->calls().back().ecx, self);
    });
  }
  base.clear();
  EXPECT_EQ(call_this(Package2F1498_dtor, kPkg), 0);
  ASSERT_EQ(base.count(), 1u);
  // The destructor sees the test's own return address, because a jump pushes none of its own.
  EXPECT_EQ(base.call(0).ret, kTestReturn);  // a tail jump
}

TEST_F(PackageRecordTest, LookupNamedValueComparesExactlyAndTakesTheFirst) {
  // RefStrings as the test's own: a slot holds the address of a copy of its text.
  uint32_t heap = 0x530000;
  auto& ctor = fake(guest_addr::WordHandle_ctor, "ctor").does([](GuestContext& g, const FakeCall&) {
    st32(g.g_ecx, 0);
    g.g_eax = g.g_ecx;
  });
  auto& dtor = fake(guest_addr::RefString_dtor, "dtor").does([](GuestContext& g, const FakeCall&) { st32(g.g_ecx, 0); });
  // Each assignment takes a fresh 0x40-byte piece, so the wanted text survives while candidates
  // are assigned.
  fake(guest_addr::RefString_AssignCStr, "Assign").pops(4).does([&](GuestContext& g, const FakeCall& k) {
    guest_write_string(heap, guest_string(k.args[0]));
    st32(g.g_ecx, heap);
    heap += 0x40;
  });
  // Both answers have bit 8 set and differ in the low byte only: a lookup that tested the whole of
  // EAX would miss the equal case, 0x100.
  fake(guest_addr::RefString_CompareNoCase, "Differs").pops(4).does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = guest_string(ld32(g.g_ecx)) == guest_string(ld32(k.args[0])) ? 0x100u : 0x101u;
  });
  // The values run from 10 to 13. "Beta" must not match "beta", and of the two equal names the
  // first, with 12, must win.
  const char* names[] = {"alpha", "Beta", "beta", "beta"};
  for (uint32_t i = 0; i < 4; ++i) {
    guest_write_string(kTexts + 0x20 * i, names[i]);
    put_words(kTable + 8 * i, {10 + i, kTexts + 0x20 * i});
  }
  guest_write_string(kTexts + 0x100, "beta");
  // Two entries end the search before the match, and 0xFFFFFFFF is a count of -1, for which the
  // loop does not run.
  struct Case {
    uint32_t count, result;
  } cases[] = {{4, 12}, {2, 0xFFFFFFFFu}, {0, 0xFFFFFFFFu}, {0xFFFFFFFFu, 0xFFFFFFFFu}};
  for (const Case& k : cases) {
    ctor.clear();
    dtor.clear();
    clear_calls();
    EXPECT_EQ(call_std(LookupNamedValue, kTexts + 0x100, kTable, k.count), 0);
    EXPECT_EQ(c.g_eax, k.result) << k.count;
    // Both stack strings are built and destroyed whether or not a name matches, including the
    // early exit from the loop.
    EXPECT_EQ(ctor.count(), 2u);
    EXPECT_EQ(dtor.count(), 2u);
    EXPECT_EQ(call_log().back(), "dtor");
  }
  call_std(LookupNamedValue, kTexts, kTable, 4u);
  EXPECT_EQ(c.g_eax, 10u);
}

TEST_F(PackageRecordTest, SectionEntries) {
  constexpr uint32_t kRoot = 0x540000;
  uint32_t table = kRoot + 132;
  EXPECT_EQ(call_this(IdTable_EntryAt, table, 3u), 4);
  EXPECT_EQ(c.g_eax, 48u);  // no entries: 16 i
  st32(table + 4, 0x40);
  call_this(IdTable_EntryAt, table, 2u);
  // The offset counts from its own word at table + 4, not from the start of the table; entry 2
  // adds 32.
  EXPECT_EQ(c.g_eax, table + 4 + 0x40 + 32);
  // Fills entry 1, whose fourth word, at offset 12, is the data pointer.
  put_words(table + 4 + 0x40 + 16, {0x05000002, 0, 0, 0xABCD});
  auto& find = fake(guest_addr::IdTable_Find, "IdTable_Find").returns(1);
  EXPECT_EQ(call_this(PackageRoot_GetSectionData, kRoot, 0x05000002u), 4);
  EXPECT_EQ(c.g_eax, 0xABCDu);
  EXPECT_EQ(find.call(0).args[0], 0x05000002u);
  EXPECT_EQ(find.call(0).args[1], table);
  EXPECT_EQ(find.call(0).args[2], 16u);
  find.returns(0xFFFFFFFFu);
  call_this(PackageRoot_GetSectionData, kRoot, 0x05000009u);
  EXPECT_EQ(c.g_eax, 0u);
  st32(table + 4, 0);
  find.returns(0);  // entry 0 of a table without entries is address 0
  call_this(PackageRoot_GetSectionData, kRoot, 0x05000002u);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(PackageRecordTest, ConstantGetters) {
  struct Case {
    GuestFn fn;
    uint32_t value;
  } cases[] = {{ClassDescriptorGetter23f20, guest_data::ClassDescriptor_2F13FC},
               {ClassDescriptorGetter24080, guest_data::SmallObject_ClassDescriptor},
               {ClassDescriptorGetter24790, guest_data::ClassDescriptor_2F1300},
               {AssetManagerGetter24810, guest_data::AssetManager},
               {ClassDescriptorGetter248f0, guest_data::ClassDescriptor_339CE0},
               {ClassDescriptorGetter24900, guest_data::ClassDescriptor_2F1480},
               {PackageBase_SizeGetter, 816},
               {ClassDescriptorGetter24940, guest_data::ClassDescriptor_2F1ED0},
               {ClassDescriptorGetter24950, guest_data::ClassDescriptor_2F1500},
               {Package_SizeGetter, 820}};
  for (const Case& k : cases) {
    // A value none of the getters returns, so one that left EAX alone would fail.
    c.g_eax = 0xEEEEEEEEu;
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, k.value);
  }
  c.g_eax = 0x77;
  EXPECT_EQ(call_std(EmptyRoutine24085), 0);
  EXPECT_EQ(c.g_eax, 0x77u);
}

}  // namespace package_record_test
