// Tests of the extended virtual memory above the RAM mirrors.
//
// Each test finds a free 4 GB host window (reserves one and gives it back), hands its base to
// ext_vma_init as the host address of guest 0 and reads the tracked memory at base + address.
#include "runtime/core/ext_vma.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/guest_space.h"
#include "runtime/core/testing/test_env.h"

namespace {

// RAM size given to ext_vma_init, and also the lower bound: addresses under it are declined, and
// those from here to kStart count as the mirror area.
constexpr uint32_t kRam = 0x4000000;
// First tracked address, directly above the mirrors. Up to kEnd, which is exclusive, there are
// 0xBFE0000 bytes: 191.875 MB, which the start-up text gives as 191.
constexpr uint32_t kStart = 0x74000000;
constexpr uint32_t kEnd = 0x7FFE0000;
constexpr uint32_t kRW = 0x04;  // PAGE_READWRITE
constexpr uint32_t kRO = 0x02;  // PAGE_READONLY

void set_switch(const char* value) { test_setenv("RECOMP_EXT_VMA", value); }

// Formats with %p so that the expected texts hold a host pointer in the C library's own form,
// which differs between systems.
std::string host_text(const void* p) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%p", p);
  return buf;
}

// A free host window for guest 0 .. 4 GB: reserved to find it, released to hand it over.
uint8_t* free_window() {
  // Nothing holds the window once this returns. A null base means no window was found, and SetUp
  // then fails the test.
  uint8_t* base = guest_space_reserve();
  if (base != nullptr) guest_space_release(base);
  return base;
}

// In and out values of one call: base and size go in as asked and come back rounded on success, or
// unchanged when the request is refused.
struct Request {
  uint32_t base;
  uint32_t size;
  uint32_t status;
};

// SetUp only turns the switch on and finds a window. Each test starts the tracker itself, so that
// it can first change the switch or occupy part of the window.
class ExtVmaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_switch("1");
    base_ = free_window();
    ASSERT_NE(base_, nullptr);
  }
  void TearDown() override {
    // A running tracker ignores a further ext_vma_init, so without this call the next test would
    // go on with this test's window instead of its own.
    ext_vma_free_all();
    set_switch(nullptr);
  }

  // Sets the tracker up with stderr captured into init_text_.
  bool init(uint32_t start = kStart) {
    // Only the text of the latest call is kept, which lets a test check that a second init prints
    // nothing.
    testing::internal::CaptureStderr();
    bool ok = ext_vma_init(base_, kRam, start);
    init_text_ = testing::internal::GetCapturedStderr();
    return ok;
  }
  // Returns void because the ASSERT macros need it. A failed ASSERT leaves only this helper, not
  // the test that called it.
  void start_tracker() {
    ASSERT_TRUE(init()) << init_text_;
    ASSERT_TRUE(ext_vma_enabled());
  }

  // The true result says only that the tracker answered the request, and a refusal is an answer
  // too, given in status. The preset 0xFFFFFFFF shows up if status is never written. Addresses the
  // tracker declines need a direct call to ext_vma_allocate.
  Request alloc(uint32_t base, uint32_t size, uint32_t type, uint32_t prot = kRW) {
    Request r{base, size, 0xFFFFFFFFu};
    EXPECT_TRUE(ext_vma_allocate(&r.base, &r.size, type, prot, &r.status))
        << std::hex << base << " " << size;
    return r;
  }
  // Works like alloc: true is expected even for a refused request. A full release passes size 0
  // and gets the size of the allocation back.
  Request release(uint32_t base, uint32_t size, uint32_t type = kVmaMemRelease) {
    Request r{base, size, 0xFFFFFFFFu};
    EXPECT_TRUE(ext_vma_free(&r.base, &r.size, type, &r.status)) << std::hex << base;
    return r;
  }
  // For addresses the tracker answers for. Outside kRam..kEnd the query returns false and would
  // fail here.
  ExtVmaInfo query(uint32_t a) {
    ExtVmaInfo info{};
    EXPECT_TRUE(ext_vma_query(a, &info)) << std::hex << a;
    return info;
  }
  // Host address of a guest address. It may be computed for any address in the window, but memory
  // there can be touched only once it is committed.
  uint8_t* at(uint32_t a) { return base_ + a; }

  uint8_t* base_ = nullptr;
  std::string init_text_;
};

