// Guest allocators: the guest heap over the RAM above the main stack, the contiguous arena over
// the 64 MB window at guest 0x80000000 (physical address p is window address 0x80000000 + p),
// worker stacks and per-thread TLS blocks carved from the heap, the map of RAM pages whose
// physical address the title learned, a bump allocator for virtual memory above 64 MB, and the
// record of the framebuffer the title set.
//
// Every address here is a guest address; memory is reached through guest_base.
#pragma once

#include <cstdint>

// The parts of the guest memory layout the allocators depend on.
struct GuestAllocLayout {
  uint32_t heap_start;    // main stack base + main stack size
  uint32_t ram_end;       // end of RAM (0x4000000)
  uint32_t thread_block;  // the main thread block (0x4000), 64 bytes copied into TLS blocks
  uint32_t tls_data;      // the main thread's TLS data
  uint32_t tls_size;      // bytes of TLS data per thread; 0 when the image has no TLS
  uint32_t image_start;   // the title image's guest range [image_start, image_end)
  uint32_t image_end;
};

// Sets the layout and resets every allocator to its starting state (empty heap with its top at
// the heap start, fresh arena, no live worker stacks, clear page maps, no framebuffer).
// RECOMP_CONTIG_AVOID_IMAGE is read here.
void guest_alloc_configure(const GuestAllocLayout& layout);

// --- guest heap
// -----------------------------------------------------------------------------------
inline constexpr uint32_t kHeapMaxRecords = 65536;

struct HeapBlock {
  uint32_t address;
  uint32_t size;
  uint8_t free;  // an empty slot (left by a merge) has address and size 0
};

// Zeroed memory of at least size bytes aligned to alignment, or 0 when the heap is full.
// Takes the heap lock exclusively.
uint32_t guest_heap_alloc(uint32_t size, uint32_t alignment);
// The allocator itself, without the lock.
uint32_t xbox_HeapAlloc(uint32_t size, uint32_t alignment);
// Frees the live block that starts exactly at address (0 and unknown addresses are ignored).
void guest_heap_free(uint32_t address);
// Bytes from address to the end of the live block containing it; 0 when none does.
uint32_t guest_heap_block_size(uint32_t address);
// The heap's records and top, for checks (copied under the shared lock).
uint32_t guest_heap_top();
uint32_t guest_heap_records(HeapBlock* out, uint32_t max);

// --- contiguous arena
// -------------------------------------------------------------------------------
inline constexpr uint32_t kContigWindow = 0x80000000u;
inline constexpr uint32_t kContigMapPages = 16384;     // pages of the 64 MB window
inline constexpr uint32_t kContigUsablePages = 16352;  // the top 128 KB are never handed out

// Zeroed pages in [low, high] physical with the alignment (at least 4 KB, a power of two);
// returns the window address or 0.
uint32_t contig_alloc(uint32_t size, uint32_t alignment, uint32_t low, uint32_t high);
uint32_t contig_alloc_default(uint32_t size, uint32_t alignment);
// Marks the free pages of an explicit window range allocated.
void contig_claim(uint32_t address, uint32_t size);
// 1 when address starts a block and the block was freed, 0 otherwise.
int contig_free(uint32_t address);
// Bytes from address to the end of its block, 0 when its page is not allocated.
uint32_t contig_block_size(uint32_t address);
// Physical addresses below this lie in the window (read without a lock).
uint32_t contig_high_water();
// One byte per window page: 0 free, 1 allocated, 2 reserved (read without a lock).
const uint8_t* contig_page_map();

// --- worker stacks and TLS blocks
// -----------------------------------------------------------------
inline constexpr uint32_t kWorkerStackMax = 8;
inline constexpr uint32_t kWorkerStackSize = 0x80000;
// Initial ESP (16 bytes below the top of a fresh 512 KB stack), or 0.
uint32_t worker_stack_alloc();
// Frees the stack whose initial ESP this was; 0 is ignored.
void worker_stack_free(uint32_t initial_esp);
// A filled TLS block for a new thread; 0 without TLS or when the heap is full.
uint32_t guest_tls_block_alloc();
// A thread block for every thread but the main one that runs guest routines (the title's
// workers, the timer thread, the USB controllers' thread, the audio processor's interrupt
// delivery): the TLS block above when the image has TLS, else the same block with an empty TLS
// area (fs:[4] = block + 64, then 64 zero bytes), so that each such thread has an exception chain
// of its own whatever the title's image holds; 0 when the heap is full.
uint32_t runtime_thread_block_alloc();

// --- physical page map, virtual memory, framebuffer ---------------------------------------------
// Records that the physical address of the RAM page holding address was given out.
void phys_page_note(uint32_t address);
// Set to 1 once default.xbe has been read: from then on the physical address reported for a
// guest-heap page is its guest address plus 64 MB, and device models take physical addresses in
// [64 MB, 128 MB) back down by 64 MB.
extern int phys_high_alias;
// One byte per 4 KB page of RAM (16,384 pages), read without a lock.
const uint8_t* phys_page_map();
// Guest memory above the first 64 MB of RAM; 0 when there is none.
uint32_t vm_bump_alloc(uint32_t size, uint32_t alignment);

void fb_display_mode_set(uint32_t address, uint32_t pitch);
uint32_t fb_display_mode_get(uint32_t* pitch);

// The layout the allocators were configured with (the image range among it), for device models
// that map physical addresses back to guest memory.
const GuestAllocLayout& guest_alloc_layout();
