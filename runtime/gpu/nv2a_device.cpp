/*
 * Plays the GPU's part towards the title: a host thread repeats nv2a_device_pass, which
 * acknowledges register bits, mirrors fence values, hands new pushbuffer words to the walker and
 * then moves DMA_GET up to DMA_PUT. What one pass must remember for the next, such as the last PUT
 * and GET, lives in Nv2aDeviceState. The start function fills the hold and DSP tables before the
 * thread exists, so the thread reads them without locks. gpu_register connects start and stop to
 * the layout's hooks, and the pass reaches its state through the current device.
 */
#include "runtime/gpu/nv2a_device.h"
#include "runtime/gpu/software/pipeline.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/core/env_switches.h"
#include "runtime/core/guest_alloc.h"
#include "runtime/core/memory_layout.h"
#include "runtime/core/process_end.h"
#include "runtime/core/startup_hooks.h"
#include "runtime/gpu/flip_pacing.h"
#include "runtime/gpu/gpu_backend.h"
#include "runtime/gpu/gpu_device_record.h"
#include "runtime/gpu/gpu_mem.h"
#include "runtime/gpu/gpu_os.h"
#include "runtime/gpu/nv2a_state.h"
#include "runtime/gpu/pb_walker.h"
#include "runtime/kernel/kernel_data.h"
#include "runtime/kernel/threads/clock.h"
#include "runtime/kernel/threads/vblank.h"

namespace {

// A register's offset in the window and the bits concerned: the kBusyAck bits are cleared when
// found set, the kFifoStatus bits are set when found clear.
struct RegisterMask {
  uint32_t offset, mask;
};
constexpr RegisterMask kBusyAck[kNv2aBusyAckCount] = {
    {0x100410, 0x00010000}, {0x000100, 0xFFFFFFFF}, {0x001100, 0xFFFFFFFF},
    {0x002100, 0xFFFFFFFF}, {0x400100, 0xFFFFFFFF}, {0x600100, 0xFFFFFFFF}};
constexpr RegisterMask kFifoStatus[2] = {{0x002400, 0x10}, {0x003214, 0x10}};

// device_pointer is the address of a guest word that holds the device's address; the two offsets
// are added to the value read there, not to device_pointer itself.
struct FenceMirror {
  uint32_t device_pointer, put_offset, get_offset;
};
struct PokeHold {
  uint32_t address, value;
};

}  // namespace

// The device thread and its tables. The fence-mirror table is appended by the start-up thread
// (fence_mirror_add) while the device thread reads it: an entry is whole before the count, an
// atomic, includes it. The stop flag is written by the stopping thread. Everything else belongs
// to the device thread while it runs.
struct Nv2aDeviceState {
  FenceMirror fences[kFenceMirrorMax] = {};
  std::atomic<uint32_t> fence_count{0};
  PokeHold holds[kPokeHoldMax] = {};
  uint32_t hold_count = 0;
  uint32_t dsp_ack[kDspAckMax] = {};
  uint32_t dsp_ack_count = 0;
  void* thread = nullptr;
  std::atomic<uint32_t> stop{0};
  uint32_t last_put = 0;
  uint32_t last_walk_ms = 0;
  // All ones means that no GET has been written yet, which makes the first DMA walk start from the
  // title's own GET.
  uint32_t last_get_written = 0xFFFFFFFF;
  // The lowest PUT seen so far, with 0 for none; it stands in as the wrap target when the walker
  // finds none.
  uint32_t lowest_put = 0;
  uint32_t last_pcrtc_start = 0xFFFFFFFF;
  uint32_t last_report_ms = 0;
  uint32_t last_fb_sum = 0;
  uint32_t last_fb_ms = 0;
  // Lets the first checksum through whatever the tick is, since last_fb_ms = 0 cannot be told from
  // a real time.
  bool fb_checked = false;
  int (*vblank_live)() = nullptr;  // tests: whether the vblank is live (null: vblank_is_live)
  Nv2aThreadCreate thread_create = nullptr;  // tests: the thread's start (null: gpu_thread_create)
};

