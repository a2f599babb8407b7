// The guest memory layout: builds the guest address space on host memory from the XBE image,
// publishes where everything went, and takes it down again.
#include "runtime/core/memory_layout.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/core/dispatch.h"
#include "runtime/core/env_switches.h"
#include "runtime/core/ext_vma.h"
#include "runtime/core/guest_alloc.h"
#include "runtime/core/guest_context.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/memory_layout_os.h"
#include "runtime/core/xbe.h"

namespace {

constexpr uint64_t kFourGb = 0x100000000ull;
constexpr uint32_t kTlsAreaSize = kToolkitStack - kToolkitTls;  // TLS data up to the main stack
constexpr uint32_t kMaxThunkSlots = 378;

MemoryLayoutInfo g_info;
// Set through layout_hooks(). Neither init nor shutdown clears it, so hooks stay installed across
// a shutdown and a new init.
LayoutHooks g_hooks;
// Non-null exactly while a layout exists: init refuses to run when it is set, and release_all
// clears it.
uint8_t* g_base_view = nullptr;
LayoutSection g_ram_section = nullptr;
LayoutSection g_contig_section = nullptr;
uint8_t* g_kernel_stub_commit = nullptr;  // set only when the stub is committed on its own
// Entry k - 1 holds the view of mirror k; null when that mirror was skipped or failed, so
// release_all passes over it.
uint8_t* g_mirrors[kLayoutMirrorCount] = {};

// Guest address 0 is the start of the base view, so a guest address is simply an offset from it.
// Nothing is checked: the base view must exist, and the result may point at memory that is not
// mapped yet.
uint8_t* host(uint32_t guest) { return g_base_view + guest; }

// Maps a view of `section` at the guest address, carving it out of the reservation.
uint8_t* layout_map_view_at(LayoutSection section, size_t size, uint8_t* at,
                            unsigned long* error) {
  return los_map_view(section, size, at, error);
}
uint8_t* layout_commit_at(uint8_t* at, size_t size, unsigned long* error) {
  return los_commit(at, size, error);
}

// Step 3: the base view, through the reservation when asked for, else the fixed address list.
uint8_t* place_base_view(LayoutReservation* res) {
  const size_t ram = kLayoutRamSize;
  // The window spans all 32-bit guest addresses, or 29 times the RAM rounded up to 64 KB if that
  // is larger. 29 x 64 MB is 1856 MB, so 4 GB would win there; the second term takes over only
  // above about 141 MB of RAM.
  size_t reserve = std::max<uint64_t>(kFourGb, (29ull * ram + 0xFFFF) & ~0xFFFFull);
  *res = LayoutReservation{"none (fixed base list, nothing held)", nullptr, 0};
  if (env_flag(EnvSwitch::kWinPlaceholder)) {
    // On failure the record is set back to "none" below, so that the log and g_info do not report
    // a reservation that is not in use.
    if (uint8_t* view = los_reserve_window(g_ram_section, ram, reserve, res)) return view;
    *res = LayoutReservation{"none (fixed base list, nothing held)", nullptr, 0};
  }
  // Tried in order, and the first address the system accepts wins. If all are taken, the null
  // address in the last call lets the system choose; a null result from that one makes init fail.
  static const uintptr_t kFixed[] = {0x10000, 0x800000, 0x1000000, 0x2000000, 0x10000000};
  unsigned long error = 0;
  for (uintptr_t at : kFixed) {
    if (uint8_t* view = los_map_view(g_ram_section, ram, reinterpret_cast<uint8_t*>(at), &error))
      return view;
  }
  return los_map_view(g_ram_section, ram, nullptr, &error);
}

// Step 10: the toolkit region and the main stack; false when too little RAM is left.
bool place_toolkit_and_stack() {
  const uint32_t ram = kLayoutRamSize;
  uint32_t image_end = xbe_image_range.hi;
  // Rounds the image end up to 64 KB in 64-bit arithmetic, so an end near 4 GB cannot wrap to a
  // low address: 0x123456 becomes 0x130000. The default region is a lower limit, so the region
  // moves only for images that reach beyond it.
  uint64_t region = (uint64_t{image_end} + 0xFFFF) & ~0xFFFFull;
  if (region < kLayoutDefaultToolkitRegion) region = kLayoutDefaultToolkitRegion;
  uint64_t stack_base = region + kToolkitStack;
  // The subtraction is unsigned; without the comparison, a stack base above the end of RAM would
  // give a huge room instead of none.
  uint64_t avail = stack_base < ram ? ram - stack_base : 0;
  if (avail < 2 * 0x100000) {
    std::fprintf(stderr,
                 "  ERROR: the title image ends at 0x%08X; with the toolkit region at 0x%08X that "
                 "leaves %u KB below the end of RAM (0x%08X), less than the 1 MB stack + 1 MB heap "
                 "minimum\n",
                 image_end, static_cast<uint32_t>(region), static_cast<uint32_t>(avail / 1024),
                 ram);
    return false;
  }
  uint32_t stack;
  // Shares the remaining RAM between stack and heap. Up to 17 MB, the stack gets 1 MB. From there
  // to 24 MB the heap keeps at least 16 MB and the stack takes the rest, rounded down to 64 KB: 20
  // MB left gives a 4 MB stack. From 24 MB on, the stack has its full 8 MB.
  if (avail <= 17 * 0x100000) {
    stack = 0x100000;
  } else if (avail < 24 * 0x100000) {
    stack = static_cast<uint32_t>((avail - 16 * 0x100000) & ~0xFFFFull);
    stack = std::max<uint32_t>(stack, 0x100000);
  } else {
    stack = 0x800000;
  }
  g_info.toolkit_region = static_cast<uint32_t>(region);
  g_info.main_stack_base = static_cast<uint32_t>(stack_base);
  g_info.main_stack_size = stack;
  std::fprintf(stderr, "  Toolkit region: 0x%08X (image ends 0x%08X)%s\n", g_info.toolkit_region,
               image_end,
               g_info.toolkit_region != kLayoutDefaultToolkitRegion ? " -- moved above the image"
                                                                    : "");
  if (stack != 0x800000)
    std::fprintf(stderr, "  Stack shrunk to %u KB so the heap keeps %u MB\n", stack / 1024,
                 static_cast<uint32_t>((avail - stack) / 0x100000));
  return true;
}

// Step 11: the kernel thunk table, handed to the kernel replacement.
void hand_over_thunk_table(const uint8_t* image, size_t size) {
  // The thunk field is read from the raw image, so the image must have at least 348 bytes. A
  // shorter or null image (size 0) leaves the thunk address and count at zero and the hook
  // uncalled.
  if (size <= 347) return;
  uint32_t raw;
  std::memcpy(&raw, image + kXbeOffKernelThunk, 4);
  bool ok = false;
  uint32_t address = xbe_decode_kernel_thunk(raw, &ok);
  if (!ok) {
    std::fprintf(stderr, "  WARNING: kernel thunk VA 0x%08X out of range (raw=0x%08X)\n", address,
                 raw);
    return;
  }
  // Count the non-zero slots; the count stops at the end of RAM (nothing is mapped above it yet).
  uint32_t count = 0;
  // The end-of-RAM test stands before ld32, so a table that runs up to the end of RAM stops the
  // count instead of faulting. A zero entry ends the table, and 378 entries are the most that are
  // counted.
  while (count < kMaxThunkSlots && uint64_t{address} + 4 * (count + 1) <= kLayoutRamSize &&
         ld32(address + 4 * count) != 0)
    ++count;
  g_info.kernel_thunk_address = address;
  g_info.kernel_thunk_count = count;
  if (g_hooks.kernel_thunk_table_set) g_hooks.kernel_thunk_table_set(address, count);
  std::fprintf(stderr, "  Kernel thunks: %u entries at Xbox VA 0x%08X\n", count, address);
}

// Step 12: the main thread's stack pointer, thread block and processor block.
void build_main_thread() {
  GuestContext& ctx = guest_ctx();
  const uint32_t region = g_info.toolkit_region;
  uint32_t top = g_info.main_stack_base + g_info.main_stack_size;
  // The stack grows down, so the stack pointer starts at the top, 16 bytes below the end. Those
  // bytes keep the first accesses just above the stack pointer out of the heap, which starts at
  // `top`.
  ctx.g_esp = top - 16;
  std::fprintf(stderr, "  Stack: %u KB at Xbox VA 0x%08X (ESP = 0x%08X)\n",
               g_info.main_stack_size / 1024, g_info.main_stack_base, ctx.g_esp);
  const uint32_t tb = ctx.g_fs_base;
  // The fields follow the x86 Windows thread block: -1 at fs:[0] ends the exception handler chain,
  // fs:[4] and fs:[8] hold the stack's upper and lower ends, and fs:[0x18] holds the block's own
  // address.
  st32(tb + 0x00, 0xFFFFFFFF);
  // Holds only for a title without TLS: build_main_tls later replaces this value with the end of
  // the TLS block.
  st32(tb + 0x04, top - 16);
  st32(tb + 0x08, g_info.main_stack_base);
  st32(tb + 0x18, tb);
  st32(tb + 0x20, region + kToolkitProcessorBlock);
  st32(tb + 0x28, region + kToolkitThreadObject);
  std::memset(host(region + kToolkitProcessorBlock), 0, 0x400);
  st32(region + kToolkitThreadObject + 0x28, region);
}

// Step 13: the main thread's TLS data. The block must end below the main stack: a directory that
// asks for more is clamped to the room there, and raw data outside RAM is not copied.
void build_main_tls(const uint8_t* image, size_t size) {
  if (size < kXbeOffTls + 4) return;
  uint32_t dir;
  std::memcpy(&dir, image + kXbeOffTls, 4);
  // A zero address means the title has no TLS directory. main_tls_address and main_tls_size then
  // stay 0, and configure_allocators passes those zeros on.
  if (dir == 0) return;
  if (dir < kLayoutHeaderAddress || uint64_t{dir} + kXbeTlsDirectorySize > kLayoutRamSize) {
    std::fprintf(stderr, "  WARNING: TLS directory at 0x%08X is outside guest RAM; no TLS\n", dir);
    return;
  }
  const uint32_t region = g_info.toolkit_region;
  const uint32_t tls = region + kToolkitTls;
  // The directory is read from guest memory, not from the file image, so the sections must already
  // be loaded. The fields used are the start and end of the raw data and the size of the zero fill
  // after it.
  uint32_t start = ld32(dir + 0x00), end = ld32(dir + 0x04), zero_fill = ld32(dir + 0x10);
  // An empty or reversed range counts as no raw data. As `raw` is non-zero only when end > start,
  // the check of `end` against RAM below covers `start` too.
  uint32_t raw = end > start ? end - start : 0;
  if (raw && uint64_t{end} > kLayoutRamSize) {
    std::fprintf(stderr,
                 "  WARNING: TLS data 0x%08X..0x%08X is outside guest RAM; the block starts "
                 "zeroed\n",
                 start, end);
    raw = 0;
  }
  // Rounds data plus zero fill up to 16 bytes and adds 4: 20 bytes of data and 10 of fill give 32
  // + 4 = 36. The sum is made in 64 bits, so large sizes from the directory cannot wrap to a small
  // block and slip past the clamp.
  uint64_t block = ((uint64_t{raw} + zero_fill + 15) & ~15ull) + 4;
  if (block > kTlsAreaSize) {
    std::fprintf(stderr,
                 "  WARNING: TLS block of %llu bytes does not fit below the main stack; clamped "
                 "to %u bytes\n",
                 static_cast<unsigned long long>(block), kTlsAreaSize);
    block = kTlsAreaSize;
    // The copy is cut along with the block; otherwise the memmove below would run on into the main
    // stack.
    raw = std::min<uint32_t>(raw, kTlsAreaSize);
  }
  const uint32_t tls_size = static_cast<uint32_t>(block);
  // Clearing the whole block first provides the zero fill, and also zeroes the data part when the
  // raw data was rejected.
  std::memset(host(tls), 0, tls_size);
  std::memset(host(region + kToolkitTlsPointers), 0, 64);
  if (raw) std::memmove(host(tls), host(start), raw);
  st32(tls, region + kToolkitTlsPointers);
  // fs:[4] gets the end of the block, and the title reaches its start by a negative index in
  // 4-byte units: for a 36-byte block the index is -9, and -9 x 4 leads back to `tls`. This must
  // run after build_main_thread, which writes the same field.
  st32(guest_ctx().g_fs_base + 0x04, tls + tls_size);
  g_info.main_tls_address = tls;
  g_info.main_tls_size = tls_size;
  std::fprintf(stderr, "  TLS: %u-byte block at 0x%08X, fs:[4] = 0x%08X (index will be %d)\n",
               tls_size, tls, tls + tls_size, -static_cast<int>(tls_size / 4));
}

// Step 15: the contiguous window, a view of its own section (so the tiled aperture can alias it).
void build_contig_window() {
  unsigned long error = 0;
  uint8_t* at = host(kLayoutContigBase);
  g_contig_section = los_section_create(kLayoutContigSize, &error);
  uint8_t* p = nullptr;
  // Both the section and the view may fail; the window is then committed as plain memory at the
  // same address. The title can still use it, but the tiled aperture cannot alias it.
  if (g_contig_section) p = layout_map_view_at(g_contig_section, kLayoutContigSize, at, &error);
  // Recorded because it decides two later steps: whether the tiled alias can be checked, and
  // whether release_all unmaps the window or frees it.
  g_info.contig_is_view = p != nullptr;
  if (!p) p = layout_commit_at(at, kLayoutContigSize, &error);
  if (p) {
    g_info.contig_window = p;
    std::fprintf(stderr, "  Contiguous window: %u MB at Xbox VA 0x%08X\n", kLayoutContigSize >> 20,
                 kLayoutContigBase);
  } else {
    std::fprintf(stderr,
                 "  WARNING: contiguous window at 0x%08X (native %p) failed (error %lu); pinned "
                 "physical allocations will fault\n",
                 kLayoutContigBase, static_cast<void*>(at), error);
    los_describe_occupant(at);
  }
}

// Steps 16 to 18: the device apertures.
void build_apertures() {
  unsigned long error = 0;
  g_info.nv2a_aperture = layout_commit_at(host(kLayoutNv2aBase), kLayoutNv2aSize, &error);
  g_info.nv2a_trace = env_flag(EnvSwitch::kNv2aTrace);
  // Tracing or scanning switches execution on as well, so pb_exec is true when at least one of the
  // three switches is set.
  g_info.pb_exec =
      g_info.nv2a_trace || env_flag(EnvSwitch::kPbScan) || env_flag(EnvSwitch::kPbExec);
  if (g_info.nv2a_aperture)
    std::fprintf(stderr,
                 "  NV2A register aperture: %u MB at Xbox VA 0x%08X (zeroed, no register "
                 "semantics)\n",
                 kLayoutNv2aSize >> 20, kLayoutNv2aBase);
  else
    std::fprintf(stderr,
                 "  WARNING: NV2A aperture at 0x%08X failed (error %lu); D3D register access will "
                 "fault\n",
                 kLayoutNv2aBase, error);

  g_info.mcpx_aperture = layout_commit_at(host(kLayoutMcpxBase), kLayoutMcpxSize, &error);
  if (g_info.mcpx_aperture) {
    if (env_flag(EnvSwitch::kAc97Ready)) {
      // The protection covers only the first kLayoutApuTrapSize bytes of the aperture. If it
      // fails, apu_trapped stays false and the range remains ordinary zeroed memory; the codec
      // step below runs either way.
      if (!g_info.apu_trapped &&
          los_protect_noaccess(g_info.mcpx_aperture, kLayoutApuTrapSize))
        g_info.apu_trapped = true;
      if (g_info.apu_trapped)
        std::fprintf(stderr,
                     "  APU: 0x%08X..0x%08X trapped for MMIO (GP/EP DSP memory left as RAM)\n",
                     kLayoutMcpxBase, kLayoutMcpxBase + kLayoutApuTrapSize);
      // Sets bit 8 alone and keeps the register's other bits. It is written before the hook arms
      // its traps.
      st32(kLayoutAc97CodecReady, ld32(kLayoutAc97CodecReady) | 0x100);
      if (g_hooks.ac97_traps_arm) g_hooks.ac97_traps_arm();
      std::fprintf(stderr, "  AC97: codec reported ready at 0x%08X (DirectSound will initialise)\n",
                   kLayoutAc97CodecReady);
    }
    std::fprintf(stderr,
                 "  MCPX device aperture: %u MB at Xbox VA 0x%08X (APU/AC97/USB/NIC, zeroed)\n",
                 kLayoutMcpxSize >> 20, kLayoutMcpxBase);
  } else {
    std::fprintf(stderr,
                 "  WARNING: MCPX aperture at 0x%08X failed (error %lu); USB/audio register access "
                 "will fault\n",
                 kLayoutMcpxBase, error);
  }

  g_info.flash_aperture = layout_commit_at(host(kLayoutFlashBase), kLayoutFlashSize, &error);
  if (g_info.flash_aperture)
    std::fprintf(stderr,
                 "  Flash ROM aperture: %u MB at Xbox VA 0x%08X (zeroed, not a real BIOS image)\n",
                 kLayoutFlashSize >> 20, kLayoutFlashBase);
  else
    std::fprintf(stderr,
                 "  WARNING: flash aperture at 0x%08X failed (error %lu); a title reading flash "
                 "will fault\n",
                 kLayoutFlashBase, error);
}

// Step 20: the kernel header stub the title reads the kernel's PE header from.
void build_kernel_stub() {
  unsigned long error = 0;
  uint8_t* stub = host(kLayoutKernelStub);
  // With the contiguous window mapped, the stub's address already has memory behind it. Only
  // without the window is a 64 KB block committed here, and g_kernel_stub_commit then remembers
  // that it must be freed separately.
  if (!g_info.contig_window) {
    g_kernel_stub_commit = layout_commit_at(stub, 0x10000, &error);
    if (!g_kernel_stub_commit) {
      std::fprintf(stderr, "  WARNING: could not map Xbox kernel VA 0x%08X\n", kLayoutKernelStub);
      return;
    }
  }
  std::memset(stub, 0, 0x1000);
  // 0x3C is the DOS header field that gives the offset of the PE header. A title that follows it
  // lands at stub + 0x80, inside the 4 KB cleared above, and reads zeros there.
  st32(kLayoutKernelStub + 0x3C, 0x80);
  std::fprintf(stderr, "  Kernel: fake PE header at Xbox VA 0x%08X (native %p)\n",
               kLayoutKernelStub, static_cast<void*>(stub));
}

// Step 22: the RAM mirrors.
void build_mirrors() {
  const uint64_t ram = kLayoutRamSize;
  const uint64_t tiled_size = std::min<uint64_t>({ram, 0xD000000, 0x4000000});
  int mapped = 0;
  for (int k = 1; k <= kLayoutMirrorCount; ++k) {
    uint64_t lo = k * ram, hi = lo + ram;
    // Both ranges exclude their end, so a mirror that stops exactly where another region starts
    // does not overlap it and is still mapped.
    auto overlaps = [&](uint64_t a, uint64_t b) { return lo < b && a < hi; };
    if (overlaps(kLayoutTiledBase, kLayoutTiledBase + tiled_size)) {
      std::fprintf(stderr, "  Mirror %d: skipped, overlaps the tiled aperture at 0x%08X\n", k,
                   kLayoutTiledBase);
      continue;
    }
    if (overlaps(kLayoutContigBase, uint64_t{kLayoutContigBase} + kLayoutContigSize)) {
      std::fprintf(stderr, "  Mirror %d: skipped, overlaps the contiguous window at 0x%08X\n", k,
                   kLayoutContigBase);
      continue;
    }
    // One range from the NV2A base up to 0xFF100000 stands for all the device apertures, including
    // the gaps between them.
    if (overlaps(kLayoutNv2aBase, 0xFF100000ull)) {
      std::fprintf(stderr, "  Mirror %d: skipped, overlaps the device apertures at 0x%08X\n", k,
                   kLayoutNv2aBase);
      continue;
    }
    unsigned long error = 0;
    uint8_t* at = g_base_view + lo;
    g_mirrors[k - 1] = layout_map_view_at(g_ram_section, ram, at, &error);
    if (g_mirrors[k - 1])
      ++mapped;
    else
      std::fprintf(stderr, "  Mirror %d: FAILED at %p (error %lu)\n", k, static_cast<void*>(at),
                   error);
  }
  g_info.mirrors_mapped = mapped;
  std::fprintf(stderr, "  RAM mirror: %d/%d views mapped (covers %d MB)\n", mapped,
               kLayoutMirrorCount, static_cast<int>((mapped + 1) * (ram >> 20)));
}

// Step 24: the tiled aperture, a second view of the contiguous section.
void build_tiled_aperture() {
  const uint64_t ram = kLayoutRamSize;
  const size_t size = static_cast<size_t>(std::min<uint64_t>({ram, 0xD000000, 0x4000000}));
  unsigned long error = 0;
  if (g_contig_section)
    g_info.tiled_aperture =
        layout_map_view_at(g_contig_section, size, host(kLayoutTiledBase), &error);
  if (g_info.tiled_aperture && g_info.contig_is_view) {
    // Volatile accesses: to the compiler the two addresses are different objects, so it could
    // otherwise answer the read back from the value it read before the write.
    const uint32_t probe = 0x1000;
    // Writes a pattern through the tiled address and reads it back at the same offset in the
    // contiguous window. The old word is saved first and put back afterwards, so the check leaves
    // the memory as it was.
    auto* contig = reinterpret_cast<volatile uint32_t*>(host(kLayoutContigBase + probe));
    auto* tiled = reinterpret_cast<volatile uint32_t*>(host(kLayoutTiledBase + probe));
    uint32_t saved = *contig;
    *tiled = 0xA5C30F17;
    uint32_t seen = *contig;
    if (seen == 0xA5C30F17)
      std::fprintf(stderr, "  Tiled aperture alias verified (tiled 0x%08X == contiguous 0x%08X)\n",
                   kLayoutTiledBase + probe, kLayoutContigBase + probe);
    else
      std::fprintf(stderr,
                   "  WARNING: tiled aperture does NOT alias the contiguous window (wrote "
                   "A5C30F17, read %08X) -- the GPU will sample empty textures\n",
                   seen);
    *contig = saved;
  } else if (g_info.tiled_aperture) {
    std::fprintf(stderr,
                 "  WARNING: tiled aperture alias not checked: contiguous window is not mapped\n");
  }
  if (g_info.tiled_aperture)
    std::fprintf(stderr, "  Tiled aperture: %u MB at Xbox VA 0x%08X (aliases the contiguous window)\n",
                 static_cast<uint32_t>(ram >> 20), kLayoutTiledBase);
  else
    std::fprintf(stderr,
                 "  WARNING: tiled aperture at 0x%08X failed (error %lu); rendering writes will "
                 "fault\n",
                 kLayoutTiledBase, error);
}

// Declared ahead of its definition because init calls it when placing the toolkit region fails.
bool release_all();  // false when guest memory must stay mapped

void configure_allocators() {
  // The heap begins directly above the main stack and ends with RAM. This must follow the stack
  // and TLS steps, whose results it reads from g_info.
  GuestAllocLayout a{};
  a.heap_start = g_info.main_stack_base + g_info.main_stack_size;
  a.ram_end = kLayoutRamSize;
  a.thread_block = kLayoutMainThreadBlock;
  a.tls_data = g_info.main_tls_address;
  a.tls_size = g_info.main_tls_size;
  a.image_start = xbe_image_range.lo;
  a.image_end = xbe_image_range.hi;
  guest_alloc_configure(a);
}

}  // namespace

