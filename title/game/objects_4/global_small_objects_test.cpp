/*
 * Runs five creators, their five constructors and a set of small getters against a faked allocator
 * and a faked base constructor. The objects share one fixed guest address, so a case overwrites
 * what the last one left there. The creator test notes the head of the guest exception chain while
 * the base constructor runs, since the creator's frame is linked for that time only. The
 * constructor test fills the fields with markers first, so that what the base saw can be told from
 * what was stored after it.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_objects_4.h"

namespace global_small_objects_test {

constexpr uint32_t kObj = 0x500000;

class GlobalSmallObjectsTest : public GuestTest {};

TEST_F(GlobalSmallObjectsTest, CreatorsUnderTheirFrames) {
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kObj);
  uint32_t fs_during = 0;
  fake(guest_addr::SmallObject_ctor, "Base").does([&](GuestContext& g, const FakeCall&) {
    // The creator's frame is at the head of the chain at this moment; after the return the head is
    // the old one again.
    fs_during = ld32(g.g_fs_base);
  });
  struct Case {
    GuestFn fn;
    uint32_t vtable, handler;
  };
  for (const Case& k : {Case{GlobalSmallObjectA_Create, guest_data::GlobalSmallObjectA_vtable,
                             guest_addr::SlotStateObject_Create_Unwind},
                        Case{GlobalSmallObjectB_Create, guest_data::GlobalSmallObjectB_vtable,
                             guest_addr::SlotStateObject_Create_Unwind},
                        Case{GlobalSmallObjectC_Create, guest_data::GlobalSmallObjectC_vtable,
                             guest_addr::SlotStateObject_Create_Unwind},
                        Case{GlobalSmallObjectD_Create, guest_data::GlobalSmallObjectD_vtable,
                             guest_addr::SlotStateObject_Create_Unwind},
                        Case{GlobalSmallObjectE_Create, guest_data::GlobalSmallObjectE_vtable,
                             guest_addr::GlobalSmallObjectE_Create_Unwind}}) {
    // Clearing the log makes call(0) below the allocation of this case and not that of the first
    // one.
    clear_calls();
    uint32_t fs_before = ld32(c.g_fs_base);
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, kObj);
    EXPECT_EQ(alloc.call(0).args[0], 296u);
    EXPECT_EQ(ld32(kObj), k.vtable);
    // The handler is the second word of the frame record, at +4. It is read after the creator has
    // returned, so it relies on the released stack still holding the record.
    EXPECT_EQ(ld32(fs_during + 4), k.handler);
    // A creator that returned with its frame still linked would leave the chain pointing into
    // released stack.
    EXPECT_EQ(ld32(c.g_fs_base), fs_before);
  }
  clear_calls();
  // With no block the creator has to answer 0 and skip the base constructor, so the log holds the
  // allocation alone.
  alloc.returns(0);
  EXPECT_EQ(call_std(GlobalSmallObjectE_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Alloc"}));
}

TEST_F(GlobalSmallObjectsTest, KeyedWordsAndGetters) {
  // The first three words are the ones a key can select; the fourth, 14, is what GetFixedWord
  // returns.
  put_words(guest_data::KeyedWordDefault, {11, 12, 13, 14});
  struct Case {
    uint32_t key, want;
  };
  // 0x0500000C and 0x0500000D select the second and third word. Zero and the neighbours on both
  // sides, 0x0500000B and 0x0500000E, fall back to the first.
  for (const Case& k : {Case{0, 11}, Case{0x0500000B, 11}, Case{0x0500000C, 12}, Case{0x0500000D, 13},
                        Case{0x0500000E, 11}}) {
    st32(kObj + 224, k.key);
    EXPECT_EQ(call_this(SelectKeyedWord, kObj), 0);
    EXPECT_EQ(c.g_eax, k.want) << k.key;
  }
  EXPECT_EQ(call_this(GetFixedWord, kObj), 0);
  EXPECT_EQ(c.g_eax, 14u);
  EXPECT_EQ(call_this(GetFixedBlockAddress, kObj), 0);
  EXPECT_EQ(c.g_eax, guest_data::FixedBlock349184);
  struct Getter {
    GuestFn fn;
    uint32_t want;
  };
  for (const Getter& g : {Getter{DescriptorGetterF, guest_data::TypeDescriptor3056DC},
                          Getter{DescriptorGetterG, guest_data::TypeDescriptor3056AC},
                          Getter{DescriptorGetterH, guest_data::TypeDescriptor3056BC},
                          Getter{DescriptorGetterI, guest_data::TypeDescriptor3056CC},
                          Getter{DescriptorGetterJ, guest_data::TypeDescriptor3056EC},
                          Getter{DescriptorGetterK, guest_data::TypeDescriptor3073C4},
                          Getter{DescriptorGetterL, guest_data::TypeDescriptor3073D4}}) {
    // Without the reset, a getter that left EAX alone would be compared against the previous
    // getter's result.
    c.g_eax = 0;
    EXPECT_EQ(call_this(g.fn, kObj), 0);
    EXPECT_EQ(c.g_eax, g.want);
  }
}

// Each constructor registers the object through the base constructor first, then stores the keys,
// the vtable and the two words; the static instances' argument rows come out at their offsets.
TEST_F(GlobalSmallObjectsTest, ConstructorsStoreKeysAfterTheBase) {
  std::vector<uint32_t> seen_at_base;
  fake(guest_addr::SmallObject_ctor, "Base").does([&](GuestContext& g, const FakeCall&) {
    // The words at +0, +220 and +224 as the base finds them; markers still in place mean that the
    // derived constructor has stored nothing there yet.
    seen_at_base = {ld32(g.g_ecx), ld32(g.g_ecx + 220), ld32(g.g_ecx + 224)};
    st32(g.g_ecx + 220, 0);  // the base sets its own defaults
    st32(g.g_ecx + 224, 0);
    g.g_eax = g.g_ecx;
  });
  struct Case {
    GuestFn fn;
    uint32_t vtable, key220, word140, word144, key224;
  };
  for (const Case& k : {Case{SmallObject306f58_ctor, guest_data::GlobalSmallObjectA_vtable, 0x01000154, 0, 0, 0},
                        Case{SmallObject307030_ctor, guest_data::GlobalSmallObjectB_vtable, 0x01000156, 0, 0, 0},
                        Case{SmallObject307108_ctor, guest_data::GlobalSmallObjectC_vtable, 0x01000155, 0, 0, 0},
                        Case{SmallObject306e80_ctor, guest_data::GlobalSmallObjectD_vtable, 0x0100005E, 4, 2, 0},
                        Case{SmallObject307460_ctor, guest_data::GlobalSmallObjectE_vtable, 0x0100005F, 4, 3,
                             0x0500000C}}) {
    clear_calls();
    // The markers differ from one another and from the expected results, so a skipped store shows
    // up, and so does a store of 0 that was left out.
    put_words(kObj, {0xAAAAAAAA});
    st32(kObj + 140, 0xBBBBBBBB);
    st32(kObj + 144, 0xCCCCCCCC);
    st32(kObj + 220, 0x11111111);
    st32(kObj + 224, 0x22222222);
    c.g_eax = 0;
    // The stack arguments go to +220, +140, +144 and +224 in that order. The callee removes all
    // four, 4 * 4 = 16 bytes.
    EXPECT_EQ(call_this(k.fn, kObj, k.key220, k.word140, k.word144, k.key224), 16);
    EXPECT_EQ(c.g_eax, kObj);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Base"}));
    EXPECT_EQ(seen_at_base, (std::vector<uint32_t>{0xAAAAAAAA, 0x11111111, 0x22222222}));
    EXPECT_EQ(ld32(kObj), k.vtable);
    EXPECT_EQ(ld32(kObj + 220), k.key220);
    EXPECT_EQ(ld32(kObj + 140), k.word140);
    EXPECT_EQ(ld32(kObj + 144), k.word144);
    // For the last case 0x0500000C must be here although the fake base wrote 0 to the same word,
    // which holds only if the key is stored after the base call.
    EXPECT_EQ(ld32(kObj + 224), k.key224);
  }
}

}  // namespace global_small_objects_test