// Compares field by field without stopping, so a failure names each field that differs.
void expect_info(const ExtVmaInfo& got, const ExtVmaInfo& want) {
  EXPECT_EQ(got.base_address, want.base_address);
  EXPECT_EQ(got.allocation_base, want.allocation_base);
  EXPECT_EQ(got.allocation_protect, want.allocation_protect);
  EXPECT_EQ(got.region_size, want.region_size);
  EXPECT_EQ(got.state, want.state);
  EXPECT_EQ(got.protect, want.protect);
  EXPECT_EQ(got.type, want.type);
}

// --- set-up -------------------------------------------------------------------------------------

TEST_F(ExtVmaTest, InitReservesUpToTheEndOfUserSpace) {
  start_tracker();
  EXPECT_EQ(init_text_, "  Extended VMA: reserved 191 MB at " + host_text(at(kStart)) +
                            ", guest 0x74000000..0x7FFE0000\n");
  // A second call leaves the tracker as it is.
  EXPECT_TRUE(init());
  // The empty text shows that the second call returned before reserving or reporting anything.
  EXPECT_EQ(init_text_, "");
}

TEST_F(ExtVmaTest, InitOffWithoutTheSwitch) {
  // Undoes what SetUp set, before init runs.
  set_switch(nullptr);
  EXPECT_FALSE(init());
  EXPECT_EQ(init_text_, "");
  EXPECT_FALSE(ext_vma_enabled());
  uint32_t b = kStart, s = 0x1000, st = 0;
  // With the tracker off all three calls return false, even for addresses it would otherwise
  // handle. That differs from a refusal, which returns true with an error status.
  EXPECT_FALSE(ext_vma_allocate(&b, &s, kVmaMemReserve, kRW, &st));
  EXPECT_FALSE(ext_vma_free(&b, &s, kVmaMemRelease, &st));
  ExtVmaInfo info{};
  EXPECT_FALSE(ext_vma_query(0x70000000, &info));
}

TEST_F(ExtVmaTest, InitWithMirrorsPastUserSpace) {
  // A start equal to the end of user space leaves zero bytes to track, the smallest start for
  // which that is so.
  EXPECT_FALSE(init(0x7FFE0000));
  EXPECT_EQ(init_text_,
            "  Extended VMA: the mirrors reach 0x7FFE0000, past user space; nothing above them "
            "to track\n");
  EXPECT_FALSE(ext_vma_enabled());
}

TEST_F(ExtVmaTest, InitStopsBelowTheNextHostOccupant) {
  unsigned long error = 0;
  // The occupant has to be in place before the tracker starts, so that init finds 0x78000000 -
  // 0x74000000 = 0x4000000 bytes free, the 64 MB of the message.
  ASSERT_TRUE(ext_vma_host_reserve(at(0x78000000), 0x10000, &error));
  start_tracker();
  EXPECT_EQ(init_text_, "  Extended VMA: reserved 64 MB at " + host_text(at(kStart)) +
                            ", guest 0x74000000..0x78000000 (the host has something above that)\n");
  // Above the tracked range: one reserved region up to the end of user space.
  expect_info(query(0x79000000),
              {0x78000000, 0x78000000, 0, kEnd - 0x78000000, kVmaMemReserve, 0, kVmaMemPrivate});
  // Bases there conflict; from the end of user space on they are invalid.
  EXPECT_EQ(alloc(0x78000000, 0x1000, kVmaMemReserve).status, kVmaConflictingAddresses);
  EXPECT_EQ(alloc(0x7FFE0000, 0x1000, kVmaMemReserve).status, kVmaInvalidParameter);
  // Running over the end of the tracked range.
  EXPECT_EQ(alloc(0x77FF0000, 0x20000, kVmaMemReserve).status, kVmaInvalidParameter);
  // Ending exactly at the end of the tracked range fits: a reservation, a commit and a decommit
  // of its last page. The end itself belongs to the region above.
  EXPECT_EQ(alloc(0x77FF0000, 0x10000, kVmaMemReserve).status, kVmaSuccess);
  // The last page runs from 0x77FFF000 to 0x78000000. The end is exclusive, so a bounds check that
  // refused an end equal to the limit would fail here.
  EXPECT_EQ(alloc(0x77FFF000, 0x1000, kVmaMemCommit).status, kVmaSuccess);
  EXPECT_EQ(release(0x77FFF000, 0x1000, kVmaMemDecommit).status, kVmaSuccess);
  expect_info(query(0x78000000),
              {0x78000000, 0x78000000, 0, kEnd - 0x78000000, kVmaMemReserve, 0, kVmaMemPrivate});
  // TearDown calls this a second time, so it has to work with nothing tracked. The occupant was
  // reserved by the test, which therefore gives it back itself.
  ext_vma_free_all();
  ext_vma_host_release(at(0x78000000), 0x10000);
}

