/*
 * Checks the guest's synchronisation exports by calling their bridges with guest arguments and
 * comparing the returned status, the guest memory written and the state of the host object behind
 * it. The conversions of timeouts, wait results and names are tested directly. Ke calls name an
 * object by its guest address, which ke_shadow_lookup ties to a host object; Nt calls use the
 * handle a create wrote to guest memory. State is mostly read by polling, and a successful poll
 * takes an auto-reset signal, a semaphore count or a mutant hold, so the order of calls within a
 * test is part of what it checks.
 */
#include "runtime/kernel/threads/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "runtime/kernel/ntstatus.h"
#include "runtime/kernel/threads/objects_test_fixture.h"

namespace {

using SyncTest = ObjectsTest;

// A negative value is a relative time in 100-ns units: it is divided by 10000 and rounded down,
// but anything other than 0 waits at least 1 ms. So -19999 gives 1, -20000 gives 2 and -5000 gives
// 1 rather than a poll.
TEST_F(SyncTest, TimeoutsInMilliseconds) {
  const struct {
    int64_t value;
    uint32_t ms;
  } cases[] = {
      {0, 0},         {-1, 1},        {-10000, 1},           {-19999, 1},
      {-20000, 2},    {-5000, 1},     {-15000000, 1500},
      // Longer than the host can wait: the longest finite wait, never a short one or forever.
      {-(int64_t{0x100000000} * 10000), kOsLongestWait},
      {-(int64_t{0xFFFFFFFF} * 10000), kOsLongestWait},
      {-(int64_t{0xFFFFFFFE} * 10000), kOsLongestWait},
      {-(int64_t{0xFFFFFFFD} * 10000), 0xFFFFFFFDu},
      {INT64_MIN, kOsLongestWait},
  };
  // The large cases guard the narrowing to 32 bits: 0x100000000 ms would become 0, a poll, and
  // 0xFFFFFFFF ms would read as kOsInfinite. 0xFFFFFFFD ms still passes unchanged. INT64_MIN has
  // no positive counterpart, so it cannot simply be negated.
  for (const auto& k : cases) {
    guest_store<uint64_t>(kTime, static_cast<uint64_t>(k.value));
    EXPECT_EQ(wait_timeout_ms(kTime), k.ms) << k.value;
  }
  // The argument is the guest address of the time; address 0 means no timeout at all, unlike a
  // stored value of 0, which polls.
  EXPECT_EQ(wait_timeout_ms(0), kOsInfinite);
  // Absolute: in the past polls; 2 s ahead is about 2000 ms.
  guest_store<uint64_t>(kTime, os_system_time() - 10000000);
  // 10000000 units are one second, so the stored time has already passed.
  EXPECT_EQ(wait_timeout_ms(kTime), 0u);
  // The time that passes between the store and the query (a loaded machine may pause there)
  // comes off the 2000 ms, and nothing more: it is measured around the query.
  const uint64_t stored = os_system_time();
  guest_store<uint64_t>(kTime, stored + 20000000);
  const uint32_t ahead = wait_timeout_ms(kTime);
  const uint64_t passed_ms = (os_system_time() - stored) / 10000;
  EXPECT_LE(ahead, 2000u);
  // The 1 covers rounding down. If 0.4 ms pass, the 1999.6 ms left become 1999 and the 0.4 ms
  // passed become 0, which adds up to 1999.
  EXPECT_GE(uint64_t{ahead} + passed_ms + 1, 2000u) << passed_ms << " ms passed";
}

// The same arithmetic for absolute times (counted from a given now) and for the delay export.
TEST_F(SyncTest, IntervalsSaturateAtTheLongestHostWait) {
  // A fixed now makes the absolute cases exact, with no allowance for time passing.
  const uint64_t now = 0x01D0000000000000;
  const struct {
    int64_t value;
    uint32_t ms;
  } cases[] = {
      {static_cast<int64_t>(now), 0},
      {static_cast<int64_t>(now - 1), 0},
      {static_cast<int64_t>(now + 25000), 2},
      {static_cast<int64_t>(now + uint64_t{0x100000001} * 10000), kOsLongestWait},
      {INT64_MAX, kOsLongestWait},
      {INT64_MIN, kOsLongestWait},
      {-(int64_t{0x100000000} * 10000) - 5, kOsLongestWait},
  };
  // A time at or before now gives 0, and 25000 units ahead are 2.5 ms, rounded down to 2. The case
  // of 0x100000001 ms would be cut to 1 ms if it were narrowed to 32 bits before the limit is
  // applied.
  for (const auto& k : cases) EXPECT_EQ(guest_interval_ms(k.value, now), k.ms) << k.value;
}

// A wait for all that names one semaphore twice (by the same or a duplicated handle) is refused
// as Windows refuses it, and takes no count; a wait for any may name it twice. This checks the
// stand-in of the other hosts against Windows' answer; under Wine such a wait stops its server,
// so the Windows configuration does not run it.
#ifndef _WIN32
TEST_F(SyncTest, WaitAllNamingAnObjectTwiceIsRefused) {
  const OsCreated sem = os_semaphore_create(1, 2, nullptr);
  uint64_t dup = 0;
  ASSERT_TRUE(os_handle_duplicate(sem.handle, false, true, &dup));
  // The first round repeats the same handle, the second uses the duplicate, so a check that
  // compared handle values alone would fail here.
  for (const uint64_t second : {sem.handle, dup}) {
    const uint64_t both[] = {sem.handle, second};
    EXPECT_EQ(os_wait(both, 2, true, 0, false), kOsWaitFailed);
    EXPECT_EQ(os_last_error(), 87u);
  }
  const uint64_t both[] = {sem.handle, dup};
  // Index 0 wins because the lower index is tried first. That the count is still there shows that
  // the refused waits took nothing, and the time-out after it shows that naming the semaphore
  // twice did not yield two counts.
  EXPECT_EQ(os_wait(both, 2, false, 0, false), 0u) << "the one count";
  EXPECT_EQ(os_wait(both, 2, false, 0, false), kOsWaitTimeout);
  os_handle_close(dup);
  os_handle_close(sem.handle);
}
#endif

// wait_status needs the count to tell an index from a bad result: 2 of 3 objects is a valid index
// and is passed on, while 3 of 3 is out of range and becomes a failure.
TEST_F(SyncTest, HostWaitResultsBecomeKernelStatuses) {
  const struct {
    uint32_t host;
    uint32_t count;
    uint32_t status;
  } cases[] = {
      {0, 1, 0},          {2, 3, 2},           {3, 3, STATUS_UNSUCCESSFUL},
      {0x80, 2, 0x80},    {0x81, 2, STATUS_UNSUCCESSFUL}, {0xC0, 1, STATUS_ALERTED},
      {0x102, 1, STATUS_TIMEOUT}, {0xFFFFFFFF, 4, STATUS_UNSUCCESSFUL},
  };
  for (const auto& k : cases) EXPECT_EQ(wait_status(k.host, k.count), k.status) << k.host;
}

// The percent sign has to be escaped along with the backslash, or two guest names could meet in
// one host name: a backslash becomes %5c, while a literal %5c becomes %255c.
TEST_F(SyncTest, HostNamesFoldCaseAndEscapeBackslashes) {
  EXPECT_EQ(sync_host_name("\\BaseNamedObjects\\Ready"), "%5cbasenamedobjects%5cready");
  EXPECT_EQ(sync_host_name("50%"), "50%25");
  EXPECT_EQ(sync_host_name("%5c"), "%255c");
}

// The type argument goes to byte 0 of the guest header and the state to the word at offset 4; the
// second initialisation with 0 and 0 checks both again. A shadow ties the address to a host event.
TEST_F(SyncTest, KeInitializeEventWritesTheHeaderAndBindsAHostEvent) {
  EXPECT_EQ(call(bridge_KeInitializeEvent, {kObj, 1, 1}), 0u);
  const uint8_t want[16] = {1, 0, 16, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(guest_ptr(kObj), want, 16), 0);
  const uint64_t first = ke_shadow_lookup(kObj);
  ASSERT_NE(first, 0u);
  // Synchronization event, signalled: one wait goes through, the next times out.
  EXPECT_EQ(call(bridge_KeWaitForSingleObject, {kObj, 0, 0, 0, poll()}), 0u);
  EXPECT_EQ(call(bridge_KeWaitForSingleObject, {kObj, 0, 0, 0, poll()}), STATUS_TIMEOUT);
  EXPECT_EQ(call(bridge_KeSetEvent, {kObj, 0, 0}), 1u);
  EXPECT_EQ(call(bridge_KeWaitForSingleObject, {kObj, 0, 0, 0, poll()}), 0u);
  // A second initialisation replaces the host event.
  EXPECT_EQ(call(bridge_KeInitializeEvent, {kObj, 0, 0}), 0u);
  EXPECT_NE(ke_shadow_lookup(kObj), first);
  // Setting through the old handle fails because the replaced host event was closed, not left
  // behind.
  EXPECT_FALSE(os_event_set(first));
  EXPECT_EQ(ld8(kObj), 0);
  EXPECT_EQ(ld32(kObj + 4), 0u);
}

// Without a host object, the set, reset, pulse and release calls return 0 and the wait fails
// instead of blocking.
TEST_F(SyncTest, KeExportsOnAddressesWithoutAHostObjectDoNothing) {
  EXPECT_EQ(call(bridge_KeSetEvent, {kObj, 0, 0}), 0u);
  EXPECT_EQ(call(bridge_KeSetEvent, {0, 0, 0}), 0u);
  EXPECT_EQ(call(bridge_KeResetEvent, {kObj}), 0u);
  EXPECT_EQ(call(bridge_KePulseEvent, {kObj, 0, 0}), 0u);
  EXPECT_EQ(call(bridge_KeReleaseMutant, {kObj, 0, 0, 0}), 0u);
  EXPECT_EQ(call(bridge_KeReleaseSemaphore, {kObj, 0, 1, 0}), 0u);
  EXPECT_EQ(call(bridge_KeWaitForSingleObject, {kObj, 0, 0, 0, poll()}), STATUS_UNSUCCESSFUL);
  // A guest address that happens to equal a host handle's value reaches nothing.
  const OsCreated own = os_event_create(true, false, nullptr);
  const uint32_t value = static_cast<uint32_t>(own.handle);
  EXPECT_EQ(call(bridge_KeSetEvent, {value, 0, 0}), 0u);
  // The event is manual-reset, so a set that had reached it would still show here.
  EXPECT_EQ(os_wait(&own.handle, 1, true, 0, false), kOsWaitTimeout);
  os_handle_close(own.handle);
}

// The semaphore starts at 1 of 2: one wait passes and the next times out. Releasing 2 brings it to
// its maximum, which the two waits that follow use up.
TEST_F(SyncTest, KeSemaphoreAndMutant) {
  EXPECT_EQ(call(bridge_KeInitializeSemaphore, {kObj, 1, 2}), 0u);
  // Byte 0 holds 18 for a semaphore and 19 for a mutant; for the semaphore, the word at offset 4
  // holds the initial count.
  EXPECT_EQ(ld8(kObj), 18);
  EXPECT_EQ(ld32(kObj + 4), 1u);
  EXPECT_EQ(call(bridge_KeWaitForSingleObject, {kObj, 0, 0, 0, poll()}), 0u);
  EXPECT_EQ(call(bridge_KeWaitForSingleObject, {kObj, 0, 0, 0, poll()}), STATUS_TIMEOUT);
  call(bridge_KeReleaseSemaphore, {kObj, 0, 2, 0});
  EXPECT_EQ(call(bridge_KeWaitForSingleObject, {kObj, 0, 0, 0, poll()}), 0u);
  EXPECT_EQ(call(bridge_KeWaitForSingleObject, {kObj, 0, 0, 0, poll()}), 0u);

  EXPECT_EQ(call(bridge_KeInitializeMutant, {kObj + 0x40, 1}), 0u);
  EXPECT_EQ(ld8(kObj + 0x40), 19);
  EXPECT_EQ(ld32(kObj + 0x44), 1u);
  std::atomic<uint32_t> other{0};
  const uint64_t mutex = ke_shadow_lookup(kObj + 0x40);
  // Polled from another thread because the owner's own wait would succeed, mutants being
  // recursive.
  std::thread([&] { other = os_wait(&mutex, 1, true, 0, false); }).join();
  EXPECT_EQ(other.load(), kOsWaitTimeout) << "owned by this thread";
  call(bridge_KeReleaseMutant, {kObj + 0x40, 0, 0, 0});
  std::thread([&] {
    other = os_wait(&mutex, 1, true, 0, false);
    // The thread that took the mutex has to release it: ownership belongs to the thread, and this
    // one ends right away.
    os_mutex_release(mutex);
  }).join();
  EXPECT_EQ(other.load(), 0u);
}

TEST_F(SyncTest, NtEventsSetClearPulseAndUnknownHandles) {
  // Type 0 is manual-reset, which is why two polls in a row succeed before the clear.
  EXPECT_EQ(call(bridge_NtCreateEvent, {kOut, 0, 0, 0}), STATUS_SUCCESS);
  const uint32_t h = ld32(kOut);
  ASSERT_TRUE(guest_handle_valid(h));
  // A marker value, so that the 0 expected below must have been written by the call. Later tests
  // use the same marker to show that a refused call leaves its output alone.
  st32(kOut + 4, 0xCCCCCCCC);
  EXPECT_EQ(call(bridge_NtSetEvent, {h, kOut + 4}), STATUS_SUCCESS);
  EXPECT_EQ(ld32(kOut + 4), 0u);
  EXPECT_EQ(call(bridge_NtWaitForSingleObject, {h, 0, poll()}), 0u);
  EXPECT_EQ(call(bridge_NtWaitForSingleObject, {h, 0, poll()}), 0u) << "manual reset";
  EXPECT_EQ(call(bridge_NtClearEvent, {h}), STATUS_SUCCESS);
  EXPECT_EQ(call(bridge_NtWaitForSingleObjectEx, {h, 0, 0, relative_ms(5)}), STATUS_TIMEOUT);
  EXPECT_EQ(call(bridge_NtPulseEvent, {h, 0}), STATUS_SUCCESS);
  // Nobody was waiting at the pulse, so it releases no one and leaves no signal for a later wait.
  EXPECT_EQ(call(bridge_NtWaitForSingleObject, {h, 0, poll()}), STATUS_TIMEOUT) << "left reset";

  const OsCreated own = os_event_create(true, false, nullptr);
  // The last value is that of a real host handle. Guest code must not reach host objects by such a
  // number, and the wait after the loop confirms that the event was not touched.
  for (uint32_t bad : {0u, 0x12345678u, 0x48000777u, static_cast<uint32_t>(own.handle)}) {
    EXPECT_EQ(call(bridge_NtSetEvent, {bad, 0}), STATUS_INVALID_HANDLE) << bad;
    EXPECT_EQ(call(bridge_NtClearEvent, {bad}), STATUS_INVALID_HANDLE) << bad;
    EXPECT_EQ(call(bridge_NtPulseEvent, {bad, 0}), STATUS_INVALID_HANDLE) << bad;
    EXPECT_EQ(call(bridge_NtReleaseMutant, {bad, 0}), STATUS_INVALID_HANDLE) << bad;
    EXPECT_EQ(call(bridge_NtReleaseSemaphore, {bad, 1, 0}), STATUS_INVALID_HANDLE) << bad;
    EXPECT_EQ(call(bridge_NtWaitForSingleObject, {bad, 0, poll()}), STATUS_INVALID_HANDLE) << bad;
    EXPECT_EQ(call(bridge_NtWaitForSingleObjectEx, {bad, 0, 0, poll()}), STATUS_INVALID_HANDLE);
  }
  EXPECT_EQ(os_wait(&own.handle, 1, true, 0, false), kOsWaitTimeout) << "never set";
  os_handle_close(own.handle);
}

// The count runs from 0 with a maximum of 2: releasing 3 is refused, releasing 2 reports 0 as the
// previous count, and one more is refused at the limit. A wait brings it to 1, and the next
// release reports that 1.
TEST_F(SyncTest, NtSemaphoreLimits) {
  EXPECT_EQ(call(bridge_NtCreateSemaphore, {kOut, 0, 0, 2}), STATUS_SUCCESS);
  const uint32_t h = ld32(kOut);
  st32(kOut + 4, 0xCCCCCCCC);
  EXPECT_EQ(call(bridge_NtReleaseSemaphore, {h, 3, kOut + 4}), STATUS_SEMAPHORE_LIMIT_EXCEEDED);
  EXPECT_EQ(ld32(kOut + 4), 0xCCCCCCCCu);
  EXPECT_EQ(call(bridge_NtReleaseSemaphore, {h, 2, kOut + 4}), STATUS_SUCCESS);
  EXPECT_EQ(ld32(kOut + 4), 0u);
  EXPECT_EQ(call(bridge_NtReleaseSemaphore, {h, 1, kOut + 4}), STATUS_SEMAPHORE_LIMIT_EXCEEDED);
  EXPECT_EQ(call(bridge_NtWaitForSingleObject, {h, 0, poll()}), 0u);
  EXPECT_EQ(call(bridge_NtReleaseSemaphore, {h, 1, kOut + 4}), STATUS_SUCCESS);
  EXPECT_EQ(ld32(kOut + 4), 1u);
  // A count of 0 or less is a bad parameter, not a bad handle, and releases nothing.
  for (uint32_t count : {0u, 0xFFFFFFFFu, 0x80000000u}) {
    st32(kOut + 4, 0xCCCCCCCC);
    EXPECT_EQ(call(bridge_NtReleaseSemaphore, {h, count, kOut + 4}), STATUS_INVALID_PARAMETER)
        << count;
    EXPECT_EQ(ld32(kOut + 4), 0xCCCCCCCCu);
  }
  EXPECT_EQ(call(bridge_NtWaitForSingleObject, {h, 0, poll()}), 0u);
  EXPECT_EQ(call(bridge_NtWaitForSingleObject, {h, 0, poll()}), 0u);
  EXPECT_EQ(call(bridge_NtWaitForSingleObject, {h, 0, poll()}), STATUS_TIMEOUT) << "two counts";
  // A maximum of 0 cannot be made.
  EXPECT_EQ(call(bridge_NtCreateSemaphore, {kOut + 8, 0, 0, 0}), STATUS_INSUFFICIENT_RESOURCES);
}

TEST_F(SyncTest, NtMutantOwnership) {
  EXPECT_EQ(call(bridge_NtCreateMutant, {kOut, 0, 1}), STATUS_SUCCESS);
  const uint32_t h = ld32(kOut);
  std::atomic<uint32_t> status{0};
  // The bridge is called by hand on a second thread: that thread's context needs a stack first,
  // the arguments are pushed last to first, and the status comes back in g_eax. This thread owns
  // the mutant, so the release must be refused.
  std::thread([&] {
    GuestContext& tc = guest_ctx();
    tc.g_esp = kStackBase + 0x1000;
    tc.push(0);
    tc.push(h);
    bridge_NtReleaseMutant();
    status = tc.g_eax;
  }).join();
  EXPECT_EQ(status.load(), STATUS_MUTANT_NOT_OWNED);
  st32(kOut + 4, 0xCCCCCCCC);
  EXPECT_EQ(call(bridge_NtReleaseMutant, {h, kOut + 4}), STATUS_SUCCESS);
  EXPECT_EQ(ld32(kOut + 4), 0u);
  // The mutant was created with one hold, which the release above gave back.
  EXPECT_EQ(call(bridge_NtReleaseMutant, {h, 0}), STATUS_MUTANT_NOT_OWNED);
  // Recursive ownership: two waits need two releases.
  EXPECT_EQ(call(bridge_NtWaitForSingleObject, {h, 0, poll()}), 0u);
  EXPECT_EQ(call(bridge_NtWaitForSingleObject, {h, 0, poll()}), 0u);
  EXPECT_EQ(call(bridge_NtReleaseMutant, {h, 0}), STATUS_SUCCESS);
  EXPECT_EQ(call(bridge_NtReleaseMutant, {h, 0}), STATUS_SUCCESS);
  EXPECT_EQ(call(bridge_NtReleaseMutant, {h, 0}), STATUS_MUTANT_NOT_OWNED);
}

TEST_F(SyncTest, NamedObjectsAreSharedByName) {
  const uint32_t openif = attributes("\\BaseNamedObjects\\LoadDone", kObjOpenIf, 0);
  // Differs from the first name in case only; names are folded to lower case, so both reach one
  // object.
  const uint32_t again = attributes("\\basenamedobjects\\LOADDONE", kObjOpenIf, 1);
  const uint32_t plain = attributes("\\BaseNamedObjects\\LoadDone", 0, 2);
  EXPECT_EQ(call(bridge_NtCreateEvent, {kOut, openif, 0, 0}), STATUS_SUCCESS);
  EXPECT_EQ(call(bridge_NtCreateEvent, {kOut + 4, again, 0, 0}), STATUS_OBJECT_NAME_EXISTS);
  const uint32_t a = ld32(kOut);
  const uint32_t b = ld32(kOut + 4);
  ASSERT_TRUE(guest_handle_valid(b));
  // Opening the name gives a second handle of its own. The set through a and the poll through b
  // prove that they share the event.
  EXPECT_NE(a, b);
  EXPECT_EQ(call(bridge_NtSetEvent, {a, 0}), STATUS_SUCCESS);
  EXPECT_EQ(poll_handle(b), 0u) << "one object";
  // Without OBJ_OPENIF the name collides; with another kind of object it mismatches.
  st32(kOut + 8, 0xCCCCCCCC);
  EXPECT_EQ(call(bridge_NtCreateEvent, {kOut + 8, plain, 0, 0}), STATUS_OBJECT_NAME_COLLISION);
  EXPECT_EQ(ld32(kOut + 8), 0xCCCCCCCCu);
  // The kind is checked even with the open-if flag, which covers only an existing object of the
  // same kind.
  EXPECT_EQ(call(bridge_NtCreateMutant, {kOut + 8, openif, 0}), STATUS_OBJECT_TYPE_MISMATCH);
  EXPECT_EQ(call(bridge_NtCreateSemaphore, {kOut + 8, openif, 0, 1}), STATUS_OBJECT_TYPE_MISMATCH);
  // Once every handle is closed the name is free again.
  EXPECT_EQ(call(bridge_NtClose, {a}), STATUS_SUCCESS);
  EXPECT_EQ(call(bridge_NtClose, {b}), STATUS_SUCCESS);
  EXPECT_EQ(call(bridge_NtCreateEvent, {kOut, plain, 0, 0}), STATUS_SUCCESS);
  // Named mutants and semaphores too.
  const uint32_t m = attributes("GuardMutex", kObjOpenIf, 3);
  EXPECT_EQ(call(bridge_NtCreateMutant, {kOut, m, 0}), STATUS_SUCCESS);
  EXPECT_EQ(call(bridge_NtCreateMutant, {kOut + 4, m, 0}), STATUS_OBJECT_NAME_EXISTS);
  const uint32_t s = attributes("Slots", kObjOpenIf, 4);
  EXPECT_EQ(call(bridge_NtCreateSemaphore, {kOut, s, 0, 4}), STATUS_SUCCESS);
  EXPECT_EQ(call(bridge_NtCreateSemaphore, {kOut + 4, s, 3, 4}), STATUS_OBJECT_NAME_EXISTS);
  EXPECT_EQ(poll_handle(ld32(kOut)), STATUS_TIMEOUT) << "the existing semaphore keeps its count";
}

TEST_F(SyncTest, NtWaitForMultipleObjects) {
  uint32_t h[3];
  for (int i = 0; i < 3; ++i) {
    // Type 1 is auto-reset, so each successful wait below clears the events it used.
    call(bridge_NtCreateEvent, {kOut + 4u * i, 0, 1, 0});
    h[i] = ld32(kOut + 4u * i);
    st32(kArr + 4u * i, h[i]);
  }
  EXPECT_EQ(call(bridge_NtWaitForMultipleObjectsEx, {0, kArr, 1, 0, 0, poll()}),
            STATUS_INVALID_PARAMETER);
  EXPECT_EQ(call(bridge_NtWaitForMultipleObjectsEx, {65, kArr, 1, 0, 0, poll()}),
            STATUS_INVALID_PARAMETER);
  EXPECT_EQ(call(bridge_NtWaitForMultipleObjectsEx, {3, 0, 1, 0, 0, poll()}),
            STATUS_INVALID_PARAMETER);
  EXPECT_EQ(call(bridge_NtWaitForMultipleObjectsEx, {3, kArr, 1, 0, 0, poll()}), STATUS_TIMEOUT);
  call(bridge_NtSetEvent, {h[2], 0});
  // Returns the index of the signalled event and consumes it, which is why event 2 is missing from
  // the first wait for all.
  EXPECT_EQ(call(bridge_NtWaitForMultipleObjectsEx, {3, kArr, 1, 0, 0, poll()}), 2u);
  // Wait all: not before every one is set, and then all are consumed.
  call(bridge_NtSetEvent, {h[0], 0});
  call(bridge_NtSetEvent, {h[1], 0});
  // Events 0 and 1 are set but must not be consumed by this failed wait; otherwise the next wait
  // for all, after event 2 is set, would time out as well.
  EXPECT_EQ(call(bridge_NtWaitForMultipleObjectsEx, {3, kArr, 0, 0, 0, poll()}), STATUS_TIMEOUT);
  call(bridge_NtSetEvent, {h[2], 0});
  EXPECT_EQ(call(bridge_NtWaitForMultipleObjectsEx, {3, kArr, 0, 0, 0, poll()}), 0u);
  EXPECT_EQ(call(bridge_NtWaitForMultipleObjectsEx, {3, kArr, 1, 0, 0, poll()}), STATUS_TIMEOUT);
  // One value that names nothing fails the wait without waiting.
  st32(kArr + 4, 0x12345678);
  // The timeout address is 0, a wait without end, so the test finishes only if the bad handle is
  // found before waiting.
  EXPECT_EQ(call(bridge_NtWaitForMultipleObjectsEx, {3, kArr, 1, 0, 0, 0}), STATUS_INVALID_HANDLE);
}

// A wait for all that names one object twice (the same handle, a duplicate of it, or for the Ke
// form the same object) is refused with the kernel's invalid-parameter status before the host
// waits, and takes nothing: the semaphore keeps its count. A wait for any may name it twice.
// Under Wine such a wait reaching the host stops the Wine server.
TEST_F(SyncTest, WaitAllNamingOneObjectTwiceIsRefusedBeforeTheHostWaits) {
  ASSERT_EQ(call(bridge_NtCreateSemaphore, {kOut, 0, 1, 2}), STATUS_SUCCESS);
  const uint32_t sem = ld32(kOut);
  ASSERT_EQ(call(bridge_NtDuplicateObject, {sem, kOut + 4, 0}), STATUS_SUCCESS);
  const uint32_t dup = ld32(kOut + 4);
  ASSERT_NE(dup, sem);
  // A manual-reset event that stays signalled. It stands first in the array, so the repeated
  // object sits at indexes 1 and 2 rather than at the start.
  ASSERT_EQ(call(bridge_NtCreateEvent, {kOut + 8, 0, 0, 1}), STATUS_SUCCESS);
  const uint32_t event = ld32(kOut + 8);
  for (const uint32_t second : {sem, dup}) {
    st32(kArr, event);
    st32(kArr + 4, sem);
    st32(kArr + 8, second);
    EXPECT_EQ(call(bridge_NtWaitForMultipleObjectsEx, {3, kArr, 0, 0, 0, poll()}),
              STATUS_INVALID_PARAMETER)
        << second;
    EXPECT_EQ(call(bridge_NtWaitForMultipleObjectsEx, {3, kArr, 0, 0, 0, 0}),
              STATUS_INVALID_PARAMETER)
        << "refused before any wait, even one without a time-out";
  }
  // The event at index 0 satisfies this wait, so the semaphore's count is left for the poll below.
  EXPECT_EQ(call(bridge_NtWaitForMultipleObjectsEx, {3, kArr, 1, 0, 0, poll()}), 0u) << "any";
  EXPECT_EQ(poll_handle(sem), 0u) << "the semaphore kept its one count";
  // The poll through sem took the single count, so the duplicate finds none.
  EXPECT_EQ(poll_handle(dup), STATUS_TIMEOUT);
  // The Ke form: one event object named twice, or a handle and its duplicate.
  call(bridge_KeInitializeEvent, {kObj, 0, 1});
  st32(kArr, kObj);
  st32(kArr + 4, kObj);
  EXPECT_EQ(call(bridge_KeWaitForMultipleObjects, {2, kArr, 0, 0, 0, 0, poll(), 0}),
            STATUS_INVALID_PARAMETER);
  EXPECT_EQ(call(bridge_KeWaitForMultipleObjects, {2, kArr, 0, 0, 0, 0, 0, 0}),
            STATUS_INVALID_PARAMETER);
  EXPECT_EQ(call(bridge_KeWaitForMultipleObjects, {2, kArr, 1, 0, 0, 0, poll(), 0}), 0u);
  // Puts the two handles beside the event's address. The answer is the invalid-parameter status
  // and not the one for an entry without a host object, so the Ke form resolves handles too.
  st32(kArr + 4, sem);
  st32(kArr + 8, dup);
  EXPECT_EQ(call(bridge_KeWaitForMultipleObjects, {3, kArr, 0, 0, 0, 0, poll(), 0}),
            STATUS_INVALID_PARAMETER);
}

// The wait has no timeout and ends through the set on the other thread. If the set comes first,
// the event stays signalled until the wait takes it, so the order does not matter.
TEST_F(SyncTest, WaitEndsWhenAnotherThreadSignals) {
  call(bridge_NtCreateEvent, {kOut, 0, 1, 0});
  const uint32_t h = ld32(kOut);
  std::thread setter([h] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    os_event_set(handle_to_host(h));
  });
  EXPECT_EQ(call(bridge_NtWaitForSingleObject, {h, 0, 0}), 0u);
  setter.join();
}