// The reference stays valid throughout, but its contents change: init and a completed release both
// reset the record to its defaults.
const MemoryLayoutInfo& layout_info() { return g_info; }
// Hooks used while the layout is built, such as those for the title, the thunk table and the NV2A
// start, must be set before init; a null hook is skipped.
LayoutHooks& layout_hooks() { return g_hooks; }

uint8_t* mem_guest_base() { return g_base_view; }
uint8_t* mem_base_view() { return g_base_view; }
size_t mem_ram_size() { return g_base_view ? kLayoutRamSize : 0; }

// Tests only that the pointer lies within 4 GB above guest_base, not that memory is mapped there.
// An address in a RAM mirror comes back as the mirror's address, not folded to base RAM. `*guest`
// is written only on success.
bool host_to_guest_va(const void* p, uint32_t* guest) {
  if (!guest_base) return false;
  auto h = reinterpret_cast<uintptr_t>(p);
  auto base = reinterpret_cast<uintptr_t>(guest_base);
  if (h < base || h - base >= kFourGb) return false;
  *guest = static_cast<uint32_t>(h - base);
  return true;
}

// Accepts `a` only if all four bytes from it lie in one region that was mapped. The sum is made in
// 64 bits, so an address such as 0xFFFFFFFE does not wrap to 2 and pass. RAM mirrors and the tiled
// aperture are not in the list and are refused.
bool poke_address_ok(uint32_t a) {
  auto inside = [a](bool exists, uint32_t lo, uint32_t size) {
    return exists && a >= lo && uint64_t{a} + 4 <= uint64_t{lo} + size;
  };
  return inside(g_base_view != nullptr, kLayoutHeaderAddress, kLayoutRamSize) ||
         inside(g_info.contig_window != nullptr, kLayoutContigBase, kLayoutContigSize) ||
         inside(g_info.nv2a_aperture != nullptr, kLayoutNv2aBase, kLayoutNv2aSize) ||
         inside(g_info.mcpx_aperture != nullptr, kLayoutMcpxBase, kLayoutMcpxSize) ||
         inside(g_info.flash_aperture != nullptr, kLayoutFlashBase, kLayoutFlashSize);
}

