// The guest heap, worker stacks, TLS blocks, the physical page map, the virtual-memory bump
// allocator and the framebuffer record.
#include "runtime/core/guest_alloc.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "runtime/core/env_switches.h"
#include "runtime/core/guest_alloc_internal.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/shared_mutex.h"

namespace {

constexpr uint32_t kPageSize = 4096;
constexpr uint32_t kRamPages = 16384;
constexpr uint32_t k64MB = 0x4000000u;
constexpr uint32_t kStackEspOffset = kWorkerStackSize - 16;

GuestAllocLayout s_layout{};

SharedMutex s_heap_lock;
// Address order; empty slots have address and size 0. Never destroyed: guest threads (the timer
// thread's interrupt routines among them) allocate until the process ends, also while the exit
// handlers run.
std::vector<HeapBlock>& s_heap_blocks = *new std::vector<HeapBlock>;
uint32_t s_heap_top = 0;
size_t s_heap_free_records = 0;  // free records that are not empty slots: none, no scan
int s_heap_bumps = 0;
int s_heap_free_calls = 0;
int s_heap_free_matched = 0;
bool s_heap_dumped = false;

std::atomic<uint32_t> s_worker_stacks{0};
uint8_t s_phys_pages[kRamPages];
uint32_t s_vm_cursor = k64MB;
std::atomic<uint64_t> s_framebuffer{0};  // pitch in the high half, address in the low half

uint64_t align_up(uint64_t v, uint64_t a) { return (v + a - 1) / a * a; }
bool is_empty_slot(const HeapBlock& b) { return b.address == 0 && b.size == 0; }
uint32_t heap_size() { return s_layout.ram_end - s_layout.heap_start; }

void zero_guest(uint32_t a, uint32_t n) { std::memset(guest_ptr(a), 0, n); }

// Writes rec at index i: over an empty slot there, else moving the records from i up by one.
bool heap_insert(size_t i, const HeapBlock& rec) {
  if (i < s_heap_blocks.size() && is_empty_slot(s_heap_blocks[i])) {
    s_heap_blocks[i] = rec;
    return true;
  }
  if (s_heap_blocks.size() >= kHeapMaxRecords) return false;
  s_heap_blocks.insert(s_heap_blocks.begin() + static_cast<std::ptrdiff_t>(i), rec);
  return true;
}

void heap_dump_live() {
  struct SizeCount {
    uint32_t size;
    int count;
  };
  SizeCount table[256];
  int n = 0;
  for (const HeapBlock& b : s_heap_blocks) {
    if (b.free) continue;
    int k = 0;
    while (k < n && table[k].size != b.size) ++k;
    if (k < n) {
      ++table[k].count;
    } else if (n < 256) {
      table[n++] = {b.size, 1};
    }
  }
  for (int k = 0; k < n; ++k) {
    uint64_t total = static_cast<uint64_t>(table[k].size) * static_cast<uint64_t>(table[k].count);
    if (total >= 1048576u) {
      std::fprintf(stderr, "  [HEAP] %d live blocks of %u bytes (%u KB)\n", table[k].count,
                   table[k].size, static_cast<uint32_t>(total / 1024));
    }
  }
  std::fflush(stderr);
}

void phys_clear_range(uint32_t first_page, uint32_t last_page) {
  for (uint32_t p = first_page; p <= last_page && p < kRamPages; ++p) s_phys_pages[p] = 0;
}

// Clears the physical page map over the free block at index i, except end pages that a
// neighbouring live block still reaches into.
void phys_clear_free_block(size_t i) {
  const HeapBlock& blk = s_heap_blocks[i];
  if (blk.size == 0) return;
  uint32_t first = blk.address / kPageSize;
  uint32_t last = static_cast<uint32_t>((uint64_t{blk.address} + blk.size - 1) / kPageSize);
  for (size_t k = i; k-- > 0;) {
    const HeapBlock& b = s_heap_blocks[k];
    if (is_empty_slot(b) || b.free) continue;
    if (b.size != 0 && (uint64_t{b.address} + b.size - 1) / kPageSize >= first) ++first;
    break;
  }
  for (size_t k = i + 1; k < s_heap_blocks.size(); ++k) {
    const HeapBlock& b = s_heap_blocks[k];
    if (is_empty_slot(b) || b.free) continue;
    if (b.address / kPageSize <= last) {
      if (last == 0 || last < first) return;
      --last;
    }
    break;
  }
  if (first <= last) phys_clear_range(first, last);
}

}  // namespace

void guest_alloc_configure(const GuestAllocLayout& layout) {
  {
    std::unique_lock lock(s_heap_lock);
    s_layout = layout;
    s_heap_blocks.clear();
    s_heap_blocks.reserve(1024);
    s_heap_top = layout.heap_start;
    s_heap_free_records = 0;
    s_heap_bumps = 0;
    s_heap_free_calls = 0;
    s_heap_free_matched = 0;
    s_heap_dumped = false;
    s_vm_cursor = k64MB;
    std::memset(s_phys_pages, 0, sizeof s_phys_pages);
  }
  s_worker_stacks.store(0);
  s_framebuffer.store(0);
  const bool avoid_image = env_flag(EnvSwitch::kContigAvoidImage);
  contig_reset(layout.image_start, layout.image_end, avoid_image);
}

