// The APU's record, register file, interrupt line and view of guest physical memory.
#include <cstdio>
#include <cstdlib>
#include <new>

#include "runtime/audio/apu.h"
#include "runtime/audio/apu_host.h"
#include "runtime/core/env_switches.h"
#include "runtime/core/guest_alloc.h"
#include "runtime/core/memory_layout.h"

// Holds the audio device's register slots, works out its interrupt line, and maps guest physical
// addresses to host memory. The two callbacks split 8-byte accesses into 4-byte ones for
// apu_reg_read and apu_reg_write, which store the value, run the register's side effects, or hand
// method offsets to apu_method. Voice fields are read and written through the same physical
// mapping, unless the calling thread has resolved that voice's descriptor beforehand. The
// interrupt line, trace switch and counters are process-wide, and creating a record resets them.
std::atomic<uint32_t> g_apu_irq_line{0};
int g_apu_solo_voice = -1;

namespace {

std::atomic<int> g_trace{-1};

// The layout's check covers four bytes; a longer range must start and end inside a window.
bool layout_memory_ok(uint32_t guest, uint32_t size) {
  if (!poke_address_ok(guest)) return false;
  if (size <= 4) return true;
  // Checks the range's last four bytes, so 0x1000 bytes at g test g and g + 0xFFC. The sum is
  // 64-bit so that a range running past 4 GiB is refused instead of wrapping to a low address.
  const uint64_t last = uint64_t{guest} + size - 4;
  return last <= 0xFFFFFFFFull && poke_address_ok(static_cast<uint32_t>(last));
}

}  // namespace

ApuCounters& apu_counters() {
  static ApuCounters counters;
  return counters;
}

bool apu_trace_enabled() { return apu_switch_once(g_trace, EnvSwitch::kApuTrace); }

MCPXAPUState* apu_state_create(uint8_t* ram_base) {
  auto* s = new (std::nothrow) MCPXAPUState();
  if (s == nullptr) {
    std::fprintf(stderr, "[APU] Failed to allocate MCPXAPUState\n");
    return nullptr;
  }
  s->ram = ram_base;
  s->guest_ok = layout_memory_ok;
  g_apu_irq_line.exchange(0);
  g_trace.store(-1);
  apu_switches_reset();
  apu_diag_reset();
  ApuCounters& c = apu_counters();
  c.fe_traps = 0;
  c.frames = 0;
  c.fe_trapped_passes = 0;
  c.underruns = 0;
  c.refused_deliveries = 0;
  c.decode_failures = 0;
  c.trapped_accesses = 0;
  g_apu_solo_voice = -1;
  // An unset or empty switch leaves -1, with which voice_render_front lets every voice through.
  const char* solo = env_text(EnvSwitch::kApuSolo);
  if (solo != nullptr && solo[0] != '\0') {
    g_apu_solo_voice = static_cast<int>(env_int(EnvSwitch::kApuSolo));
    std::fprintf(stderr, "[APU] solo: only voice %d is mixed\n", g_apu_solo_voice);
  }
  s->start_pending = 1;
  s->parked = 0;
  s->sync = apu_sync_create();
  apu_dsp_init(s);
  return s;
}

// Accepts null. The guest RAM behind s->ram is not owned by the record and stays allocated.
void apu_state_destroy(MCPXAPUState* s) {
  if (s == nullptr) return;
  apu_sync_destroy(s->sync);
  apu_ring_free(s->ring);
  apu_host_report_free(s->host_report);
  std::free(s->gp_stub);
  std::free(s->ep_stub);
  delete s;
}

bool apu_start_condition(const MCPXAPUState* s) {
  // Needs bit 3 or 4 of SECTL and any FECTL mode (bits 5-7) but 4: SECTL 0x08 starts with FECTL 0,
  // not with FECTL 0x80.
  return (apu_reg(s, kApuSectl) & 0x18) != 0 && (apu_reg(s, kApuFectl) & 0xE0) != 0x80;
}

