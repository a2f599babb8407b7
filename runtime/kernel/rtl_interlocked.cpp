// Interlocked operations, interlocked lists, singly linked interlocked lists (SList) and the
// reader-writer lock, all on guest memory.
//
// Words are changed with host atomic operations on the guest's own memory, so the exports are
// atomic against each other on every thread and against the translated code's own locked
// instructions on the same words. Locked x86 operations are atomic at any address, so the 64-bit
// operations need no alignment.
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "runtime/kernel/rtl_format.h"

namespace {

uint32_t* word_at(uint32_t a) { return reinterpret_cast<uint32_t*>(guest_base + a); }
uint64_t* qword_at(uint32_t a) { return reinterpret_cast<uint64_t*>(guest_base + a); }

uint32_t atomic_load32(uint32_t a) { return __atomic_load_n(word_at(a), __ATOMIC_SEQ_CST); }
void atomic_store32(uint32_t a, uint32_t v) { __atomic_store_n(word_at(a), v, __ATOMIC_SEQ_CST); }
uint32_t atomic_exchange32(uint32_t a, uint32_t v) {
  return __atomic_exchange_n(word_at(a), v, __ATOMIC_SEQ_CST);
}
bool atomic_cas32(uint32_t a, uint32_t& expected, uint32_t desired) {
  return __atomic_compare_exchange_n(word_at(a), &expected, desired, false, __ATOMIC_SEQ_CST,
                                     __ATOMIC_SEQ_CST);
}
uint64_t atomic_load64(uint32_t a) { return __atomic_load_n(qword_at(a), __ATOMIC_SEQ_CST); }
bool atomic_cas64(uint32_t a, uint64_t& expected, uint64_t desired) {
  return __atomic_compare_exchange_n(qword_at(a), &expected, desired, false, __ATOMIC_SEQ_CST,
                                     __ATOMIC_SEQ_CST);
}

}  // namespace

// --- 32-bit interlocked operations (register arguments) ---------------------------------------

// InterlockedCompareExchange: ECX destination, EDX exchange value, EAX comparand.
void bridge_InterlockedCompareExchange() {
  GuestContext& c = guest_ctx();
  if (c.g_ecx == 0) {
    c.g_eax = 0;
    return;
  }
  uint32_t expected = c.g_eax;
  atomic_cas32(c.g_ecx, expected, c.g_edx);
  c.g_eax = expected;
}

void bridge_InterlockedDecrement() {
  GuestContext& c = guest_ctx();
  c.g_eax = c.g_ecx == 0 ? 0 : __atomic_sub_fetch(word_at(c.g_ecx), 1u, __ATOMIC_SEQ_CST);
}

void bridge_InterlockedIncrement() {
  GuestContext& c = guest_ctx();
  c.g_eax = c.g_ecx == 0 ? 0 : __atomic_add_fetch(word_at(c.g_ecx), 1u, __ATOMIC_SEQ_CST);
}

void bridge_InterlockedExchange() {
  GuestContext& c = guest_ctx();
  c.g_eax = c.g_ecx == 0 ? 0 : atomic_exchange32(c.g_ecx, c.g_edx);
}

void bridge_InterlockedExchangeAdd() {
  GuestContext& c = guest_ctx();
  c.g_eax = c.g_ecx == 0 ? 0 : __atomic_fetch_add(word_at(c.g_ecx), c.g_edx, __ATOMIC_SEQ_CST);
}

// --- 64-bit interlocked operations (stack arguments) -------------------------------------------

// ExInterlockedAddLargeInteger (addend, 64-bit increment): the previous value in EDX:EAX.
void bridge_ExInterlockedAddLargeInteger() {
  GuestContext& c = guest_ctx();
  uint32_t addend = kernel_arg(c, 0);
  uint64_t increment = kernel_arg64(c, 1);
  c.set_edx_eax(addend == 0 ? 0
                            : __atomic_fetch_add(qword_at(addend), increment, __ATOMIC_SEQ_CST));
}

// ExInterlockedAddLargeStatistic (addend, 32-bit increment, sign-extended).
void bridge_ExInterlockedAddLargeStatistic() {
  GuestContext& c = guest_ctx();
  uint32_t addend = kernel_arg(c, 0);
  auto increment =
      static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(kernel_arg(c, 1))));
  if (addend != 0) __atomic_fetch_add(qword_at(addend), increment, __ATOMIC_SEQ_CST);
  c.g_eax = 0;
}