TEST_F(ExtVmaTest, InitFailsWhenTheStartIsTaken) {
  unsigned long error = 0;
  ASSERT_TRUE(ext_vma_host_reserve(at(kStart), 0x10000, &error));
  EXPECT_FALSE(init());
  const std::string head =
      "  Extended VMA: could not reserve host memory at " + host_text(at(kStart)) + " (error ";
  // The error number differs between host systems, so only the text before and after it is
  // compared.
  EXPECT_EQ(init_text_.substr(0, head.size()), head) << init_text_;
  EXPECT_NE(init_text_.find("); the tracker stays off\n"), std::string::npos) << init_text_;
  EXPECT_FALSE(ext_vma_enabled());
  ext_vma_host_release(at(kStart), 0x10000);
}

// --- allocate -----------------------------------------------------------------------------------

TEST_F(ExtVmaTest, ReservationRoundsTo64KbAndThePageEnd) {
  start_tracker();
  // The base rounds down to 64 KB, the end up to 4 KB: 0x74001234 + 0x12345 = 0x74013579, which
  // becomes 0x74014000, so the size is 0x14000 counted from 0x74000000.
  Request r = alloc(0x74001234, 0x12345, kVmaMemReserve);
  EXPECT_EQ(r.status, kVmaSuccess);
  EXPECT_EQ(r.base, 0x74000000u);
  EXPECT_EQ(r.size, 0x14000u);
  // A commit inside it rounds to 4 KB only.
  r = alloc(0x74001234, 0x10, kVmaMemCommit);
  EXPECT_EQ(r.status, kVmaSuccess);
  // 0x74001234..0x74001244 lies within one page, so exactly that page is committed.
  EXPECT_EQ(r.base, 0x74001000u);
  EXPECT_EQ(r.size, 0x1000u);
  at(0x74001FFF)[0] = 7;  // committed host memory
  EXPECT_EQ(at(0x74001FFF)[0], 7);
}

TEST_F(ExtVmaTest, AllocateStatuses) {
  start_tracker();
  // Covers 0x74100000..0x74110000, which the last three cases run into: the commit at 0x74108000,
  // for one, would end at 0x74118000.
  ASSERT_EQ(alloc(0x74100000, 0x10000, kVmaMemReserve).status, kVmaSuccess);
  const uint32_t kBoth = kVmaMemReserve | kVmaMemCommit;
  struct Case {
    uint32_t base, size, type, status;
  } cases[] = {
      {0x04000000, 0x1000, kVmaMemReserve, kVmaConflictingAddresses},  // mirror area
      {0x73FFF000, 0x2000, kBoth, kVmaConflictingAddresses},           // starts below the range
      {0x74000000, 0, kBoth, kVmaInvalidParameter},                    // no size
      {0x74000000, 0x1000, 0, kVmaInvalidParameter},                   // neither reserve nor commit
      {0x74000000, 0x1000, kVmaMemRelease, kVmaInvalidParameter},
      {0x7FFD0000, 0x20000, kBoth, kVmaInvalidParameter},     // past the end
      {0x7FFE0000, 0x1000, kBoth, kVmaInvalidParameter},      // at the end of user space
      {0x80000000, 0x1000, kBoth, kVmaInvalidParameter},      // above user space
      {0x74005000, 0xFFFFFFFF, kBoth, kVmaInvalidParameter},  // b + s wraps past 4 GB
      {0x74005000, 0xFFFFF000, kVmaMemCommit, kVmaInvalidParameter},
      {0x74000000, 0x1000, kVmaMemCommit, kVmaConflictingAddresses},    // commit of free pages
      {0x740F0000, 0x20000, kVmaMemReserve, kVmaConflictingAddresses},  // overlaps a reservation
      {0x74100000, 0x1000, kVmaMemReserve, kVmaConflictingAddresses},   // inside one
      {0x74108000, 0x10000, kVmaMemCommit, kVmaConflictingAddresses},   // runs out of it
  };
  for (const Case& k : cases) {
    Request r = alloc(k.base, k.size, k.type);
    EXPECT_EQ(r.status, k.status) << std::hex << k.base << " " << k.size << " " << k.type;
    EXPECT_EQ(r.base, k.base);  // unchanged on failure
    EXPECT_EQ(r.size, k.size);
  }
  // Nothing of the failed requests was recorded.
  expect_info(query(0x74000000), {0x74000000, 0, 0, 0x100000, kVmaMemFree, 0, 0});
  // The reservation keeps the protection it was asked for as allocation_protect, while protect
  // stays 0 until pages are committed.
  expect_info(query(0x74100000),
              {0x74100000, 0x74100000, kRW, 0x10000, kVmaMemReserve, 0, kVmaMemPrivate});
}

