// Waits whose answers only the Windows host objects give: abandoned mutexes and alerts.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

#include "runtime/kernel/threads/objects_test_fixture.h"

namespace {

// The kernel's statuses (the host's own header defines the same names differently).
constexpr uint32_t kSuccess = 0;
constexpr uint32_t kAlerted = 0x101;
constexpr uint32_t kTimeout = 0x102;
constexpr uint32_t kUnsuccessful = 0xC0000001;

using SyncWin32Test = ObjectsTest;

// A mutex whose owner thread ended without releasing it.
uint32_t abandoned_mutex(uint32_t out) {
  uint32_t h = 0;
  std::thread([&] {
    const OsCreated m = os_mutex_create(true, nullptr);
    h = handle_table_add(m.handle, true);
  }).join();
  st32(out, h);
  return h;
}

TEST_F(SyncWin32Test, AbandonedMutexFirstOrNot) {
  call(bridge_NtCreateEvent, {kOut, 0, 0, 0});
  const uint32_t ev = ld32(kOut);
  // Wait-any where the first object is abandoned: 0x80.
  const uint32_t m1 = abandoned_mutex(kArr);
  st32(kArr + 4, ev);
  EXPECT_EQ(call(bridge_NtWaitForMultipleObjectsEx, {2, kArr, 1, 0, 0, poll()}), 0x80u);
  call(bridge_NtReleaseMutant, {m1, 0});
  // Where the second is: a failure, never success.
  st32(kArr, ev);
  abandoned_mutex(kArr + 4);
  EXPECT_EQ(call(bridge_NtWaitForMultipleObjectsEx, {2, kArr, 1, 0, 0, poll()}),
            kUnsuccessful);
}

void CALLBACK nothing_apc(ULONG_PTR) {}

TEST_F(SyncWin32Test, AlertableWaitEndsWithAnApc) {
  call(bridge_NtCreateEvent, {kOut, 0, 1, 0});
  const uint32_t ev = ld32(kOut);
  HANDLE self = nullptr;
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  QueueUserAPC(nothing_apc, self, 0);
  EXPECT_EQ(call(bridge_NtWaitForSingleObjectEx, {ev, 0, 1, relative_ms(2000)}), kAlerted);
  QueueUserAPC(nothing_apc, self, 0);
  call(bridge_KeInitializeEvent, {kObj, 1, 0});
  EXPECT_EQ(call(bridge_KeWaitForSingleObject, {kObj, 0, 0, 1, relative_ms(2000)}), kAlerted);
  // Not alertable: the APC waits and the wait times out.
  QueueUserAPC(nothing_apc, self, 0);
  EXPECT_EQ(call(bridge_NtWaitForSingleObjectEx, {ev, 0, 0, relative_ms(5)}), kTimeout);
  SleepEx(0, TRUE);
  CloseHandle(self);
}

TEST_F(SyncWin32Test, AbsoluteTimeoutInThePastPolls) {
  call(bridge_NtCreateEvent, {kOut, 0, 1, 0});
  // 100 s in the past: a wait that took the distance as a relative timeout would last that long;
  // the poll returns at once, far within the limit even on a loaded machine.
  guest_store<uint64_t>(kTime, os_system_time() - 1000000000);
  const DWORD start = GetTickCount();
  EXPECT_EQ(call(bridge_NtWaitForSingleObject, {ld32(kOut), 0, kTime}), kTimeout);
  EXPECT_LT(GetTickCount() - start, 50000u);
}

TEST_F(SyncWin32Test, DuplicatingTheCurrentThreadGivesAWaitableHandle) {
  EXPECT_EQ(call(bridge_NtDuplicateObject, {0xFFFFFFFE, kOut, 2}), kSuccess);
  const uint32_t h = ld32(kOut);
  ASSERT_TRUE(guest_handle_valid(h));
  EXPECT_EQ(GetThreadId(reinterpret_cast<HANDLE>(handle_to_host(h))), GetCurrentThreadId());
  EXPECT_EQ(call(bridge_NtWaitForSingleObject, {h, 0, poll()}), kTimeout);
  EXPECT_EQ(call(bridge_NtClose, {h}), kSuccess);
}

}  // namespace