// The events are manual-reset and signalled, 0x10 bytes apart, so successful waits change nothing.
// After event 0 is reset, the wait for all times out and the wait for any returns 1, the lowest
// index still set.
TEST_F(SyncTest, KeWaitForMultipleObjectsUpToSixtyFour) {
  for (uint32_t i = 0; i < 65; ++i) {
    call(bridge_KeInitializeEvent, {kObj + 0x10 * i, 0, 1});
    st32(kArr + 4 * i, kObj + 0x10 * i);
  }
  EXPECT_EQ(call(bridge_KeWaitForMultipleObjects, {0, kArr, 0, 0, 0, 0, poll(), 0}),
            STATUS_INVALID_PARAMETER);
  // 65 objects cannot be waited on as one: refused rather than waiting on 64 of them.
  EXPECT_EQ(call(bridge_KeWaitForMultipleObjects, {65, kArr, 0, 0, 0, 0, poll(), 0}),
            STATUS_INVALID_PARAMETER);
  EXPECT_EQ(call(bridge_KeWaitForMultipleObjects, {64, kArr, 0, 0, 0, 0, poll(), 0}), 0u);
  call(bridge_KeResetEvent, {kObj});
  EXPECT_EQ(call(bridge_KeWaitForMultipleObjects, {64, kArr, 0, 0, 0, 0, poll(), 0}),
            STATUS_TIMEOUT);
  EXPECT_EQ(call(bridge_KeWaitForMultipleObjects, {64, kArr, 1, 0, 0, 0, poll(), 0}), 1u);
  // An object without a host object fails the wait.
  st32(kArr + 8, kObj + 0x2000);
  // Event 1 is signalled and could satisfy a wait for any, yet the call fails: every entry must
  // have a host object before the wait starts.
  EXPECT_EQ(call(bridge_KeWaitForMultipleObjects, {3, kArr, 1, 0, 0, 0, poll(), 0}),
            STATUS_UNSUCCESSFUL);
  // A null array gives STATUS_UNSUCCESSFUL here, where the Nt form answers
  // STATUS_INVALID_PARAMETER.
  EXPECT_EQ(call(bridge_KeWaitForMultipleObjects, {3, 0, 1, 0, 0, 0, poll(), 0}),
            STATUS_UNSUCCESSFUL);
}

