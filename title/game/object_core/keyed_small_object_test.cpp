/*
 * Runs the keyed SmallObject routines on one block of guest memory and checks the words they leave
 * there. Calls out of a routine land in fakes, so the tests can see the arguments and decide what
 * the base constructor or the allocator does. Memory is filled with a pattern or a marker value
 * before a call, which makes a skipped store and a stray store both visible. call_this and
 * call_std yield the stack bytes the routine popped, and results come back through c.g_eax or the
 * guest FPU stack. The larger families are checked from tables, one loop pass per row.
 */
#include "title/game/object_core/keyed_small_object.h"

#include <iterator>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"

namespace keyed_small_object_test {

// Every row reuses this one object address, so a check means something only if the words it reads
// were refilled or overwritten since the previous row.
constexpr uint32_t kObj = 0x500000;

class KeyedSmallObjectTest : public GuestTest {};

TEST_F(KeyedSmallObjectTest, FieldRoutines) {
  // The pattern covers +176 to +312, so the neighbours of each written word can be checked as
  // untouched as well.
  for (uint32_t off = 176; off < 316; off += 4) st32(kObj + off, 0xA5A5A5A5u);
  // A nonzero start value proves that the zero found in EAX afterwards was put there by the
  // routine.
  c.g_eax = 9;
  EXPECT_EQ(call_this(SmallObject_ClearWords296To308, kObj), 0);
  EXPECT_EQ(c.g_eax, 0u);
  for (uint32_t off : {296u, 300u, 308u}) EXPECT_EQ(ld32(kObj + off), 0u) << off;
  // +304 lies between two cleared words and must keep the pattern: the routine clears 296, 300 and
  // 308, not the whole run.
  EXPECT_EQ(ld32(kObj + 304), 0xA5A5A5A5u);
  // The first routine already zeroed +308, so it is made nonzero again; otherwise a routine that
  // did nothing would pass.
  st32(kObj + 308, 5);
  call_this(SmallObject_ClearWord308, kObj);
  EXPECT_EQ(ld32(kObj + 308), 0u);
  EXPECT_EQ(ld32(kObj + 312), 0xA5A5A5A5u);
  // The stored value is 1, and the word just below, at +176, must still hold the pattern.
  call_this(SmallObject_SetWord180, kObj);
  EXPECT_EQ(ld32(kObj + 180), 1u);
  EXPECT_EQ(ld32(kObj + 176), 0xA5A5A5A5u);
}

// Checks that a forwarder jumps to its target instead of calling it: the target must see the
// test's own return address and the untouched stack word above it.
TEST_F(KeyedSmallObjectTest, ForwardersKeepTheCallersFrame) {
  struct Case {
    GuestFn fn;
    uint32_t target;
    // ECX as the target must see it. Two rows pass the caller's object through, while the
    // AssetRefManager row replaces it with the address of the global.
    uint32_t ecx;
    bool answers;  // the target answers in EAX
  } cases[] = {{SmallObject_Forward230C0, guest_addr::SmallObject_RequestState3, kObj, true},
               {SmallObject_ForwardResetMember132, guest_addr::ResetGameStateMember132, kObj, false},
               {AssetRefManager_ForwardService, guest_addr::AssetRefManager_Flush, guest_data::AssetRefManager, false}};
  for (const auto& k : cases) {
    // The targets take no stack arguments: the word above the return address is the caller's.
    auto& t = fake(k.target, "Target").returns(0x31);
    // Zero bytes popped means that the extra word 0x77 still belongs to the caller after the
    // forwarder has returned.
    EXPECT_EQ(call_this(k.fn, kObj, 0x77u), 0);
    if (k.answers) {
      EXPECT_EQ(c.g_eax, 0x31u);
    }
    // An ASSERT, because the lines below read call(0), which exists only if the target was
    // reached.
    ASSERT_EQ(t.count(), 1u);
    EXPECT_EQ(t.call(0).ecx, k.ecx);
    // A nested call would have pushed a return address inside the forwarder, and this comparison
    // would then fail.
    EXPECT_EQ(t.call(0).ret, kTestReturn);
    EXPECT_EQ(t.call(0).args[0], 0x77u);
  }
}

}  // namespace keyed_small_object_test

