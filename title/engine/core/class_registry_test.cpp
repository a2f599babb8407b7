#include "title/engine/core/class_registry.h"

#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/platform.h"

namespace class_registry_test {

// Guest addresses of the routines the registry calls.

constexpr uint32_t kRegistrar = guest_data::ClassRegistrars + 3;
// Blocks are handed out upward from here, above the fixed test addresses below, so the two do not
// overlap.
constexpr uint32_t kHeapStart = 0x1000000;  // where the stand-in allocator hands out blocks
// Its first word holds the class key until a creator writes the vtable over it.
constexpr uint32_t kObject = 0x600000;      // memory an object is built in
// Filled by hand as capacity, step, count and block, which lets a test choose a state without
// going through registration.
constexpr uint32_t kArray = 0x610000;       // a KeyedPairArray of a test's own
constexpr uint32_t kValue = 0x620000;       // a pair to insert
// Creators of a test's own: outside the title image, so that no listed routine's interface
// applies to their fakes.
constexpr uint32_t kCreators = 0x630000;

// Host copy of one registry pair, in guest order: creator at offset 0, key at offset 4. The
// defaulted equality lets whole arrays be compared in one expectation.
struct Pair {
  uint32_t creator;
  uint32_t key;
  bool operator==(const Pair&) const = default;
};

// The registry over stand-ins for the heap (a bump allocator), the pair array's growth (as the
// package code does it: whole growth steps, old pairs copied) and memmove.
class ClassRegistryTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    next_block_ = kHeapStart;
    fake(guest_addr::MemAlloc, "MemAlloc").does([this](GuestContext& g, const FakeCall& k) {
      g.g_eax = allocate(k.args[0]);
    });
    fake(guest_addr::Array8_Grow, "Reserve").pops(4).does([this](GuestContext&, const FakeCall& k) {
      uint32_t self = k.ecx;
      int32_t minimum = static_cast<int32_t>(k.args[0]);
      // Growth is at least one step, then further steps until the minimum fits. With capacity 0,
      // step 16 and minimum 1 it gives 16; with capacity 4, step 16 and minimum 5 it gives 20.
      int32_t capacity =
          lds32(self + KeyedPairArray::kCapacity) + lds32(self + KeyedPairArray::kStep);
      while (minimum > 0 && capacity < minimum) capacity += lds32(self + KeyedPairArray::kStep);
      uint32_t old_block = ld32(self + KeyedPairArray::kBlock);
      // Taken from the old capacity, so it has to be read before the new capacity is stored. At
      // capacity 0 nothing is copied and the null block is not touched.
      uint32_t old_bytes = static_cast<uint32_t>(lds32(self + KeyedPairArray::kCapacity)) * 8;
      uint32_t block = allocate(static_cast<uint32_t>(capacity) * 8);
      for (uint32_t b = 0; b < old_bytes; ++b) st8(block + b, ld8(old_block + b));
      st32(self + KeyedPairArray::kCapacity, static_cast<uint32_t>(capacity));
      st32(self + KeyedPairArray::kBlock, block);
    });
    // Copies through a host buffer, because source and destination overlap when a tail moves up by
    // less than its own length.
    fake(guest_addr::Crt_memmove, "memmove").does([](GuestContext& g, const FakeCall& k) {
      std::vector<uint8_t> bytes(k.args[2]);
      guest_read_bytes(k.args[1], bytes.data(), k.args[2]);
      guest_write_bytes(k.args[0], bytes.data(), k.args[2]);
      g.g_eax = k.args[0];
    });
  }

  // Rounds so that blocks stay 16-byte aligned with at least 16 unused bytes between them: a size
  // of 16 advances the pointer by 32, a size of 128 by 144. Nothing is ever given back.
  uint32_t allocate(uint32_t size) {
    uint32_t p = next_block_;
    next_block_ += (size + 0x1F) & ~0xFu;
    // The filler makes a field that the registry forgets to set show up as junk instead of a lucky
    // 0.
    for (uint32_t b = 0; b < size; ++b) st8(p + b, 0x51);  // not cleared, as the title heap
    return p;
  }

  // Clears EAX first, so that finding the registrar there proves the routine put it there. The 8
  // is the creator and key arguments, popped by the routine.
  void register_class(uint32_t creator, uint32_t key) {
    c.g_eax = 0;
    EXPECT_EQ(call_this(ClassRegistry_Register, kRegistrar, creator, key), 8);
    EXPECT_EQ(c.g_eax, kRegistrar);
  }

  // Reads the pairs in array order, as many as the count says and regardless of capacity; a count
  // of 0 gives an empty list.
  static std::vector<Pair> pairs_of(uint32_t array) {
    std::vector<Pair> out;
    uint32_t block = ld32(array + KeyedPairArray::kBlock);
    for (int32_t i = 0; i < lds32(array + KeyedPairArray::kCount); ++i) {
      uint32_t p = block + 8 * static_cast<uint32_t>(i);
      out.push_back({ld32(p + ClassRegistry::kPairCreator), ld32(p + ClassRegistry::kPairKey)});
    }
    return out;
  }
  // Needs a registration or a hand-made registry first: while the global is 0, address 0 would be
  // read as the record.
  static std::vector<Pair> registered() { return pairs_of(ld32(guest_data::ClassRegistry)); }

  // A registry of one fake creator per key, registered in the order given; returns the fakes by
  // creator address kCreators + 0x10 x position.
  std::vector<FakeGuestFunction*> register_fakes(const std::vector<uint32_t>& keys) {
    std::vector<FakeGuestFunction*> creators;
    // The fake's address and answer follow the position in the list, not the sorted position. The
    // two agree only when the keys are given in ascending order, as the callers here do.
    for (size_t i = 0; i < keys.size(); ++i) {
      uint32_t at = kCreators + 0x10 * static_cast<uint32_t>(i);
      // A different EAX for each creator tells the tests which one ran.
      creators.push_back(&fake(at).returns(0xC0DE0000 + static_cast<uint32_t>(i)));
      register_class(at, keys[i]);
    }
    return creators;
  }

  // Next address the bump allocator hands out.
  uint32_t next_block_ = 0;
};

