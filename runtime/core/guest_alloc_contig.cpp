// The contiguous arena: 4 KB pages of the 64 MB window at guest 0x80000000, handed out first fit
// under a spin lock and read without a lock by the device models.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "runtime/core/guest_alloc.h"
#include "runtime/core/guest_alloc_internal.h"
#include "runtime/core/guest_memory.h"

namespace {

constexpr uint32_t kPageSize = 4096;
constexpr uint8_t kFree = 0;
constexpr uint8_t kAllocated = 1;
constexpr uint8_t kReserved = 2;
// Page 0 is never handed out. Page 16, where the memory layout puts the kernel header stub
// (physical 0x10000), is handed out like any other page: nothing in this system reads the stub.
constexpr uint32_t k16MBPage = 4096;
constexpr uint32_t k15MBPage = 3840;
constexpr uint32_t kWindowEnd = 0x83FFFFFFu;

std::atomic<uint32_t> s_contig_lock{0};
uint8_t s_page_map[kContigMapPages];
// Length in pages, stored at a block's first page and 0 at its other pages, so a nonzero entry
// marks where a block begins.
uint32_t s_block_len[kContigMapPages];
// Lowest free page, or kContigUsablePages when none is left below that limit. Searches start here,
// so contig_free has to lower it again.
uint32_t s_first_free = 1;
uint32_t s_pages_in_use = 0;
uint32_t s_peak_pages = 0;
// Byte offset just past the highest page ever marked since the reset; frees leave it where it is.
std::atomic<uint32_t> s_high_water{kPageSize};
uint32_t s_allocs = 0;
uint32_t s_frees = 0;
uint32_t s_ignored_frees = 0;
uint32_t s_events = 0;
uint32_t s_logged_in_use = 0;
std::chrono::steady_clock::time_point s_log_start;
uint32_t s_image_first = 0;
uint32_t s_image_end = 0;  // page after the image
bool s_avoid_image = false;

void lock_arena() {
  uint32_t expected = 0;
  while (!s_contig_lock.compare_exchange_weak(expected, 1, std::memory_order_acquire)) {
    // A failed exchange writes the value it saw into expected. Without this reset the next try
    // would compare against 1 and succeed while another thread holds the lock.
    expected = 0;
    std::this_thread::yield();
  }
}
void unlock_arena() { s_contig_lock.store(0, std::memory_order_release); }

void log_event(const char* what, uint32_t address, uint32_t pages) {
  ++s_events;
  auto now = std::chrono::steady_clock::now();
  if (s_events == 1) s_log_start = now;
  uint32_t diff = s_pages_in_use > s_logged_in_use ? s_pages_in_use - s_logged_in_use
                                                   : s_logged_in_use - s_pages_in_use;
  // After the first 16 events, a line is printed when usage has moved by 512 pages (2 MB) since
  // the last printed line, or on every 1024th event.
  if (s_events > 16 && diff < 512 && s_events % 1024 != 0) return;
  s_logged_in_use = s_pages_in_use;
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - s_log_start).count();
  std::fprintf(stderr,
               "  [CONTIG] t=%.1fs %s 0x%08X %u KB: in use %u KB, peak %u KB, high-water %u KB "
               "(allocs=%u frees=%u)\n",
               static_cast<double>(ms) / 1000.0, what, address, pages * 4, s_pages_in_use * 4,
               s_peak_pages * 4, s_high_water.load() / 1024, s_allocs, s_frees);
  std::fflush(stderr);
}

// Marks pages [first, first + count) as one allocated block (arena lock held).
void mark_block(uint32_t first, uint32_t count) {
  std::memset(s_page_map + first, kAllocated, count);
  s_block_len[first] = count;
  s_pages_in_use += count;
  if (s_pages_in_use > s_peak_pages) s_peak_pages = s_pages_in_use;
  uint32_t end = (first + count) * kPageSize;
  if (end > s_high_water.load()) s_high_water.store(end);
  while (s_first_free < kContigUsablePages && s_page_map[s_first_free] != kFree) ++s_first_free;
  ++s_allocs;
}

bool page_taken(uint64_t p, bool avoid_image) {
  if (s_page_map[p] != kFree) return true;
  return avoid_image && p >= s_image_first && p < s_image_end;
}

