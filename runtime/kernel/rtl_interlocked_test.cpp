// Tests of the interlocked exports, the interlocked lists, the SList exports and the
// reader-writer lock: their results on one thread, and their atomicity when several threads, each
// with its own GuestContext and guest stack, use them at once.
#include <atomic>
#include <chrono>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "runtime/kernel/rtl_format.h"

namespace {

// Each bridge is driven by one of two callers: call_on pushes its arguments on the guest stack,
// call_regs loads them into registers. Results are then read from the context and from guest
// memory at the fixed addresses below. Single-thread tests check results, wrap-around and null
// addresses. Contention tests set up a word, list or lock, let run_threads hammer it from several
// host threads, and check the totals or walk the links after the join. Tests reuse the same
// addresses, so each one initialises what it touches first.
constexpr uint32_t kWord = 0x200000;
constexpr uint32_t kWord2 = 0x200010;
constexpr uint32_t kQword = 0x200024;  // 4-aligned, not 8-aligned
// Also 4 modulo 8, and 16 bytes past kQword, so the two 8-byte values never overlap.
constexpr uint32_t kQword2 = 0x200034;
constexpr uint32_t kHead = 0x210000;
// The largest index used is 11999 (4 threads of 3000 entries), which ends at 0x24EE00, well below
// kLock.
constexpr uint32_t kEntries = 0x220000;  // list entries, 16 bytes apart
constexpr uint32_t kLock = 0x400000;
constexpr uint32_t kThreadStacks = 0x1000000;  // 64 KB of guest stack per test thread
constexpr int kThreads = 4;

// A list entry uses only its first 8 bytes at most, so neighbours 16 bytes apart cannot touch:
// entry_at(1) is 0x220010.
uint32_t entry_at(int k) { return kEntries + 16u * static_cast<uint32_t>(k); }

// Runs a stack-argument bridge on c: pushes the words (first word lowest), checks that ESP is
// left alone, pops them.
void call_on(GuestContext& c, KernelBridge bridge, std::initializer_list<uint32_t> words) {
  // Copied to a vector because an initializer_list has no indexing, and the words must be pushed
  // last to first.
  std::vector<uint32_t> w(words);
  for (size_t k = w.size(); k-- > 0;) c.push(w[k]);
  // Taken after the pushes: the bridge must leave its arguments on the stack, and the caller drops
  // them below, 4 bytes per word.
  uint32_t esp = c.g_esp;
  bridge();
  EXPECT_EQ(c.g_esp, esp);
  c.g_esp += 4 * static_cast<uint32_t>(w.size());
}

// A register-argument bridge: ECX, EDX (and EAX) in, nothing on the stack.
uint32_t call_regs(GuestContext& c, KernelBridge bridge, uint32_t ecx, uint32_t edx = 0,
                   uint32_t eax = 0) {
  // All three registers are set on every call, so a value left by an earlier bridge cannot pass
  // for an argument.
  c.g_ecx = ecx;
  c.g_edx = edx;
  c.g_eax = eax;
  uint32_t esp = c.g_esp;
  bridge();
  EXPECT_EQ(c.g_esp, esp);
  return c.g_eax;
}

// Runs body(t, c) on kThreads host threads, each with a fresh GuestContext over a guest stack of
// its own.
template <class Body>
void run_threads(Body body) {
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The index is captured by value because the loop goes on changing it; body is captured by
    // reference, which holds because every thread is joined before this function returns.
    threads.emplace_back([t, &body] {
      GuestContext& c = guest_ctx();
      // The bridges look up guest_ctx() themselves, so the thread has to prepare that context; the
      // fixture's own would not be the one they use.
      c = GuestContext{};
      // ESP starts 16 bytes below the top of the thread's 64 KB and grows down: thread 0 begins at
      // 0x100FFF0, thread 1 at 0x101FFF0.
      c.g_esp = kThreadStacks + 0x10000u * static_cast<uint32_t>(t + 1) - 16;
      body(t, c);
    });
  }
  // Joining also makes every guest write of the threads visible to the checks that follow
  // run_threads.
  for (auto& th : threads) th.join();
}