// The log shows the record being allocated and then grown from capacity 0 to 16. There is no
// memmove, because inserting at index 0 of an empty array is an append.
TEST_F(ClassRegistryTest, FirstRegistrationCreatesTheRegistry) {
  EXPECT_EQ(ld32(guest_data::ClassRegistry), 0u);
  register_class(guest_addr::RegisteredClass_Create_1CDE80, 7);
  uint32_t registry = ld32(guest_data::ClassRegistry);
  ASSERT_NE(registry, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc", "Reserve"}));
  EXPECT_EQ(lds32(registry + KeyedPairArray::kCapacity), 16);
  EXPECT_EQ(lds32(registry + KeyedPairArray::kStep), 16);
  EXPECT_EQ(lds32(registry + KeyedPairArray::kCount), 1);
  EXPECT_EQ(registered(), (std::vector<Pair>{{guest_addr::RegisteredClass_Create_1CDE80, 7}}));
}

TEST_F(ClassRegistryTest, RegistryRecordIsSixteenBytesWithoutFlags) {
  std::vector<FakeCall> allocs;
  // Replaces the fixture's allocator with one that also keeps the arguments of each call.
  fake(guest_addr::MemAlloc, "MemAlloc").does([&](GuestContext& g, const FakeCall& k) {
    allocs.push_back(k);
    g.g_eax = allocate(k.args[0]);
  });
  register_class(guest_addr::RegisteredClass_Create_1CDE80, 7);
  register_class(guest_addr::RegisteredClass_Create_1CDF80, 9);
  ASSERT_EQ(allocs.size(), 1u);  // the second registration finds the registry
  EXPECT_EQ(allocs[0].args[0], 16u);
  EXPECT_EQ(allocs[0].args[1], 0u);
  // A recorded return address is the calling routine's address plus the number of the call site,
  // so this pins the allocation to site 1.
  EXPECT_EQ(allocs[0].ret, guest_addr::ClassRegistry_Register + 1);
}

TEST_F(ClassRegistryTest, PairsStaySortedAndEqualKeysKeepTheirOrder) {
  register_class(guest_addr::RegisteredClass_Create_1CDE80, 5);
  // Key 1 goes before 5, then 3 stops in front of 5 at index 1.
  register_class(guest_addr::RegisteredClass_Create_1CDF80, 1);
  register_class(guest_addr::RegisteredClass_Create_1CDF90, 3);
  EXPECT_EQ(registered(), (std::vector<Pair>{{guest_addr::RegisteredClass_Create_1CDF80, 1},
                                             {guest_addr::RegisteredClass_Create_1CDF90, 3},
                                             {guest_addr::RegisteredClass_Create_1CDE80, 5}}));
  // The search walks past equal keys, so in 1, 3, 5 the new 3 lands at index 2; the new 1 below
  // then lands at index 1, after the older 1.
  register_class(guest_addr::RegisteredClass_Create_1CDFA0, 3);  // after the existing 3
  register_class(guest_addr::RegisteredClass_Create_1CDFC0, 1);
  EXPECT_EQ(registered(), (std::vector<Pair>{{guest_addr::RegisteredClass_Create_1CDF80, 1},
                                             {guest_addr::RegisteredClass_Create_1CDFC0, 1},
                                             {guest_addr::RegisteredClass_Create_1CDF90, 3},
                                             {guest_addr::RegisteredClass_Create_1CDFA0, 3},
                                             {guest_addr::RegisteredClass_Create_1CDE80, 5}}));
}

// Keys compare unsigned. A signed comparison would put 0x80000000 and 0xFFFFFFFF in front of 0.
// The creators are mere markers here, since nothing is created.
TEST_F(ClassRegistryTest, KeysWithTheTopBitSetSortLast) {
  register_class(0xA1, 0x80000000);
  register_class(0xA2, 0xFFFFFFFF);
  register_class(0xA3, 0x7FFFFFFF);
  register_class(0xA4, 0);
  EXPECT_EQ(
      registered(),
      (std::vector<Pair>{{0xA4, 0}, {0xA3, 0x7FFFFFFF}, {0xA1, 0x80000000}, {0xA2, 0xFFFFFFFF}}));
}

TEST_F(ClassRegistryTest, SeventeenthRegistrationGrowsTheBlock) {
  std::vector<uint32_t> minimums;
  // A simpler growth than the fixture's, always a single step of 16, which is enough because each
  // registration adds one pair.
  fake(guest_addr::Array8_Grow, "Reserve").pops(4).does([&](GuestContext&, const FakeCall& k) {
    minimums.push_back(k.args[0]);
    uint32_t self = k.ecx;
    uint32_t capacity = ld32(self + KeyedPairArray::kCapacity) + 16;
    uint32_t block = allocate(capacity * 8);
    for (uint32_t b = 0; b < ld32(self + KeyedPairArray::kCapacity) * 8; ++b) {
      st8(block + b, ld8(ld32(self + KeyedPairArray::kBlock) + b));
    }
    st32(self + KeyedPairArray::kCapacity, capacity);
    st32(self + KeyedPairArray::kBlock, block);
  });
  std::vector<Pair> expected;
  for (uint32_t i = 0; i < 17; ++i) {
    uint32_t key = 0x100 - 8 * i;  // descending: every insertion moves all pairs up
    register_class(0x1000 + i, key);
    // The newest key is the smallest so far, so the expected list grows at the front.
    expected.insert(expected.begin(), Pair{0x1000 + i, key});
    // The pair with i = 16 is the seventeenth and the first that does not fit in 16.
    EXPECT_EQ(lds32(ld32(guest_data::ClassRegistry) + KeyedPairArray::kCapacity), i < 16 ? 16 : 32)
        << i;
  }
  // Growth is asked for twice only, with the total number of pairs needed rather than the number
  // to add.
  EXPECT_EQ(minimums, (std::vector<uint32_t>{1, 17}));
  EXPECT_EQ(registered(), expected);
}

TEST_F(ClassRegistryTest, InsertInTheMiddleMovesTheTailUp) {
  uint32_t block = allocate(8 * 8);
  // Capacity 8, step 16, count 3: the five pairs needed fit without growing.
  put_words(kArray, {8, 16, 3, block});
  put_words(block, {0xA, 10, 0xB, 20, 0xC, 30});
  put_words(kValue, {0xF, 15});
  std::vector<FakeCall> moves;
  fake(guest_addr::Crt_memmove, "memmove").does([&](GuestContext& g, const FakeCall& k) {
    moves.push_back(k);
    std::vector<uint8_t> bytes(k.args[2]);
    guest_read_bytes(k.args[1], bytes.data(), k.args[2]);
    guest_write_bytes(k.args[0], bytes.data(), k.args[2]);
    g.g_eax = k.args[0];
  });
  // Inserts two copies of the value at index 1; the 12 is the three arguments popped.
  EXPECT_EQ(call_this(KeyedPairArray_InsertAt, kArray, 1, kValue, 2), 12);
  EXPECT_EQ(pairs_of(kArray),
            (std::vector<Pair>{{0xA, 10}, {0xF, 15}, {0xF, 15}, {0xB, 20}, {0xC, 30}}));
  ASSERT_EQ(moves.size(), 1u);
  // The tail goes from index 1 to index 1 + 2 = 3, and its length is the 3 - 1 = 2 pairs that
  // stood at or after the insertion point.
  EXPECT_EQ(moves[0].args[0], block + 3 * 8);
  EXPECT_EQ(moves[0].args[1], block + 1 * 8);
  EXPECT_EQ(moves[0].args[2], 2u * 8);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"memmove"}));  // room enough: no growth
  EXPECT_EQ(ld32(kArray + KeyedPairArray::kBlock), block);
}