// First fit from page start upwards; returns the first page or -1.
int64_t first_fit(uint64_t start, uint64_t g, uint64_t e, uint64_t h, bool avoid_image) {
  // Rounds up to the alignment: start 1 with e = 16 gives page 16. The limit h is exclusive.
  uint64_t l = (start + e - 1) / e * e;
  while (l + g <= h) {
    if (h > k16MBPage && l < k16MBPage && l + g > k15MBPage) {
      // A run that starts below 16 MB may not end above 15 MB when the limit lies above 16 MB.
      l = (k16MBPage + e - 1) / e * e;
      continue;
    }
    uint64_t taken = l;
    while (taken < l + g && !page_taken(taken, avoid_image)) ++taken;
    if (taken == l + g) return static_cast<int64_t>(l);
    // Skips the whole taken run before aligning again, since no start inside it can work. With e =
    // 16, l = 16 and only page 17 taken, next is 18 and the search resumes at 32.
    uint64_t next = taken + 1;
    while (next < h && page_taken(next, avoid_image)) ++next;
    if (next >= h) return -1;
    l = (next + e - 1) / e * e;
  }
  return -1;
}

// Tries aligned starts from the highest downwards, without the 15 MB rule or the image check. The
// caller must ensure h >= g, or the unsigned h - g wraps. For h = 16352, g = 20, e = 16 the first
// try is page 16320.
int64_t top_down(uint64_t start, uint64_t g, uint64_t e, uint64_t h) {
  uint64_t m = (h - g) / e * e;
  while (m >= start) {
    uint64_t p = m;
    while (p < m + g && s_page_map[p] == kFree) ++p;
    if (p == m + g) return static_cast<int64_t>(m);
    // Stops before the unsigned subtraction could wrap below zero.
    if (m < e) break;
    m -= e;
  }
  return -1;
}

// Needs the arena lock. The result ignores the request's alignment and address limits, so it can
// exceed a request that failed.
uint32_t largest_free_run() {
  uint32_t best = 0, run = 0;
  for (uint32_t p = 0; p < kContigUsablePages; ++p) {
    run = s_page_map[p] == kFree ? run + 1 : 0;
    if (run > best) best = run;
  }
  return best;
}

}  // namespace

void contig_reset(uint32_t image_start, uint32_t image_end, bool avoid_image) {
  lock_arena();
  std::memset(s_page_map, kFree, sizeof s_page_map);
  std::memset(s_block_len, 0, sizeof s_block_len);
  // Being neither free nor allocated, page 0 is passed over by searches and claims and refused by
  // contig_free.
  s_page_map[0] = kReserved;
  s_first_free = 1;
  s_pages_in_use = 0;
  s_peak_pages = 0;
  s_high_water.store(kPageSize);
  s_allocs = s_frees = s_ignored_frees = 0;
  s_events = 0;
  s_logged_in_use = 0;
  s_image_first = image_start / kPageSize;
  // The start rounds down and the end rounds up, so pages the image covers only in part count as
  // image pages.
  s_image_end = static_cast<uint32_t>((uint64_t{image_end} + kPageSize - 1) / kPageSize);
  s_avoid_image = avoid_image;
  unlock_arena();
}

