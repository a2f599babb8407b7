/*
 * Models two OHCI USB host controllers with emulated gamepads on their ports. Register accesses
 * change a controller's record under its lock; ohci_pass() then advances the frame counter, walks
 * the descriptor lists in guest memory, posts the finished transfers as a done list and delivers
 * the enabled interrupts to the guest's service routine. A posted done list stops further walks
 * until the guest acknowledges it through the interrupt status register, which closes the loop.
 * Most functions work on the current device, so one has to be created and made current first. The
 * register lock is not recursive and is released before the guest routine is entered.
 */
#include "runtime/input/ohci.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/core/dispatch.h"
#include "runtime/core/env_switches.h"
#include "runtime/core/guest_alloc.h"
#include "runtime/core/guest_context.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/memory_layout.h"
#include "runtime/core/xbe.h"
#include "runtime/input/mkb.h"
#include "runtime/input/pad_state.h"
#include "runtime/input/xid.h"
#include "runtime/kernel/kernel_hooks.h"
#include "runtime/kernel/threads/irq.h"

// The controller thread's pass state.
struct PassState {
  // Grows by 20 for each pass that finds the controller not operational; it is reported when the
  // first pad arrives.
  uint32_t waited_ms = 0;
  bool arrived = false;
  int first_port = 0;
  // Passes counted while the newest attached pad is configured; the next pad arrives once this
  // exceeds 50, and the count then starts again.
  int configured_passes = 0;
  // Passes in a row whose interrupt could not be delivered; cleared on delivery, forced or not.
  int held_off = 0;
  bool held_off_logged = false;
  bool forced_logged = false;
  bool has_last = false;
  // The pending bits and acknowledge count of the last delivery. If both are unchanged at the next
  // one, the guest has not written the interrupt status register in between.
  uint32_t last_pending = 0;
  uint32_t last_ack = 0;
  int unacknowledged = 0;
  bool unack_logged = false;
};

// Who touches what: the register files under their own locks (any thread); config and ops are
// set at creation and only read after (tests change ops between steps, on the one test thread);
// the pass state, the attached pads, hot-plug and statistics belong to the controller thread
// (ohci_attached_pads() reads them from tests between passes); the rest are atomics.
struct OhciDevice {
  OhciController hc[2];
  OhciHostOps ops;
  OhciConfig config;
  XidState xid;  // the emulated gamepads
  std::atomic<bool> enabled{true};
  // Counts of trace lines already asked for; each caps its own kind of message, so a busy guest
  // cannot flood the log.
  std::atomic<int> reads_logged{0}, writes_logged{0}, eds_logged{0}, raises_logged{0};
  // The controller whose interrupt the runner delivers.
  std::atomic<int> isr_index{0};
  // Pads 0 to attached - 1 have arrived; unplugging pad 0 leaves this count as it is and sets the
  // flag below instead.
  int attached = 0;
  unsigned long periodic_total = 0;
  uint64_t stats_last = 0;
  // Hot-plug of pad 0.
  bool unplugged = false;
  // Set while a host controller answers for pad 0. Without it a missing controller does not unplug
  // the pad, so a run that began on the keyboard keeps its pad.
  bool controller_seen = false;
  // The mouse-and-keyboard activity count at the moment of unplugging; any different value later
  // means new input and brings the pad back.
  uint32_t unplug_activity = 0;
  PassState pass;
  PadFeed feed;
};

namespace {

// The current device: set by the program's start-up (or a test), read by the register trap, the
// controller thread and the gamepad model.
std::atomic<OhciDevice*> s_current{nullptr};

// Needs a current device, since the pointer is used unchecked; code that may run without one goes
// through ohci_current() and tests for null.
OhciDevice& dev() { return *s_current.load(std::memory_order_acquire); }

uint32_t default_ram_size() { return static_cast<uint32_t>(mem_ram_size()); }
void default_image_range(uint32_t* lo, uint32_t* hi) {
  *lo = xbe_image_range.lo;
  *hi = xbe_image_range.hi;
}

// Treats the registers as consecutive 32-bit words starting at HcRevision, so the order of the
// fields in the record must match the hardware offsets. Offset 0x60 is the last word accepted;
// callers pass offsets already rounded down to a multiple of 4.
uint32_t* reg_slot(OhciController* r, uint32_t offset) {
  if (offset > 0x60) return nullptr;
  return &r->HcRevision + offset / 4;
}

uint64_t now_ms() { return ohci_tick_ms(); }

using Hold = std::lock_guard<std::mutex>;

// Applies a port write as commands, not as a value to store. Example: a port at 0x10101 written
// with 0x10 (reset) becomes 0x110103, that is enabled with the reset-change bit set; writing
// 0x100000 then acknowledges the change and leaves 0x10103.
void write_port_status(OhciController* r, int port, uint32_t value) {
  // Ones in the upper half clear change bits. This comes first so that a change caused by the same
  // write survives it.
  uint32_t v = r->HcRhPortStatus[port] & ~(value & 0xFFFF0000u);
  if (value & (1u << 0)) v &= ~(1u << 1);
  if ((value & (1u << 1)) && (v & 1u)) v |= 1u << 1;
  if (value & (1u << 8)) v |= 1u << 8;
  if (value & (1u << 9)) v &= ~(1u << 8);
  // A port reset finishes within the write: a connected port is enabled at once and the change is
  // signalled, so the guest never sees a reset in progress.
  if (value & (1u << 4)) {
    if (v & 1u) v |= 1u << 1;
    v |= 1u << 20;
    r->HcInterruptStatus |= Ohci::kRhsc;
  }
  r->HcRhPortStatus[port] = v;
}

}  // namespace