void apu_update_irq(MCPXAPUState* s) {
  const uint32_t enable = apu_reg(s, kApuIntEnable);
  const uint32_t status = apu_reg(s, kApuIntStatus);
  // Bit 0 of the enable word is the master enable. It is masked out of the match so that the
  // summary bit cannot hold the line up by itself: enable 0x9 with status 0x8 raises the line,
  // with status 0x1 it does not.
  if ((enable & 1) && (enable & status & ~1u)) {
    s->regs[kApuIntStatus].fetch_or(kApuIntSummary);
    g_apu_irq_line.exchange(1);
  } else {
    s->regs[kApuIntStatus].fetch_and(~kApuIntSummary);
    g_apu_irq_line.exchange(0);
  }
}

// Only records the cause; the line itself does not move until apu_update_irq runs.
void apu_raise(MCPXAPUState* s, uint32_t bits) {
  s->regs[kApuIntStatus].fetch_or(bits);
  s->irq_pending.store(1);
}

uint64_t apu_reg_read(MCPXAPUState* s, uint32_t offset, unsigned size) {
  if (offset < kApuRegCount) {
    // The sample counter is returned at its full 64 bits, whatever the size; the caller trims it.
    const uint64_t v = offset == kApuSampleCounter ? s->sample_counter.load() : apu_reg(s, offset);
    if (apu_trace_enabled())
      std::fprintf(stderr, "[APU] read  [0x%05llX] size=%u -> 0x%08llX\n",
                   static_cast<unsigned long long>(offset), size, static_cast<unsigned long long>(v));
    return v;
  }
  if (offset < kApuMethodEnd) return offset == 0x20010 ? 128 : 0;
  return 0;
}

void apu_reg_write(MCPXAPUState* s, uint32_t offset, uint64_t value, unsigned size) {
  if (offset >= kApuMethodBase) {
    if (offset < kApuMethodEnd) apu_method(s, offset - kApuMethodBase, static_cast<uint32_t>(value));
    return;
  }
  if (apu_trace_enabled())
    std::fprintf(stderr, "[APU] write [0x%05llX] size=%u <- 0x%08llX\n",
                 static_cast<unsigned long long>(offset), size, static_cast<unsigned long long>(value));
  const uint32_t v = static_cast<uint32_t>(value);
  switch (offset) {
    case kApuIntStatus:
      // Writing ones clears: status 0x78 written with 0x08 becomes 0x70. The line is then worked
      // out again, since the cleared bit may have been the last one holding it.
      s->regs[kApuIntStatus].fetch_and(~v);
      apu_update_irq(s);
      apu_wake(s->sync);
      return;
    case kApuFectl:
    case kApuSectl:
      apu_reg_set(s, offset, v);
      if (apu_start_condition(s)) {
        uint8_t pending = 1;
        // The exchange succeeds for one write per arming, so later control writes do not log the
        // start again.
        if (s->start_pending.compare_exchange_strong(pending, 0))
          std::fprintf(stderr, "[APU] started by the title (SECTL=%08X FECTL=%08X)\n",
                       apu_reg(s, kApuSectl), apu_reg(s, kApuFectl));
      }
      apu_wake(s->sync);
      return;
    case kApuFeMemData:
      // The address is taken from its register at this moment, so the guest must write it before
      // the data.
      apu_phys_write32(s, apu_reg(s, kApuFeMemAddress), v);
      apu_reg_set(s, offset, v);
      return;
    case kApuSampleCounter:
      apu_reg_set(s, offset, v);
      s->sample_counter.store(value);
      return;
    default:
      apu_reg_set(s, offset, v);
      return;
  }
}