namespace {

Nv2aDeviceState& dev() { return *gpu_device().device; }

uint32_t* window_word(uint32_t offset) { return nv2a_register_ptr(offset); }

// A list of unsigned numbers with C base prefixes, separated by commas; the text after each number
// is given back through *end.
uint32_t parse_number(const char* p, const char** end) { return env_parse_u32(p, end); }

// Tests for a digit after optional blanks and one sign, on its own copy of the pointer. "0x10"
// passes through its leading 0, while "x10" and an empty text fail, which ends the list in the
// callers.
bool starts_number(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '+' || *p == '-') ++p;
  return *p >= '0' && *p <= '9';
}

void fb_checksum_report(uint32_t now) {
  Nv2aDeviceState& t = dev();
  uint32_t pitch = 0;
  const uint32_t a = fb_display_mode_get(&pitch);
  if (a == 0 || pitch == 0) return;
  // At most one checksum a second. The unsigned difference stays right when the tick wraps past
  // 2^32.
  if (t.fb_checked && now - t.last_fb_ms < 1000) return;
  t.fb_checked = true;
  t.last_fb_ms = now;
  // Counts 480 rows in 64 bits so that a huge pitch cannot wrap round and pass the RAM check. A
  // pitch of 2560 gives 1228800 bytes, or 307200 words.
  const uint64_t size = 480ull * pitch;
  if (uint64_t{a} + size > mem_ram_size()) return;
  uint32_t sum = 0, nonzero = 0;
  const uint32_t words = static_cast<uint32_t>(size / 4);
  for (uint32_t i = 0; i < words; ++i) {
    const uint32_t w = gpu_read32(a + 4 * i);
    // Multiplying by 33 makes the sum depend on order as well as content: the words 1, 2 give 35
    // and 2, 1 give 67.
    sum = sum * 33 + w;
    if (w) ++nonzero;
  }
  std::fprintf(stderr, "  [FB] 0x%08X sum=%08X nonzero=%u/%u %s\n", a, sum, nonzero, words,
               sum == t.last_fb_sum ? "same" : "CHANGED");
  t.last_fb_sum = sum;
}

void device_thread_main(void* state) {
  // The loop watches the stop flag of the record it was started with, while the pass looks up the
  // current device on each call. The two must stay the same device while the thread runs, so the
  // current pointer may change only after the thread has ended.
  const auto* t = static_cast<const Nv2aDeviceState*>(state);
  while (t->stop.load(std::memory_order_acquire) == 0) {
    nv2a_device_pass();
    gpu_yield();
  }
}

// Wired by the back end at start-up, before the device exists.
void (*s_mirror_pass_counter)() = nullptr;

// A list of numbers as dsp_ack_arm and poke_hold read it, copied into a bounded buffer.
template <size_t N>
void copy_text(char (&out)[N], const std::string& text) {
  // snprintf cuts long text to N - 1 characters and still terminates it, so a 128-byte buffer
  // takes at most 127 characters of the switch.
  std::snprintf(out, N, "%s", text.c_str());
}

}  // namespace

Nv2aDeviceState* nv2a_device_state_make(const GpuConfig&) { return new Nv2aDeviceState; }

bool nv2a_device_state_free(Nv2aDeviceState* s) {
  if (s == nullptr) return true;
  if (s->thread) {
    s->stop.store(1, std::memory_order_release);
    const bool ended = gpu_thread_wait(s->thread, 1000);
    gpu_thread_close(s->thread);
    s->thread = nullptr;
    // A thread that outlasts the wait still uses this record, so it is not deleted, and the false
    // result makes gpu_destroy return before it frees the other parts.
    if (!ended) return false;
  }
  delete s;
  return true;
}

void nv2a_set_vblank_live_source_for_test(int (*live)()) { dev().vblank_live = live; }
void nv2a_set_thread_create_for_test(Nv2aThreadCreate create) { dev().thread_create = create; }

void gpu_set_mirror_pass_counter(void (*note)()) { s_mirror_pass_counter = note; }

GpuClocks& gpu_clocks() { return gpu_device().clocks; }
// A test clock takes precedence when one is installed; otherwise this is the host tick, which
// wraps at 2^32, so callers compare times by unsigned difference.
uint32_t gpu_tick_ms() {
  const GpuClocks& c = gpu_device().clocks;
  return c.tick_ms ? c.tick_ms() : gpu_host_tick_ms();
}
uint64_t gpu_now_ns() {
  const GpuClocks& c = gpu_device().clocks;
  return c.now_ns ? c.now_ns() : clock_ns();
}

