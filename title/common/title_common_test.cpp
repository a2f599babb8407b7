// The helpers shared by the title's libraries: the case rank of a jump table into a routine's own
// bodies, the walk of a class descriptor's base chain, the deleting destructors and the global
// made on first use.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "runtime/core/testing/guest_test.h"
#include "title/common/case_rank.h"
#include "title/common/class_chain.h"
#include "title/common/deleting_dtor.h"
#include "title/common/diagonal_matrix.h"
#include "title/common/made_once.h"
#include "title/common/pad_input.h"
#include "title/common/random_step.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_gameplay_helpers.h"

namespace title_common_test {

using TitleCommonTest = GuestTest;

constexpr uint32_t kTable = 0x500000;
// A routine's bodies at kBegin + offset (addresses in no listed routine).
constexpr uint32_t kBegin = 0x700000, kEnd = kBegin + 0x100;
constexpr uint32_t at(uint32_t offset) { return kBegin + offset; }

// A table of seven entries: bodies in no order, one of them named twice, two entries outside the
// routine (the default case and a body of another routine past its end).
TEST_F(TitleCommonTest, CaseRankCountsDistinctBodiesBelowTheTarget) {
  const uint32_t entries[] = {at(0x80), at(0x10), kBegin - 0x10000, at(0x80),
                              at(0x40), kEnd,     at(0)};
  for (uint32_t i = 0; i < 7; ++i) st32(kTable + 4 * i, entries[i]);
  const struct {
    uint32_t target;
    int32_t rank;
  } cases[] = {
      {at(0), 0},  // the lowest body
      {at(0x10), 1},
      {at(0x40), 2},
      {at(0x80), 3},  // named twice, counted once below the next
      {at(0x20), 2},  // not in the table: the bodies below it
      {kBegin - 0x10000, -1},  // outside the routine
      {kEnd, -1},  // the routine's end is outside
  };
  for (const auto& k : cases)
    EXPECT_EQ(routine_case_rank(kTable, 7, kBegin, kEnd, k.target), k.rank) << std::hex << k.target;
}

// An entry's case among the listed ones; a target outside the bodies or a rank past the listed
// cases is none (-1), reported once.
TEST_F(TitleCommonTest, CaseOrNoneTakesNoneOutsideTheListedCases) {
  const uint32_t entries[] = {at(0x30), at(0x10), kEnd + 4, at(0x20)};
  for (uint32_t i = 0; i < 4; ++i) st32(kTable + 4 * i, entries[i]);
  std::atomic<bool> reported{false};
  const int32_t want_three[] = {2, 0, -1, 1};
  for (uint32_t i = 0; i < 4; ++i)
    EXPECT_EQ(routine_case_or_none(kTable, 4, kBegin, kEnd, i, 3, "Test", reported),
              want_three[i]) << i;
  EXPECT_TRUE(reported.load());
  // Only two cases listed: the third body is past them.
  EXPECT_EQ(routine_case_or_none(kTable, 4, kBegin, kEnd, 0, 2, "Test", reported), -1);
  EXPECT_EQ(routine_case_or_none(kTable, 4, kBegin, kEnd, 3, 2, "Test", reported), 1);
}

TEST_F(TitleCommonTest, ClassChainContainsFollowsBasesToTheRoot) {
  constexpr uint32_t kRoot = 0x510000, kBase = 0x510010, kLeaf = 0x510020, kOther = 0x510030;
  st32(kRoot, 0);
  st32(kBase, kRoot);
  st32(kLeaf, kBase);
  st32(kOther, kRoot);
  EXPECT_TRUE(class_chain_contains(kLeaf, kLeaf));  // the descriptor itself
  EXPECT_TRUE(class_chain_contains(kLeaf, kBase));
  EXPECT_TRUE(class_chain_contains(kLeaf, kRoot));
  EXPECT_FALSE(class_chain_contains(kLeaf, kOther));  // a sibling
  EXPECT_FALSE(class_chain_contains(kBase, kLeaf));   // a derived class is not a base
  EXPECT_FALSE(class_chain_contains(0, kRoot));       // no descriptor
}

// Deleting destructors of a made-up class at made-up addresses (in no listed routine): the three
// forms with their return addresses, each under the fixture's flags contract.
constexpr uint32_t kObject = 0x520000;
constexpr uint32_t kVtable = 0x521000;
constexpr uint32_t kDtorAddr = 0x710000;  // a destructor known by its guest address
constexpr uint32_t kDeleting = 0x710100;  // the deleting destructor's own address
void by_address() { deleting_dtor(guest_ctx(), GuestSite{kDeleting}, kDtorAddr); }
void with_vtable() { deleting_dtor_vtable(guest_ctx(), GuestSite{kDeleting}, kVtable); }

TEST_F(TitleCommonTest, DeletingDtorByAddressCallsTheDestructorAtSiteOneAndFreesAtSiteTwo) {
  auto& dtor = fake(kDtorAddr, "dtor");
  auto& mem_free = fake(guest_addr::MemFree, "MemFree");
  expect_deleting_dtor(by_address, guest_addr::MemFree, kObject, [&](uint32_t, uint32_t flags) {
    ASSERT_EQ(dtor.count(), 1u);
    EXPECT_EQ(dtor.call(0).ecx, kObject);
    EXPECT_EQ(dtor.call(0).ret, kDeleting + 1);
    if (flags & 1) {
      EXPECT_EQ(mem_free.call(0).ret, kDeleting + 2);
    }
  });
}

TEST_F(TitleCommonTest, DeletingDtorWithVtableStoresItThenFreesAtSiteOne) {
  auto& mem_free = fake(guest_addr::MemFree, "MemFree").does([](GuestContext&, const FakeCall& k) {
    EXPECT_EQ(ld32(k.args[0]), kVtable) << "the vtable is stored before the free";
  });
  auto place = [] {
    st32(kObject, 0x12345678);
    return kObject;
  };
  expect_deleting_dtor(with_vtable, guest_addr::MemFree, place, [&](uint32_t, uint32_t flags) {
    EXPECT_EQ(ld32(kObject), kVtable);
    EXPECT_EQ(call_log().size(), flags & 1);  // no other call
    if (flags & 1) {
      EXPECT_EQ(mem_free.call(0).ret, kDeleting + 1);
    }
  });
}

// The contract itself: a deleting destructor that frees its object but never runs a destructor
// fails it, whatever the effects check says, and so does a use without an effects check.
void skips_its_destructor() { deleting_dtor_with(guest_ctx(), GuestSite{kDeleting}, [](uint32_t) {}); }

TEST_F(TitleCommonTest, TheDeletingDtorContractCatchesADestructorThatNeverRuns) {
  fake(guest_addr::MemFree, "MemFree");
  EXPECT_NONFATAL_FAILURE(
      expect_deleting_dtor(skips_its_destructor, guest_addr::MemFree, kObject, [](uint32_t, uint32_t) {}),
      "its destructor did not run");
  auto place = [] {
    st32(kObject, 0x12345678);
    return kObject;
  };
  EXPECT_NONFATAL_FAILURE(expect_deleting_dtor(with_vtable, guest_addr::MemFree, place, {}),
                          "needs the check of the destructor's own effects");
}

// Every one of the sixteen words is written: stale values off the diagonal are cleared.
TEST_F(TitleCommonTest, DiagonalMatrixWritesAllSixteenWords) {
  constexpr uint32_t kM = 0x520000;
  for (uint32_t i = 0; i < 18; ++i) st32(kM - 4 + 4 * i, 0xDEADBEEFu);
  put_diagonal_matrix(kM, 0.25f, 2.0f, -3.0f, 1.0f);
  const float want[16] = {0.25f, 0, 0, 0, 0, 2.0f, 0, 0, 0, 0, -3.0f, 0, 0, 0, 0, 1.0f};
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ldf32(kM + 4 * i), want[i]) << i;
  EXPECT_EQ(ld32(kM - 4), 0xDEADBEEFu);  // the words either side are left alone
  EXPECT_EQ(ld32(kM + 64), 0xDEADBEEFu);
  put_identity_matrix(kM);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ldf32(kM + 4 * i), i % 5 == 0 ? 1.0f : 0.0f) << i;
}