// An index equal to the count is an append, so the tail is empty and memmove is not called even
// though the block has to grow.
TEST_F(ClassRegistryTest, InsertAtTheEndMovesNothing) {
  uint32_t block = allocate(4 * 8);
  put_words(kArray, {4, 16, 2, block});
  put_words(block, {0xA, 10, 0xB, 20});
  put_words(kValue, {0xF, 99});
  EXPECT_EQ(call_this(KeyedPairArray_InsertAt, kArray, 2, kValue, 3), 12);
  EXPECT_EQ(pairs_of(kArray),
            (std::vector<Pair>{{0xA, 10}, {0xB, 20}, {0xF, 99}, {0xF, 99}, {0xF, 99}}));
  // Five pairs do not fit in four: grown first, the old pairs kept.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Reserve"}));
  // One step of 16 on top of the old 4.
  EXPECT_EQ(lds32(kArray + KeyedPairArray::kCapacity), 20);
  EXPECT_NE(ld32(kArray + KeyedPairArray::kBlock), block);
}

// Growth gives the array a new block, so the insertion address must be worked out afterwards; an
// address taken earlier would point into the old block.
TEST_F(ClassRegistryTest, InsertInTheMiddleGrowsBeforeMoving) {
  uint32_t block = allocate(2 * 8);
  put_words(kArray, {2, 4, 2, block});
  put_words(block, {0xA, 10, 0xB, 20});
  put_words(kValue, {0xF, 15});
  EXPECT_EQ(call_this(KeyedPairArray_InsertAt, kArray, 0, kValue, 1), 12);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Reserve", "memmove"}));
  EXPECT_EQ(pairs_of(kArray), (std::vector<Pair>{{0xF, 15}, {0xA, 10}, {0xB, 20}}));
  // Capacity 2 plus one step of 4 covers the three pairs needed.
  EXPECT_EQ(lds32(kArray + KeyedPairArray::kCapacity), 6);
}