bool guest_word_ok(uint32_t a) {
  if (!mem_guest_base() || a < 0x4000) return false;
  // The sums are made in 64 bits because 0xFFFFFFFE + 4 would wrap to 2 in 32 bits and look like a
  // low address. An address inside the window's range is decided by the window's existence alone.
  if (a >= kLayoutContigBase && uint64_t{a} + 4 <= uint64_t{kLayoutContigBase} + kLayoutContigSize)
    return layout_info().contig_window != nullptr;
  return uint64_t{a} + 4 <= mem_ram_size();
}

bool gpu_guest_range_ok(uint32_t a, uint32_t n) {
  if (!mem_guest_base() || n == 0) return false;
  // Widened first, so that a large n cannot wrap the end round to a small value that passes the
  // checks below.
  const uint64_t end = uint64_t{a} + n;
  if (a >= 0x4000 && end <= mem_ram_size()) return true;
  return layout_info().contig_window != nullptr && a >= kLayoutContigBase &&
         end <= uint64_t{kLayoutContigBase} + kLayoutContigSize;
}

uint32_t* nv2a_register_ptr(uint32_t offset) {
  uint8_t* w = layout_info().nv2a_aperture;
  // Null stands both for a missing aperture and for an offset without four bytes left in the
  // window, so callers test the result before using it.
  if (!w || uint64_t{offset} + 4 > kLayoutNv2aSize) return nullptr;
  return reinterpret_cast<uint32_t*>(w + offset);
}

void nv2a_busy_ack(int flip_held) {
  int (*const live_source)() = dev().vblank_live;
  const bool live = (live_source ? live_source() : vblank_is_live()) != 0;
  for (const RegisterMask& r : kBusyAck) {
    // During a flip hold this register keeps its bits; the first pass after the hold clears them.
    if (flip_held && r.offset == kNv2aRegPfb410) continue;
    uint32_t mask = r.mask;
    // With a live vblank its interrupt bits drop out of the masks, so that this pass does not wipe
    // a vblank signalled there. For the PCRTC register the mask 0xFFFFFFFF becomes 0xFFFFFFFE.
    if (live && r.offset == kNv2aRegPmcIntr) mask &= ~kPmcPcrtcBit;
    if (live && r.offset == kNv2aRegPcrtcIntr) mask &= ~1u;
    uint32_t* reg = window_word(r.offset);
    if (!reg) return;
    // The plain load spares an atomic write when nothing is set. The atomic AND clears only the
    // masked bits, so a change the title makes to other bits at the same moment is not lost.
    if (__atomic_load_n(reg, __ATOMIC_RELAXED) & mask)
      __atomic_fetch_and(reg, ~mask, __ATOMIC_SEQ_CST);
  }
}

void nv2a_busy_ack_all() { nv2a_busy_ack(0); }

int fence_mirror_add(uint32_t device_pointer, uint32_t put_offset, uint32_t get_offset) {
  Nv2aDeviceState& t = dev();
  // A relaxed load is enough because one thread does the appending; two appenders at once could
  // pick the same slot.
  const uint32_t n = t.fence_count.load(std::memory_order_relaxed);
  if (n >= kFenceMirrorMax) return -1;
  t.fences[n] = {device_pointer, put_offset, get_offset};
  t.fence_count.store(n + 1, std::memory_order_release);  // the entry is whole before it counts
  std::fprintf(stderr, "  NV2A fence mirror: device at 0x%08X, PUT +0x%X -> *(GET +0x%X)\n",
               device_pointer, put_offset, get_offset);
  return 0;
}

// Follows the same pointers as the fence step of nv2a_device_pass, but without writing. Returns
// the first fence address that is word-aligned and within 0x80000000 to 0x83FFFFFC, or 0 when no
// entry leads to one.
uint32_t fence_mirror_probe() {
  const Nv2aDeviceState& t = dev();
  const uint32_t n = t.fence_count.load(std::memory_order_acquire);
  for (uint32_t i = 0; i < n; ++i) {
    const FenceMirror& f = t.fences[i];
    if (!guest_word_ok(f.device_pointer)) continue;
    const uint32_t v = gpu_read32(f.device_pointer);
    if (!guest_word_ok(v + f.get_offset)) continue;
    const uint32_t fence = gpu_read32(v + f.get_offset);
    if (fence >= 0x80000000u && fence <= 0x83FFFFFCu && (fence & 3) == 0 && guest_word_ok(fence))
      return fence;
  }
  return 0;
}