namespace keyed_small_object_test {

// One row per keyed constructor. A nonzero clears means that words 296 and 308 must end as 0, and
// a nonzero word180 means that the base word at +180 must end as 1; with 0 in either, those words
// must keep what the base constructor left.
struct KeyedCtorCase {
  GuestFn fn;
  uint32_t vtable;
  int clears, word180;
};

// One row per creator: the byte count it must ask the allocator for, and the table address it must
// leave in word 0.
struct KeyedCreateCase {
  GuestFn fn;
  uint32_t size, vtable;
};

// For the address getters, at is the expected answer itself; for the word and float getters it is
// the place the test writes to before the call.
struct KeyedGetterCase {
  GuestFn fn;
  uint32_t at;
};

// The arguments are first key, word 140, word 144 and second key, so the two keys arrive at
// opposite ends of the list although they are stored side by side at +220 and +224.
TEST_F(KeyedSmallObjectTest, KeyedConstructorsStoreKeysAroundTheirTable) {
  // Two rows differ from the rest: 2F2CB8 also clears its own words, and 2F2EB0 also sets word
  // 180.
  const KeyedCtorCase cases[] = {{SmallObject2f2498_ctor, guest_data::KeyedSmallObject2F2498_vtable, 0, 0}, {SmallObject2f25d0_ctor, guest_data::KeyedSmallObject2F25D0_vtable, 0, 0}, {SmallObject2f26a8_ctor, guest_data::KeyedSmallObject2F26A8_vtable, 0, 0}, {SmallObject2f2780_ctor, guest_data::KeyedSmallObject2F2780_vtable, 0, 0}, {SmallObject2f2918_ctor, guest_data::KeyedSmallObject2F2918_vtable, 0, 0}, {SmallObject2f29f0_ctor, guest_data::KeyedSmallObject2F29F0_vtable, 0, 0}, {SmallObject2f2ac8_ctor, guest_data::KeyedSmallObject2F2AC8_vtable, 0, 0}, {SmallObject2f2ba0_ctor, guest_data::KeyedSmallObject2F2BA0_vtable, 0, 0}, {SmallObject2f2cb8_ctor, guest_data::KeyedSmallObject2F2CB8_vtable, 1, 0}, {SmallObject2f2db0_ctor, guest_data::KeyedSmallObject2F2DB0_vtable, 0, 0}, {SmallObject2f2eb0_ctor, guest_data::KeyedSmallObject2F2EB0_vtable, 0, 1}, {SmallObject2f3210_ctor, guest_data::KeyedSmallObject2F3210_vtable, 0, 0}, {SmallObject2f32e8_ctor, guest_data::KeyedSmallObject2F32E8_vtable, 0, 0}, {SmallObject2f3a80_ctor, guest_data::KeyedSmallObject2F3A80_vtable, 0, 0}, {SmallObject2f3b58_ctor, guest_data::KeyedSmallObject2F3B58_vtable, 0, 0}, {SmallObject2f3c30_ctor, guest_data::KeyedSmallObject2F3C30_vtable, 0, 0}, {SmallObject2f4318_ctor, guest_data::KeyedSmallObject2F4318_vtable, 0, 0}, {SmallObject2f4e48_ctor, guest_data::KeyedSmallObject2F4E48_vtable, 0, 0}};
  // The fake base constructor overwrites +4 to +316 when it runs, so a key or argument stored
  // before the base call would be lost and its check would fail. Word 0 is left out of the fill.
  auto& base = fake(guest_addr::SmallObject_ctor, "Base").does([](GuestContext& g, const FakeCall&) {
    for (uint32_t off = 4; off < 320; off += 4) st32(g.g_ecx + off, 0xA5A5A5A5u);
  });
  for (const auto& k : cases) {
    // Four stack arguments of 4 bytes each give the 16 popped bytes.
    EXPECT_EQ(call_this(k.fn, kObj, 0x0100015Cu, 0x140u, 0x144u, 0x0100AAAAu), 16);
    EXPECT_EQ(c.g_eax, kObj);
    EXPECT_EQ(ld32(kObj), k.vtable);
    EXPECT_EQ(ld32(kObj + 220), 0x0100015Cu);
    EXPECT_EQ(ld32(kObj + 224), 0x0100AAAAu);
    EXPECT_EQ(ld32(kObj + 140), 0x140u);
    EXPECT_EQ(ld32(kObj + 144), 0x144u);
    // Where the row expects no clearing, the pattern from the base must survive, which also
    // catches a constructor that clears words it should leave alone.
    EXPECT_EQ(ld32(kObj + 296), k.clears ? 0u : 0xA5A5A5A5u);
    EXPECT_EQ(ld32(kObj + 308), k.clears ? 0u : 0xA5A5A5A5u);
    EXPECT_EQ(ld32(kObj + 180), k.word180 ? 1u : 0xA5A5A5A5u);
  }
  // 18 rows must add up to 18 base constructor calls.
  EXPECT_EQ(base.count(), std::size(cases));
}

// The creators take no arguments, so they have no keys to store; each is run once with a failing
// allocator and once with a block.
TEST_F(KeyedSmallObjectTest, CreatorsLeaveTheKeysAsTheBaseLeftThem) {
  // The sizes follow the words a class uses: 312 bytes just cover the word at +308, 308 bytes end
  // before it, and 296 is the bare base size.
  const KeyedCreateCase cases[] = {{KeyedSmallObject2F2498_Create, 308u, guest_data::KeyedSmallObject2F2498_vtable}, {KeyedSmallObject2F25D0_Create, 296u, guest_data::KeyedSmallObject2F25D0_vtable}, {KeyedSmallObject2F26A8_Create, 296u, guest_data::KeyedSmallObject2F26A8_vtable}, {KeyedSmallObject2F2780_Create, 296u, guest_data::KeyedSmallObject2F2780_vtable}, {KeyedSmallObject2F07B0_Create, 296u, guest_data::KeyedSmallObject2F07B0_vtable}, {KeyedSmallObject2F2918_Create, 296u, guest_data::KeyedSmallObject2F2918_vtable}, {KeyedSmallObject2F29F0_Create, 296u, guest_data::KeyedSmallObject2F29F0_vtable}, {KeyedSmallObject2F2AC8_Create, 296u, guest_data::KeyedSmallObject2F2AC8_vtable}, {KeyedSmallObject2F2BA0_Create, 296u, guest_data::KeyedSmallObject2F2BA0_vtable}, {KeyedSmallObject2F0888_Create, 296u, guest_data::PlaceholderSmallObject_vtable}, {KeyedSmallObject2F2CB8_Create, 312u, guest_data::KeyedSmallObject2F2CB8_vtable}, {KeyedSmallObject2F2DB0_Create, 296u, guest_data::KeyedSmallObject2F2DB0_vtable}, {KeyedSmallObject2F2EB0_Create, 296u, guest_data::KeyedSmallObject2F2EB0_vtable}, {KeyedSmallObject2F3210_Create, 296u, guest_data::KeyedSmallObject2F3210_vtable}, {KeyedSmallObject2F32E8_Create, 296u, guest_data::KeyedSmallObject2F32E8_vtable}, {KeyedSmallObject2F3A80_Create, 296u, guest_data::KeyedSmallObject2F3A80_vtable}, {KeyedSmallObject2F3B58_Create, 296u, guest_data::KeyedSmallObject2F3B58_vtable}, {KeyedSmallObject2F3C30_Create, 296u, guest_data::KeyedSmallObject2F3C30_vtable}, {KeyedSmallObject2F4318_Create, 296u, guest_data::KeyedSmallObject2F4318_vtable}, {KeyedSmallObject2F4E48_Create, 296u, guest_data::KeyedSmallObject2F4E48_vtable}};
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  // This fake writes nothing to the object, so a marker placed at +220 can be changed only by the
  // creator itself.
  fake(guest_addr::SmallObject_ctor, "Base");
  for (const auto& k : cases) {
    // Clearing the record makes call(0) the request of this row, and the answer is set to 0 again
    // because the previous row ended with the allocator giving kObj.
    alloc.clear();
    alloc.returns(0);
    call_std(k.fn);
    // A failed allocation must come back as 0, without an object being built.
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(alloc.call(0).args[0], k.size);
    alloc.returns(kObj);
    // The marker sits in the first key's word and must still be there after a successful creation.
    st32(kObj + 220, 0x77);
    call_std(k.fn);
    EXPECT_EQ(c.g_eax, kObj);
    EXPECT_EQ(ld32(kObj), k.vtable);
    EXPECT_EQ(ld32(kObj + 220), 0x77u);
  }
}

// Three kinds of getter are told apart by how they answer: an address in EAX, the word stored at
// an address in EAX, or a float on the FPU stack.
TEST_F(KeyedSmallObjectTest, GettersAnswerAddressesWordsAndFloats) {
  const KeyedGetterCase addrs[] = {{GetStaticAddress2DB30, guest_data::StaticRecord34860C}, {GetStaticAddress2DB60, guest_data::StaticRecord2F21A8}, {GetStaticAddress2DBA0, guest_data::StaticRecord320C1C}, {GetStaticAddress2E8D0, guest_data::StaticRecord2F21B8}, {GetStaticAddress2E9F0, guest_data::StaticRecord2F2198}, {GetStaticAddress2EAE0, guest_data::StaticRecord2F256C}, {GetStaticAddress2EBA0, guest_data::StaticRecord2F257C}, {GetStaticAddress2EC60, guest_data::StaticRecord2F258C}, {GetStaticAddress2EDA0, guest_data::StaticRecord348638}, {GetStaticAddress2EDC0, guest_data::StaticRecord348658}, {GetStaticAddress2EDD0, guest_data::StaticRecord348668}, {GetStaticAddress2EDF0, guest_data::StaticRecord34867C}, {GetStaticAddress2EE10, guest_data::StaticRecord2F2870}, {GetStaticAddress2EE70, guest_data::StaticRecord2F2880}, {GetStaticAddress2EFA0, guest_data::StaticRecord2F2890}, {GetStaticAddress2F060, guest_data::StaticRecord2F28A0}, {GetStaticAddress2F1D0, guest_data::StaticRecord348694}, {GetStaticAddress2F1F0, guest_data::StaticRecord2F2C94}, {GetStaticAddress2F2D0, guest_data::StaticRecord3486A8}, {GetStaticAddress2F2F0, guest_data::StaticRecord2F2D8C}, {GetStaticAddress2F3C0, guest_data::StaticRecord3486C4}, {GetStaticAddress2F3E0, guest_data::StaticRecord2F2E84}, {GetStaticAddress2F4C0, guest_data::StaticRecord447348}, {GetStaticAddress2F4E0, guest_data::StaticRecord44734C}, {GetStaticAddress30B50, guest_data::StaticRecord2F2F84}, {GetStaticAddress30BA0, guest_data::StaticRecord2F2F94}, {GetStaticAddress30EA0, guest_data::StaticRecord3486E0}, {GetStaticAddress30EC0, guest_data::StaticRecord3486FC}, {GetStaticAddress30EE0, guest_data::StaticRecord348718}};
  for (const auto& k : addrs) {
    // Reset for each row, so that the answer of the previous getter cannot count for this one.
    c.g_eax = 0;
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, k.at);
  }
  const KeyedGetterCase words[] = {{GetStaticWord2DB20, guest_data::StaticWord348608}, {GetStaticWord2EAB0, guest_data::StaticWord348630}, {GetStaticWord2ED90, guest_data::StaticWord348634}, {GetStaticWord2EDB0, guest_data::StaticWord348654}, {GetStaticWord2EDE0, guest_data::StaticWord348678}, {GetStaticWord2EE00, guest_data::StaticWord34868C}, {GetStaticWord2F1C0, guest_data::StaticWord348690}, {GetStaticWord2F2C0, guest_data::StaticWord3486A4}, {GetStaticWord2F3B0, guest_data::StaticWord3486C0}, {GetStaticWord2F4B0, guest_data::StaticWord3486D4}, {GetStaticWord2F4D0, guest_data::StaticWord3486D8}, {GetStaticWord30E90, guest_data::StaticWord3486DC}, {GetStaticWord30EB0, guest_data::StaticWord3486F8}, {GetStaticWord30ED0, guest_data::StaticWord348714}};
  // The counter gives each row its own value, 0x5001 up to 0x500E for the 14 rows, so a getter
  // that reads another row's word is caught.
  uint32_t v = 0x5000;
  for (const auto& k : words) {
    st32(k.at, ++v);
    call_std(k.fn);
    EXPECT_EQ(c.g_eax, v);
  }
  const KeyedGetterCase floats[] = {{GetStaticFloat2EE20, guest_data::FloatFifty}, {GetStaticFloat2F2E0, guest_data::FloatTen}};
  for (const auto& k : floats) {
    // The constant is overwritten to prove that the getter loads it from memory. 2.5 has an exact
    // float form, so the comparison with a double needs no tolerance.
    stf32(k.at, 2.5f);
    // Taken before the call and compared after one pop, which shows that the getter pushed exactly
    // one value.
    uint32_t top = c.g_fpu_top;
    call_std(k.fn);
    EXPECT_EQ(c.fpop(), 2.5);
    EXPECT_EQ(c.g_fpu_top, top);
  }
}

}  // namespace keyed_small_object_test