// The creator of a key that is found runs on the caller's frame with the key argument replaced by
// the pair's index and returns straight to the caller.
TEST_F(ClassRegistryTest, CreateJumpsToTheCreatorOfTheKey) {
  // Ascending keys, so creator i is also the creator of pair i.
  std::vector<FakeGuestFunction*> creators = register_fakes({1, 3, 5, 7, 9});
  for (uint32_t i = 0; i < 5; ++i) {
    uint32_t key = 1 + 2 * i;
    EXPECT_EQ(call_std(ClassRegistry_Create, kObject, key), 0) << key;
    EXPECT_EQ(c.g_eax, 0xC0DE0000 + i) << key;
    ASSERT_EQ(creators[i]->count(), 1u) << key;
    const FakeCall& k = creators[i]->call(0);
    // The creator sees the test's own return address, which holds only if it was jumped to and not
    // called.
    EXPECT_EQ(k.ret, kTestReturn) << key;
    // Twelve bytes are the return address and the two arguments; a nested call would have left the
    // stack lower.
    EXPECT_EQ(k.esp, kStackTop - 12) << key;  // the caller's own frame
    EXPECT_EQ(k.args[0], kObject) << key;
    // The slot that held the key now holds the pair's index.
    EXPECT_EQ(k.args[1], i) << key;
  }
}

