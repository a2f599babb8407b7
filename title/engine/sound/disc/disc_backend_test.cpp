/*
 * Checks the disc back end's guest functions against faked system calls: opening and closing a
 * request's file, its size and sort key, and starting and polling a read. The scheduler's read
 * handle ties the last two together, since a start stores the request's handle there and a
 * completed poll sets it back to 0xFFFFFFFF. The faked disc-error handler returns, unlike the
 * title's, so the tests count its calls to see whether an error was raised.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/sound/disc/read_scheduler.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/platform.h"

namespace disc_backend_test {

namespace a = guest_addr;

constexpr uint32_t kScheduler = 0x600000;
constexpr uint32_t kSchedulerTable = 0x610000;
constexpr uint32_t kRequest = 0x620000;
constexpr uint32_t kBuffer = 0x700000;

class DiscBackendTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kScheduler, kSchedulerTable);
    // Starting a read polls through the object's table, so the entry must lead to the real poll
    // function for the wait to work.
    st32(kSchedulerTable + 4 * ReadScheduler::kSlotPoll, 0x130000);
    map(0x130000, DiscReadScheduler_PollFileRead);
    // No read in flight, so a poll answers 1 without asking the system.
    st32(kScheduler + ReadScheduler::kReadHandle, 0xFFFFFFFF);
    error_ = &fake(a::ReadError_ShowAndHalt, "DiscError");
    // 997 means the operation is pending. As the default it makes a ReadFile that returns 0 count
    // as started rather than failed.
    last_error_ = &fake(a::Xapi_GetLastError, "LastError").returns(997);
    guest_write_string(kRequest + DiscReadRequest::kFileName, "d:\\music.bin");
  }
  FakeGuestFunction* error_ = nullptr;
  FakeGuestFunction* last_error_ = nullptr;
};

TEST_F(DiscBackendTest, OpenAndCloseARequestsFile) {
  auto& create = fake(a::Xapi_CreateFileA, "CreateFile").pops(28).returns(0x44);
  EXPECT_EQ(call_this(DiscReadScheduler_OpenFile, kScheduler, kRequest), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kRequest + DiscReadRequest::kHandle), 0x44u);
  EXPECT_EQ(ld32(kRequest + DiscReadRequest::kOpen), 1u);
  // Only the name's address is passed on, so the first argument is compared with the field's
  // address and not with the text.
  const FakeCall& k = create.call(0);
  EXPECT_EQ(std::vector<uint32_t>(k.args, k.args + 7),
            (std::vector<uint32_t>{kRequest + DiscReadRequest::kFileName, 0x80000000, 1, 0, 3,
                                   0x60000000, 0}));
  auto& close = fake(a::Xapi_CloseHandle, "CloseHandle").pops(4);
  EXPECT_EQ(call_this(DiscReadScheduler_CloseFile, kScheduler, kRequest), 4);
  EXPECT_EQ(close.call(0).args[0], 0x44u);
  EXPECT_EQ(ld32(kRequest + DiscReadRequest::kOpen), 0u);
  EXPECT_EQ(ld32(kRequest + DiscReadRequest::kHandle), 0x44u) << "the handle is kept";
  // The stale handle is still in the request, so it is the cleared open mark that prevents a
  // second close of 0x44.
  EXPECT_EQ(call_this(DiscReadScheduler_CloseFile, kScheduler, kRequest), 4);
  EXPECT_EQ(close.count(), 1u) << "not open: nothing closed";

  create.returns(0xFFFFFFFF);
  EXPECT_EQ(call_this(DiscReadScheduler_OpenFile, kScheduler, kRequest), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kRequest + DiscReadRequest::kHandle), 0xFFFFFFFFu);
}

TEST_F(DiscBackendTest, SizeAndSortKey) {
  auto& size = fake(a::Xapi_GetFileSize, "GetFileSize").pops(8).returns(123456);
  auto& key = fake(a::Xapi_GetPhysicalSortKey, "SortKey").pops(4).returns(0x777);
  // A handle of 0 is answered with size 0 without a system call, which the call count below
  // confirms.
  st32(kRequest + DiscReadRequest::kHandle, 0);
  EXPECT_EQ(call_this(DiscReadScheduler_GetFileSize, kScheduler, kRequest), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(size.count(), 0u);
  st32(kRequest + DiscReadRequest::kHandle, 0x44);
  EXPECT_EQ(call_this(DiscReadScheduler_GetFileSize, kScheduler, kRequest), 4);
  EXPECT_EQ(c.g_eax, 123456u);
  EXPECT_EQ(size.call(0).args[0], 0x44u);
  EXPECT_EQ(size.call(0).args[1], 0u);
  EXPECT_EQ(call_this(DiscReadScheduler_GetSortKey, kScheduler, kRequest), 4);
  EXPECT_EQ(c.g_eax, 0x777u);
  EXPECT_EQ(key.call(0).args[0], 0x44u);
}

TEST_F(DiscBackendTest, PollAnswersDoneOrPendingAndStopsOnErrors) {
  // Returning 0 sends the poll on to the last error, which decides between pending and the
  // disc-error handler.
  auto& result = fake(a::Xapi_GetOverlappedResult, "Result").pops(16).returns(0);
  EXPECT_EQ(call_this(DiscReadScheduler_PollFileRead, kScheduler), 0);
  EXPECT_EQ(c.g_eax, 1u) << "no read in flight";
  EXPECT_EQ(result.count(), 0u);
  st32(kScheduler + ReadScheduler::kReadHandle, 0x44);
  // Both codes mean that the read has not finished: the poll answers 0 and keeps the handle, so
  // the next round asks again.
  for (uint32_t pending : {997u, 996u}) {
    last_error_->returns(pending);
    EXPECT_EQ(call_this(DiscReadScheduler_PollFileRead, kScheduler), 0);
    EXPECT_EQ(c.g_eax, 0u);
  }
  EXPECT_EQ(result.call(0).args[0], 0x44u);
  EXPECT_EQ(result.call(0).args[1], kScheduler + ReadScheduler::kOverlapped);
  EXPECT_EQ(result.call(0).args[3], 0u) << "no wait";
  EXPECT_EQ(error_->count(), 0u);
  // Neither 997 nor 996, so the handler is called. The poll's own answer is left unchecked because
  // on the title control does not come back.
  last_error_->returns(5);
  call_this(DiscReadScheduler_PollFileRead, kScheduler);
  EXPECT_EQ(error_->count(), 1u);
  result.returns(1);
  EXPECT_EQ(call_this(DiscReadScheduler_PollFileRead, kScheduler), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kScheduler + ReadScheduler::kReadHandle), 0xFFFFFFFFu);
}

TEST_F(DiscBackendTest, StartReadChecksTheSectorsAndStartsAtTheOffset) {
  auto& read = fake(a::Xapi_ReadFile, "ReadFile").pops(20).returns(0);
  st32(kRequest + DiscReadRequest::kHandle, 0x44);
  st32(kRequest + DiscReadRequest::kFileOffset, 2048);
  // Dirties the five words of the overlapped block, so that the zeros checked below prove it was
  // cleared before the offset was stored.
  guest_fill32(kScheduler + ReadScheduler::kOverlapped, 0xEEEEEEEE, 5);
  EXPECT_EQ(call_this(DiscReadScheduler_StartFileRead, kScheduler, kRequest, kBuffer, 4096u), 12);
  ASSERT_EQ(read.count(), 1u);
  EXPECT_EQ(
      std::vector<uint32_t>(read.call(0).args, read.call(0).args + 5),
      (std::vector<uint32_t>{0x44, kBuffer, 4096, 0, kScheduler + ReadScheduler::kOverlapped}));
  EXPECT_EQ(ld32(kScheduler + ReadScheduler::kOverlapped + ReadOverlapped::kOffset), 2048u);
  EXPECT_EQ(ld32(kScheduler + ReadScheduler::kOverlapped + ReadOverlapped::kInternal), 0u);
  EXPECT_EQ(ld32(kScheduler + ReadScheduler::kOverlapped + ReadOverlapped::kEvent), 0u);
  EXPECT_EQ(ld32(kScheduler + ReadScheduler::kReadHandle), 0x44u);
  EXPECT_EQ(error_->count(), 0u) << "pending is fine";

  struct Case {
    uint32_t buffer, bytes, offset;
  };
  // One broken rule per case: 2000 bytes is not a multiple of 2048, then a null buffer, a buffer
  // off a word boundary, an offset of 1000, no bytes, and 0x80000000, which is sector-aligned but
  // negative as a signed offset.
  const Case bad[] = {{kBuffer, 2000, 2048}, {0, 2048, 0},    {kBuffer + 2, 2048, 0},
                      {kBuffer, 2048, 1000}, {kBuffer, 0, 0}, {kBuffer, 2048, 0x80000000}};
  for (const Case& k : bad) {
    // The earlier start left 0x44 here. Without this reset the wait loop would ask for the result
    // of that read, which this test does not fake.
    st32(kScheduler + ReadScheduler::kReadHandle, 0xFFFFFFFF);
    st32(kRequest + DiscReadRequest::kFileOffset, k.offset);
    // Faked afresh in each round so that the count starts from 0.
    error_ = &fake(a::ReadError_ShowAndHalt, "DiscError");
    EXPECT_EQ(call_this(DiscReadScheduler_StartFileRead, kScheduler, kRequest, k.buffer, k.bytes),
              12);
    EXPECT_EQ(error_->count(), 1u) << k.buffer << " " << k.bytes << " " << k.offset;
  }
  // Still the one read from the start of the test: a rejected request returns before ReadFile.
  EXPECT_EQ(read.count(), 1u);
  st32(kScheduler + ReadScheduler::kReadHandle, 0xFFFFFFFF);
  st32(kRequest + DiscReadRequest::kFileOffset, 0);
  last_error_->returns(5);
  error_ = &fake(a::ReadError_ShowAndHalt, "DiscError");
  call_this(DiscReadScheduler_StartFileRead, kScheduler, kRequest, kBuffer, 2048u);
  EXPECT_EQ(error_->count(), 1u) << "a read that fails at once";
  // The last error is still 5, but it matters only when ReadFile returns 0, so a read that
  // completes at once raises nothing.
  read.returns(1);
  error_ = &fake(a::ReadError_ShowAndHalt, "DiscError");
  st32(kScheduler + ReadScheduler::kReadHandle, 0xFFFFFFFF);
  call_this(DiscReadScheduler_StartFileRead, kScheduler, kRequest, kBuffer, 2048u);
  EXPECT_EQ(error_->count(), 0u) << "done at once";
}

TEST_F(DiscBackendTest, SmallOperations) {
  constexpr uint32_t kEntries = 0x640000;
  // Two entries of two words each, with the sort key second: 50 and 40. The comparison answers 1
  // since 40 is below 50, and 0 both when swapped and when equal, so a 0 does not mean the keys
  // match.
  put_words(kEntries, {1, 50, 2, 40});
  EXPECT_EQ(call_std(DiscScan_CompareKeys, kEntries, kEntries + 8), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(call_std(DiscScan_CompareKeys, kEntries + 8, kEntries), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_std(DiscScan_CompareKeys, kEntries, kEntries), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_this(DiscReadScheduler_AlwaysOne, kScheduler, 5u, 6u), 8);
  EXPECT_EQ(c.g_eax, 1u);
  put_words(kScheduler + ReadScheduler::kPools, {1, 2, 3});
  EXPECT_EQ(call_this(DiscReadScheduler_ForgetPools, kScheduler), 0);
  // The three words are joined with OR, so the result is 0 only when each pointer was cleared.
  EXPECT_EQ(ld32(kScheduler + ReadScheduler::kPool0) | ld32(kScheduler + ReadScheduler::kPool1) |
                ld32(kScheduler + ReadScheduler::kPool2),
            0u);
}

}  // namespace disc_backend_test