uint32_t xbox_HeapAlloc(uint32_t size, uint32_t alignment) {
  if (alignment < 4) alignment = 4;
  if (size < 16) size = 16;
  uint64_t want = align_up(size, 16);
  if (want > 0xFFFFFFFFu) return 0;
  size = static_cast<uint32_t>(want);

  // Merges leave empty slots behind, and a table that filled up with them would lose every later
  // block (neither freeable nor measurable) until the heap runs out. Drop the empty slots once the
  // table is full; the records keep their address order.
  if (s_heap_blocks.size() >= kHeapMaxRecords) std::erase_if(s_heap_blocks, is_empty_slot);

  // Reuse the first free block the aligned request fits in.
  for (size_t i = 0; s_heap_free_records != 0 && i < s_heap_blocks.size(); ++i) {
    HeapBlock blk = s_heap_blocks[i];
    if (!blk.free || is_empty_slot(blk) || blk.size < size) continue;
    uint64_t s = blk.address;
    uint64_t e = s + blk.size;
    uint64_t a = align_up(s, alignment);
    uint64_t b = a + size;
    if (b > e) continue;
    if (a > s) {
      if (!heap_insert(i, HeapBlock{blk.address, static_cast<uint32_t>(a - s), 1})) continue;
      ++s_heap_free_records;
      ++i;
    }
    HeapBlock& live = s_heap_blocks[i];
    live = HeapBlock{static_cast<uint32_t>(a), size, 0};
    --s_heap_free_records;
    if (b < e) {
      if (heap_insert(i + 1,
                      HeapBlock{static_cast<uint32_t>(b), static_cast<uint32_t>(e - b), 1})) {
        ++s_heap_free_records;
      } else {
        s_heap_blocks[i].size = static_cast<uint32_t>(e - a);
      }
    }
    zero_guest(static_cast<uint32_t>(a), s_heap_blocks[i].size);
    return static_cast<uint32_t>(a);
  }

  // Bump the heap top.
  uint64_t a = align_up(s_heap_top, alignment);
  uint64_t b = a + size;
  if (b > s_layout.ram_end) {
    std::fprintf(stderr, "xbox_HeapAlloc: out of memory (requested %u, used %u/%u)\n", size,
                 s_heap_top - s_layout.heap_start, heap_size());
    if (!s_heap_dumped) {
      s_heap_dumped = true;
      heap_dump_live();
    }
    std::fflush(stderr);
    return 0;
  }
  s_heap_top = static_cast<uint32_t>(b);
  zero_guest(static_cast<uint32_t>(a), size);
  if (s_heap_blocks.size() < kHeapMaxRecords) {
    s_heap_blocks.push_back(HeapBlock{static_cast<uint32_t>(a), size, 0});
  }
  ++s_heap_bumps;
  if (s_heap_bumps <= 32 || s_heap_bumps % 512 == 0) {
    std::fprintf(stderr,
                 "  [HEAP] #%d: size=%u align=%u \xE2\x86\x92 0x%08X..0x%08X (used %u/%u)\n",
                 s_heap_bumps, size, alignment, static_cast<uint32_t>(a), static_cast<uint32_t>(b),
                 static_cast<uint32_t>(b) - s_layout.heap_start, heap_size());
    std::fflush(stderr);
  }
  return static_cast<uint32_t>(a);
}

uint32_t guest_heap_alloc(uint32_t size, uint32_t alignment) {
  std::unique_lock lock(s_heap_lock);
  return xbox_HeapAlloc(size, alignment);
}

void guest_heap_free(uint32_t address) {
  if (address == 0) return;
  std::unique_lock lock(s_heap_lock);
  ++s_heap_free_calls;
  if (s_heap_free_calls <= 8) {
    std::fprintf(stderr, "  [HEAP] free #%d va=0x%08X blocks=%d\n", s_heap_free_calls, address,
                 static_cast<int>(s_heap_blocks.size()));
  }
  size_t i = 0;
  while (i < s_heap_blocks.size() &&
         (s_heap_blocks[i].free || s_heap_blocks[i].address != address)) {
    ++i;
  }
  if (i == s_heap_blocks.size()) return;
  s_heap_blocks[i].free = 1;
  ++s_heap_free_records;
  ++s_heap_free_matched;
  if (s_heap_free_matched % 512 == 0) {
    std::fprintf(stderr, "  [HEAP] frees=%d matched=%d blocks=%d\n", s_heap_free_calls,
                 s_heap_free_matched, static_cast<int>(s_heap_blocks.size()));
  }

  // Merge with the neighbouring records (empty slots are passed over).
  size_t next = i + 1;
  while (next < s_heap_blocks.size() && is_empty_slot(s_heap_blocks[next])) ++next;
  HeapBlock& blk = s_heap_blocks[i];
  if (next < s_heap_blocks.size()) {
    HeapBlock& n = s_heap_blocks[next];
    if (n.free && n.address == uint64_t{blk.address} + blk.size) {
      blk.size += n.size;
      n = HeapBlock{0, 0, 1};
      --s_heap_free_records;
    }
  }
  size_t result = i;
  size_t prev = i;
  while (prev > 0 && is_empty_slot(s_heap_blocks[prev - 1])) --prev;
  if (prev > 0) {
    HeapBlock& p = s_heap_blocks[prev - 1];
    if (p.free && uint64_t{p.address} + p.size == blk.address) {
      p.size += blk.size;
      blk = HeapBlock{0, 0, 1};
      --s_heap_free_records;
      result = prev - 1;
    }
  }
  phys_clear_free_block(result);
}