// ExInterlockedCompareExchange64 (destination, 64-bit exchange value, 32-bit comparand): the
// comparand is zero-extended; the previous value in EDX:EAX.
void bridge_ExInterlockedCompareExchange64() {
  GuestContext& c = guest_ctx();
  uint32_t destination = kernel_arg(c, 0);
  uint64_t exchange = kernel_arg64(c, 1);
  uint64_t expected = kernel_arg(c, 3);
  if (destination == 0) {
    c.set_edx_eax(0);
    return;
  }
  atomic_cas64(destination, expected, exchange);
  c.set_edx_eax(expected);
}

// --- doubly linked interlocked lists -----------------------------------------------------------
//
// List entries: u32 forward link at +0, u32 backward link at +4; an empty head links to itself.
// The link of the head that each operation claims is changed atomically (so translated code that
// tests the head with locked instructions sees a consistent word); the other links are plain
// stores. One host lock serialises the three exports, so that two of them never interleave their
// link stores: without it two inserts at the same time leave a wrong backward link and a removal
// beside an insert can unlink an entry whose forward link is not written yet.

namespace {

std::mutex s_list_lock;

constexpr uint32_t kFlink = 0;
constexpr uint32_t kBlink = 4;

}  // namespace

// ExfInterlockedInsertHeadList (entry, head): the previous first entry (the head itself when the
// list was empty); 0 for a null head.
void bridge_ExfInterlockedInsertHeadList() {
  GuestContext& c = guest_ctx();
  uint32_t entry = kernel_arg(c, 0);
  uint32_t head = kernel_arg(c, 1);
  if (head == 0) {
    c.g_eax = 0;
    return;
  }
  std::lock_guard<std::mutex> hold(s_list_lock);
  uint32_t old = atomic_exchange32(head + kFlink, entry);
  st32(entry + kFlink, old);
  st32(entry + kBlink, head);
  if (old != 0) st32(old + kBlink, entry);
  c.g_eax = old;
}

// ExfInterlockedInsertTailList (entry, head): the previous last entry; 0 for a null head.
void bridge_ExfInterlockedInsertTailList() {
  GuestContext& c = guest_ctx();
  uint32_t entry = kernel_arg(c, 0);
  uint32_t head = kernel_arg(c, 1);
  if (head == 0) {
    c.g_eax = 0;
    return;
  }
  std::lock_guard<std::mutex> hold(s_list_lock);
  uint32_t old = atomic_exchange32(head + kBlink, entry);
  st32(entry + kFlink, head);
  st32(entry + kBlink, old);
  if (old != 0) st32(old + kFlink, entry);
  c.g_eax = old;
}

// ExfInterlockedRemoveHeadList (head): the removed first entry, or 0 when the list is (or
// becomes) empty or the head is null.
void bridge_ExfInterlockedRemoveHeadList() {
  GuestContext& c = guest_ctx();
  uint32_t head = kernel_arg(c, 0);
  c.g_eax = 0;
  if (head == 0) return;
  std::lock_guard<std::mutex> hold(s_list_lock);
  for (;;) {
    uint32_t first = atomic_load32(head + kFlink);
    // Empty, or emptied by translated code meanwhile; a zero link (a head never initialised)
    // has nothing to remove either.
    if (first == head || first == 0) return;
    uint32_t next = ld32(first + kFlink);
    if (atomic_cas32(head + kFlink, first, next)) {
      if (next != 0) st32(next + kBlink, head);
      c.g_eax = first;
      return;
    }
  }
}

// --- singly linked interlocked lists (SList) ---------------------------------------------------
//
// The 8-byte list header: u32 first entry (0 when empty) at +0, u16 depth at +4, u16 sequence
// at +6; an entry's first word links to the next entry. The whole header is replaced with one
// 64-bit compare-exchange, and every change counts the sequence up, so that a pop racing with a
// pop and a push of the same entry cannot install a stale link.

namespace {

struct SListHeader {
  uint32_t first;
  uint16_t depth;
  uint16_t sequence;
};

SListHeader slist_unpack(uint64_t v) {
  return {static_cast<uint32_t>(v), static_cast<uint16_t>(v >> 32), static_cast<uint16_t>(v >> 48)};
}
uint64_t slist_pack(const SListHeader& h) {
  return uint64_t{h.first} | (uint64_t{h.depth} << 32) | (uint64_t{h.sequence} << 48);
}

}  // namespace

// InterlockedPushEntrySList: ECX header, EDX entry; the previous first entry.
void bridge_InterlockedPushEntrySList() {
  GuestContext& c = guest_ctx();
  uint32_t header = c.g_ecx;
  uint32_t entry = c.g_edx;
  c.g_eax = 0;
  if (header == 0 || entry == 0) return;
  uint64_t seen = atomic_load64(header);
  for (;;) {
    SListHeader h = slist_unpack(seen);
    atomic_store32(entry, h.first);
    SListHeader n{entry, static_cast<uint16_t>(h.depth + 1), static_cast<uint16_t>(h.sequence + 1)};
    if (atomic_cas64(header, seen, slist_pack(n))) {
      c.g_eax = h.first;
      return;
    }
  }
}