uint64_t apu_mmio_read_cb(void* device, uint32_t offset, unsigned size) {
  auto* s = static_cast<MCPXAPUState*>(device);
  // The low half is masked because the sample counter can exceed 32 bits and would otherwise spill
  // into the high half.
  if (size == 8) return (apu_reg_read(s, offset, 4) & 0xFFFFFFFFull) | (apu_reg_read(s, offset + 4, 4) << 32);
  return apu_reg_read(s, offset, size);
}

void apu_mmio_write_cb(void* device, uint32_t offset, uint64_t value, unsigned size) {
  auto* s = static_cast<MCPXAPUState*>(device);
  if (size == 8) {
    apu_reg_write(s, offset, value & 0xFFFFFFFFull, 4);
    apu_reg_write(s, offset + 4, value >> 32, 4);
    return;
  }
  apu_reg_write(s, offset, value, size);
}

// --- guest physical memory ------------------------------------------------------------------------

uint32_t apu_phys_to_guest(uint32_t p) {
  p &= 0x0FFFFFFF;
  // At 64 MiB and above, addresses beyond RAM wrap: with 64 MiB of RAM, 0x4130000 becomes
  // 0x130000.
  if (p >= 0x4000000) return p < mem_ram_size() ? p : (p & 0x3FFFFFF);
  const uint32_t page = p >> 12;
  // The order decides which view wins: pages recorded in the maps come first, then the image
  // range, then the contiguous high-water mark. apu_phys_region_name repeats these tests and must
  // change with them.
  if (phys_page_map()[page]) return p;
  if (contig_page_map()[page]) return kContigWindow + p;
  const GuestAllocLayout& layout = guest_alloc_layout();
  if (p >= layout.image_start && p < layout.image_end) return p;
  if (p < contig_high_water()) return kContigWindow + p;
  return p & 0x3FFFFFF;
}

const char* apu_phys_region_name(uint32_t p) {
  p &= 0x0FFFFFFF;
  if (p >= 0x4000000) return p < mem_ram_size() ? "ram" : "wrap";
  const uint32_t page = p >> 12;
  if (phys_page_map()[page]) return "named";
  if (contig_page_map()[page]) return "win";
  const GuestAllocLayout& layout = guest_alloc_layout();
  if (p >= layout.image_start && p < layout.image_end) return "img";
  if (p < contig_high_water()) return "hiwin";
  return "ram";
}

uint8_t* apu_phys_to_host(MCPXAPUState* s, uint32_t phys, uint32_t size) {
  if (s->ram == nullptr) return nullptr;
  // Only the first byte is translated; the rest is taken to follow it in guest memory.
  const uint32_t g = apu_phys_to_guest(phys);
  if (s->guest_ok != nullptr && !s->guest_ok(g, size)) return nullptr;
  return s->ram + g;
}

uint32_t apu_phys_read32(MCPXAPUState* s, uint32_t phys) {
  const uint8_t* p = apu_phys_to_host(s, phys, 4);
  if (p == nullptr) return 0;
  uint32_t v;
  __builtin_memcpy(&v, p, 4);
  return v;
}

void apu_phys_write32(MCPXAPUState* s, uint32_t phys, uint32_t value) {
  uint8_t* p = apu_phys_to_host(s, phys, 4);
  if (p != nullptr) __builtin_memcpy(p, &value, 4);
}

uint32_t sge_translate(MCPXAPUState* s, uint32_t table_base, uint32_t offset) {
  // The table has one 8-byte entry per 4 KiB page: offset 0x2345 reads the word at table_base + 16
  // and adds 0x345. An unmapped entry reads as 0.
  return apu_phys_read32(s, table_base + (offset >> 12) * 8) + (offset & 0xFFF);
}

// --- voice descriptors ----------------------------------------------------------------------------

namespace {
uint32_t field_address(MCPXAPUState* s, uint32_t voice, uint32_t offset) {
  return apu_reg(s, kApuVoiceBase) + (voice & 0xFF) * 128 + offset;
}
}  // namespace