uint32_t guest_heap_block_size(uint32_t address) {
  std::shared_lock lock(s_heap_lock);
  for (const HeapBlock& b : s_heap_blocks) {
    if (b.free || is_empty_slot(b)) continue;
    if (address >= b.address && uint64_t{address} < uint64_t{b.address} + b.size) {
      return static_cast<uint32_t>(uint64_t{b.address} + b.size - address);
    }
  }
  return 0;
}

uint32_t guest_heap_top() {
  std::shared_lock lock(s_heap_lock);
  return s_heap_top;
}

uint32_t guest_heap_records(HeapBlock* out, uint32_t max) {
  std::shared_lock lock(s_heap_lock);
  uint32_t n = 0;
  for (; n < max && n < s_heap_blocks.size(); ++n) out[n] = s_heap_blocks[n];
  return static_cast<uint32_t>(s_heap_blocks.size());
}

uint32_t worker_stack_alloc() {
  // Reserve a slot first so that concurrent callers never exceed the limit.
  uint32_t live = s_worker_stacks.load();
  do {
    if (live >= kWorkerStackMax) return 0;
  } while (!s_worker_stacks.compare_exchange_weak(live, live + 1));
  uint32_t block = guest_heap_alloc(kWorkerStackSize, 4096);
  if (block == 0) {
    s_worker_stacks.fetch_sub(1);
    return 0;
  }
  return block + kStackEspOffset;
}

void worker_stack_free(uint32_t initial_esp) {
  if (initial_esp == 0) return;
  guest_heap_free(initial_esp - kStackEspOffset);
  uint32_t live = s_worker_stacks.load();
  while (live > 0 && !s_worker_stacks.compare_exchange_weak(live, live - 1)) {
  }
}

namespace {
// A thread block (the main thread's copied, its exception chain ended, fs:[4] the end of its TLS
// area) followed by a TLS area of t bytes copied from the main thread's (its first dword then
// points past the area) and 64 zero bytes.
uint32_t thread_block_alloc(uint32_t t) {
  uint64_t total = uint64_t{64} + t + 64;
  if (total > 0xFFFFFFFFu) return 0;
  uint32_t block = guest_heap_alloc(static_cast<uint32_t>(total), 16);
  if (block == 0) return 0;
  uint32_t data = block + 64;
  uint32_t tail = data + t;
  std::memcpy(guest_ptr(block), guest_ptr(s_layout.thread_block), 64);
  st32(block, 0xFFFFFFFFu);
  st32(block + 4, tail);
  std::memcpy(guest_ptr(data), guest_ptr(s_layout.tls_data), t);
  std::memset(guest_ptr(tail), 0, 64);
  if (t != 0) st32(data, tail);
  return block;
}
}  // namespace

uint32_t guest_tls_block_alloc() {
  if (s_layout.tls_size == 0) return 0;
  return thread_block_alloc(s_layout.tls_size);
}

uint32_t runtime_thread_block_alloc() { return thread_block_alloc(s_layout.tls_size); }

int phys_high_alias = 0;

void phys_page_note(uint32_t address) {
  bool in_heap = address >= s_layout.heap_start && address < s_layout.ram_end;
  bool in_image = address >= s_layout.image_start && address < s_layout.image_end;
  if ((in_heap || in_image) && address < k64MB) s_phys_pages[address / kPageSize] = 1;
}

const uint8_t* phys_page_map() { return s_phys_pages; }

uint32_t vm_bump_alloc(uint32_t size, uint32_t alignment) {
  std::unique_lock lock(s_heap_lock);
  uint64_t a = align_up(s_vm_cursor, alignment == 0 ? kPageSize : alignment);
  uint64_t end = a + size;
  // Only memory above the first 64 MB of RAM can be handed out here.
  if (a >= s_layout.ram_end || end > s_layout.ram_end) return 0;
  s_vm_cursor = static_cast<uint32_t>(end);
  return static_cast<uint32_t>(a);
}

void fb_display_mode_set(uint32_t address, uint32_t pitch) {
  s_framebuffer.store(uint64_t{pitch} << 32 | address);
}

uint32_t fb_display_mode_get(uint32_t* pitch) {
  uint64_t v = s_framebuffer.load();
  if (pitch != nullptr) *pitch = static_cast<uint32_t>(v >> 32);
  return static_cast<uint32_t>(v);
}

const GuestAllocLayout& guest_alloc_layout() { return s_layout; }