// The pressed-once test asks the input service for the mask, taking the press (flag 1), as a cdecl
// call from the caller's site, and answers whether the service found a press.
TEST_F(TitleCommonTest, PressedOnceTakesThePressAndAnswersTheService) {
  for (uint32_t answer : {0u, 1u, 0x80u}) {
    auto& take = fake(guest_addr::Input_TakeNewlyPressed, "Input_TakeNewlyPressed").returns(answer);
    const uint32_t esp = c.g_esp;
    EXPECT_EQ(take_pressed_once(c, 0x123456, 0x30u), answer != 0) << answer;
    EXPECT_EQ(c.g_esp, esp) << "the caller removes its two arguments";
    ASSERT_EQ(take.calls().size(), 1u);
    EXPECT_EQ(take.call(0).args[0], 0x30u);
    EXPECT_EQ(take.call(0).args[1], 1u);
    EXPECT_EQ(take.call(0).ret, 0x123456u);
  }
}

// A global made on first use: a constructor that marks its object and answers it, and the
// get-or-create routine over a slot of the test's.
constexpr uint32_t kMadeSlot = 0x530000;
constexpr uint32_t kMadeBlock = 0x531000;
constexpr uint32_t kMaker = 0x711000;  // the routine's own address
void made_ctor() {
  GuestContext& g = guest_ctx();
  st32(g.g_ecx, 0xC7C7C7C7u);
  g.g_eax = g.g_ecx;
  g.ret(0);
}
void made_getter() {
  GuestContext& g = guest_ctx();
  made_once(g, GuestSite{kMaker}, kMadeSlot, 88, made_ctor);
  g.ret(0);
}