TEST_F(ExtVmaTest, DeclinesBelowTheLowerBound) {
  start_tracker();
  // The marker in st must survive all three calls: a declined request leaves the status untouched.
  // Base 0 is declined too, as it lies below the bound.
  uint32_t b = kRam - 0x1000, s = 0x1000, st = 0x12345678;
  EXPECT_FALSE(ext_vma_allocate(&b, &s, kVmaMemReserve, kRW, &st));
  b = 0;
  EXPECT_FALSE(ext_vma_allocate(&b, &s, kVmaMemReserve | kVmaMemCommit, kRW, &st));
  EXPECT_FALSE(ext_vma_free(&b, &s, kVmaMemRelease, &st));
  EXPECT_EQ(st, 0x12345678u);
  ExtVmaInfo info{};
  EXPECT_FALSE(ext_vma_query(kRam - 1, &info));
  // A query at the end of user space is declined, whereas an allocation there is answered with
  // kVmaInvalidParameter.
  EXPECT_FALSE(ext_vma_query(kEnd, &info));
  EXPECT_FALSE(ext_vma_query(0xFFFFFFFF, &info));
}

TEST_F(ExtVmaTest, CommitAcrossTwoAllocationsConflicts) {
  start_tracker();
  ASSERT_EQ(alloc(0x74000000, 0x10000, kVmaMemReserve).status, kVmaSuccess);
  ASSERT_EQ(alloc(0x74010000, 0x10000, kVmaMemReserve).status, kVmaSuccess);
  // Every page of 0x74008000..0x74018000 is reserved, but a commit has to stay inside one
  // allocation, and this one crosses at 0x74010000.
  EXPECT_EQ(alloc(0x74008000, 0x10000, kVmaMemCommit).status, kVmaConflictingAddresses);
  // Neither allocation changed.
  expect_info(query(0x74008000),
              {0x74008000, 0x74000000, kRW, 0x8000, kVmaMemReserve, 0, kVmaMemPrivate});
  expect_info(query(0x74010000),
              {0x74010000, 0x74010000, kRW, 0x10000, kVmaMemReserve, 0, kVmaMemPrivate});
}

// --- free ---------------------------------------------------------------------------------------

TEST_F(ExtVmaTest, ReleaseNeedsTheAllocationBaseAndSizeZero) {
  start_tracker();
  // Spans 0x74020000..0x74050000, so the decommit of 0x2000 bytes at 0x7404F000 ends one page too
  // far.
  ASSERT_EQ(alloc(0x74020000, 0x30000, kVmaMemReserve | kVmaMemCommit).status, kVmaSuccess);
  struct Case {
    uint32_t base, size, type;
  } bad[] = {
      {0x74021000, 0, kVmaMemRelease},       // not the allocation base
      {0x74020000, 0x1000, kVmaMemRelease},  // size given
      {0x74020000, 0, kVmaMemDecommit},      // decommit without size
      {0x74020000, 0x1000, 0x1000},          // not a free type
      {0x74020000, 0, kVmaMemRelease | kVmaMemDecommit},
      {0x74010000, 0, kVmaMemRelease},        // free page
      {0x73000000, 0, kVmaMemRelease},        // mirror area
      {0x7FFE0000, 0, kVmaMemRelease},        // outside the range
      {0x7404F000, 0x2000, kVmaMemDecommit},  // runs into free pages
      {0x74020000, 0xFFFFFFFF, kVmaMemDecommit},
  };
  // None of these may alter the allocation: the valid release afterwards still has to return all
  // 0x30000 bytes.
  for (const Case& k : bad) {
    Request r = release(k.base, k.size, k.type);
    EXPECT_EQ(r.status, kVmaInvalidParameter) << std::hex << k.base << " " << k.size;
    EXPECT_EQ(r.base, k.base);
    EXPECT_EQ(r.size, k.size);
  }
  // Marks the first and last byte, so that the zeros read after the release prove the whole range
  // was cleared.
  at(0x74020000)[0] = 1;
  at(0x7404FFFF)[0] = 2;
  Request r = release(0x74020000, 0);
  EXPECT_EQ(r.status, kVmaSuccess);
  EXPECT_EQ(r.base, 0x74020000u);
  EXPECT_EQ(r.size, 0x30000u);
  // The pages are free records again; the host memory stays committed and reads zero.
  expect_info(query(0x74020000), {0x74020000, 0, 0, kEnd - 0x74020000, kVmaMemFree, 0, 0});
  EXPECT_EQ(at(0x74020000)[0], 0);
  EXPECT_EQ(at(0x7404FFFF)[0], 0);
  // The same range can be reserved again.
  EXPECT_EQ(alloc(0x74020000, 0x30000, kVmaMemReserve).status, kVmaSuccess);
}