OhciHostOps ohci_default_host_ops() {
  OhciHostOps o;
  o.ram_size = default_ram_size;
  o.contig_high_water = contig_high_water;
  o.image_range = default_image_range;
  o.call_isr = ohci_call_isr;
  return o;
}

// Controller 0 is active unless the switch text is exactly "1". A first port of -1 means that none
// was set and leaves the choice to pass_start_locked().
OhciConfig ohci_config_from_switches() {
  OhciConfig c;
  c.trace = env_set(EnvSwitch::kUsbTrace);
  const char* hc = env_text(EnvSwitch::kUsbHc);
  c.active = hc != nullptr && std::strcmp(hc, "1") == 0 ? 1 : 0;
  c.wanted = static_cast<int>(env_int(EnvSwitch::kUsbPads));
  c.ndp = static_cast<int>(env_int(EnvSwitch::kUsbNdp));
  c.first_port = env_set(EnvSwitch::kUsbPort) ? static_cast<int>(env_int(EnvSwitch::kUsbPort)) : -1;
  c.stats = env_set(EnvSwitch::kUsbStats);
  c.hotplug = env_flag(EnvSwitch::kUsbHotplug);
  c.rumble = env_flag(EnvSwitch::kRumble);
  c.input_diag = env_set(EnvSwitch::kInputDiag);
  c.keyboard = env_set(EnvSwitch::kKeyboard);
  c.pad_script = pad_script_config_from_switches();
  return c;
}

// The caller owns the result and releases it with ohci_destroy(); it takes effect for the register
// and pass code only after ohci_set_current().
OhciDevice* ohci_create(const OhciConfig& config, const OhciHostOps& ops) {
  auto* d = new OhciDevice;
  d->config = config;
  d->config.active &= 1;
  // There must be at least as many ports as wanted pads, or two pads would share a port when the
  // port number wraps. It is settled before the resets below, which write the count into the
  // registers.
  if (d->config.ndp < d->config.wanted) d->config.ndp = d->config.wanted;
  d->ops = ops;
  d->xid.script.config = config.pad_script;
  ohci_controller_reset(&d->hc[0], kOhciBase0, 0, d->config.ndp);
  ohci_controller_reset(&d->hc[1], kOhciBase1, 1, d->config.ndp);
  return d;
}

void ohci_destroy(OhciDevice* device) {
  if (device == nullptr) return;
  OhciDevice* expected = device;
  // Clears the current pointer only if it still names this device, so destroying an old device
  // does not disturb a newer current one.
  s_current.compare_exchange_strong(expected, nullptr);
  delete device;
}

// The release store pairs with the acquire loads, so a thread that sees the pointer also sees the
// device fully built.
void ohci_set_current(OhciDevice* device) { s_current.store(device, std::memory_order_release); }
OhciDevice* ohci_current() { return s_current.load(std::memory_order_acquire); }

OhciHostOps& ohci_host_ops() { return dev().ops; }

uint64_t ohci_tick_ms() {
  OhciDevice* d = ohci_current();
  return d != nullptr && d->ops.tick_ms != nullptr ? d->ops.tick_ms() : 0;
}

OhciController* ohci_controller(int index) { return &dev().hc[index & 1]; }

// Compares the page of the address with the two register bases; null for any other address or with
// no current device.
OhciController* ohci_controller_at(uint32_t guest) {
  OhciDevice* d = ohci_current();
  if (d == nullptr) return nullptr;
  if ((guest & ~(kOhciPageSize - 1)) == kOhciBase0) return &d->hc[0];
  if ((guest & ~(kOhciPageSize - 1)) == kOhciBase1) return &d->hc[1];
  return nullptr;
}

void ohci_controller_reset(OhciController* r, uint32_t base, uint32_t index, int ndp) {
  Hold hold(r->lock);
  // Assigns just the register part of the record: the mutex lies outside it and is held at this
  // moment.
  static_cast<OhciRegisters&>(*r) = OhciRegisters{};
  r->base = base;
  r->index = index;
  r->HcRevision = 0x10;
  r->HcFmInterval = 0x27782EDF;
  r->HcPeriodicStart = 0x3E67;
  r->HcLSThreshold = 0x628;
  // The low byte holds the port count, so four ports give 0x204.
  r->HcRhDescriptorA = static_cast<uint32_t>(ndp) | 0x200;
  for (int i = 0; i < 4; ++i) r->HcRhPortStatus[i] = i < ndp ? 0x100 : 0;
}