using RtlInterlockedTest = GuestTest;

// One row of the register tests: before and after are the guest word around the call, edx and eax
// the inputs, and result is the EAX that comes back.
struct RegisterCase {
  const char* name;
  KernelBridge bridge;
  uint32_t before;
  uint32_t edx;
  uint32_t eax;
  uint32_t result;
  uint32_t after;
};

// Increment and decrement return the new value, exchange and exchange-add the old one. A failed
// compare-exchange returns the word it found: with 5 in memory and 4 in EAX, the result is 5 and
// memory keeps 5. The exchange-add row adds 0xFFFFFFFE, which is -2 modulo 2^32, so 10 becomes 8.
TEST_F(RtlInterlockedTest, RegisterOperations) {
  const RegisterCase cases[] = {
      {"compare-exchange, equal", &bridge_InterlockedCompareExchange, 5, 9, 5, 5, 9},
      {"compare-exchange, different", &bridge_InterlockedCompareExchange, 5, 9, 4, 5, 5},
      {"increment", &bridge_InterlockedIncrement, 41, 0, 0, 42, 42},
      {"increment wraps", &bridge_InterlockedIncrement, 0xFFFFFFFF, 0, 0, 0, 0},
      {"decrement", &bridge_InterlockedDecrement, 1, 0, 0, 0, 0},
      {"decrement wraps", &bridge_InterlockedDecrement, 0, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF},
      {"exchange", &bridge_InterlockedExchange, 7, 8, 0, 7, 8},
      {"exchange-add", &bridge_InterlockedExchangeAdd, 10, 0xFFFFFFFE, 0, 10, 8},
  };
  for (const RegisterCase& rc : cases) {
    st32(kWord, rc.before);
    EXPECT_EQ(call_regs(c, rc.bridge, kWord, rc.edx, rc.eax), rc.result) << rc.name;
    EXPECT_EQ(ld32(kWord), rc.after) << rc.name;
    // EAX goes in as 0x1234, so a zero result proves that the bridge wrote it and did not just
    // return early.
    EXPECT_EQ(call_regs(c, rc.bridge, 0, rc.edx, 0x1234), 0u) << rc.name << ", null address";
  }
}

TEST_F(RtlInterlockedTest, SixtyFourBitOperations) {
  guest_store<uint64_t>(kQword, 0x00000001FFFFFFFFull);
  // A 64-bit argument takes two stack words, low word first. Adding 1 to 0x1FFFFFFFF has to carry
  // into the high half.
  call_on(c, &bridge_ExInterlockedAddLargeInteger, {kQword, 1, 0});
  EXPECT_EQ(c.edx_eax(), 0x00000001FFFFFFFFull);
  EXPECT_EQ(guest_load<uint64_t>(kQword), 0x0000000200000000ull);
  // Filled with a non-zero pattern so that the zero expected for a null address must come from the
  // bridge.
  c.set_edx_eax(0x1111111122222222ull);
  call_on(c, &bridge_ExInterlockedAddLargeInteger, {0, 1, 0});
  EXPECT_EQ(c.edx_eax(), 0u);

  // The statistic's increment is sign-extended.
  guest_store<uint64_t>(kQword, 0x100000000ull);
  // 0xFFFFFFFF counts as -1, so 0x100000000 drops to 0xFFFFFFFF; zero extension would have given
  // 0x1FFFFFFFF.
  call_on(c, &bridge_ExInterlockedAddLargeStatistic, {kQword, 0xFFFFFFFF});
  EXPECT_EQ(guest_load<uint64_t>(kQword), 0xFFFFFFFFull);
  EXPECT_EQ(c.g_eax, 0u);
  call_on(c, &bridge_ExInterlockedAddLargeStatistic, {0, 1});
  EXPECT_EQ(c.g_eax, 0u);

  // The comparand is a 32-bit value, zero-extended.
  guest_store<uint64_t>(kQword, 5);
  call_on(c, &bridge_ExInterlockedCompareExchange64, {kQword, 0xAAAAAAAA, 0xBBBBBBBB, 5});
  EXPECT_EQ(c.edx_eax(), 5u);
  EXPECT_EQ(guest_load<uint64_t>(kQword), 0xBBBBBBBBAAAAAAAAull);
  // The low half equals the comparand 5 but the high half is 1, so the full 64-bit comparison must
  // fail and leave memory unchanged.
  guest_store<uint64_t>(kQword, 0x100000005ull);
  call_on(c, &bridge_ExInterlockedCompareExchange64, {kQword, 1, 2, 5});
  EXPECT_EQ(c.edx_eax(), 0x100000005ull);
  EXPECT_EQ(guest_load<uint64_t>(kQword), 0x100000005ull);
  call_on(c, &bridge_ExInterlockedCompareExchange64, {0, 1, 2, 0});
  EXPECT_EQ(c.edx_eax(), 0u);
}