TEST_F(ExtVmaTest, ReleaseStopsAtTheNextAllocation) {
  start_tracker();
  ASSERT_EQ(alloc(0x74000000, 0x10000, kVmaMemReserve).status, kVmaSuccess);
  ASSERT_EQ(alloc(0x74010000, 0x10000, kVmaMemReserve | kVmaMemCommit).status, kVmaSuccess);
  // The two reservations touch, so the release must end where the allocation base changes, not at
  // the next free page.
  Request r = release(0x74000000, 0);
  EXPECT_EQ(r.status, kVmaSuccess);
  EXPECT_EQ(r.size, 0x10000u);
  EXPECT_EQ(query(0x74010000).state, kVmaMemCommit);
}

TEST_F(ExtVmaTest, DecommitZeroesSoALaterCommitReadsZeros) {
  start_tracker();
  ASSERT_EQ(alloc(0x74000000, 0x4000, kVmaMemReserve | kVmaMemCommit, kRW).status, kVmaSuccess);
  // A non-zero fill, so that zeros found later can come only from the decommit.
  std::memset(at(0x74000000), 0xAB, 0x4000);
  // The range 0x74001800..0x74002800 widens to whole pages, 0x74001000..0x74003000.
  Request r = release(0x74001800, 0x1000, kVmaMemDecommit);  // touches pages 1 and 2
  EXPECT_EQ(r.status, kVmaSuccess);
  EXPECT_EQ(r.base, 0x74001000u);
  EXPECT_EQ(r.size, 0x2000u);
  expect_info(query(0x74000000),
              {0x74000000, 0x74000000, kRW, 0x1000, kVmaMemCommit, kRW, kVmaMemPrivate});
  expect_info(query(0x74001000),
              {0x74001000, 0x74000000, kRW, 0x2000, kVmaMemReserve, 0, kVmaMemPrivate});
  // Commits again as read-only: protect becomes kRO while allocation_protect keeps the kRW of the
  // first request.
  ASSERT_EQ(alloc(0x74001000, 0x2000, kVmaMemCommit, kRO).status, kVmaSuccess);
  for (uint32_t i = 0; i < 0x2000; ++i) ASSERT_EQ(at(0x74001000)[i], 0) << i;
  EXPECT_EQ(at(0x74000FFF)[0], 0xAB);  // the pages around keep their data
  EXPECT_EQ(at(0x74003000)[0], 0xAB);
  expect_info(query(0x74001000),
              {0x74001000, 0x74000000, kRW, 0x2000, kVmaMemCommit, kRO, kVmaMemPrivate});
}

// --- query --------------------------------------------------------------------------------------

TEST_F(ExtVmaTest, QueryInTheMirrorAreaIsOneReservedRegion) {
  start_tracker();
  // Whatever address is asked for, this region starts at kRam, not at the page of the address as
  // in the tracked range.
  for (uint32_t a : {0x70000000u, kRam, 0x73FFFFFFu}) {
    expect_info(query(a), {kRam, kRam, 0, kStart - kRam, kVmaMemReserve, 0, kVmaMemPrivate});
  }
}