const OhciConfig& ohci_config() { return dev().config; }
XidState& ohci_xid() { return dev().xid; }
PadFeed& ohci_pad_feed() { return dev().feed; }

bool ohci_enabled() {
  OhciDevice* d = ohci_current();
  return d != nullptr && d->enabled.load();
}
void ohci_set_enabled(bool on) { dev().enabled.store(on); }
bool ohci_trace() {
  OhciDevice* d = ohci_current();
  return d != nullptr && d->config.trace;
}
int ohci_active_index() { return dev().config.active; }
int ohci_ndp() { return dev().config.ndp; }
int ohci_wanted_pads() { return dev().config.wanted; }
int ohci_attached_pads() { return dev().attached; }

namespace {

// The caller holds the controller's lock. Offsets without a register read as 0, and a narrow read
// takes its bytes out of the aligned word: size 1 at offset 0x49 gives bits 8 to 15 of the word at
// 0x48.
uint32_t reg_read_locked(OhciController* r, uint32_t offset, unsigned size) {
  const uint32_t* slot = reg_slot(r, offset & ~3u);
  uint32_t v = slot != nullptr ? *slot : 0;
  const uint32_t reads = ++r->reads;
  // Frame number and time remaining are derived from the read count, so a guest loop that polls
  // them sees them move even between passes. The number rises once in 8 reads: the 16th read gives
  // 2. The stored HcFmNumber goes to the guest through the HCCA instead.
  if ((offset & ~3u) == Ohci::kFmNumber) v = (reads >> 3) & 0xFFFF;
  if ((offset & ~3u) == Ohci::kFmRemaining) v = (reads * 977) & 0x3FFF;
  if (size == 1) v = (v >> (8 * (offset & 3))) & 0xFF;
  if (size == 2) v = (v >> (8 * (offset & 3))) & 0xFFFF;
  if (dev().config.trace && dev().reads_logged.fetch_add(1) < 600) {
    std::fprintf(stderr, "  [OHCI%d] read  +0x%02X = %08X\n", static_cast<int>(r->index), offset,
                 v);
  }
  return v;
}

void reg_write_locked(OhciController* r, uint32_t offset, uint32_t value, unsigned size) {
  ++r->writes;
  if (dev().config.trace && dev().writes_logged.fetch_add(1) < 600) {
    std::fprintf(stderr, "  [OHCI%d] write +0x%02X = %08X\n", static_cast<int>(r->index), offset,
                 value);
  }
  const uint32_t reg = offset & ~3u;
  uint32_t* slot = reg_slot(r, reg);
  if (slot == nullptr) return;
  switch (reg) {
    case Ohci::kRevision:
    case Ohci::kFmRemaining:
    case Ohci::kFmNumber:
      return;
    // Command bits are only set by the guest, never cleared by writing 0. A controller reset
    // completes at once: its own bit drops, interrupts are cleared, and the functional state
    // leaves operational, so passes stop until the guest writes HcControl again.
    case Ohci::kCommandStatus:
      r->HcCommandStatus |= value;
      if (value & Ohci::kHcr) {
        r->HcCommandStatus &= ~Ohci::kHcr;
        r->HcControl &= ~Ohci::kHcfsMask;
        r->HcInterruptStatus = 0;
        r->HcInterruptEnable = 0;
      }
      return;
    case Ohci::kInterruptStatus:
      // Acknowledging the done list empties both copies of its head. The test needs the old
      // status, so it must precede the clearing below; once the bit is clear, pass_frame_locked()
      // may walk the lists again.
      if ((value & Ohci::kWdh) && (r->HcInterruptStatus & Ohci::kWdh)) {
        if (r->HcHCCA != 0) ohci_bus_write32(r->HcHCCA + 0x84, 0);
        r->HcDoneHead = 0;
      }
      r->HcInterruptStatus &= ~value;
      // Counts each write to this register, whatever its value; ohci_pass() compares the count to
      // notice a guest that has stopped answering.
      ++r->ack_count;
      return;
    case Ohci::kInterruptEnable:
      r->HcInterruptEnable |= value;
      return;
    case Ohci::kInterruptDisable:
      r->HcInterruptEnable &= ~value;
      return;
    // The port count in the low byte is read-only: with 0x204 stored, writing 0x1300 gives 0x1304.
    case Ohci::kRhDescriptorA:
      r->HcRhDescriptorA = (r->HcRhDescriptorA & 0xFF) | (value & 0xFFFFFF00u);
      return;
    default:
      break;
  }
  // reg_slot() has already refused anything above 0x60, which keeps the port index within the four
  // port registers.
  if (reg >= Ohci::kRhPortStatus1) {
    write_port_status(r, static_cast<int>((reg - Ohci::kRhPortStatus1) / 4), value);
    return;
  }
  if (size == 1 || size == 2) {
    const uint32_t shift = 8 * (offset & 3);
    const uint32_t mask = (size == 1 ? 0xFFu : 0xFFFFu) << shift;
    *slot = (*slot & ~mask) | ((value << shift) & mask);
  } else {
    *slot = value;
  }
}

}  // namespace