// InterlockedPopEntrySList: ECX header; the removed first entry, 0 when the list is empty.
void bridge_InterlockedPopEntrySList() {
  GuestContext& c = guest_ctx();
  uint32_t header = c.g_ecx;
  c.g_eax = 0;
  if (header == 0) return;
  uint64_t seen = atomic_load64(header);
  for (;;) {
    SListHeader h = slist_unpack(seen);
    if (h.first == 0) return;
    uint32_t next = atomic_load32(h.first);
    SListHeader n{next, static_cast<uint16_t>(h.depth - 1), static_cast<uint16_t>(h.sequence + 1)};
    if (atomic_cas64(header, seen, slist_pack(n))) {
      c.g_eax = h.first;
      return;
    }
  }
}

// InterlockedFlushSList: ECX header; detaches the whole chain and returns its first entry.
void bridge_InterlockedFlushSList() {
  GuestContext& c = guest_ctx();
  uint32_t header = c.g_ecx;
  c.g_eax = 0;
  if (header == 0) return;
  uint64_t seen = atomic_load64(header);
  for (;;) {
    SListHeader h = slist_unpack(seen);
    if (h.first == 0) return;
    SListHeader n{0, 0, h.sequence};
    if (atomic_cas64(header, seen, slist_pack(n))) {
      c.g_eax = h.first;
      return;
    }
  }
}

// --- reader-writer lock ------------------------------------------------------------------------
//
// The lock's state is the first word of the title's 24-byte lock record: bit 31 set while a
// thread holds it exclusively, else the number of shared holders (0: free). Initialisation zeroes
// the record, so a zeroed record is a free lock. Acquiring changes the word with a
// compare-exchange; a thread that cannot acquire blocks on one host condition variable shared by
// all locks, which every release wakes while threads wait.

namespace {

constexpr uint32_t kRwExclusive = 0x80000000u;
constexpr uint32_t kRwRecordSize = 24;

std::mutex s_rw_mutex;
std::condition_variable s_rw_wake;
std::atomic<int> s_rw_waiters{0};

bool rw_try_exclusive(uint32_t lock) {
  uint32_t expected = 0;
  return atomic_cas32(lock, expected, kRwExclusive);
}

bool rw_try_shared(uint32_t lock) {
  uint32_t seen = atomic_load32(lock);
  while ((seen & kRwExclusive) == 0) {
    if (atomic_cas32(lock, seen, seen + 1)) return true;
  }
  return false;
}

template <class Try>
void rw_acquire(uint32_t lock, Try try_acquire) {
  if (try_acquire(lock)) return;
  std::unique_lock<std::mutex> hold(s_rw_mutex);
  // Counted as a waiter before the retry, so that a release after the retry sees the waiter.
  s_rw_waiters.fetch_add(1);
  while (!try_acquire(lock)) s_rw_wake.wait(hold);
  s_rw_waiters.fetch_sub(1);
}

}  // namespace

void bridge_ExInitializeReadWriteLock() {
  GuestContext& c = guest_ctx();
  uint32_t lock = kernel_arg(c, 0);
  if (lock != 0) {
    for (uint32_t k = 0; k < kRwRecordSize; k += 4) st32(lock + k, 0);
  }
  c.g_eax = 0;
}

void bridge_ExAcquireReadWriteLockExclusive() {
  GuestContext& c = guest_ctx();
  uint32_t lock = kernel_arg(c, 0);
  if (lock != 0) rw_acquire(lock, rw_try_exclusive);
  c.g_eax = 0;
}

void bridge_ExAcquireReadWriteLockShared() {
  GuestContext& c = guest_ctx();
  uint32_t lock = kernel_arg(c, 0);
  if (lock != 0) rw_acquire(lock, rw_try_shared);
  c.g_eax = 0;
}

// Releases the exclusive hold or one shared hold, whichever the lock is in; a free lock is left
// alone.
void bridge_ExReleaseReadWriteLock() {
  GuestContext& c = guest_ctx();
  c.g_eax = 0;
  uint32_t lock = kernel_arg(c, 0);
  if (lock == 0) return;
  uint32_t seen = atomic_load32(lock);
  for (;;) {
    if (seen == 0) return;
    uint32_t next = (seen & kRwExclusive) != 0 ? 0 : seen - 1;
    if (atomic_cas32(lock, seen, next)) break;
  }
  if (s_rw_waiters.load() > 0) {
    std::lock_guard<std::mutex> hold(s_rw_mutex);
    s_rw_wake.notify_all();
  }
}
