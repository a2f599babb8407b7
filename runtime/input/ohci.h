// The console's two OHCI 1.0 USB host controllers, whose registers the title's USB stack programs
// through trapped register pages (guest 0xFED00000 and 0xFED08000) and whose transfer descriptors
// it exchanges in guest memory. One controller thread plays the hardware: every 4 ms it advances
// the frame counter, connects the emulated gamepads to root-hub ports, walks the periodic, control
// and bulk lists, retires transfer descriptors onto the done queue and raises the controller's
// interrupt into the title's interrupt routine (interrupt source 2, vector 1).
//
// The model here is portable: register semantics, the bus-address view of guest memory, the list
// walks, hot-plug and one pass of the controller thread. The Windows side traps the pages, runs
// the thread and decodes the faulting instructions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "runtime/input/pad_feed.h"
#include "runtime/input/pad_script.h"

inline constexpr uint32_t kOhciBase0 = 0xFED00000;
inline constexpr uint32_t kOhciBase1 = 0xFED08000;
inline constexpr uint32_t kOhciPageSize = 0x1000;
inline constexpr uint32_t kOhciVector = 1;

// Register offsets and bits.
namespace Ohci {
inline constexpr uint32_t kRevision = 0x00, kControl = 0x04, kCommandStatus = 0x08,
                          kInterruptStatus = 0x0C, kInterruptEnable = 0x10,
                          kInterruptDisable = 0x14, kHcca = 0x18, kPeriodCurrentEd = 0x1C,
                          kControlHeadEd = 0x20, kControlCurrentEd = 0x24, kBulkHeadEd = 0x28,
                          kBulkCurrentEd = 0x2C, kDoneHead = 0x30, kFmInterval = 0x34,
                          kFmRemaining = 0x38, kFmNumber = 0x3C, kPeriodicStart = 0x40,
                          kLsThreshold = 0x44, kRhDescriptorA = 0x48, kRhDescriptorB = 0x4C,
                          kRhStatus = 0x50, kRhPortStatus1 = 0x54;
inline constexpr uint32_t kHcfsMask = 0xC0, kHcfsOperational = 0x80;
inline constexpr uint32_t kPle = 1u << 2, kCle = 1u << 4, kBle = 1u << 5;
inline constexpr uint32_t kHcr = 1u << 0, kClf = 1u << 1, kBlf = 1u << 2;
inline constexpr uint32_t kWdh = 1u << 1, kSf = 1u << 2, kRhsc = 1u << 6;
inline constexpr uint32_t kMie = 1u << 31;
}  // namespace Ohci

// One controller's register file and counters.
struct OhciRegisters {
  uint32_t base;
  uint32_t HcRevision, HcControl, HcCommandStatus, HcInterruptStatus, HcInterruptEnable,
      HcInterruptDisable, HcHCCA, HcPeriodCurrentED, HcControlHeadED, HcControlCurrentED,
      HcBulkHeadED, HcBulkCurrentED, HcDoneHead, HcFmInterval, HcFmRemaining, HcFmNumber,
      HcPeriodicStart, HcLSThreshold, HcRhDescriptorA, HcRhDescriptorB, HcRhStatus;
  uint32_t HcRhPortStatus[4];
  uint32_t reads, writes, undecoded, index, periodic_logged, periodic_enabled_logged, ack_count;
};
static_assert(sizeof(OhciRegisters) == 33 * 4, "33 words");

// The register file under its lock. Two threads read and rewrite the registers: the guest thread
// whose access to the register page trapped (holding the lock for the whole faulting instruction,
// so a read-modify-write instruction is one access) and the controller thread (holding it for each
// step of its pass). Without it the title's write-1-to-clear of a status bit and the thread's
// setting of another could each undo the other: a done list posted just then would never be
// announced and be overwritten by the next one. base and index never change after the reset.
// The lock is never held across a call of the title's interrupt routine, which accesses the
// registers itself.
struct OhciController : OhciRegisters {
  std::mutex lock;
};

// What the model asks of the rest of the runtime (ohci_default_host_ops() gives the real
// services; tests build a device with their own).
struct OhciHostOps {
  uint32_t (*ram_size)() = nullptr;           // 0 while unknown
  uint32_t (*contig_high_water)() = nullptr;  // bus addresses below it lie in the window
  void (*image_range)(uint32_t* lo, uint32_t* hi) = nullptr;
  // Runs the title's interrupt routine for the controller: -1 not callable, 0 declined, 1 claimed.
  int (*call_isr)(int controller) = nullptr;
  uint64_t (*tick_ms)() = nullptr;
};
OhciHostOps ohci_default_host_ops();