// Looks up every key in arrays of 1 to 20 pairs, so that the binary search meets odd and even
// sizes and both ends of each.
TEST_F(ClassRegistryTest, CreateFindsEveryKeyOfEverySize) {
  constexpr uint32_t kMost = 20;
  std::vector<FakeGuestFunction*> creators;
  for (uint32_t i = 0; i < kMost; ++i) creators.push_back(&fake(kCreators + 0x10 * i).returns(kObject));
  for (uint32_t n = 1; n <= kMost; ++n) {
    uint32_t block = allocate(8 * n);
    put_words(kArray, {n, 16, n, block});
    // Keys on both sides of the top bit.
    for (uint32_t i = 0; i < n; ++i)
      put_words(block + 8 * i, {kCreators + 0x10 * i, 0x7FFFFFC0 + 0x20 * i});
    // Aims the global at the hand-made array, so the search is tested without relying on
    // registration to sort it.
    st32(guest_data::ClassRegistry, kArray);
    for (uint32_t i = 0; i < n; ++i) {
      size_t before = creators[i]->count();
      // The key at index 2 is 0x7FFFFFC0 + 0x40 = 0x80000000, so from three pairs on a signed
      // comparison would see the keys out of order.
      call_std(ClassRegistry_Create, kObject, 0x7FFFFFC0 + 0x20 * i);
      // The fakes live through all sizes, so the count is compared with its value before this
      // call.
      ASSERT_EQ(creators[i]->count(), before + 1) << n << " key " << i;
      EXPECT_EQ(creators[i]->calls().back().args[1], i) << n;
      EXPECT_EQ(creators[i]->calls().back().ret, kTestReturn) << n;
    }
  }
}

// A key that no pair holds builds the class of pair 0, called with index 0 (the title's behaviour,
// kept).
TEST_F(ClassRegistryTest, UnknownKeyBuildsTheClassOfPairZero) {
  // One key below the first, one in a gap, one above the last, and two that would be negative if
  // taken as signed.
  const uint32_t missing[] = {0, 4, 10, 0x80000000, 0xFFFFFFFF};
  for (uint32_t key : missing) {
    // Faking the same addresses again gives fresh call counts, which is why a count of 1 is right
    // in every round.
    std::vector<FakeGuestFunction*> creators = register_fakes({1, 3, 5, 7, 9});
    uint32_t esp = c.g_esp;
    EXPECT_EQ(call_std(ClassRegistry_Create, kObject, key), 0) << key;
    // The fallback is an ordinary call whose two arguments the registry removes itself, so the
    // stack must end where it began.
    EXPECT_EQ(c.g_esp, esp);
    EXPECT_EQ(c.g_eax, 0xC0DE0000u) << key;
    ASSERT_EQ(creators[0]->count(), 1u) << key;
    EXPECT_EQ(creators[0]->call(0).ret, guest_addr::ClassRegistry_Create + 1)
        << key;  // called, not jumped to
    EXPECT_EQ(creators[0]->call(0).args[0], kObject) << key;
    EXPECT_EQ(creators[0]->call(0).args[1], 0u) << key;
    for (size_t i = 1; i < creators.size(); ++i) EXPECT_EQ(creators[i]->count(), 0u) << key;
    // Forgets the registry, so the next round builds a new one instead of adding the same five
    // keys again.
    st32(guest_data::ClassRegistry, 0);
  }
}

// Uses real creators behind the real search. The keys are registered in descending order, so each
// must be found by its value and not by when it was added.
TEST_F(ClassRegistryTest, RegisteredCreatorsBuildTheirClassesInPlace) {
  register_class(guest_addr::RegisteredClass_Create_1CDFD0, 0x20);
  register_class(guest_addr::RegisteredClass_Create_1CE230, 0x10);
  put_words(kObject, {0x20, 0x12345678});
  call_std(ClassRegistry_Create, kObject, 0x20u);
  EXPECT_EQ(c.g_eax, kObject);
  EXPECT_EQ(ld32(kObject), guest_data::RegisteredClass_3388B0_vtable);
  // Only the first word, where the key was, is replaced; the loaded data behind it must survive.
  EXPECT_EQ(ld32(kObject + 4), 0x12345678u);
  put_words(kObject, {0x10});
  call_std(ClassRegistry_Create, kObject, 0x10u);
  EXPECT_EQ(ld32(kObject), guest_data::RegisteredClass_3389C8_vtable);
}