// A failed allocation keeps the slot 0 (and answers 0); the next call makes the object, and the
// calls after it answer the same object without allocating.
TEST_F(TitleCommonTest, MadeOnceAllocatesAndConstructsOnlyWhileTheSlotIsEmpty) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  st32(kMadeSlot, 0);
  c.g_eax = 5;
  EXPECT_EQ(call_std(made_getter), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kMadeSlot), 0u);
  alloc.returns(kMadeBlock);
  for (int n = 0; n < 3; ++n) {
    EXPECT_EQ(call_std(made_getter), 0);
    EXPECT_EQ(c.g_eax, kMadeBlock) << n;
  }
  ASSERT_EQ(alloc.count(), 2u);
  EXPECT_EQ(alloc.call(1).args[0], 88u);
  EXPECT_EQ(alloc.call(1).args[1], 0u);
  EXPECT_EQ(alloc.call(1).ret, kMaker + 1);
  EXPECT_EQ(ld32(kMadeSlot), kMadeBlock);
  EXPECT_EQ(ld32(kMadeBlock), 0xC7C7C7C7u) << "constructed once, in place";
}

}  // namespace title_common_test

// The step's known answers, worked out by hand modulo 2^32: it wraps rather than saturates.
TEST(TitleRandomStep, KnownAnswers) {
  const struct {
    uint32_t seed, next;
  } cases[] = {
      {0u, 1013904223u},           // the increment alone
      {1u, 1015568748u},           // 1664525 + 1013904223
      {0xFFFFFFFFu, 1012239698u},  // -1664525 + 1013904223
      {1000u, 2678429223u},        // 1664525000 + 1013904223
  };
  for (const auto& c : cases) EXPECT_EQ(next_random_seed(c.seed), c.next) << c.seed;
  static_assert(next_random_seed(0u) == 1013904223u, "usable in constant expressions");
}
