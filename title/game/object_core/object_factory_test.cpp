/*
 * Checks the factory's initial state, its template lookup and object creation against a small
 * template table in guest memory. table() writes the entries and publishes their address and count
 * in the globals that the lookup reads. The creation tests fake the create routines, the binding,
 * the start and the node's slot 19, then compare call order, arguments, EAX and the words left in
 * the object and node.
 */
#include "title/game/object_core/object_factory.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"

namespace object_factory_test {

constexpr uint32_t kTable = 0x580000;
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kNodeVtable = 0x530000;
constexpr uint32_t kRecord = 0x540000;
constexpr uint32_t kFn = 0x700000;
constexpr uint32_t kAny41 = 0x41000001u;
constexpr uint32_t kAny42 = 0x42000001u;
constexpr uint32_t kKindA = 0x41000010u, kKindB = 0x41000020u, kKindC = 0x41000030u;
constexpr uint32_t kVar1 = 0x42000011u, kVar2 = 0x42000022u;

uint32_t tmpl(uint32_t i) { return kTable + 40 * i; }

class ObjectFactoryTest : public GuestTest {
 protected:
  // Fills only the two keys and the create routine at +12 of each 40-byte entry. The routines are
  // 0x100 apart, so entry 0 creates through kFn and entry 1 through kFn + 0x100.
  void table(std::initializer_list<std::pair<uint32_t, uint32_t>> pairs) {
    uint32_t i = 0;
    for (const auto& p : pairs) {
      st32(tmpl(i), p.first);
      st32(tmpl(i) + 4, p.second);
      st32(tmpl(i) + 12, kFn + 0x100 * i);
      ++i;
    }
    st32(guest_data::ObjectTemplates, kTable);
    st32(guest_data::ObjectTemplateCount, i);
  }
  // table() must have run first, since the lookup takes the table and count from globals and not
  // from arguments.
  uint32_t find(uint32_t key41, uint32_t key42) {
    EXPECT_EQ(call_std(ObjectFactory_FindTemplate, key41, key42), 0);  // c-call: pops nothing
    return c.g_eax;
  }
};

TEST_F(ObjectFactoryTest, InitSetsTheCountersStampsAndTable) {
  // Nonzero counters show that Init itself writes all three words.
  put_words(guest_data::ObjectFactory + 72, {5, 6, 7});
  EXPECT_EQ(call_this(ObjectFactory_Init, guest_data::ObjectFactory, kTable, 12u), 8);
  EXPECT_EQ(c.g_eax, kTable);
  EXPECT_EQ(ld32(guest_data::ObjectFactory + 72), 0u);
  EXPECT_EQ(ld32(guest_data::ObjectFactory + 76), 0u);
  EXPECT_EQ(ld32(guest_data::ObjectFactory + 80), 0x7FFFFFFFu);
  EXPECT_EQ(ld32(guest_data::NodeWalkStamp), 1u);
  EXPECT_EQ(ld32(guest_data::NodeReadyStamp), 1u);
  EXPECT_EQ(ld32(guest_data::NodeActiveStamp), 1u);
  EXPECT_EQ(ld32(guest_data::ObjectTemplates), kTable);
  EXPECT_EQ(ld32(guest_data::ObjectTemplateCount), 12u);
  call_this(ObjectFactory_GetBitStream, 0u);
  EXPECT_EQ(c.g_eax, guest_data::SaveBitStream);
}

TEST_F(ObjectFactoryTest, FindTemplateExactThenAnyVariant) {
  // Kind B has no wildcard entry and lists kVar2 before kVar1. A wildcard search must therefore
  // give entry 1, while an exact search for kVar1 must pass it and reach entry 3.
  table({{kKindA, kVar1}, {kKindB, kVar2}, {kKindA, kAny42}, {kKindB, kVar1}, {kKindC, kAny41}});
  struct Case {
    uint32_t key41, key42, result;
  } cases[] = {
      {kKindA, kVar1, tmpl(0)},
      {kKindB, kVar1, tmpl(3)},
      {kKindA, kAny42, tmpl(2)},        // the any-variant template, though a kind-A one is earlier
      {kKindA, 0xFFFFFFFFu, tmpl(2)},   // -1 reads as the wildcard
      {kKindB, kAny42, tmpl(1)},        // no exact wildcard entry: the first of the kind
      {kKindB, kAny41, tmpl(1)},
      {kKindC, kAny41, tmpl(4)},        // listed with that variant: found exactly
      {kKindA, kVar2, 0},               // no fallback for a plain variant
      {0x41000099u, kAny42, 0},
  };
  for (const Case& k : cases) EXPECT_EQ(find(k.key41, k.key42), k.result) << std::hex << k.key41 << " " << k.key42;
  // The entries stay in memory; the count alone must stop the search.
  st32(guest_data::ObjectTemplateCount, 0);
  EXPECT_EQ(find(kKindA, kVar1), 0u);
}

TEST_F(ObjectFactoryTest, CreateStartsTheNewObject) {
  table({{kKindA, kVar1}});
  constexpr uint32_t kPos = 0x560000, kRot = 0x560010;
  // No node is involved here, so the creation record is the template's own at +8, and its create
  // routine is the word at +12.
  fake(kFn, "Create").returns(kObj);
  auto& bind = fake(guest_addr::RegisteredObject_BindResourceNode, "Bind").pops(4);
  auto& start = fake(guest_addr::RegisteredObject_StartAtPose, "Start").pops(16).returns(1);
  EXPECT_EQ(call_this(ObjectFactory_Create, guest_data::ObjectFactory, kKindA, kVar1, kPos, kRot, 0x77u), 20);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Create", "Bind", "Start"}));
  EXPECT_EQ(ld32(kObj + 12), tmpl(0));
  EXPECT_EQ(bind.calls()[0].ecx, kObj);
  // Bind is called even without a node, and then receives 0.
  EXPECT_EQ(bind.calls()[0].args[0], 0u);
  EXPECT_EQ(start.calls()[0].ecx, kObj);
  EXPECT_EQ(start.calls()[0].args[0], kPos);
  EXPECT_EQ(start.calls()[0].args[1], kRot);
  // CreateFromTemplate inserts this constant 0 between the rotation and the setup.
  EXPECT_EQ(start.calls()[0].args[2], 0u);
  EXPECT_EQ(start.calls()[0].args[3], 0x77u);
  // A failed start gives 0; an unknown pair makes nothing.
  start.returns(0);
  call_this(ObjectFactory_Create, guest_data::ObjectFactory, kKindA, kVar1, 0u, 0u, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  size_t calls = call_log().size();
  // A stale EAX proves that Create writes the 0 itself when the lookup fails. The unchanged log
  // shows that no create routine ran.
  c.g_eax = 0x55;
  EXPECT_EQ(call_this(ObjectFactory_Create, guest_data::ObjectFactory, kKindB, kVar1, 0u, 0u, 0u), 20);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log().size(), calls);
}

TEST_F(ObjectFactoryTest, CreateForANodeUsesItsRecordAndFlags) {
  table({{kKindA, kVar1}});
  st32(kNode, kNodeVtable);
  st32(kNodeVtable + 4 * 19, kFn + 0x900);
  // The second word of a creation record is the create routine, so a node that supplies kRecord
  // redirects creation to NodeCreate.
  st32(kRecord + 4, kFn + 0xA00);
  // Row 1 has a node record and option bit 0x100, which sets activity bit 8. Row 2 has no record,
  // so the template's routine runs, and options 0x0FF lack the bit. Row 3 fails its start: EAX is
  // 0, but the activity bit is there because it is set before the start.
  struct Case {
    uint32_t record, options, start_al;
    const char* creator;
    uint32_t activity, eax;
  } cases[] = {
      {kRecord, 0x100, 1, "NodeCreate", 8, kObj},
      {0, 0x0FF, 1, "Create", 0, kObj},
      {0, 0x100, 0, "Create", 8, 0},
  };
  for (const Case& k : cases) {
    // The factory ORs its bit into the activity word, so a bit left from the previous row would
    // hide a missing write.
    st32(kObj + 548, 0);
    st32(kNode + 92, k.options);
    st16(kNode + 24, 0xFFFF);
    fake(kFn + 0x900, "Slot19").returns(k.record);
    fake(kFn, "Create").returns(kObj);
    fake(kFn + 0xA00, "NodeCreate").returns(kObj);
    auto& bind = fake(guest_addr::RegisteredObject_BindResourceNode, "Bind").pops(4);
    fake(guest_addr::RegisteredObject_StartAtPose, "Start").pops(16).returns(k.start_al);
    // The log grows from row to row; only the entries after this mark belong to the current one.
    size_t mark = call_log().size();
    EXPECT_EQ(call_this(ObjectFactory_CreateFromTemplate, guest_data::ObjectFactory, tmpl(0), kNode, 0u, 0u, 0u), 20);
    EXPECT_EQ(c.g_eax, k.eax);
    EXPECT_EQ(std::vector<std::string>(call_log().begin() + mark, call_log().end()),
              (std::vector<std::string>{"Slot19", k.creator, "Bind", "Start"}));
    EXPECT_EQ(bind.calls()[0].args[0], kNode);
    EXPECT_EQ(ld32(kObj + 548), k.activity);
    // Bits 0x80 and 0x100 are cleared from 0xFFFF, in the row with the failed start as well.
    EXPECT_EQ(ld16(kNode + 24), 0xFE7Fu);
  }
  // A create routine that makes nothing leaves the node alone.
  st16(kNode + 24, 0xFFFF);
  fake(kFn + 0x900, "Slot19").returns(0);
  fake(kFn, "Create").returns(0);
  // A create result of 0 returns before the binding and the flag update, so the node's flags must
  // stay 0xFFFF.
  call_this(ObjectFactory_CreateFromTemplate, guest_data::ObjectFactory, tmpl(0), kNode, 0u, 0u, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld16(kNode + 24), 0xFFFFu);
}

}  // namespace object_factory_test