bool xbox_MemoryLayoutInit(const uint8_t* image, size_t size) {
  if (g_base_view) {
    std::fprintf(stderr, "xbox_MemoryLayoutInit: already initialized\n");
    return false;
  }
  // A null image is treated as an empty one: the header reads below all check `size` first, so
  // memory is still laid out but without title, thunk table or TLS.
  if (!image) size = 0;
  const size_t ram = kLayoutRamSize;
  g_info = MemoryLayoutInfo{};

  // Steps 2 to 4: the RAM section and its base view.
  unsigned long error = 0;
  g_ram_section = los_section_create(ram, &error);
  if (!g_ram_section) {
    std::fprintf(stderr, "xbox_MemoryLayoutInit: CreateFileMapping failed (error %lu)\n", error);
    return false;
  }
  LayoutReservation res{};
  uint8_t* view = place_base_view(&res);
  if (!view) {
    std::fprintf(stderr, "xbox_MemoryLayoutInit: failed to map base view (%zu KB)\n", ram / 1024);
    los_reservation_release();
    los_section_close(g_ram_section);
    g_ram_section = nullptr;
    return false;
  }
  g_base_view = view;
  // ld32, st32 and the loader go through guest_base, so it must be set before the first step that
  // touches guest memory.
  guest_base = view;  // the loader below writes through guest_base
  g_info.reservation = res.text;
  g_info.placeholder_base = res.base;
  g_info.placeholder_size = res.size;
  std::fprintf(stderr, "xbox_MemoryLayoutInit: guest window reservation: %s, base %p",
               g_info.reservation, static_cast<void*>(view));
  if (res.base)
    std::fprintf(stderr, ", %zu MB held\n", res.size >> 20);
  else
    std::fprintf(stderr, "\n");

  // Step 5: trapping guest page zero.
  if (env_flag(EnvSwitch::kTrapNull)) {
    // Protection applies to whole host pages, so the trap is allowed only for pages up to 16 KB; a
    // larger one would take the thread block with it.
    long page = los_page_size();
    if (page > 0x4000)
      std::fprintf(stderr,
                   "  RECOMP_TRAP_NULL: not available -- the host page is %ld bytes, so trapping "
                   "guest page zero would also trap the TIB at 0x%08X\n",
                   page, kLayoutMainThreadBlock);
    else if (los_protect_noaccess(view, 0x1000))
      std::fprintf(stderr, "  guest page 0 is PAGE_NOACCESS (null dereferences fault)\n");
  }
  std::fprintf(stderr, "xbox_MemoryLayoutInit: mapped %zu KB at 0x%p (offset %+td from Xbox base)\n",
               ram / 1024, static_cast<void*>(view),
               static_cast<ptrdiff_t>(reinterpret_cast<intptr_t>(view)));

  // Steps 7 to 9: headers, window title, sections.
  XbeLoadResult loaded = xbe_load_sections(image, size);
  (void)loaded;
  if (size >= kXbeOffCertificate + 4) {
    uint32_t base, cert;
    std::memcpy(&base, image + kXbeOffBaseAddress, 4);
    std::memcpy(&cert, image + kXbeOffCertificate, 4);
    uint64_t off = uint64_t{cert} - base;  // wraps far outside the image when cert < base
    // The test cert >= base is needed besides the size test: with cert 4 below base, off + 0x5C
    // wraps round to 0x58 and would pass as inside the image.
    if (cert >= base && off + 0x5C <= size && g_hooks.fb_set_title) {
      char16_t name[kXbeCertTitleNameChars];
      // The name may fill all its characters with no terminator, so the hook gets the count too.
      // The array lives only until this block ends.
      std::memcpy(name, image + off + kXbeCertOffTitleName, sizeof name);
      g_hooks.fb_set_title(name, kXbeCertTitleNameChars);
    }
  }

  // Step 10.
  if (!place_toolkit_and_stack()) {
    // No aperture exists yet, so the release does not wait for a device thread and cannot be
    // refused; a later init can start afresh.
    release_all();
    return false;
  }
  // Steps 11 to 14.
  hand_over_thunk_table(image, size);
  build_main_thread();
  build_main_tls(image, size);
  std::fprintf(stderr, "  TIB: fake TIB at VA 0x%X, TLS at 0x%08X, RW data at 0x%08X\n",
               kLayoutMainThreadBlock, g_info.toolkit_region + kToolkitThreadObject,
               g_info.toolkit_region);
  configure_allocators();

  // Steps 15 to 21.
  build_contig_window();
  build_apertures();
  // Started only once its registers are mapped. release_all uses the same aperture pointer to
  // decide whether there is a device to stop.
  if (g_info.nv2a_aperture && g_hooks.nv2a_start) g_hooks.nv2a_start();
  build_kernel_stub();
  uint32_t heap_start = g_info.main_stack_base + g_info.main_stack_size;
  std::fprintf(stderr, "  Heap: %u MB at Xbox VA 0x%08X-0x%08X\n",
               (kLayoutRamSize - heap_start) >> 20, heap_start, kLayoutRamSize);

  // Steps 22 to 25.
  build_mirrors();
  const uint64_t ext_start = 29ull * ram;
  if (env_flag(EnvSwitch::kExtVma) && ext_start < kLayoutUserSpaceEnd) {
    // The range from 29 times the RAM size to the end of user space is given out of the
    // reservation before ext_vma_init takes it over.
    los_reservation_release_range(view + ext_start, kLayoutUserSpaceEnd - ext_start);
    ext_vma_init(view, static_cast<uint32_t>(ram), static_cast<uint32_t>(ext_start));
  }
  build_tiled_aperture();
  // Comes after the tiled aperture, the last view that is placed in the window.
  los_reservation_seal();

  // Steps 26 and 27.
  los_layout_complete();
  std::fprintf(stderr, "xbox_MemoryLayoutInit: complete\n");
  return true;
}