TEST_F(ExtVmaTest, QueryOfFreeSpaceRunsToTheNextAllocation) {
  start_tracker();
  // The address is the last byte of the first page and rounds down to its start.
  expect_info(query(0x74000FFF), {0x74000000, 0, 0, kEnd - kStart, kVmaMemFree, 0, 0});
  ASSERT_EQ(alloc(0x74200000, 0x20000, kVmaMemReserve).status, kVmaSuccess);
  // Splits the reservation into three regions: 0x10000 bytes reserved, 0x3000 committed and 0xD000
  // reserved.
  ASSERT_EQ(alloc(0x74210000, 0x3000, kVmaMemCommit, kRO).status, kVmaSuccess);
  expect_info(query(0x74100000), {0x74100000, 0, 0, 0x100000, kVmaMemFree, 0, 0});
  expect_info(query(0x74200000),
              {0x74200000, 0x74200000, kRW, 0x10000, kVmaMemReserve, 0, kVmaMemPrivate});
  // A region starts at the page asked about, not at the start of its run, so only 0x2000 of the
  // 0x3000 committed bytes are left.
  expect_info(query(0x74211234),
              {0x74211000, 0x74200000, kRW, 0x2000, kVmaMemCommit, kRO, kVmaMemPrivate});
  expect_info(query(0x74213000),
              {0x74213000, 0x74200000, kRW, 0xD000, kVmaMemReserve, 0, kVmaMemPrivate});
  expect_info(query(0x74220000), {0x74220000, 0, 0, kEnd - 0x74220000, kVmaMemFree, 0, 0});
  expect_info(query(kEnd - 1), {kEnd - 0x1000, 0, 0, 0x1000, kVmaMemFree, 0, 0});
}

// --- host commit
// ----------------------------------------------------------------------------------

TEST_F(ExtVmaTest, GuestVmemReportsAFailedCommit) {
  start_tracker();
  EXPECT_TRUE(guest_vmem(0x74000000, 0x74002000));
  // Touches the second page, which shows that the commit reached the whole range.
  at(0x74001000)[0] = 1;
  // Beyond the reservation the host has nothing to commit.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(guest_vmem(0x90000000, 0x90002000));
  std::string text = testing::internal::GetCapturedStderr();
  const std::string head =
      "guest_vmem: failed to commit " + host_text(at(0x90000000)) + " (8192 bytes, error ";
  EXPECT_EQ(text.substr(0, head.size()), head) << text;
  EXPECT_EQ(text.back(), '\n');
}

// --- concurrency --------------------------------------------------------------------------------

TEST_F(ExtVmaTest, ConcurrentAllocationsGetDisjointRanges) {
  start_tracker();
  constexpr int kThreads = 6;
  constexpr uint32_t kSlots = 48;
  std::vector<std::vector<uint32_t>> won(kThreads);
  // Holds the threads back until all are created, so that their requests really overlap.
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop goes on changing it. The rest is
    // shared by reference and outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      // 7 and 48 have no common factor, so each thread visits all 48 slots once, in an order
      // shifted by its number: thread 0 takes 0, 7, ... 42, 1 and so on.
      for (uint32_t k = 0; k < kSlots; ++k) {
        // Every thread asks for every slot; exactly one may get it.
        uint32_t b = kStart + ((k * 7 + t) % kSlots) * 0x10000, s = 0x10000, st = 0;
        ext_vma_allocate(&b, &s, kVmaMemReserve | kVmaMemCommit, kRW, &st);
        if (st == kVmaSuccess) {
          // Each thread appends only to its own list, so no lock is needed.
          won[t].push_back(b);
          // The fill is never 0 and differs per thread, so a slot granted twice could show the
          // other thread's number.
          std::memset(base_ + b, t + 1, 0x10000);
        }
        // The result is not checked here; the query is made to run while other threads change the
        // records.
        ExtVmaInfo info{};
        ext_vma_query(kStart + k * 0x10000, &info);
      }
    });
  }
  go = true;
  for (auto& th : threads) th.join();
  // 0 stands for a slot nobody got, hence the t + 1 below.
  std::vector<int> owner(kSlots, 0);
  for (int t = 0; t < kThreads; ++t) {
    for (uint32_t b : won[t]) {
      uint32_t k = (b - kStart) / 0x10000;
      EXPECT_EQ(owner[k], 0) << "slot " << k << " granted twice";
      owner[k] = t + 1;
      EXPECT_EQ(at(b)[0], t + 1);
      EXPECT_EQ(at(b + 0xFFFF)[0], t + 1);
    }
  }
  for (uint32_t k = 0; k < kSlots; ++k) {
    EXPECT_NE(owner[k], 0) << "slot " << k << " never granted";
    // All slots are committed with the same protection and touch each other, yet each must remain
    // an allocation of its own, 64 KB long.
    ExtVmaInfo info = query(kStart + k * 0x10000);
    EXPECT_EQ(info.allocation_base, kStart + k * 0x10000);
    EXPECT_EQ(info.region_size, 0x10000u);
  }
}

}  // namespace