namespace {
// The descriptor of the voice the calling thread is rendering, resolved once for the voice: the
// record, the voice and the host address of its whole 128 bytes. Per thread, so that methods
// written by the title's threads meanwhile take the checked path.
struct ResolvedDescriptor {
  const MCPXAPUState* s = nullptr;
  uint32_t voice = 0xFFFFFFFF;
  uint8_t* host = nullptr;
};
thread_local ResolvedDescriptor t_descriptor;

uint8_t* field_host(MCPXAPUState* s, uint32_t voice, uint32_t offset) {
  const ResolvedDescriptor& d = t_descriptor;
  // The resolved address does not follow later changes of the voice base register; it holds until
  // the thread resolves again or releases.
  if (d.s == s && d.voice == (voice & 0xFF)) return d.host + offset;
  return apu_phys_to_host(s, field_address(s, voice, offset), 4);
}
}  // namespace

void voice_descriptor_resolve(MCPXAPUState* s, uint32_t voice) {
  ResolvedDescriptor& d = t_descriptor;
  // Cleared first, so a failed resolve leaves the checked path in use and not the previous voice's
  // address.
  d = ResolvedDescriptor{};
  // Only a descriptor wholly in guest memory within one page is read directly; any other keeps
  // the checked mapping field by field.
  const uint32_t phys = field_address(s, voice, 0);
  if ((phys & 0xFFF) + 128 > 0x1000) return;
  uint8_t* host = apu_phys_to_host(s, phys, 128);
  if (host == nullptr) return;
  d.s = s;
  d.voice = voice & 0xFF;
  d.host = host;
}

void voice_descriptor_release() { t_descriptor = ResolvedDescriptor{}; }

uint8_t* voice_descriptor_host(const MCPXAPUState* s, uint32_t voice) {
  const ResolvedDescriptor& d = t_descriptor;
  return d.s == s && d.voice == (voice & 0xFF) ? d.host : nullptr;
}

uint32_t voice_field_get(MCPXAPUState* s, uint32_t voice, uint32_t offset, uint32_t mask) {
  const uint8_t* p = field_host(s, voice, offset);
  uint32_t w = 0;
  if (p != nullptr) __builtin_memcpy(&w, p, 4);
  // A zero mask is handled apart because __builtin_ctz(0) is undefined. Mask 0x00FFF000 shifts by
  // 12, so 0x5000 gives 5.
  return mask == 0 ? 0 : (w & mask) >> __builtin_ctz(mask);
}

void voice_field_set(MCPXAPUState* s, uint32_t voice, uint32_t offset, uint32_t mask, uint32_t value) {
  uint8_t* p = field_host(s, voice, offset);
  if (p == nullptr || mask == 0) return;
  uint32_t old;
  __builtin_memcpy(&old, p, 4);
  // Bits of value that do not fit the mask are dropped, and the word's other fields are kept.
  const uint32_t w = ((value << __builtin_ctz(mask)) & mask) | (old & ~mask);
  __builtin_memcpy(p, &w, 4);
}

void voice_lock(MCPXAPUState* s, uint32_t voice) {
  std::atomic<uint32_t>& l = s->spin[voice & 0xFF];
  for (;;) {
    // Reset on each round, because a failed exchange overwrites it with the value found. The lock
    // is not recursive: a thread taking it twice spins forever.
    uint32_t expected = 0;
    if (l.compare_exchange_weak(expected, 1, std::memory_order_acquire)) return;
    apu_yield();
  }
}

void voice_unlock(MCPXAPUState* s, uint32_t voice) {
  s->spin[voice & 0xFF].exchange(0, std::memory_order_release);
}

void voice_set_lock_flag(MCPXAPUState* s, uint32_t voice, bool on) {
  voice_lock(s, voice);
  s->lock_flag[voice & 0xFF].store(on ? 1 : 0);
  voice_unlock(s, voice);
  // Woken after the unlock, so that the woken thread need not spin on this voice's lock.
  apu_wake(s->sync);
}