// With the variable set, a header written straight into guest memory, without KeInitializeEvent,
// is accepted as an event. The guest may read the state word at offset 4 itself, so waits and sets
// must keep it in step with the host event.
TEST_F(SyncTest, KeWaitOnTitleBuiltSynchronizationEventsClearsTheirWord) {
  kernel_test_setenv("RECOMP_TITLE_KEVENTS", "1");
  // Puts 1 in byte 0 and 4 in byte 2, with the state word after it already signalled.
  st32(kObj, 1 | (4 << 16));
  st32(kObj + 4, 1);
  EXPECT_EQ(call(bridge_KeWaitForSingleObject, {kObj, 0, 0, 0, poll()}), 0u);
  EXPECT_EQ(ld32(kObj + 4), 0u);
  EXPECT_EQ(call(bridge_KeWaitForSingleObject, {kObj, 0, 0, 0, poll()}), STATUS_TIMEOUT);
  EXPECT_EQ(call(bridge_KeSetEvent, {kObj, 0, 0}), 0u) << "was not signalled";
  EXPECT_EQ(ld32(kObj + 4), 1u);
  // For such an event the return value is the previous state: 0 for the first set, 1 now that it
  // is signalled.
  EXPECT_EQ(call(bridge_KeSetEvent, {kObj, 0, 0}), 1u);
  // Wait-any over a title event and a kernel event: the title event's word is cleared.
  call(bridge_KeInitializeEvent, {kObj + 0x40, 1, 0});
  // The unsignalled kernel event comes first, so the result has to be index 1 and the word to
  // clear has to be found by that index.
  st32(kArr, kObj + 0x40);
  st32(kArr + 4, kObj);
  EXPECT_EQ(call(bridge_KeWaitForMultipleObjects, {2, kArr, 1, 0, 0, 0, poll(), 0}), 1u);
  EXPECT_EQ(ld32(kObj + 4), 0u);
  call(bridge_KeResetEvent, {kObj});
  EXPECT_EQ(ld32(kObj + 4), 0u);
}