uint32_t ohci_reg_read(OhciController* r, uint32_t offset, unsigned size) {
  Hold hold(r->lock);
  return reg_read_locked(r, offset, size);
}

void ohci_reg_write(OhciController* r, uint32_t offset, uint32_t value, unsigned size) {
  Hold hold(r->lock);
  reg_write_locked(r, offset, value, size);
}

// Takes no lock, unlike ohci_reg_read(): the caller must already hold the one of this record. An
// 8-byte read is two register reads, low word first, and so counts twice.
uint64_t ohci_mmio_read(void* record, uint32_t offset, unsigned size) {
  auto* r = static_cast<OhciController*>(record);
  if (size == 8) {
    const uint64_t lo = reg_read_locked(r, offset, 4);
    const uint64_t hi = reg_read_locked(r, offset + 4, 4);
    return lo | (hi << 32);
  }
  return reg_read_locked(r, offset, size);
}

void ohci_mmio_write(void* record, uint32_t offset, uint64_t value, unsigned size) {
  auto* r = static_cast<OhciController*>(record);
  if (size == 8) {
    reg_write_locked(r, offset, static_cast<uint32_t>(value), 4);
    reg_write_locked(r, offset + 4, static_cast<uint32_t>(value >> 32), 4);
    return;
  }
  reg_write_locked(r, offset, static_cast<uint32_t>(value), size);
}

// --- guest bus addresses
// ---------------------------------------------------------------------------

namespace {

// The bus functions with the device's services loaded once: a pass reads thousands of words.
uint32_t bus_to_guest(const OhciHostOps& ops, uint32_t bus) {
  // Bus addresses from 64 MB up to 128 MB are an alias of the first 64 MB. Example: 0x4012000
  // folds to 0x12000 and, if that is outside the image and below the high-water mark, becomes
  // guest address 0x80012000.
  if (bus >= 0x4000000 && bus < 0x8000000) bus -= 0x4000000;
  uint32_t lo = 0, hi = 0;
  if (ops.image_range != nullptr) ops.image_range(&lo, &hi);
  const uint32_t high_water = ops.contig_high_water != nullptr ? ops.contig_high_water() : 0;
  // Image addresses, zero and anything at or above the high-water mark stay as they are. With no
  // high-water service the mark is 0, so no address is moved.
  if ((bus >= lo && bus < hi) || bus == 0 || bus >= high_water) return bus;
  return bus + 0x80000000u;
}

bool bus_range_ok(const OhciHostOps& ops, uint32_t a, uint32_t n) {
  const uint64_t ram = ops.ram_size != nullptr ? ops.ram_size() : 0;
  if (a == 0 || ram == 0) return false;
  // In 64 bits: a range near the top of the address space must not wrap past zero.
  const uint64_t end = static_cast<uint64_t>(a) + n;
  // A range that starts in the upper window must also end in it: 16 bytes at 0x83FFFFF8 would end
  // at 0x84000008 and are refused.
  if (a >= 0x80000000u && a < 0x84000000u) return end <= 0x84000000u;
  return end <= ram;
}

// Translates first and checks the translated range; callers get null for a refused range and must
// test for it.
uint8_t* bus_ptr(const OhciHostOps& ops, uint32_t bus, uint32_t n) {
  const uint32_t g = bus_to_guest(ops, bus);
  if (!bus_range_ok(ops, g, n) || guest_base == nullptr) return nullptr;
  return guest_base + g;
}

}  // namespace

uint32_t ohci_bus_to_guest(uint32_t bus) { return bus_to_guest(dev().ops, bus); }

bool ohci_bus_range_ok(uint32_t a, uint32_t n) { return bus_range_ok(dev().ops, a, n); }

uint8_t* ohci_bus_ptr(uint32_t bus, uint32_t n) { return bus_ptr(dev().ops, bus, n); }