// Rebuilds the hold table from a comma-separated list of address[:value]. An address without a
// value is held at 0: "0x5000:7,0x6000" gives {0x5000, 7} and {0x6000, 0}. Text between a parsed
// entry and the next comma is skipped, and an entry that does not start with a number ends the
// list, keeping those before it.
void poke_hold() {
  const GpuConfig& config = gpu_device().config;
  if (!config.poke_given || config.poke.empty()) return;
  Nv2aDeviceState& t = dev();
  char text[192];
  copy_text(text, config.poke);
  t.hold_count = 0;
  const char* p = text;
  while (*p && t.hold_count < kPokeHoldMax) {
    if (!starts_number(p)) break;
    const char* end = p;
    const uint32_t address = parse_number(p, &end);
    if (end == p) break;
    uint32_t v = 0;
    p = end;
    if (*p == ':') {
      ++p;
      v = parse_number(p, &end);
      p = end;
    }
    t.holds[t.hold_count++] = {address, v};
    while (*p && *p != ',') ++p;
    if (*p == ',') ++p;
  }
  if (t.hold_count)
    std::fprintf(stderr, "  POKE: holding %d guest global(s) -- bring-up probe, not a fix\n",
                 static_cast<int>(t.hold_count));
}

// Reads its list more strictly than poke_hold: a character other than a comma right after a number
// ends it, so "0x5000 ,0x6000" keeps just 0x5000. Entries beyond kDspAckMax are dropped.
void dsp_ack_arm() {
  Nv2aDeviceState& t = dev();
  t.dsp_ack_count = 0;
  const std::string& value = gpu_device().config.dsp_ack;
  if (value.empty()) return;
  char text[128];
  copy_text(text, value);
  const char* p = text;
  while (*p && t.dsp_ack_count < kDspAckMax) {
    if (!starts_number(p)) break;
    const char* end = p;
    const uint32_t a = parse_number(p, &end);
    if (end == p) break;
    t.dsp_ack[t.dsp_ack_count++] = a;
    p = end;
    if (*p != ',') break;
    ++p;
  }
  if (t.dsp_ack_count)
    std::fprintf(stderr, "  DSP ack: %d command word(s) will be completed immediately\n",
                 static_cast<int>(t.dsp_ack_count));
}

