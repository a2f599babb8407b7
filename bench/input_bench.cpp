// Benchmarks of the USB pads: one controller pass over a full periodic endpoint tree (63 EDs, the
// gamepad's interrupt IN and OUT endpoints at its root, every slot reaching them) against the
// 4 ms pass period, and the latency from a host pad change to the report the title reads and to
// the pad feed's packet, counted in passes.
#include <benchmark/benchmark.h>

#include <cstring>

#include "runtime/core/guest.h"
#include "runtime/core/guest_space.h"
#include "runtime/core/usb_pad_feed.h"
#include "runtime/input/ohci.h"
#include "runtime/input/pad_feed.h"
#include "runtime/input/pad_state.h"
#include "runtime/input/xid.h"
#include "title/platform/usb_pad.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kHcca = 0x100000;
constexpr uint32_t kEds = 0x110000;     // the tree: 63 EDs, 16 bytes apart
constexpr uint32_t kPadIn = 0x120000;   // the gamepad's interrupt IN endpoint
constexpr uint32_t kPadOut = 0x120010;  // its interrupt OUT endpoint
constexpr uint32_t kInTd = 0x121000;
constexpr uint32_t kOutTd = 0x121010;
constexpr uint32_t kDummy = 0x121100;
constexpr uint32_t kInBuffer = 0x122000;
constexpr uint32_t kOutBuffer = 0x122100;
constexpr uint32_t kFeedState = 0x123000;  // the title's state record
constexpr uint32_t kStackTop = 0xF7FFF0;
constexpr uint32_t kBenchReturn = 0x00C0FFEE;
uint32_t g_handle = 0;

HostPadState g_host{};

void arm_tds() {
  st32(kInTd, (2u << 19) | (1u << 18));
  st32(kInTd + 4, kInBuffer);
  st32(kInTd + 8, kDummy);
  st32(kInTd + 12, kInBuffer + 31);
  st32(kPadIn + 8, kInTd);
  st32(kOutTd, 1u << 19);
  st32(kOutTd + 4, kOutBuffer);
  st32(kOutTd + 8, kDummy);
  st32(kOutTd + 12, kOutBuffer + 5);
  st32(kPadOut + 8, kOutTd);
}

bool setup() {
  static bool done = false;
  if (done) return true;
  guest_base = guest_space_reserve();
  if (guest_base == nullptr || !guest_space_commit(guest_base, 0, 0x4000000)) return false;
  OhciHostOps o;
  o.ram_size = [] { return 0x4000000u; };
  o.contig_high_water = [] { return 0u; };
  o.image_range = [](uint32_t* lo, uint32_t* hi) { *lo = *hi = 0; };
  // The title's interrupt routine: takes the done list and re-queues its transfers.
  o.call_isr = [](int index) {
    OhciController* r = ohci_controller(index);
    ohci_reg_write(r, Ohci::kInterruptStatus, r->HcInterruptStatus, 4);
    arm_tds();
    return 1;
  };
  PadHostOps p;
  p.xinput_get = [](uint32_t slot, HostPadState* out) -> uint32_t {
    if (slot != 0) return kPadNotConnected;
    *out = g_host;
    return 0;
  };
  p.xinput_set = [](uint32_t, uint16_t, uint16_t) -> uint32_t { return 0; };
  pad_sources_set_current(pad_sources_create(PadSourcesConfig{}, p));
  ohci_set_current(ohci_create(OhciConfig{}, o));
  OhciController* r = ohci_controller(0);
  // The tree: 32 leaves, 16, 8, 4, 2 and the root; each ED links to its parent, the root to the
  // gamepad's endpoints. The tree's own EDs are skipped (no function behind them).
  uint32_t index = 0;
  for (uint32_t n = 32; n >= 1; n /= 2) {
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t ed = kEds + 16 * (index + i);
      const uint32_t parent = n == 1 ? kPadIn : kEds + 16 * (index + n + i / 2);
      st32(ed, 1u << 14);
      st32(ed + 4, 0);
      st32(ed + 8, 0);
      st32(ed + 12, parent);
    }
    index += n;
  }
  st32(kPadIn, 1u << 7);  // address 0, endpoint 1
  st32(kPadIn + 4, kDummy);
  st32(kPadIn + 12, kPadOut);
  st32(kPadOut, 2u << 7);
  st32(kPadOut + 4, kDummy);
  st32(kPadOut + 12, 0);
  const uint8_t rumble[6] = {0, 6, 0, 0x40, 0, 0x40};
  std::memcpy(guest_base + kOutBuffer, rumble, 6);
  arm_tds();
  for (uint32_t slot = 0; slot < 32; ++slot) st32(kHcca + 4 * slot, kEds + 16 * slot);
  ohci_reg_write(r, Ohci::kHcca, kHcca, 4);
  ohci_reg_write(r, Ohci::kInterruptEnable, Ohci::kMie | Ohci::kWdh | Ohci::kRhsc, 4);
  ohci_reg_write(r, Ohci::kControl, Ohci::kHcfsOperational | Ohci::kPle, 4);
  ohci_pass();  // the pad arrives
  pad_feed_pump(ohci_pad_feed());
  GuestContext& c = guest_ctx();
  c.g_esp = kStackTop;
  c.call_std(kBenchReturn, Usb_PadOpen, guest_data::PadDeviceType, 0u, 0u, 0u);
  g_handle = c.g_eax;
  done = true;
  return true;
}

// One pass: frame counter, 32 slots over the tree (each slot reaches the gamepad's endpoints, so
// the IN and OUT transfers are answered on the first slot and the later slots find them retired),
// the done list and the interrupt.
void BM_ControllerPass(benchmark::State& state) {
  if (!setup()) {
    state.SkipWithError("no guest memory");
    return;
  }
  for (auto _ : state) {
    ohci_pass();
    benchmark::ClobberMemory();
  }
  // How many such passes fit in the 4 ms period.
  state.counters["passes_per_4ms"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * 4e-3, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ControllerPass)->Unit(benchmark::kMicrosecond);

// A host pad change, then passes until the report in the title's IN buffer and the feed's packet
// show it. Both are reached within the first pass after the change.
void BM_PadChangeLatency(benchmark::State& state) {
  if (!setup()) {
    state.SkipWithError("no guest memory");
    return;
  }
  uint64_t report_passes = 0, feed_passes = 0, changes = 0;
  uint8_t button = 0;
  for (auto _ : state) {
    button ^= 1;
    g_host.packet += 1;
    g_host.pad.buttons = button ? 0x0010 : 0;
    const uint8_t want = button ? 0x10 : 0;
    bool report_seen = false, feed_seen = false;
    for (int pass = 1; pass <= 8 && !(report_seen && feed_seen); ++pass) {
      pad_feed_pump(ohci_pad_feed());
      ohci_pass();
      if (!report_seen && ld8(kInBuffer + 2) == want) {
        report_seen = true;
        report_passes += static_cast<uint64_t>(pass);
      }
      if (!feed_seen) {
        // What the title's next read of the feed gives.
        guest_ctx().call_std(kBenchReturn, Usb_PadGetState, g_handle, kFeedState);
        if (ld32(kFeedState) == g_host.packet) {
          feed_seen = true;
          feed_passes += static_cast<uint64_t>(pass);
        }
      }
    }
    ++changes;
  }
  state.counters["passes_to_report"] =
      static_cast<double>(report_passes) / static_cast<double>(changes);
  state.counters["passes_to_feed"] =
      static_cast<double>(feed_passes) / static_cast<double>(changes);
}
BENCHMARK(BM_PadChangeLatency)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