TEST_F(ClassRegistryTest, CreatorsWriteTheirVtableOverTheKey) {
  // The creators that only write a vtable. The one at 1CDF00 also runs a base constructor and has
  // a test of its own below.
  const std::pair<uint32_t, uint32_t> creators[] = {
      {guest_addr::RegisteredClass_Create_1CDE80, guest_data::RegisteredClass_3387D8_vtable},
      {guest_addr::RegisteredClass_Create_1CDF80, guest_data::RegisteredClass_338838_vtable},
      {guest_addr::RegisteredClass_Create_1CDF90, guest_data::RegisteredClass_33884C_vtable},
      {guest_addr::RegisteredClass_Create_1CDFA0, guest_data::RegisteredClass_338860_vtable},
      {guest_addr::RegisteredClass_Create_1CDFC0, guest_data::RegisteredClass_338874_vtable},
      {guest_addr::RegisteredClass_Create_1CDFD0, guest_data::RegisteredClass_3388B0_vtable},
      {guest_addr::RegisteredClass_Create_1CDFE0, guest_data::RegisteredClass_3388EC_vtable},
      {guest_addr::RegisteredClass_Create_1CDFF0, guest_data::RegisteredClass_338928_vtable},
      {guest_addr::RegisteredClass_Create_1CE010, guest_data::RegisteredClass_338964_vtable},
      {guest_addr::RegisteredClass_Create_1CE020, guest_data::RegisteredClass_338978_vtable},
      {guest_addr::RegisteredClass_Create_1CE200, guest_data::RegisteredClass_33898C_vtable},
      {guest_addr::RegisteredClass_Create_1CE210, guest_data::RegisteredClass_3389A0_vtable},
      {guest_addr::RegisteredClass_Create_1CE220, guest_data::RegisteredClass_3389B4_vtable},
      {guest_addr::RegisteredClass_Create_1CE230, guest_data::RegisteredClass_3389C8_vtable},
  };
  for (auto [creator, vtable] : creators) {
    put_words(kObject, {0x09000001, 0xAAAA5555});
    // Called through the guest address, so the test also covers the link from address to routine.
    // The index argument 7 has no effect.
    EXPECT_EQ(icall_std(creator, kObject, 7u), 0) << std::hex << creator;  // caller pops
    EXPECT_EQ(c.g_eax, kObject) << std::hex << creator;
    EXPECT_EQ(ld32(kObject), vtable) << std::hex << creator;
    EXPECT_EQ(ld32(kObject + 4), 0xAAAA5555u) << std::hex << creator;

    // A marker at guest address 0 reveals a creator that writes its vtable through null memory;
    // the junk in EAX shows that 0 is really answered.
    st32(0, 0x0BADF00D);
    c.g_eax = 0x5A5A5A5A;
    icall_std(creator, 0u, 0u);
    EXPECT_EQ(c.g_eax, 0u) << std::hex << creator;
    EXPECT_EQ(ld32(0), 0x0BADF00Du) << std::hex << creator;
  }
}

// The fake base writes its own vtable, so finding the derived one afterwards proves that the base
// ran first.
TEST_F(ClassRegistryTest, BaseConstructedClassRunsItsBaseFirst) {
  FakeGuestFunction& base = fake(guest_addr::BlockListObject_Construct, "RegisteredBase_Construct")
                                .returns(0x77)
                                .does([](GuestContext& g, const FakeCall&) {
                                  st32(g.g_ecx, guest_data::BlockListObject_vtable);
                                });
  put_words(kObject, {0x09000001, 0xAAAA5555});
  EXPECT_EQ(icall_std(guest_addr::RegisteredClass_Create_1CDF00, kObject, 3u), 0);
  ASSERT_EQ(base.count(), 1u);
  EXPECT_EQ(base.call(0).ecx, kObject);
  EXPECT_EQ(base.call(0).ret, guest_addr::RegisteredClass_Create_1CDF00 + 1);
  EXPECT_EQ(ld32(kObject), guest_data::RegisteredClass_3387F0_vtable);  // over the base's vtable
  EXPECT_EQ(c.g_eax, 0x77u);  // the base constructor's answer

  // With memory 0 neither the base nor the vtable store runs and EAX keeps its old value, unlike
  // the other creators, which answer 0.
  c.g_eax = 0x5A5A5A5A;
  EXPECT_EQ(icall_std(guest_addr::RegisteredClass_Create_1CDF00, 0u, 3u), 0);
  EXPECT_EQ(base.count(), 1u);
  EXPECT_EQ(c.g_eax, 0x5A5A5A5Au);
}