// One turn of the device thread. The flip hold is polled first because its result decides both
// what is acknowledged and whether the pushbuffer is walked in this turn.
void nv2a_device_pass() {
  Nv2aDeviceState& t = dev();
  // 1-3. Flip hold, statistics, acknowledgement.
  const int held = flip_hold_poll();
  if (s_mirror_pass_counter) s_mirror_pass_counter();
  nv2a_busy_ack(held);
  // 4. FIFO status bits.
  for (const RegisterMask& r : kFifoStatus) {
    uint32_t* reg = window_word(r.offset);
    if (reg && (__atomic_load_n(reg, __ATOMIC_RELAXED) & r.mask) != r.mask)
      __atomic_fetch_or(reg, r.mask, __ATOMIC_SEQ_CST);
  }
  // 5. Fence mirrors.
  const uint32_t fences = t.fence_count.load(std::memory_order_acquire);
  // Each address comes from guest memory, so it is checked before it is followed. If the device
  // pointer's word holds 0x20000 and the offsets are PUT 0x30 and GET 0x34, the word at 0x20034 is
  // the fence's address and the word at 0x20030 is copied there. An entry that is not set up yet
  // is passed over and tried again next turn.
  for (uint32_t i = 0; i < fences; ++i) {
    const FenceMirror& f = t.fences[i];
    if (!guest_word_ok(f.device_pointer)) continue;
    const uint32_t v = gpu_read32(f.device_pointer);
    if (!guest_word_ok(v + f.get_offset) || !guest_word_ok(v + f.put_offset)) continue;
    const uint32_t fence = gpu_read32(v + f.get_offset);
    if (!guest_word_ok(fence)) continue;
    const uint32_t put = gpu_read32(v + f.put_offset);
    if (gpu_read32(fence) != put) gpu_write32(fence, put);
  }
  // 6. DSP command words.
  for (uint32_t i = 0; i < t.dsp_ack_count; ++i)
    if (guest_word_ok(t.dsp_ack[i]) && gpu_read32(t.dsp_ack[i]) != 0) gpu_write32(t.dsp_ack[i], 0);
  // 7. Held words.
  for (uint32_t i = 0; i < t.hold_count; ++i)
    if (poke_address_ok(t.holds[i].address) && gpu_read32(t.holds[i].address) != t.holds[i].value)
      gpu_write32(t.holds[i].address, t.holds[i].value);
  const bool diag = layout_info().pb_exec;
  // 8. Framebuffer checksum.
  if (diag) fb_checksum_report(gpu_tick_ms());
  // 9-10. The pushbuffer.
  const uint32_t now = gpu_tick_ms();
  uint32_t* put_reg = window_word(kNv2aRegDmaPut);
  uint32_t* get_reg = window_word(kNv2aRegDmaGet);
  if (!put_reg || !get_reg) return;
  // The title writes DMA_PUT after the pushbuffer words it covers and reads DMA_GET while the
  // thread writes it: both are atomic accesses here.
  const uint32_t put = __atomic_load_n(put_reg, __ATOMIC_ACQUIRE);
  // A held flip stops consumption, so GET stays where it was. Otherwise work is done when PUT has
  // changed, or after more than 2000 ms without a change, which refreshes GET and gives the
  // periodic report its chance.
  if (!held && (put != t.last_put || now - t.last_walk_ms > 2000)) {
    if (pb_walk_mode() == 1) {
      const uint32_t get = __atomic_load_n(get_reg, __ATOMIC_RELAXED);
      // A GET that differs from the one last stored here was moved by the title, so the walker
      // restarts at that address; otherwise it carries on from its own position.
      if (t.last_get_written == 0xFFFFFFFF || get != t.last_get_written) pb_walk_reset(get);
      if (put != t.last_put) pb_walk(put);
    } else {
      if (t.lowest_put == 0 || put < t.lowest_put) t.lowest_put = put;
      const uint32_t last = t.last_put;
      // With no earlier PUT there is no start for a segment, so the first PUT is only recorded.
      if (last != 0) {
        // Both ends keep their low 28 bits and move into the contiguous window: 0x03FF1000 becomes
        // 0x83FF1000.
        const uint32_t from = (last & 0x0FFFFFFF) | 0x80000000u;
        const uint32_t to = (put & 0x0FFFFFFF) | 0x80000000u;
        if (put > last) {
          pb_walk_segment(from, to);
        } else if (put < last) {
          // A PUT below the last one is taken as a jump back to an earlier part of the pushbuffer.
          // pb_walk_wrap, given the old PUT, supplies the target, and the lowest PUT seen replaces
          // an answer of 0. With a target of 0x1000 and a new PUT of 0x1200, the segment from
          // 0x80001000 to 0x80001200 is walked next.
          uint32_t target = pb_walk_wrap(from, 0x100000);
          if (target == 0) target = t.lowest_put & 0x0FFFFFFF;
          if ((put & 0x0FFFFFFF) > target) pb_walk_segment(target | 0x80000000u, to);
        }
      }
    }
    if (diag && now - t.last_report_ms > gpu_device().config.report_ms) {
      t.last_report_ms = now;
      pb_report();
    }
    // GET is published after the walk because it tells the title that the words up to PUT are
    // consumed and may be reused. Storing it earlier would let the title overwrite words still
    // being read.
    __atomic_store_n(get_reg, put, __ATOMIC_RELEASE);
    t.last_get_written = put;
    t.last_put = put;
    t.last_walk_ms = now;
    if (layout_info().nv2a_trace) {
      const uint32_t back = __atomic_load_n(get_reg, __ATOMIC_RELAXED);
      std::fprintf(stderr, "  [NV2A] DMA_PUT = 0x%08X  DMA_GET = 0x%08X%s\n", put, back,
                   back != put ? "  (GPU behind)" : "");
    }
  }
  // 11. The displayed framebuffer.
  if (uint32_t* start = window_word(kNv2aRegPcrtcStart); diag && start) {
    const uint32_t v = __atomic_load_n(start, __ATOMIC_RELAXED);
    if (v != t.last_pcrtc_start) {
      t.last_pcrtc_start = v;
      std::fprintf(stderr, "  [NV2A] PCRTC_START = 0x%08X\n", v);
    }
  }
  // 12. The audio processor's frame counter, while its registers are plain memory.
  if (layout_info().mcpx_aperture && !layout_info().apu_trapped) {
    // The hardware address becomes an offset into the mapped aperture. The counter goes up by one
    // per pass, so its rate follows the thread's speed and not real audio frames.
    uint8_t* p = layout_info().mcpx_aperture + (0xFE820010u - kLayoutMcpxBase);
    uint32_t v;
    std::memcpy(&v, p, 4);
    ++v;
    std::memcpy(p, &v, 4);
  }
  // 13. KeTickCount.
  if (const uint32_t tick = kernel_data_export_va(156); tick && guest_word_ok(tick))
    gpu_write32(tick, gpu_host_tick_ms());
  // The back end's idle: its window answers also while the title presents nothing (the title
  // draws no frame, or a flip is held).
  if (const GpuBackendOps* ops = nv2a_state().backend_ops; ops && ops->idle) ops->idle();
}