// Five counters are updated by all threads at once, each through a different export. A lost update
// anywhere leaves a total short of what the number of rounds gives.
TEST_F(RtlInterlockedTest, OperationsAreAtomicAcrossThreads) {
  constexpr int kRounds = 5000;
  st32(kWord, 0);
  st32(kWord2, 0);
  guest_store<uint64_t>(kQword, 0);
  guest_store<uint64_t>(kQword2, 0);
  // The word after kWord2 is a third 32-bit counter, advanced by the compare-exchange loop.
  st32(kWord2 + 4, 0);
  run_threads([](int, GuestContext& c) {
    for (int i = 0; i < kRounds; ++i) {
      call_regs(c, &bridge_InterlockedIncrement, kWord);
      call_regs(c, &bridge_InterlockedExchangeAdd, kWord2, 3);
      // The words {1, 1} add 0x100000001, so both halves count together and a torn update would
      // show as unequal halves.
      call_on(c, &bridge_ExInterlockedAddLargeInteger, {kQword, 1, 1});
      call_on(c, &bridge_ExInterlockedAddLargeStatistic, {kQword2, 0x80000000});
      // An increment built from compare-exchange, retried until it takes.
      for (;;) {
        // The guest's plain read of the word, as the atomic load it is to the other threads.
        uint32_t seen =
            __atomic_load_n(reinterpret_cast<uint32_t*>(guest_ptr(kWord2 + 4)), __ATOMIC_RELAXED);
        // The exchange took place only if the returned value equals seen; any other value means
        // another thread got in between, and the loop reads the word again.
        if (call_regs(c, &bridge_InterlockedCompareExchange, kWord2 + 4, seen + 1, seen) == seen) {
          break;
        }
      }
    }
  });
  // 4 threads of 5000 rounds make 20000, held in 64 bits because the products below need the
  // width.
  const uint64_t n = uint64_t{kThreads} * kRounds;
  EXPECT_EQ(ld32(kWord), n);
  EXPECT_EQ(ld32(kWord2), 3 * n);
  EXPECT_EQ(guest_load<uint64_t>(kQword), n * 0x100000001ull);
  // Each round adds 0x80000000 sign-extended, that is -2^31, so the expected total is this product
  // modulo 2^64.
  EXPECT_EQ(guest_load<uint64_t>(kQword2), n * 0xFFFFFFFF80000000ull);
  EXPECT_EQ(ld32(kWord2 + 4), n);
}

// --- doubly linked lists -----------------------------------------------------------------------

void list_init(uint32_t head) {
  // An empty list is a head whose two links hold its own address; a zeroed head would not count as
  // initialised.
  st32(head, head);
  st32(head + 4, head);
}