// Both events are auto-reset, and only b starts signalled. The first call sets a and consumes b;
// the same call again times out because nothing has set b since.
TEST_F(SyncTest, SignalAndWait) {
  call(bridge_NtCreateEvent, {kOut, 0, 1, 0});
  call(bridge_NtCreateEvent, {kOut + 4, 0, 1, 1});
  const uint32_t a = ld32(kOut);
  const uint32_t b = ld32(kOut + 4);
  EXPECT_EQ(call(bridge_NtSignalAndWaitForSingleObjectEx, {a, b, 0, 0, poll()}), 0u);
  EXPECT_EQ(poll_handle(a), 0u) << "the first object was signalled";
  EXPECT_EQ(call(bridge_NtSignalAndWaitForSingleObjectEx, {a, b, 0, 0, poll()}), STATUS_TIMEOUT);
  EXPECT_EQ(call(bridge_NtSignalAndWaitForSingleObjectEx, {0x12345678, b, 0, 0, poll()}),
            STATUS_INVALID_HANDLE);
  EXPECT_EQ(call(bridge_NtSignalAndWaitForSingleObjectEx, {a, 0, 0, 0, poll()}),
            STATUS_INVALID_HANDLE);
}

TEST_F(SyncTest, QueueExportsNeverHandOutAnEntry) {
  // Filled with a marker so that the zeros checked below must have been written, and so that bytes
  // left alone can be told apart.
  std::memset(guest_ptr(kObj), 0xCC, 32);
  EXPECT_EQ(call(bridge_KeInitializeQueue, {kObj, 3}), kObj);
  EXPECT_EQ(ld32(kObj), 0x01000000u);
  EXPECT_EQ(ld32(kObj + 12), 3u);
  EXPECT_EQ(ld32(kObj + 28), 0u);
  EXPECT_EQ(call(bridge_KeRemoveQueue, {kObj}), STATUS_TIMEOUT);
  EXPECT_EQ(call(bridge_KeRemoveDeviceQueue, {kObj}), 0u);
  std::memset(guest_ptr(kObj), 0xCC, 32);
  EXPECT_EQ(call(bridge_KeInitializeDeviceQueue, {kObj}), 0u);
  EXPECT_EQ(ld32(kObj + 12), 0u);
  // The marker is still there, so initialising a device queue does not write the word at offset
  // 16.
  EXPECT_EQ(ld32(kObj + 16), 0xCCCCCCCCu);
}

TEST_F(SyncTest, SyncTableHasThirtySevenOrdinals) {
  uint32_t n = 0;
  uint32_t last = 0;
  for (const auto& e : kernel_bridges_sync()) {
    // Requires strictly rising ordinals, which rules out duplicates as well as disorder; since
    // last starts at 0, an ordinal of 0 fails too.
    EXPECT_GT(e.ordinal, last);
    last = e.ordinal;
    ++n;
  }
  // Adding or removing a synchronisation export means changing this number.
  EXPECT_EQ(n, 37u);
}

}  // namespace