namespace {
// The game program's device, made when it is first needed (the device thread's start, or the
// fence mirror's start-up point) from the switches the start-up has settled by then.
void program_device_ensure() {
  // Does nothing when a device is already current, so whichever start-up step comes first makes it
  // and a test's own device is kept.
  if (gpu_current() == nullptr) gpu_set_current(gpu_create(gpu_config_from_switches()));
}
}  // namespace

void nv2a_device_thread_start() {
  if (!layout_info().nv2a_aperture) return;
  program_device_ensure();
  Nv2aDeviceState& t = dev();
  // A second start while a thread handle is held changes nothing.
  if (t.thread) return;
  dsp_ack_arm();
  poke_hold();
  // An earlier stop leaves the flag at 1, and a new thread would then leave its loop before the
  // first pass.
  t.stop.store(0, std::memory_order_release);
  GpuThreadFailure failure;
  t.thread = (t.thread_create ? t.thread_create : gpu_thread_create)(device_thread_main, &t,
                                                                     &failure);
  if (!t.thread) {
    // Without the thread nothing answers the title's graphics library: no register is
    // acknowledged, no command consumed, and the title waits for the GPU for good at its second
    // frame. The program ends here with 1 (or the code of a failure told before), as on a host
    // graphics call that fails.
    std::fprintf(stderr, "[gpu] %s (the NV2A device thread) failed: 0x%08lX\n", failure.call,
                 static_cast<unsigned long>(failure.code));
    std::fflush(stderr);
    process_end_portable(1, HostEnd::kHandlers);
  }
  std::fprintf(stderr, "  NV2A busy-bit ack: %zu register(s) acknowledged\n",
               static_cast<size_t>(kNv2aBusyAckCount));
}

// Ends the thread but keeps the device and its tables, so the thread can be started again. No
// device or no thread counts as stopped. A false result means the thread may still be using the
// register window, so the window must stay mapped.
bool nv2a_device_thread_stop(uint32_t wait_ms) {
  GpuDevice* d = gpu_current();
  if (d == nullptr || !d->device->thread) return true;
  Nv2aDeviceState& t = *d->device;
  t.stop.store(1, std::memory_order_release);
  const bool ended = gpu_thread_wait(t.thread, wait_ms);
  gpu_thread_close(t.thread);
  t.thread = nullptr;
  if (!ended)
    std::fprintf(stderr,
                 "  NV2A device thread did not stop within %u ms; its register window stays "
                 "mapped\n",
                 wait_ms);
  return ended;
}

namespace {
void startup_fence_mirror_add(uint32_t pointer, uint32_t put_offset, uint32_t get_offset) {
  // Fence mirrors can be registered before the device thread starts, and fence_mirror_add needs a
  // current device to hold its table.
  program_device_ensure();
  fence_mirror_add(pointer, put_offset, get_offset);
}
}  // namespace

// Only installs function pointers and the software pipeline's registration; the device itself is
// made later, when one of these hooks is called.
void gpu_register(StartupHooks& startup) {
  layout_hooks().nv2a_start = nv2a_device_thread_start;
  layout_hooks().nv2a_stop = nv2a_device_thread_stop;
  startup.fence_mirror_add = startup_fence_mirror_add;
  sw_pipeline_register();
}

bool nv2a_pvideo_read_overlay(Nv2aPvideoSnapshot*) { return false; }
void nv2a_pvideo_buffer_done(int) {}