// The switches of the controllers, read once when the device is created.
struct OhciConfig {
  bool trace = false;    // print the first register accesses, EDs and raises
  int active = 0;        // the controller the thread serves (0 or 1)
  int wanted = 1;        // emulated gamepads
  int ndp = 4;           // root-hub ports (raised to the number of gamepads)
  int first_port = -1;   // port (from 0) of the first gamepad; -1: port 3 with 4 ports, else 1
  bool stats = false;    // transfer statistics every 5 s
  bool hotplug = true;   // pad 0 follows the host controller's presence
  bool rumble = true;    // the title's rumble reports reach the host pad
  bool input_diag = false;  // a line of the pad state each second
  bool keyboard = false;    // the window keyboard switch, as the diagnostic line shows it
  PadScriptConfig pad_script;  // scripted input laid over the gamepads' reports
};
OhciConfig ohci_config_from_switches();

// The device: both controllers' register files, the host services, the settings and the
// controller thread's state. One device is current; the functions below work on it.
struct OhciDevice;
// Creates a device with both controllers reset, enabled (the Windows side traps the pages and
// may disable it again); it is not made current.
OhciDevice* ohci_create(const OhciConfig& config, const OhciHostOps& ops);
// Destroys a device; the current device is first made none.
void ohci_destroy(OhciDevice* device);
void ohci_set_current(OhciDevice* device);
OhciDevice* ohci_current();

// The title's pad feed of the current device (there must be one).
PadFeed& ohci_pad_feed();

// The current device's host services (there must be one), its settings and its clock (0 with
// no device or no clock).
OhciHostOps& ohci_host_ops();
uint64_t ohci_tick_ms();

// The controller records (0 and 1) of the current device.
OhciController* ohci_controller(int index);
// The record whose register page holds the guest address, or null (also with no device).
OhciController* ohci_controller_at(uint32_t guest);
void ohci_controller_reset(OhciController* r, uint32_t base, uint32_t index, int ndp);

// The current device's settings (there must be one).
const OhciConfig& ohci_config();
bool ohci_enabled();
void ohci_set_enabled(bool on);
bool ohci_trace();
int ohci_active_index();
int ohci_ndp();
int ohci_wanted_pads();
int ohci_attached_pads();

// One register access (size 1, 2 or 4), under the record's lock.
uint32_t ohci_reg_read(OhciController* r, uint32_t offset, unsigned size);
void ohci_reg_write(OhciController* r, uint32_t offset, uint32_t value, unsigned size);
// The decoder's callbacks (also size 8): the caller holds the record's lock, as the trap does for
// the whole decoded instruction.
uint64_t ohci_mmio_read(void* record, uint32_t offset, unsigned size);
void ohci_mmio_write(void* record, uint32_t offset, uint64_t value, unsigned size);

// Guest bus addresses.
uint32_t ohci_bus_to_guest(uint32_t bus);
bool ohci_bus_range_ok(uint32_t a, uint32_t n);
uint8_t* ohci_bus_ptr(uint32_t bus, uint32_t n);
uint32_t ohci_bus_read32(uint32_t bus);
void ohci_bus_write32(uint32_t bus, uint32_t value);

// List walks: TDs retired; the done list is built newest first. The pass calls them with the
// record's lock held (the periodic walk reads the registers).
int ohci_walk_ed_list(OhciController* r, uint32_t first_ed, uint32_t* done);
int ohci_walk_periodic(OhciController* r, uint32_t* done);
// Posts the done list (takes the record's lock).
void ohci_post_done_head(OhciController* r, uint32_t done);
// Raises interrupt bits and calls the title's routine when enabled: the routine's answer, or -2
// when it was not called. The bits are set under the record's lock, the routine runs without it.
int ohci_raise(OhciController* r, uint32_t bits);

// The title's interrupt routine of vector 1 on the calling thread's current stack: -1 when there
// is none or it has no translation, else 1 claimed / 0 declined.
int ohci_run_isr(int index);
// The runner of interrupt source 2 on the gate holder (already on an interrupt stack).
void ohci_irq_runner();
// The routine run from the controller thread, on an interrupt stack slot.
int ohci_call_isr(int index);

// Connects pad to the root-hub port (index from 0; takes the record's lock).
void ohci_connect_port(OhciController* r, int port);
// The index of the attached pad with this USB address, or -1.
int ohci_find_pad(uint32_t address);
// Hot-plug of pad 0 on the port.
void ohci_hotplug_check(OhciController* r, int port);

// One pass of the controller thread (without the 4 ms sleep). Never ends the thread: a
// controller that is not started yet, or whose interrupts are not acknowledged, is served again
// at the next pass.
void ohci_pass();