// The entries from the head forward; checks every backward link on the way and that the walk
// comes back to the head.
std::vector<uint32_t> list_walk(uint32_t head) {
  // prev starts as the head because the first entry's backward link must name the head.
  std::vector<uint32_t> out;
  uint32_t prev = head;
  for (uint32_t e = ld32(head); e != head; e = ld32(e)) {
    EXPECT_EQ(ld32(e + 4), prev) << "backward link of 0x" << std::hex << e;
    out.push_back(e);
    prev = e;
    // Damaged links can form a ring that misses the head; this limit, far above the 8000 entries
    // of the longest list walked, turns an endless loop into a failure.
    if (out.size() > 100000) {
      ADD_FAILURE() << "list does not come back to its head";
      break;
    }
  }
  // After the loop prev is the last entry, or the head itself for an empty list, so this check
  // covers both.
  EXPECT_EQ(ld32(head + 4), prev) << "the head's backward link";
  return out;
}

TEST_F(RtlInterlockedTest, ListInsertAndRemove) {
  list_init(kHead);
  call_on(c, &bridge_ExfInterlockedRemoveHeadList, {kHead});
  EXPECT_EQ(c.g_eax, 0u) << "empty list";
  call_on(c, &bridge_ExfInterlockedInsertHeadList, {entry_at(0), kHead});
  EXPECT_EQ(c.g_eax, kHead) << "the head itself when the list was empty";
  call_on(c, &bridge_ExfInterlockedInsertHeadList, {entry_at(1), kHead});
  EXPECT_EQ(c.g_eax, entry_at(0));
  call_on(c, &bridge_ExfInterlockedInsertTailList, {entry_at(2), kHead});
  // Entry 1 went in ahead of entry 0, so entry 0 is still the last one when the tail insert takes
  // place.
  EXPECT_EQ(c.g_eax, entry_at(0));
  EXPECT_EQ(list_walk(kHead), (std::vector<uint32_t>{entry_at(1), entry_at(0), entry_at(2)}));

  // Removal takes from the front, so the order is that of the walk above, not the order of
  // insertion.
  for (int k : {1, 0, 2}) {
    call_on(c, &bridge_ExfInterlockedRemoveHeadList, {kHead});
    EXPECT_EQ(c.g_eax, entry_at(k));
  }
  EXPECT_EQ(ld32(kHead), kHead) << "the last removal leaves the head linked to itself";
  EXPECT_EQ(ld32(kHead + 4), kHead);
  call_on(c, &bridge_ExfInterlockedRemoveHeadList, {kHead});
  EXPECT_EQ(c.g_eax, 0u);

  for (KernelBridge insert :
       {&bridge_ExfInterlockedInsertHeadList, &bridge_ExfInterlockedInsertTailList}) {
    c.g_eax = 0x1234;
    call_on(c, insert, {entry_at(0), 0});
    EXPECT_EQ(c.g_eax, 0u) << "null head";
  }
  c.g_eax = 0x1234;
  call_on(c, &bridge_ExfInterlockedRemoveHeadList, {0});
  EXPECT_EQ(c.g_eax, 0u);
  // A head whose link is zero (never initialised) has nothing to remove.
  st32(kHead, 0);
  call_on(c, &bridge_ExfInterlockedRemoveHeadList, {kHead});
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(RtlInterlockedTest, ConcurrentInsertsKeepEveryLink) {
  constexpr int kPerThread = 2000;
  list_init(kHead);
  run_threads([](int t, GuestContext& c) {
    for (int i = 0; i < kPerThread; ++i) {
      // Odd rounds insert at the tail and even ones at the head, so both exports compete for the
      // links of the same head.
      KernelBridge insert =
          (i & 1) ? &bridge_ExfInterlockedInsertTailList : &bridge_ExfInterlockedInsertHeadList;
      // Each thread has its own block of 2000 indexes, so no entry is inserted twice.
      call_on(c, insert, {entry_at(t * kPerThread + i), kHead});
    }
  });
  std::vector<uint32_t> all = list_walk(kHead);
  EXPECT_EQ(all.size(), size_t{kThreads} * kPerThread);
  // A set drops repeats, so equal sizes show that no entry occurs twice in the chain.
  EXPECT_EQ(std::set<uint32_t>(all.begin(), all.end()).size(), all.size());
}

TEST_F(RtlInterlockedTest, ConcurrentInsertAndRemoveLoseNothing) {
  constexpr int kPerThread = 3000;
  list_init(kHead);
  // Sized before the threads start; each thread appends only to its own inner vector, so no host
  // lock is needed.
  std::vector<std::vector<uint32_t>> removed(kThreads);
  run_threads([&removed](int t, GuestContext& c) {
    for (int i = 0; i < kPerThread; ++i) {
      KernelBridge insert =
          (i & 1) ? &bridge_ExfInterlockedInsertTailList : &bridge_ExfInterlockedInsertHeadList;
      call_on(c, insert, {entry_at(t * kPerThread + i), kHead});
      // This thread's own entry is in the list, so a removal always finds one.
      call_on(c, &bridge_ExfInterlockedRemoveHeadList, {kHead});
      // The entry may be one that another thread inserted. Every thread inserts before it removes,
      // so finished inserts never fall behind removals and a zero here would be an error.
      removed[static_cast<size_t>(t)].push_back(c.g_eax);
    }
  });
  std::set<uint32_t> got;
  for (const auto& v : removed) {
    // insert reports false for an entry already present, which means that two removals returned
    // the same one.
    for (uint32_t e : v) EXPECT_TRUE(got.insert(e).second) << "removed twice: 0x" << std::hex << e;
  }
  EXPECT_EQ(got.size(), size_t{kThreads} * kPerThread);
  EXPECT_EQ(got.count(0), 0u);
  EXPECT_TRUE(list_walk(kHead).empty());
}

TEST_F(RtlInterlockedTest, RemovingFromAnEmptyingListEndsWithNull) {
  constexpr int kCount = 200;
  list_init(kHead);
  for (int k = 0; k < kCount; ++k)
    call_on(c, &bridge_ExfInterlockedInsertTailList, {entry_at(k), kHead});
  std::vector<std::vector<uint32_t>> removed(kThreads);
  run_threads([&removed](int t, GuestContext& c) {
    for (;;) {
      call_on(c, &bridge_ExfInterlockedRemoveHeadList, {kHead});
      // Nobody inserts during this phase, so once a thread sees the list empty it stays empty and
      // the thread can stop.
      if (c.g_eax == 0) break;
      removed[static_cast<size_t>(t)].push_back(c.g_eax);
    }
  });
  std::set<uint32_t> got;
  for (const auto& v : removed) got.insert(v.begin(), v.end());
  EXPECT_EQ(got.size(), size_t{kCount});
  // Removing the last entry copies its forward link, the head's address, into the head, which
  // restores the empty form.
  EXPECT_EQ(ld32(kHead), kHead);
  EXPECT_EQ(ld32(kHead + 4), kHead);
}

// --- SList -------------------------------------------------------------------------------------

uint32_t slist_depth(uint32_t header) { return ld16(header + 4); }

TEST_F(RtlInterlockedTest, SListPushPopFlush) {
  // A zeroed 8-byte header is an empty list: no first entry, depth 0, sequence 0.
  put_words(kHead, {0, 0});
  EXPECT_EQ(call_regs(c, &bridge_InterlockedPopEntrySList, kHead), 0u) << "empty";
  EXPECT_EQ(call_regs(c, &bridge_InterlockedFlushSList, kHead), 0u) << "empty";
  EXPECT_EQ(call_regs(c, &bridge_InterlockedPushEntrySList, kHead, entry_at(0)), 0u);
  EXPECT_EQ(call_regs(c, &bridge_InterlockedPushEntrySList, kHead, entry_at(1)), entry_at(0));
  EXPECT_EQ(call_regs(c, &bridge_InterlockedPushEntrySList, kHead, entry_at(2)), entry_at(1));
  EXPECT_EQ(ld32(kHead), entry_at(2));
  EXPECT_EQ(slist_depth(kHead), 3u);
  EXPECT_EQ(ld32(entry_at(2)), entry_at(1)) << "entries are linked";
  EXPECT_EQ(call_regs(c, &bridge_InterlockedPopEntrySList, kHead), entry_at(2));
  EXPECT_EQ(slist_depth(kHead), 2u);
  // Entry 2 was popped, so the flush returns entry 1 with entry 0 still linked behind it; only the
  // header is emptied, not the entries.
  EXPECT_EQ(call_regs(c, &bridge_InterlockedFlushSList, kHead), entry_at(1));
  EXPECT_EQ(ld32(entry_at(1)), entry_at(0)) << "the flushed chain stays linked";
  EXPECT_EQ(ld32(kHead), 0u);
  EXPECT_EQ(slist_depth(kHead), 0u);
  EXPECT_EQ(call_regs(c, &bridge_InterlockedPopEntrySList, kHead), 0u);
  EXPECT_EQ(call_regs(c, &bridge_InterlockedPopEntrySList, 0), 0u);
  EXPECT_EQ(call_regs(c, &bridge_InterlockedPushEntrySList, 0, entry_at(0)), 0u);
  EXPECT_EQ(call_regs(c, &bridge_InterlockedFlushSList, 0), 0u);
}

TEST_F(RtlInterlockedTest, SListUnderContentionKeepsEveryEntryOnce) {
  // A few entries that every thread pops and pushes back: stale links from a pop that raced with
  // a pop and a push of the same entry would lose or duplicate entries.
  constexpr int kCount = 3;
  constexpr int kRounds = 20000;
  put_words(kHead, {0, 0});
  for (int k = 0; k < kCount; ++k)
    call_regs(c, &bridge_InterlockedPushEntrySList, kHead, entry_at(k));
  run_threads([](int, GuestContext& c) {
    for (int i = 0; i < kRounds; ++i) {
      // Two out, the first one back on top while the second is still out: the pattern that
      // lets a stalled pop see the same first entry with a different successor.
      uint32_t e1 = call_regs(c, &bridge_InterlockedPopEntrySList, kHead);
      uint32_t e2 = call_regs(c, &bridge_InterlockedPopEntrySList, kHead);
      // Zero means that the list was empty at that moment: four threads compete for three entries,
      // so some pops find nothing and there is nothing to push back.
      if (e1 != 0) call_regs(c, &bridge_InterlockedPushEntrySList, kHead, e1);
      if (e2 != 0) call_regs(c, &bridge_InterlockedPushEntrySList, kHead, e2);
    }
  });
  // Every thread pushes back what it popped, so the depth must return to its starting value.
  EXPECT_EQ(slist_depth(kHead), uint32_t{kCount});
  std::set<uint32_t> seen;
  int steps = 0;
  // The step limit ends the walk if the chain loops: a ring stops at 4 steps, which fails the
  // comparison with 3.
  for (uint32_t e = ld32(kHead); e != 0 && steps <= kCount; e = ld32(e), ++steps) seen.insert(e);
  EXPECT_EQ(steps, kCount) << "the chain ends after the last entry";
  EXPECT_EQ(seen.size(), size_t{kCount});
  for (int k = 0; k < kCount; ++k) EXPECT_EQ(seen.count(entry_at(k)), 1u) << k;
}

// --- reader-writer lock ------------------------------------------------------------------------

TEST_F(RtlInterlockedTest, InitializeZeroesTheLockRecord) {
  // 32 bytes are filled although the record has 24, so that byte 24 shows whether the zeroing runs
  // past the end.
  std::memset(guest_base + kLock, 0xAA, 32);
  c.g_eax = 0x1234;
  call_on(c, &bridge_ExInitializeReadWriteLock, {kLock});
  EXPECT_EQ(c.g_eax, 0u);
  for (uint32_t k = 0; k < 24; ++k) EXPECT_EQ(ld8(kLock + k), 0u) << k;
  EXPECT_EQ(ld8(kLock + 24), 0xAAu);
  call_on(c, &bridge_ExInitializeReadWriteLock, {0});
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(RtlInterlockedTest, ExclusiveHoldersExcludeEachOther) {
  constexpr int kRounds = 3000;
  call_on(c, &bridge_ExInitializeReadWriteLock, {kLock});
  st32(kWord, 0);
  run_threads([](int, GuestContext& c) {
    for (int i = 0; i < kRounds; ++i) {
      call_on(c, &bridge_ExAcquireReadWriteLockExclusive, {kLock});
      uint32_t v = ld32(kWord);  // a plain read-modify-write, safe only under the lock
      // Yielding between the load and the store in every 64th round widens the gap in which a
      // second holder would cause a lost increment.
      if ((i & 63) == 0) std::this_thread::yield();
      st32(kWord, v + 1);
      call_on(c, &bridge_ExReleaseReadWriteLock, {kLock});
    }
  });
  // 4 threads of 3000 rounds give 12000; any overlap of two holders could leave the count lower.
  EXPECT_EQ(ld32(kWord), uint32_t{kThreads} * kRounds);
  EXPECT_EQ(ld32(kLock), 0u) << "free again";
}

TEST_F(RtlInterlockedTest, ReadersShareAndWritersWaitForThem) {
  constexpr int kRounds = 2000;
  call_on(c, &bridge_ExInitializeReadWriteLock, {kLock});
  std::atomic<int> writers_inside{0};
  std::atomic<int> readers_inside{0};
  std::atomic<int> violations{0};
  run_threads([&](int t, GuestContext& c) {
    for (int i = 0; i < kRounds; ++i) {
      // Thread 0 only writes; the others write in every seventh round and read in the rest, so
      // both kinds of holder keep meeting.
      if (t == 0 || (i % 7) == 0) {
        call_on(c, &bridge_ExAcquireReadWriteLockExclusive, {kLock});
        // Writers and readers count themselves before looking at the other count, so two that
        // enter together cannot both miss each other while inside. The counts drop again before
        // the release, while the lock is still held.
        if (writers_inside.fetch_add(1) != 0 || readers_inside.load() != 0) violations.fetch_add(1);
        writers_inside.fetch_sub(1);
      } else {
        call_on(c, &bridge_ExAcquireReadWriteLockShared, {kLock});
        readers_inside.fetch_add(1);
        if (writers_inside.load() != 0) violations.fetch_add(1);
        readers_inside.fetch_sub(1);
      }
      call_on(c, &bridge_ExReleaseReadWriteLock, {kLock});
    }
  });
  EXPECT_EQ(violations.load(), 0);
  EXPECT_EQ(ld32(kLock), 0u);

  // Two shared holders at once; a writer gets the lock only after both released it.
  call_on(c, &bridge_ExAcquireReadWriteLockShared, {kLock});
  // The lock counts holds, not owners, so one thread can take both shared holds and the lock word
  // becomes 2.
  call_on(c, &bridge_ExAcquireReadWriteLockShared, {kLock});
  std::atomic<bool> writer_in{false};
  std::thread writer([&writer_in] {
    GuestContext& w = guest_ctx();
    w = GuestContext{};
    // Reuses the stack area of test thread 0, which was joined above.
    w.g_esp = kThreadStacks + 0x10000 - 16;
    call_on(w, &bridge_ExAcquireReadWriteLockExclusive, {kLock});
    writer_in = true;
    call_on(w, &bridge_ExReleaseReadWriteLock, {kLock});
  });
  // Gives the writer time to reach the lock and block. A writer that is slow to start also leaves
  // the flag false, so timing alone cannot fail this check.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(writer_in.load());
  // The count goes from 2 to 1; a waiting writer may be woken, but it needs the word to be 0 and
  // goes back to waiting.
  call_on(c, &bridge_ExReleaseReadWriteLock, {kLock});
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(writer_in.load());
  call_on(c, &bridge_ExReleaseReadWriteLock, {kLock});
  // Returns only once the writer has taken and released the lock, so the two checks below need no
  // pause.
  writer.join();
  EXPECT_TRUE(writer_in.load());
  EXPECT_EQ(ld32(kLock), 0u);

  // Releasing a free lock leaves it free.
  call_on(c, &bridge_ExReleaseReadWriteLock, {kLock});
  // Counting down from 0 would have left 0xFFFFFFFF, whose top bit reads as an exclusive hold.
  EXPECT_EQ(ld32(kLock), 0u);
}

}  // namespace