uint32_t contig_alloc(uint32_t size, uint32_t alignment, uint32_t low, uint32_t high) {
  uint64_t a = alignment < kPageSize ? kPageSize : alignment;
  // An alignment that is not a power of two goes up to the next one, capped at 0x80000000: 0x3000
  // becomes 0x4000.
  if ((a & (a - 1)) != 0) {
    uint64_t p = kPageSize;
    while (p < a) p <<= 1;
    a = p > 0x80000000u ? 0x80000000u : p;
  }
  uint32_t want = size == 0 ? 1 : size;
  uint64_t g = (uint64_t{want} + kPageSize - 1) / kPageSize;
  uint64_t e = a / kPageSize;
  // high is inclusive, so 0x1FFF gives h = 2. The 64-bit sum keeps 0xFFFFFFFF from wrapping to 0.
  uint64_t h = (uint64_t{high} + 1) / kPageSize;
  if (h > kContigUsablePages) h = kContigUsablePages;

  lock_arena();
  uint64_t s = (uint64_t{low} + kPageSize - 1) / kPageSize;
  if (s < s_first_free) s = s_first_free;
  int64_t found = -1;
  if (s_avoid_image) found = first_fit(s, g, e, h, true);
  // Image pages are used only once no run outside them fits.
  if (found < 0) found = first_fit(s, g, e, h, false);
  // Reaches runs that first_fit passes over for crossing the 15 MB line. The size checks keep
  // top_down's subtraction from wrapping.
  if (found < 0 && h > k16MBPage && h >= s && h - s >= g) found = top_down(s, g, e, h);
  if (found < 0) {
    std::fprintf(stderr,
                 "  [CONTIG] arena exhausted (%u requested, align %u, phys 0x%08X..0x%08X; %u of "
                 "%u KB in use, largest free run %u KB)\n",
                 want, static_cast<uint32_t>(a), low, high, s_pages_in_use * 4,
                 kContigUsablePages * 4, largest_free_run() * 4);
    std::fflush(stderr);
    unlock_arena();
    return 0;
  }
  uint32_t first = static_cast<uint32_t>(found);
  uint32_t count = static_cast<uint32_t>(g);
  uint32_t address = kContigWindow + first * kPageSize;
  mark_block(first, count);
  log_event("alloc", address, count);
  unlock_arena();
  // The pages are already marked, so no other allocation can pick them while they are cleared
  // outside the lock.
  std::memset(guest_ptr(address), 0, size_t{count} * kPageSize);
  return address;
}

uint32_t contig_alloc_default(uint32_t size, uint32_t alignment) {
  return contig_alloc(size, alignment, 0, 0xFFFFFFFFu);
}

// Each free run becomes a block of its own, to be freed separately: claiming pages 5 to 9 with 7
// taken makes blocks 5-6 and 8-9. Contents are not cleared, and a range running past the window is
// ignored whole.
void contig_claim(uint32_t address, uint32_t size) {
  if (address < kContigWindow || size == 0) return;
  uint64_t first = (address - kContigWindow) / kPageSize;
  uint64_t last = (uint64_t{address} + size - 1 - kContigWindow) / kPageSize;
  if (last >= kContigMapPages) return;
  lock_arena();
  uint64_t p = first;
  while (p <= last) {
    if (s_page_map[p] != kFree) {
      ++p;
      continue;
    }
    uint64_t run_end = p;
    while (run_end <= last && s_page_map[run_end] == kFree) ++run_end;
    uint32_t count = static_cast<uint32_t>(run_end - p);
    mark_block(static_cast<uint32_t>(p), count);
    log_event("claim", kContigWindow + static_cast<uint32_t>(p) * kPageSize, count);
    p = run_end;
  }
  unlock_arena();
}

int contig_free(uint32_t address) {
  if (address < kContigWindow || address > kWindowEnd) return 0;
  uint32_t page = (address - kContigWindow) / kPageSize;
  lock_arena();
  if (address % kPageSize == 0 && s_page_map[page] == kAllocated && s_block_len[page] != 0) {
    uint32_t count = s_block_len[page];
    std::memset(s_page_map + page, kFree, count);
    // A stale length here would look like a block start if a later block covered this page,
    // misleading contig_free and contig_block_size.
    s_block_len[page] = 0;
    s_pages_in_use -= count;
    if (page < s_first_free) s_first_free = page;
    ++s_frees;
    log_event("free", address, count);
    unlock_arena();
    return 1;
  }
  ++s_ignored_frees;
  if (s_ignored_frees <= 8) {
    std::fprintf(stderr, "  [CONTIG] free of 0x%08X: not the start of a block, ignored\n", address);
    std::fflush(stderr);
  }
  unlock_arena();
  return 0;
}

uint32_t contig_block_size(uint32_t address) {
  if (address < kContigWindow || address > kWindowEnd) return 0;
  uint32_t offset = address - kContigWindow;
  uint32_t page = offset / kPageSize;
  lock_arena();
  uint32_t result = 0;
  if (s_page_map[page] == kAllocated) {
    uint32_t start = page;
    while (start > 0 && s_block_len[start] == 0) --start;
    // For a 4-page block at page 16 and offset 0x11800, the walk goes from page 17 back to 16,
    // giving 0x14000 - 0x11800 = 0x2800 bytes.
    result = (start + s_block_len[start]) * kPageSize - offset;
  }
  unlock_arena();
  return result;
}

uint32_t contig_high_water() { return s_high_water.load(); }

const uint8_t* contig_page_map() { return s_page_map; }