TEST_F(ClassRegistryTest, AccessorsAnswerTheirClassData) {
  // Pairs each accessor with the constant it must answer; these accessors do not read the object,
  // so its contents are not set up for them.
  const std::pair<uint32_t, uint32_t> accessors[] = {
      {guest_addr::RegisteredClass_GetTypeDescriptor_1CDE50, guest_data::TypeDescriptor_3385F4},
      {guest_addr::RegisteredClass_GetTypeDescriptor_1CDE70, guest_data::TypeDescriptor_3386A4},
      {guest_addr::RegisteredClass_GetTypeDescriptor_1CDE90, guest_data::TypeDescriptor_338624},
      {guest_addr::RegisteredClass_GetTypeDescriptor_1CDEA0, guest_data::TypeDescriptor_338634},
      {guest_addr::RegisteredClass_GetTypeDescriptor_1CDEB0, guest_data::TypeDescriptor_338644},
      {guest_addr::RegisteredClass_GetTypeDescriptor_1CDEC0, guest_data::TypeDescriptor_338664},
      {guest_addr::RegisteredClass_GetTypeDescriptor_1CDED0, guest_data::Mesh_TypeDescriptor},
      {guest_addr::RegisteredClass_GetTypeDescriptor_1CDEE0, guest_data::GroupNode_TypeDescriptor},
      {guest_addr::RegisteredClass_GetTypeDescriptor_1CDEF0, guest_data::TypeDescriptor_338694},
      {guest_addr::RegisteredClass_GetTypeDescriptor_1CDF20, guest_data::TypeDescriptor_3386C4},
      {guest_addr::RegisteredClass_GetTypeDescriptor_1CDF30, guest_data::TypeDescriptor_3386D4},
      {guest_addr::RegisteredClass_GetTypeDescriptor_1CDF40, guest_data::TypeDescriptor_470430},
      {guest_addr::RegisteredClass_GetTypeDescriptor_1CDF60, guest_data::TypeDescriptor_338604},
      {guest_addr::RegisteredClass_GetTypeDescriptor_1CDF70, guest_data::TypeDescriptor_338614},
      {guest_addr::RegisteredClass_GetTypeDescriptor_1CDFB0, guest_data::TypeDescriptor_338654},
      {guest_addr::RegisteredClass_GetTypeDescriptor_1CE000, guest_data::TypeDescriptor_3386B4},
  };
  for (auto [accessor, descriptor] : accessors) {
    c.g_eax = 0;
    EXPECT_EQ(icall_this(accessor, kObject), 0) << std::hex << accessor;
    EXPECT_EQ(c.g_eax, descriptor) << std::hex << accessor;
  }
  // The one accessor that reads the object, so the word at offset 108 has to be planted first.
  st32(kObject + 108, 0xFEEDBEEF);
  EXPECT_EQ(icall_this(guest_addr::RegisteredClass_GetWord108, kObject), 0);
  EXPECT_EQ(c.g_eax, 0xFEEDBEEFu);
}

using ClassRegistryDeathTest = ClassRegistryTest;

// Covers both ways of having nothing registered: no registry at all, and a registry whose count is
// 0. The pattern matches the start of the stop message.
TEST_F(ClassRegistryDeathTest, CreateBeforeAnyRegistrationStops) {
  EXPECT_DEATH(call_std(ClassRegistry_Create, kObject, 1u), "ClassRegistry_Create");
  // Capacity 16, step 16, count 0 and no block. The call above died in a child process, so this
  // one carries on with the test's own memory intact.
  put_words(kArray, {16, 16, 0, 0});
  st32(guest_data::ClassRegistry, kArray);
  EXPECT_DEATH(call_std(ClassRegistry_Create, kObject, 1u), "ClassRegistry_Create");
}

}  // namespace class_registry_test