// An address outside guest memory reads as 0, which the list code takes as the end of a list;
// ohci_bus_write32() drops such a write.
uint32_t ohci_bus_read32(uint32_t bus) {
  const uint8_t* p = ohci_bus_ptr(bus, 4);
  if (p == nullptr) return 0;
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void ohci_bus_write32(uint32_t bus, uint32_t value) {
  uint8_t* p = ohci_bus_ptr(bus, 4);
  if (p != nullptr) std::memcpy(p, &value, 4);
}

// --- lists
// -------------------------------------------------------------------------------------------

int ohci_walk_ed_list(OhciController* r, uint32_t first_ed, uint32_t* done) {
  // An endpoint descriptor is four words: info, tail, head, next. Finished transfers are put in
  // front of the caller's done list, so several walks can share one list; the result is how many
  // were retired here.
  int retired = 0;
  uint32_t ed = first_ed;
  // The limit ends a walk over a list that links back to itself. A next pointer of 0 ends it
  // through the range check.
  for (int count = 0; count < 64; ++count) {
    if (!ohci_bus_range_ok(ohci_bus_to_guest(ed), 16)) break;
    const uint32_t info = ohci_bus_read32(ed);
    const uint32_t tail = ohci_bus_read32(ed + 4);
    uint32_t head = ohci_bus_read32(ed + 8);
    const uint32_t next = ohci_bus_read32(ed + 12);
    if (dev().config.trace && dev().eds_logged.fetch_add(1) < 60) {
      std::fprintf(stderr, "  [OHCI%d] ED %08X info=%08X head=%08X tail=%08X next=%08X\n",
                   static_cast<int>(r->index), ed, info, head, tail & ~0xFu, next);
    }
    // An endpoint marked to be skipped (bit 14) or halted (bit 0 of head) keeps its transfers
    // queued.
    if ((info & (1u << 14)) == 0 && (head & 1u) == 0) {
      int taken = 0;
      // Head equal to tail means an empty queue; the descriptor at the tail is a placeholder and
      // is not processed. The low four bits are flags and stay out of the comparison.
      while ((head & ~0xFu) != (tail & ~0xFu) && taken < 64) {
        const uint32_t td = head & ~0xFu;
        if (!ohci_bus_range_ok(ohci_bus_to_guest(td), 16)) break;
        // Read before the link word is reused for the done list below; afterwards the rest of the
        // queue could not be found.
        const uint32_t next_td = ohci_bus_read32(td + 8);
        const uint32_t cc = ohci_process_td(r, info, td);
        // The condition code goes into the top four bits; the other 28 are read again here, after
        // the transfer was processed.
        ohci_bus_write32(td, (cc << 28) | (ohci_bus_read32(td) & 0x0FFFFFFFu));
        // The newest transfer points to the one before it: if A and then B finish, the list reads
        // B, A, end.
        ohci_bus_write32(td + 8, *done);
        *done = td;
        // Bit 1 of the head, the data toggle carry, must survive the step to the next transfer.
        head = (head & 2u) | (next_td & ~0xFu);
        ++taken;
        ++retired;
        // A failed transfer still leaves the queue, but the endpoint halts and is passed over
        // until the guest clears bit 0 of its head.
        if (cc != 0) {
          head |= 1u;
          break;
        }
      }
    }
    ohci_bus_write32(ed + 8, head);
    ed = next & ~0xFu;
  }
  return retired;
}

int ohci_walk_periodic(OhciController* r, uint32_t* done) {
  int total = 0;
  if (r->HcHCCA == 0) return 0;
  // All 32 interrupt slots are walked in one pass, so an endpoint linked from several slots is
  // visited several times. A retired transfer is not repeated, since the head written back has
  // moved past it.
  for (uint32_t slot = 0; slot < 32; ++slot) {
    const uint32_t head = ohci_bus_read32(r->HcHCCA + 4 * slot) & ~0xFu;
    if (head == 0) continue;
    if (!r->periodic_logged) {
      r->periodic_logged = 1;
      std::fprintf(stderr, "  [OHCI%d] periodic slot %u -> ED %08X info=%08X\n",
                   static_cast<int>(r->index), slot, head, ohci_bus_read32(head));
    }
    total += ohci_walk_ed_list(r, head, done);
  }
  OhciDevice& d = dev();
  d.periodic_total += static_cast<unsigned long>(total);
  const uint64_t now = now_ms();
  if (d.config.stats && now - d.stats_last > 4999) {
    d.stats_last = now;
    const XidStats x = xid_stats();
    std::fprintf(stderr,
                 "  [OHCI%d] stats: %u periodic transfers; reports %lu setups %lu out0 %lu outN "
                 "%lu; ctl=%08X ien=%08X ists=%08X irql-depth=%d",
                 static_cast<int>(r->index), static_cast<unsigned>(d.periodic_total), x.reports,
                 x.setups, x.out0, x.out_n, r->HcControl, r->HcInterruptEnable,
                 r->HcInterruptStatus, irql_raised_thread_count());
    std::fprintf(stderr, " cmd=%08X ctlhead=%08X", r->HcCommandStatus, r->HcControlHeadED);
    uint32_t ed = r->HcControlHeadED & ~0xFu;
    for (int i = 0; i < 4 && ohci_bus_range_ok(ohci_bus_to_guest(ed), 16); ++i) {
      std::fprintf(stderr, " [cED %08X info=%08X head=%08X tail=%08X]", ed, ohci_bus_read32(ed),
                   ohci_bus_read32(ed + 8), ohci_bus_read32(ed + 4));
      ed = ohci_bus_read32(ed + 12) & ~0xFu;
    }
    // Slots usually share endpoints, so those already printed are remembered and at most 8
    // different ones are listed. Endpoints whose address and endpoint number are both 0 are left
    // out.
    uint32_t seen[8];
    int n = 0;
    for (uint32_t slot = 0; slot < 32 && n < 8; ++slot) {
      uint32_t e = ohci_bus_read32(r->HcHCCA + 4 * slot) & ~0xFu;
      for (int hops = 0; hops < 64 && n < 8 && ohci_bus_range_ok(ohci_bus_to_guest(e), 16);
           ++hops) {
        const uint32_t info = ohci_bus_read32(e);
        bool known = false;
        for (int k = 0; k < n; ++k) known = known || seen[k] == e;
        if (!known && (info & 0x7FF) != 0) {
          seen[n++] = e;
          std::fprintf(stderr, " | ED %08X info=%08X head=%08X tail=%08X", e, info,
                       ohci_bus_read32(e + 8), ohci_bus_read32(e + 4));
        }
        e = ohci_bus_read32(e + 12) & ~0xFu;
      }
    }
    std::fprintf(stderr, "\n");
    if (irql_any_thread_raised()) irql_hold_report();
  }
  return total;
}

namespace {

// The lock is held by the caller. The status bit set here blocks the next list walk, so this head
// cannot be overwritten before the guest has taken it.
void post_done_head_locked(OhciController* r, uint32_t done) {
  if (r->HcHCCA != 0) ohci_bus_write32(r->HcHCCA + 0x84, done);
  r->HcInterruptStatus |= Ohci::kWdh;
  r->HcDoneHead = done;
}

void connect_port_locked(OhciController* r, int port) {
  // Sets the connected bit and its change bit together; the guest looks for the change when the
  // root hub interrupt reaches it.
  r->HcRhPortStatus[port & 3] |= 0x10001;
  r->HcInterruptStatus |= Ohci::kRhsc;
}

}  // namespace

void ohci_post_done_head(OhciController* r, uint32_t done) {
  Hold hold(r->lock);
  post_done_head_locked(r, done);
}

// Returns -2 when the guest has masked these bits, -1 when no routine can be called, 0 when the
// routine declined the interrupt and another value when it claimed it. The bits stay in the status
// register in each case.
int ohci_raise(OhciController* r, uint32_t bits) {
  {
    Hold hold(r->lock);
    r->HcInterruptStatus |= bits;
    if ((r->HcInterruptEnable & Ohci::kMie) == 0 || (bits & r->HcInterruptEnable) == 0) return -2;
  }
  // The lock is free from here on: the guest routine reads and writes these registers, and taking
  // the same mutex again would deadlock.
  OhciDevice& d = dev();
  d.isr_index.store(static_cast<int>(r->index));
  const int rc = d.ops.call_isr != nullptr ? d.ops.call_isr(static_cast<int>(r->index)) : -1;
  if ((d.config.trace || rc >= 0) && d.raises_logged.fetch_add(1) < 20) {
    std::fprintf(stderr, "  [OHCI%d] raised %08X -> ISR %s\n", static_cast<int>(r->index), bits,
                 rc < 0    ? "not callable"
                 : rc != 0 ? "claimed it"
                           : "declined it");
  }
  return rc;
}

int ohci_run_isr(int index) {
  const uint32_t object = interrupt_object_for_vector(kOhciVector);
  if (object == 0) return -1;
  const uint32_t routine = ld32(object + kKInterruptRoutine);
  if (routine == 0) return -1;
  if (guest_routine_resolve(routine) == nullptr) {
    std::fprintf(stderr, "  [OHCI%d] ISR 0x%08X has no translation\n", index, routine);
    return -1;
  }
  return interrupt_call_isr(kOhciVector);
}

void ohci_irq_runner() {
  OhciDevice* d = ohci_current();
  // A runner gets no argument, so the controller is taken from the index ohci_pass() stored before
  // posting.
  if (d != nullptr) ohci_run_isr(d->isr_index.load());
}

int ohci_call_isr(int index) {
  if (interrupt_object_for_vector(kOhciVector) == 0) return -1;
  const int slot = irq_stack_slot_acquire();
  if (slot < 0) {
    std::fprintf(stderr, "  [OHCI%d] no worker stack for the ISR\n", index);
    return -1;
  }
  // The routine runs on an interrupt stack of its own, never on a stack a guest thread uses.
  GuestContext& c = guest_ctx();
  // Saved before the stack pointer and the other registers are replaced. The way back runs in
  // reverse: registers restored first, the stack slot released last, when nothing points into it
  // any more.
  const GuestRegisters saved = GuestRegisters::save(c);
  c.g_esp = irq_stack_slot_esp(slot);
  c.g_edi = c.g_esi = c.g_ebx = c.g_edx = c.g_ecx = c.g_eax = 0;
  const int taken = kernel_enter_guest_call();
  const int rc = ohci_run_isr(index);
  kernel_leave_guest_call(taken);
  saved.restore(c);
  irq_stack_slot_release(slot);
  return rc;
}

// --- ports and pads
// -----------------------------------------------------------------------------------

void ohci_connect_port(OhciController* r, int port) {
  Hold hold(r->lock);
  connect_port_locked(r, port);
}

int ohci_find_pad(uint32_t address) {
  const OhciDevice& d = dev();
  // While pad 0 is unplugged the search starts at pad 1, so its address answers nothing; -1 means
  // no pad has the address.
  for (int pad = d.unplugged ? 1 : 0; pad < d.attached; ++pad) {
    if (xid_pad_address(pad) == (address & 0x7F)) return pad;
  }
  return -1;
}

// Called without the register lock, which it takes itself. It handles the single-pad setup: pad 0
// leaves when its controller disappears and returns with a controller or with new mouse or
// keyboard input.
void ohci_hotplug_check(OhciController* r, int port) {
  OhciDevice& d = dev();
  if (d.config.wanted != 1 || !d.config.hotplug) return;
  // The host pads are asked without the register lock; only the port's change takes it.
  const bool present = pad_host_present(0);
  if (d.unplugged) {
    // If the count was 120 at unplugging, the next input that changes it to 121 plugs the pad in
    // again, provided the capture is running.
    const bool back = present || (mkb_start() == 1 && mkb_activity_count() != d.unplug_activity);
    if (!back) return;
    ohci_connect_port(r, port);
    d.unplugged = false;
    d.controller_seen = present;
    std::fprintf(stderr, "  [OHCI0] pad plugged back in on port %u (%s)\n",
                 static_cast<unsigned>(port + 1), present ? "controller" : "keyboard");
    return;
  }
  if (present) {
    d.controller_seen = true;
    return;
  }
  if (!d.controller_seen || !xid_pad_configured(0)) return;
  // With the capture running and no XInput controller connected, the pad stays plugged in for the
  // mouse and keyboard.
  if (mkb_start() == 1 && xinput_none_connected()) return;
  // The pad's address, configuration and half-finished transfer state are dropped before the guest
  // hears of the removal, so that a later arrival is enumerated from the start.
  xid_pad_forget(0);
  XidPadDevice& p = xid_pad(0);
  p.in_length = -1;
  p.in_offset = 0;
  p.setup_valid = false;
  d.unplugged = true;
  d.controller_seen = false;
  d.unplug_activity = mkb_activity_count();
  {
    Hold hold(r->lock);
    uint32_t& status = r->HcRhPortStatus[port & 3];
    // Clears connected and enabled and sets the connect-change bit: 0x103 becomes 0x10100.
    status = (status & ~3u) | 0x10000;
    r->HcInterruptStatus |= Ohci::kRhsc;
  }
  std::fprintf(stderr, "  [OHCI0] controller gone: pad unplugged from port %u\n",
               static_cast<unsigned>(port + 1));
}

// --- the controller thread's pass
// ----------------------------------------------------------------------

namespace {

// The pass's start, under the lock: false when the controller is not running (not started by the
// title, or its master interrupt enable is clear), else the first pad's arrival and the further
// pads' arrivals.
bool pass_start_locked(OhciDevice& d, OhciController* r, PassState& ps) {
  if ((r->HcControl & Ohci::kHcfsMask) != Ohci::kHcfsOperational) {
    // The title has not started the controller (or reset it): keep waiting, for the whole run.
    ps.waited_ms += 20;
    return false;
  }
  if ((r->HcInterruptEnable & Ohci::kMie) == 0) return false;
  if (!ps.arrived) {
    // The first pad waits until the guest listens for root hub changes. The pass goes on
    // meanwhile, so frames and lists still run.
    if ((r->HcInterruptEnable & Ohci::kRhsc) == 0) return true;
    const int ndp = d.config.ndp;
    // With no port configured, four ports give index 2 and fewer give index 0. The clamps below
    // keep a configured port in range: 3 with two ports becomes 1.
    ps.first_port = d.config.first_port >= 0 ? d.config.first_port : ndp < 4 ? 0 : 2;
    if (ps.first_port > ndp - 1) ps.first_port = ndp - 1;
    if (ps.first_port < 0) ps.first_port = 0;
    d.attached = 1;
    connect_port_locked(r, ps.first_port);
    ps.arrived = true;
    std::fprintf(stderr, "  [OHCI0] operational after %u ms; device arriving on port %u\n",
                 ps.waited_ms, static_cast<unsigned>(ps.first_port + 1));
    return true;
  }
  if (d.attached < d.config.wanted) {
    // Pads arrive one at a time: the next waits until the previous one has been found configured
    // in 51 passes.
    if (xid_pad_configured(d.attached - 1)) ++ps.configured_passes;
    if (ps.configured_passes > 50) {
      const int n = d.attached;
      // Counts on from the first port and wraps: first port 2 of 4 puts the pads on 2, 3, 0, 1.
      // The port count is not 0 here, as it is at least the number of wanted pads.
      const int port = (ps.first_port + n) % d.config.ndp;
      connect_port_locked(r, port);
      std::fprintf(stderr, "  [OHCI0] pad %d arriving on port %u%c", n + 1,
                   static_cast<unsigned>(port + 1), '\n');
      ++d.attached;
      ps.configured_passes = 0;
    }
  }
  return true;
}

// The frame counter and, when the title has taken the last done list, the list walks and the
// new done list, under the lock: the interrupt bits pending delivery.
uint32_t pass_frame_locked(OhciController* r) {
  r->HcFmNumber = (r->HcFmNumber + 4) & 0xFFFF;
  if (r->HcHCCA != 0) ohci_bus_write32(r->HcHCCA + 0x80, r->HcFmNumber);
  r->HcInterruptStatus |= Ohci::kSf;
  // No list is walked while the guest still has a done list to acknowledge. Frames go on counting,
  // and the queued transfers wait.
  if ((r->HcInterruptStatus & Ohci::kWdh) == 0) {
    uint32_t done = 0;
    int retired = 0;
    if (r->HcControl & Ohci::kPle) {
      if (!r->periodic_enabled_logged) {
        r->periodic_enabled_logged = 1;
        std::fprintf(stderr, "  [OHCI%d] periodic list enabled (HcControl=%08X HCCA=%08X)\n",
                     static_cast<int>(r->index), r->HcControl, r->HcHCCA);
      }
      retired += ohci_walk_periodic(r, &done);
    }
    if ((r->HcControl & Ohci::kBle) &&
        ohci_bus_range_ok(ohci_bus_to_guest(r->HcBulkHeadED & ~0xFu), 16)) {
      const int n = ohci_walk_ed_list(r, r->HcBulkHeadED & ~0xFu, &done);
      // The filled bit is no condition for the walk; it is cleared once something was retired. The
      // control list below works the same way.
      if (n > 0) r->HcCommandStatus &= ~Ohci::kBlf;
      retired += n;
    }
    if ((r->HcControl & Ohci::kCle) &&
        ohci_bus_range_ok(ohci_bus_to_guest(r->HcControlHeadED & ~0xFu), 16)) {
      const int n = ohci_walk_ed_list(r, r->HcControlHeadED & ~0xFu, &done);
      if (n > 0) r->HcCommandStatus &= ~Ohci::kClf;
      retired += n;
    }
    // With nothing retired the done bit stays clear, so the next pass walks the lists again.
    if (retired > 0) post_done_head_locked(r, done);
  }
  // Keeps the seven event bits that are both enabled and raised: enable 0x80000042 with status
  // 0x06 gives 0x02.
  return r->HcInterruptEnable & r->HcInterruptStatus & 0x7F;
}

}  // namespace

void ohci_pass() {
  OhciDevice& d = dev();
  OhciController* r = &d.hc[d.config.active];
  PassState& ps = d.pass;
  bool arrived_before = false;
  {
    Hold hold(r->lock);
    // Noted before the pass start may connect the first pad, so the hot-plug check begins one pass
    // after the arrival.
    arrived_before = ps.arrived;
    if (!pass_start_locked(d, r, ps)) return;
  }
  if (arrived_before) ohci_hotplug_check(r, ps.first_port);
  uint32_t pending = 0, acks = 0;
  {
    Hold hold(r->lock);
    pending = pass_frame_locked(r);
    // Taken under the same lock as the pending bits, so the two belong to the same moment for the
    // acknowledgement watch.
    acks = r->ack_count;
  }
  if (pending == 0) return;
  irq_set_source_runner(kIrqUsb, ohci_irq_runner);
  d.isr_index.store(static_cast<int>(r->index));
  bool held = false;
  if (irq_safe_points_enabled()) {
    // On 0 the delivery is left to the registered runner. On 1 this thread holds the gate and must
    // leave it at the end; on 2 it delivers without the gate, and that is noted.
    const int rc = irq_post(kIrqUsb);
    if (rc == 0) return;
    if (rc == 1) held = true;
    if (rc == 2) irq_note_ungated(kIrqUsb);
  } else {
    bool may = false;
    if (gate_enabled()) {
      may = gate_try_enter_if_enabled() != 0;
      held = may;
    } else {
      may = !irql_any_thread_raised();
    }
    if (!may) {
      // Up to 500 passes in a row may be put off; the next one delivers regardless, since a guest
      // that never lowers its level would otherwise get no more input.
      if (++ps.held_off <= 500) {
        if (!ps.held_off_logged) {
          ps.held_off_logged = true;
          std::fprintf(stderr, "  [OHCI%d] irq held off by guest IRQL (depth %d, status=0x%02X)\n",
                       static_cast<int>(r->index), irql_raised_thread_count(), pending);
        }
        return;
      }
      if (!ps.forced_logged) {
        ps.forced_logged = true;
        std::fprintf(stderr, "  [OHCI%d] guest IRQL never dropped (depth %d); delivering anyway\n",
                     static_cast<int>(r->index), irql_raised_thread_count());
      }
      irq_note_ungated(kIrqUsb);
    }
    ps.held_off = 0;
  }
  // Acknowledgement watch: a status nobody acknowledges is reported once; the thread goes on
  // delivering, so the pads keep working when the title comes back to it.
  if (ps.has_last && pending == ps.last_pending && acks == ps.last_ack) {
    if (++ps.unacknowledged > 200 && !ps.unack_logged) {
      ps.unack_logged = true;
      std::fprintf(stderr,
                   "  [OHCI%d] status %08X delivered 200 times with no acknowledgement; still "
                   "delivering\n",
                   static_cast<int>(r->index), pending);
    }
  } else {
    ps.has_last = true;
    ps.last_pending = pending;
    ps.last_ack = acks;
    ps.unacknowledged = 0;
  }
  ohci_raise(r, pending);
  // Left only if entered above, and only after the guest routine has returned.
  if (held) gate_leave_after_guest_call();
}