void xbox_MemoryLayoutShutdown() {
  // When the release is refused, g_base_view stays set, so a later init reports that the layout
  // already exists instead of building a second one.
  if (!release_all()) {
    std::fprintf(stderr,
                 "xbox_MemoryLayoutShutdown: guest memory kept (the NV2A device thread is still "
                 "running)\n");
    return;
  }
  std::fprintf(stderr, "xbox_MemoryLayoutShutdown: released\n");
}

namespace {
bool release_all() {
  if (g_kernel_stub_commit) los_free(g_kernel_stub_commit, 0x10000);
  g_kernel_stub_commit = nullptr;
  // A device thread that did not stop may still read guest memory and its register window:
  // everything stays mapped for the rest of the process.
  if (g_hooks.nv2a_stop && g_info.nv2a_aperture && !g_hooks.nv2a_stop(1000)) return false;
  if (g_info.nv2a_aperture) los_free(g_info.nv2a_aperture, kLayoutNv2aSize);
  for (uint8_t*& m : g_mirrors) {
    if (m) los_unmap_view(m, kLayoutRamSize);
    m = nullptr;
  }
  if (g_base_view) {
    // guest_base is cleared only if it still points at this layout's view; a value set elsewhere
    // is left alone.
    if (guest_base == g_base_view) guest_base = nullptr;
    los_unmap_view(g_base_view, kLayoutRamSize);
  }
  g_base_view = nullptr;
  if (g_info.tiled_aperture) los_unmap_view(g_info.tiled_aperture, kLayoutContigSize);
  if (g_info.contig_window) {
    if (g_info.contig_is_view)
      los_unmap_view(g_info.contig_window, kLayoutContigSize);
    else
      los_free(g_info.contig_window, kLayoutContigSize);
  }
  if (g_contig_section) los_section_close(g_contig_section);
  g_contig_section = nullptr;
  if (g_info.mcpx_aperture) los_free(g_info.mcpx_aperture, kLayoutMcpxSize);
  if (g_info.flash_aperture) los_free(g_info.flash_aperture, kLayoutFlashSize);
  if (g_ram_section) los_section_close(g_ram_section);
  g_ram_section = nullptr;
  ext_vma_free_all();
  los_reservation_release();
  // Reset last, since the steps above take their pointers and the contig_is_view flag from it.
  // With every pointer now null, a second call finds no view or aperture to release twice.
  g_info = MemoryLayoutInfo{};
  return true;
}
}  // namespace
