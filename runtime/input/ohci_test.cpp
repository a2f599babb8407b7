// The host controllers and the gamepad on descriptors built in guest memory, as the title's USB
// stack leaves them.
#include "runtime/input/ohci.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "runtime/core/guest.h"
#include "runtime/core/testing/guest_test.h"
#include "runtime/core/testing/test_env.h"
#include "runtime/core/testing/test_wait.h"
#include "runtime/core/usb_pad_feed.h"
#include "runtime/input/mkb.h"
#include "runtime/input/pad_feed.h"
#include "runtime/input/pad_script.h"
#include "runtime/input/pad_state.h"
#include "runtime/input/xid.h"
#include "runtime/kernel/threads/interrupts_test_fixture.h"
#include "title/platform/usb_pad.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kHcca = 0x100000;     // 256-byte aligned
constexpr uint32_t kCtlEd = 0x101000;    // control endpoint (address 0, endpoint 0)
constexpr uint32_t kIntEd = 0x101100;    // interrupt IN endpoint 1
constexpr uint32_t kOutEd = 0x101200;    // interrupt OUT endpoint 2
constexpr uint32_t kTds = 0x102000;      // TDs, 16 bytes apart
constexpr uint32_t kBuffers = 0x104000;  // data buffers, 0x100 apart
constexpr uint32_t kDummy = 0x10F000;    // tail TD of every list

// TD direction/PID values.
constexpr uint32_t kSetup = 0, kOut = 1, kIn = 2;
constexpr uint32_t kRounding = 1u << 18;

struct Fake {
  bool xinput = true;
  HostGamepad pad{};
  uint32_t packet = 1;
  std::vector<std::vector<int>> rumble;
  int isr_calls = 0;
  bool isr_acks = false;
  uint64_t now = 100000;
};
Fake g;

class OhciTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    for (const char* n : {"RECOMP_USB_PADS", "RECOMP_USB_NDP", "RECOMP_USB_PORT", "RECOMP_RUMBLE",
                          "RECOMP_USB_HOTPLUG", "RECOMP_MKB", "RECOMP_KEYBOARD", "RECOMP_USB_HC",
                          "RECOMP_PAD_SCRIPT", "RECOMP_PAD_PRESS", "RECOMP_PAD_LIVE"}) {
      test_setenv(n, nullptr);
    }
    g = Fake{};
    usb_pad_feed_reset();
    OhciHostOps& o = ops_;
    o = OhciHostOps{};
    o.ram_size = [] { return 0x4000000u; };
    o.contig_high_water = [] { return 0u; };
    o.image_range = [](uint32_t* lo, uint32_t* hi) { *lo = *hi = 0; };
    o.tick_ms = [] { return g.now; };
    o.call_isr = [](int index) {
      ++g.isr_calls;
      if (g.isr_acks) {
        OhciController* r = ohci_controller(index);
        ohci_reg_write(r, Ohci::kInterruptStatus, r->HcInterruptStatus, 4);
      }
      return 1;
    };
    PadHostOps p;
    p.tick_ms = [] { return g.now; };
    p.xinput_get = [](uint32_t slot, HostPadState* out) -> uint32_t {
      if (slot != 0 || !g.xinput) return kPadNotConnected;
      out->packet = g.packet;
      out->pad = g.pad;
      return 0;
    };
    p.xinput_set = [](uint32_t slot, uint16_t l, uint16_t r) -> uint32_t {
      g.rumble.push_back({static_cast<int>(slot), l, r});
      return 0;
    };
    sources_ = pad_sources_create(PadSourcesConfig{}, p);
    pad_sources_set_current(sources_);
    recreate();
  }
  void TearDown() override {
    pad_sources_destroy(sources_);
    ohci_destroy(device_);
    device_ = nullptr;
    usb_pad_feed_reset();
    GuestTest::TearDown();
  }

  // A new device with these settings and the test's services in place of the current one.
  void recreate(const OhciConfig& config = OhciConfig{}) {
    ohci_destroy(device_);
    device_ = ohci_create(config, ops_);
    ohci_set_current(device_);
    hc = ohci_controller(0);
  }

  void write(uint32_t reg, uint32_t value) { ohci_reg_write(hc, reg, value, 4); }
  uint32_t read(uint32_t reg) { return ohci_reg_read(hc, reg, 4); }

  // An ED whose TD queue is the given TDs followed by the dummy tail.
  void put_ed(uint32_t ed, uint32_t address, uint32_t endpoint, std::vector<uint32_t> tds,
              uint32_t next = 0, uint32_t extra_info = 0) {
    st32(ed, address | (endpoint << 7) | extra_info);
    st32(ed + 4, kDummy);
    st32(ed + 12, next);
    for (size_t i = 0; i < tds.size(); ++i) {
      st32(tds[i] + 8, i + 1 < tds.size() ? tds[i + 1] : kDummy);
    }
    st32(ed + 8, tds.empty() ? kDummy : tds[0]);
  }
  // A TD of `length` bytes at buf (length 0: no buffer).
  void put_td(uint32_t td, uint32_t dp, uint32_t buf, uint32_t length, uint32_t flags = 0) {
    st32(td, (dp << 19) | flags | (0xFu << 28));
    st32(td + 4, length != 0 ? buf : 0);
    st32(td + 12, length != 0 ? buf + length - 1 : 0);
  }
  void put_setup(uint32_t buf, uint8_t type, uint8_t request, uint16_t value, uint16_t index,
                 uint16_t length) {
    st8(buf, type);
    st8(buf + 1, request);
    st16(buf + 2, value);
    st16(buf + 4, index);
    st16(buf + 6, length);
  }
  static uint32_t cc(uint32_t td) { return ld32(td) >> 28; }
  static uint32_t td(int i) { return kTds + 16 * static_cast<uint32_t>(i); }
  static uint32_t buf(int i) { return kBuffers + 0x100 * static_cast<uint32_t>(i); }

  // Runs one control transfer on the control list of device `address`: SETUP, IN data stages of
  // `chunk` bytes (none for `in_stages` 0) and the status stage; the walk's retired count.
  int control(uint32_t address, uint8_t type, uint8_t request, uint16_t value, uint16_t length,
              int in_stages, uint32_t chunk = 8) {
    put_setup(buf(0), type, request, value, 0, length);
    std::vector<uint32_t> tds;
    put_td(td(0), kSetup, buf(0), 8);
    tds.push_back(td(0));
    for (int i = 0; i < in_stages; ++i) {
      put_td(td(1 + i), kIn, buf(1 + i), chunk, kRounding);
      tds.push_back(td(1 + i));
    }
    const int status = 1 + in_stages;
    put_td(td(status), in_stages > 0 ? kOut : kIn, 0, 0);
    tds.push_back(td(status));
    put_ed(kCtlEd, address, 0, tds);
    uint32_t done = 0;
    return ohci_walk_ed_list(hc, kCtlEd, &done);
  }

  // The controller started by the title: HCCA, lists, interrupts, operational.
  void start(uint32_t control_bits = Ohci::kPle) {
    write(Ohci::kHcca, kHcca);
    write(Ohci::kInterruptEnable, Ohci::kMie | Ohci::kWdh | Ohci::kRhsc);
    write(Ohci::kControl, Ohci::kHcfsOperational | control_bits);
  }

  OhciController* hc = nullptr;
  OhciHostOps ops_;
  OhciDevice* device_ = nullptr;
  PadSources* sources_ = nullptr;
};

TEST_F(OhciTest, RegisterSemantics) {
  EXPECT_EQ(read(Ohci::kRevision), 0x10u);
  EXPECT_EQ(read(Ohci::kFmInterval), 0x27782EDFu);
  EXPECT_EQ(read(Ohci::kRhDescriptorA), 0x204u);
  EXPECT_EQ(read(Ohci::kRhPortStatus1 + 12), 0x100u);
  // Write 1 to clear WDH: the done heads are cleared and the write is counted.
  write(Ohci::kHcca, kHcca);
  ohci_post_done_head(hc, 0x1234560);
  EXPECT_EQ(ld32(kHcca + 0x84), 0x1234560u);
  write(Ohci::kInterruptStatus, 0);
  EXPECT_EQ(hc->ack_count, 1u);
  EXPECT_EQ(hc->HcDoneHead, 0x1234560u);
  write(Ohci::kInterruptStatus, 2);
  EXPECT_EQ(hc->ack_count, 2u);
  EXPECT_EQ(ld32(kHcca + 0x84), 0u);
  EXPECT_EQ(hc->HcDoneHead, 0u);
  EXPECT_EQ(hc->HcInterruptStatus & Ohci::kWdh, 0u);
  // Host controller reset.
  write(Ohci::kControl, 0x80 | Ohci::kPle);
  write(Ohci::kInterruptEnable, 0x80000042);
  hc->HcInterruptStatus = 0x44;
  write(Ohci::kCommandStatus, Ohci::kHcr | Ohci::kClf);
  EXPECT_EQ(read(Ohci::kCommandStatus), Ohci::kClf);
  EXPECT_EQ(read(Ohci::kControl), Ohci::kPle);
  EXPECT_EQ(read(Ohci::kInterruptStatus), 0u);
  EXPECT_EQ(read(Ohci::kInterruptEnable), 0u);
  // Root hub descriptor A keeps its port count.
  write(Ohci::kRhDescriptorA, 0x12345601);
  EXPECT_EQ(read(Ohci::kRhDescriptorA), 0x12345604u);
  // Interrupt disable acts on the enable register.
  write(Ohci::kInterruptEnable, 0x80000046);
  write(Ohci::kInterruptDisable, 0x6);
  EXPECT_EQ(read(Ohci::kInterruptEnable), 0x80000040u);
  // Byte and half-word writes replace their part only; byte reads shift.
  write(Ohci::kPeriodicStart, 0x11223344);
  ohci_reg_write(hc, Ohci::kPeriodicStart + 1, 0xAB, 1);
  ohci_reg_write(hc, Ohci::kPeriodicStart + 2, 0xCDEF, 2);
  EXPECT_EQ(read(Ohci::kPeriodicStart), 0xCDEFAB44u);
  EXPECT_EQ(ohci_reg_read(hc, Ohci::kPeriodicStart + 3, 1), 0xCDu);
  // Beyond the registers: no storage, reads 0, the write is counted.
  const uint32_t writes = hc->writes;
  write(0x64, 5);
  EXPECT_EQ(read(0x64), 0u);
  EXPECT_EQ(hc->writes, writes + 1);
  // 8-byte accesses are two 4-byte ones.
  ohci_mmio_write(hc, Ohci::kControlHeadEd, 0x0000002200000011ull, 8);
  EXPECT_EQ(read(Ohci::kControlHeadEd), 0x11u);
  EXPECT_EQ(read(Ohci::kControlCurrentEd), 0x22u);
  EXPECT_EQ(ohci_mmio_read(hc, Ohci::kControlHeadEd, 8), 0x0000002200000011ull);
}

TEST_F(OhciTest, FrameRegistersFollowTheReadCount) {
  hc->reads = 0;
  std::vector<uint32_t> frames;
  for (int i = 0; i < 16; ++i) frames.push_back(ohci_reg_read(hc, Ohci::kFmNumber, 1));
  EXPECT_EQ(frames[0], 0u);  // reads 1..7 give 0
  EXPECT_EQ(frames[6], 0u);
  EXPECT_EQ(frames[7], 1u);  // the 8th read steps
  EXPECT_EQ(frames[15], 2u);
  EXPECT_EQ(read(Ohci::kFmRemaining), (17u * 977) & 0x3FFF);
}

TEST_F(OhciTest, PortStatusWrites) {
  ohci_connect_port(hc, 0);
  EXPECT_EQ(hc->HcRhPortStatus[0], 0x10101u);
  EXPECT_NE(hc->HcInterruptStatus & Ohci::kRhsc, 0u);
  hc->HcInterruptStatus = 0;
  write(Ohci::kRhPortStatus1, 0x10);  // SetPortReset on a connected port
  EXPECT_EQ(hc->HcRhPortStatus[0], 0x110103u);
  EXPECT_EQ(hc->HcRhPortStatus[0] & 0x10, 0u);
  EXPECT_NE(hc->HcInterruptStatus & Ohci::kRhsc, 0u);
  write(Ohci::kRhPortStatus1, 0x110000);  // clear CSC and PRSC
  EXPECT_EQ(hc->HcRhPortStatus[0], 0x103u);
  write(Ohci::kRhPortStatus1, 0x1);  // ClearPortEnable
  EXPECT_EQ(hc->HcRhPortStatus[0], 0x101u);
  write(Ohci::kRhPortStatus1 + 4, 0x10);  // empty port: PRSC, no PES
  EXPECT_EQ(hc->HcRhPortStatus[1], 0x100100u);
  write(Ohci::kRhPortStatus1 + 4, 0x200);  // ClearPortPower
  write(Ohci::kRhPortStatus1 + 4, 0x2);    // SetPortEnable without a device: nothing
  EXPECT_EQ(hc->HcRhPortStatus[1], 0x100000u);
}

TEST_F(OhciTest, BusAddresses) {
  ohci_host_ops().contig_high_water = [] { return 0x200000u; };
  ohci_host_ops().image_range = [](uint32_t* lo, uint32_t* hi) {
    *lo = 0x10000;
    *hi = 0x80000;
  };
  const struct {
    uint32_t bus, guest;
  } cases[] = {{0x20000, 0x20000},      {0x4020000, 0x20000}, {0x100000, 0x80100000},
               {0x4100000, 0x80100000}, {0x300000, 0x300000}, {0, 0},
               {0x8000000, 0x8000000},  {0x4000000, 0},       {0x10000, 0x10000},
               {0x80000, 0x80080000},   {0x1FFFFF, 0x801FFFFF}, {0x200000, 0x200000}};
  for (const auto& c : cases) EXPECT_EQ(ohci_bus_to_guest(c.bus), c.guest) << std::hex << c.bus;
  const struct {
    uint32_t a, n;
    bool ok;
  } ranges[] = {{0x1000, 16, true},        {0, 16, false},         {0x3FFFFF0, 16, true},
                {0x3FFFFF1, 16, false},    {0x83FFFFF0, 16, true}, {0x83FFFFF8, 16, false},
                {0xFFFFFFF0, 0x20, false},  // would wrap past zero in 32 bits
                {0x10, 0xFFFFFFF8u, false}, {0x80000000, 16, true}, {0x84000000, 16, false}};
  for (const auto& r : ranges) {
    EXPECT_EQ(ohci_bus_range_ok(r.a, r.n), r.ok) << std::hex << r.a << " " << r.n;
  }
  ohci_host_ops().ram_size = [] { return 0u; };
  EXPECT_FALSE(ohci_bus_range_ok(0x1000, 4));
  EXPECT_EQ(ohci_bus_read32(0x1000), 0u);
}

// The title's enumeration: device descriptor, address, configuration, XID vendor requests.
TEST_F(OhciTest, Enumeration) {
  recreate();
  start();
  ohci_pass();  // the pad arrives (attached count 1)
  ASSERT_EQ(ohci_attached_pads(), 1);

  EXPECT_EQ(control(0, 0x80, 6, 0x0100, 18, 3), 5);
  const uint8_t device[18] = {0x12, 0x01, 0x10, 0x01, 0,    0, 0, 0x08, 0x5E,
                              0x04, 0x89, 0x02, 0x21, 0x01, 0, 0, 0,    0x01};
  uint8_t got[24] = {};
  std::memcpy(got, guest_base + buf(1), 8);
  std::memcpy(got + 8, guest_base + buf(2), 8);
  std::memcpy(got + 16, guest_base + buf(3), 2);
  EXPECT_EQ(std::memcmp(got, device, 18), 0);
  EXPECT_EQ(cc(td(1)), 0u);
  EXPECT_EQ(ld32(td(1) + 4), 0u);  // all of the buffer used
  EXPECT_EQ(cc(td(3)), 0u);        // short, with rounding
  EXPECT_EQ(ld32(td(3) + 4), buf(3) + 2);

  // SET_ADDRESS takes effect with its status stage; then the pad answers at its new address only.
  EXPECT_EQ(control(0, 0x00, 5, 7, 0, 0), 2);
  EXPECT_EQ(xid_pad_address(0), 7);
  EXPECT_EQ(ohci_find_pad(7), 0);
  EXPECT_EQ(ohci_find_pad(0), -1);

  // The configuration, over 9-byte reads; a further IN finds nothing.
  EXPECT_EQ(control(7, 0x80, 6, 0x0200, 9, 2), 4);
  EXPECT_EQ(ld8(buf(1)), 9);
  EXPECT_EQ(ld8(buf(1) + 1), 2);
  EXPECT_EQ(ld8(buf(1) + 7), 0x80);
  EXPECT_EQ(ld8(buf(2)), 0x32);
  EXPECT_EQ(ld32(td(2) + 4), buf(2) + 1);
  // An IN after all 9 bytes were sent: nothing, underrun without rounding.
  put_td(td(5), kIn, buf(5), 8);
  put_ed(kCtlEd, 7, 0, {td(5)});
  uint32_t done = 0;
  xid_pad(0).setup_valid = true;
  ohci_walk_ed_list(hc, kCtlEd, &done);
  EXPECT_EQ(cc(td(5)), 9u);

  EXPECT_EQ(control(7, 0x00, 9, 1, 0, 0), 2);
  EXPECT_TRUE(xid_pad_configured(0));
  EXPECT_EQ(control(7, 0x80, 8, 0, 1, 1), 3);
  EXPECT_EQ(ld8(buf(1)), 1);

  // XID descriptor and capabilities.
  EXPECT_EQ(control(7, 0xC1, 6, 0x4200, 16, 2), 4);
  EXPECT_EQ(ld32(buf(1)), 0x01004210u);
  EXPECT_EQ(ld8(buf(1) + 6), 0x14);
  EXPECT_EQ(ld8(buf(2) + 7), 0xFF);
  EXPECT_EQ(control(7, 0xC1, 1, 0x0200, 6, 1), 3);
  EXPECT_EQ(ld32(buf(1)), 0xFFFF0600u);
  // A vendor request host-to-device of any number: accepted without data.
  EXPECT_EQ(control(7, 0x41, 0x77, 0, 0, 0), 2);
  EXPECT_EQ(cc(td(1)), 0u);
  // GET_STATUS.
  EXPECT_EQ(control(7, 0x80, 0, 0, 2, 1), 3);
  EXPECT_EQ(ld32(td(1) + 4), buf(1) + 2);
}

TEST_F(OhciTest, StallHaltsTheEndpoint) {
  recreate();
  start();
  ohci_pass();
  // A string descriptor: the data stage stalls, the ED halts, the status TD stays queued.
  EXPECT_EQ(control(0, 0x80, 6, 0x0300, 4, 1), 2);
  EXPECT_EQ(cc(td(1)), 4u);
  EXPECT_EQ(ld32(kCtlEd + 8) & ~0xFu, td(2));
  EXPECT_EQ(ld32(kCtlEd + 8) & 1u, 1u);
  EXPECT_EQ(cc(td(2)), 0xFu);  // untouched
  // Halted: a further walk takes nothing and keeps HeadP.
  uint32_t done = 0;
  const uint32_t head = ld32(kCtlEd + 8);
  EXPECT_EQ(ohci_walk_ed_list(hc, kCtlEd, &done), 0);
  EXPECT_EQ(ld32(kCtlEd + 8), head);
  // Skipped: the same.
  put_td(td(0), kIn, buf(0), 8);
  put_ed(kIntEd, 0, 1, {td(0)}, 0, 1u << 14);
  EXPECT_EQ(ohci_walk_ed_list(hc, kIntEd, &done), 0);
  EXPECT_EQ(ld32(kIntEd + 8), td(0));
  EXPECT_EQ(done, 0u);
}

TEST_F(OhciTest, InterruptReportsIntoShortAndLongBuffers) {
  recreate();
  start();
  ohci_pass();
  g.pad.buttons = 0x0010 | 0x1000;  // start, A
  g.pad.lx = -2;
  g.pad.right_trigger = 0x99;
  put_td(td(0), kIn, buf(0), 8);
  put_td(td(1), kIn, buf(1), 32, kRounding);
  put_td(td(2), kIn, buf(2), 32);
  put_td(td(3), kIn, buf(3), 32);
  put_ed(kIntEd, 0, 1, {td(0), td(1), td(2), td(3)});
  uint32_t done = 0;
  EXPECT_EQ(ohci_walk_ed_list(hc, kIntEd, &done), 3);  // the third halts the ED
  const uint8_t expected[20] = {0, 20,   0x10, 0,    255, 0, 0, 0, 0, 0,
                                0, 0x99, 0xFE, 0xFF, 0,   0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(guest_base + buf(0), expected, 8), 0);
  EXPECT_EQ(ld8(buf(0) + 8), 0);  // nothing beyond the buffer
  EXPECT_EQ(cc(td(0)), 0u);
  EXPECT_EQ(ld32(td(0) + 4), 0u);
  EXPECT_EQ(std::memcmp(guest_base + buf(1), expected, 20), 0);
  EXPECT_EQ(cc(td(1)), 0u);  // short, with rounding
  EXPECT_EQ(ld32(td(1) + 4), buf(1) + 20);
  EXPECT_EQ(std::memcmp(guest_base + buf(2), expected, 20), 0);
  EXPECT_EQ(cc(td(2)), 9u);  // short without rounding: underrun, the ED halts
  EXPECT_EQ(ld32(td(2) + 4), buf(2) + 20);
  EXPECT_EQ(cc(td(3)), 0xFu);
  // Done queue: newest first, ending in the head the walk started with.
  EXPECT_EQ(done, td(2));
  EXPECT_EQ(ld32(td(2) + 8), td(1));
  EXPECT_EQ(ld32(td(1) + 8), td(0));
  EXPECT_EQ(ld32(td(0) + 8), 0u);
  EXPECT_EQ(ld32(kIntEd + 8), td(3) | 1u);
}

TEST_F(OhciTest, RumbleOut) {
  recreate();
  start();
  ohci_pass();
  PadState s{};
  pad_get_state(0, &s);  // the slot is known connected
  const uint8_t report[6] = {0, 6, 0x00, 0x80, 0x34, 0x12};
  std::memcpy(guest_base + buf(0), report, 6);
  put_td(td(0), kOut, buf(0), 6);
  put_ed(kOutEd, 0, 2, {td(0)});
  uint32_t done = 0;
  ohci_walk_ed_list(hc, kOutEd, &done);
  ASSERT_EQ(g.rumble.size(), 1u);
  EXPECT_EQ(g.rumble[0], (std::vector<int>{0, 0x8000, 0x1234}));
  EXPECT_EQ(ld32(td(0) + 4), 0u);
  // A bad id, a short length byte or a short buffer is consumed and ignored.
  const uint8_t bad[6] = {1, 6, 0, 0, 0, 0};
  std::memcpy(guest_base + buf(0), bad, 6);
  put_td(td(0), kOut, buf(0), 6);
  put_td(td(1), kOut, buf(1), 5);
  put_ed(kOutEd, 0, 2, {td(0), td(1)});
  ohci_walk_ed_list(hc, kOutEd, &done);
  EXPECT_EQ(g.rumble.size(), 1u);
  EXPECT_EQ(cc(td(1)), 0u);
}

TEST_F(OhciTest, RumbleSwitchedOff) {
  OhciConfig quiet;
  quiet.rumble = false;
  recreate(quiet);
  start();
  ohci_pass();
  const uint8_t report[6] = {0, 6, 0xFF, 0xFF, 0xFF, 0xFF};
  std::memcpy(guest_base + buf(0), report, 6);
  put_td(td(0), kOut, buf(0), 6);
  put_ed(kOutEd, 0, 2, {td(0)});
  uint32_t done = 0;
  EXPECT_EQ(ohci_walk_ed_list(hc, kOutEd, &done), 1);
  EXPECT_TRUE(g.rumble.empty());
}

// One walk takes at most 64 TDs from an ED; the rest wait for the next walk.
TEST_F(OhciTest, OneWalkTakesAtMost64TdsOfAnEd) {
  recreate();
  start();
  ohci_pass();
  std::vector<uint32_t> tds;
  for (int i = 0; i < 70; ++i) {
    put_td(td(i), kIn, buf(i), 20, kRounding);
    tds.push_back(td(i));
  }
  put_ed(kIntEd, 0, 1, tds);
  uint32_t done = 0;
  EXPECT_EQ(ohci_walk_ed_list(hc, kIntEd, &done), 64);
  EXPECT_EQ(ld32(kIntEd + 8), td(64));
  EXPECT_EQ(cc(td(63)), 0u);
  EXPECT_EQ(cc(td(64)), 0xFu);
  EXPECT_EQ(ohci_walk_ed_list(hc, kIntEd, &done), 6);
  EXPECT_EQ(ld32(kIntEd + 8), kDummy);
}

// A pass clears the bulk and control lists' filled bits only when their walk retired a TD.
TEST_F(OhciTest, FilledBitsClearOnlyWhenTheListRetiredATd) {
  recreate();
  start(Ohci::kBle | Ohci::kCle);
  ohci_pass();
  write(Ohci::kInterruptStatus, Ohci::kWdh | Ohci::kRhsc | Ohci::kSf);
  put_ed(kIntEd, 0, 1, {});  // bulk: an empty queue
  put_td(td(0), kIn, buf(0), 20, kRounding);
  put_ed(kOutEd, 0, 1, {td(0)});  // control: one TD
  write(Ohci::kBulkHeadEd, kIntEd);
  write(Ohci::kControlHeadEd, kOutEd);
  write(Ohci::kCommandStatus, Ohci::kBlf | Ohci::kClf);
  ohci_pass();
  EXPECT_EQ(cc(td(0)), 0u);
  EXPECT_EQ(hc->HcCommandStatus & (Ohci::kBlf | Ohci::kClf), Ohci::kBlf);
  // Nothing retired at all: no done list is posted.
  write(Ohci::kInterruptStatus, Ohci::kWdh | Ohci::kRhsc | Ohci::kSf);
  const uint32_t posted = ld32(kHcca + 0x84);
  write(Ohci::kCommandStatus, Ohci::kClf);
  ohci_pass();
  EXPECT_EQ(hc->HcCommandStatus & (Ohci::kBlf | Ohci::kClf), Ohci::kBlf | Ohci::kClf);
  EXPECT_EQ(ld32(kHcca + 0x84), posted);
  EXPECT_EQ(hc->HcInterruptStatus & Ohci::kWdh, 0u);
}

// The controller thread's pass: the periodic list, the done queue and the interrupt.
TEST_F(OhciTest, PassWalksAndInterrupts) {
  recreate();
  // Not started: the thread keeps waiting (far beyond 30 s) and does nothing else.
  for (int i = 0; i < 2000; ++i) ohci_pass();
  EXPECT_EQ(ohci_attached_pads(), 0);
  EXPECT_EQ(g.isr_calls, 0);
  start();
  put_td(td(0), kIn, buf(0), 20);
  put_ed(kIntEd, 0, 1, {td(0)});
  for (uint32_t slot = 0; slot < 32; slot += 2) st32(kHcca + 4 * slot, kIntEd);
  ohci_pass();
  EXPECT_EQ(ohci_attached_pads(), 1);
  EXPECT_EQ(hc->HcRhPortStatus[2], 0x10101u);  // NDP 4: the pad arrives on port index 2
  EXPECT_EQ(ld32(kHcca + 0x80), 4u);
  EXPECT_EQ(ld32(kHcca + 0x84), td(0));
  EXPECT_EQ(hc->HcDoneHead, td(0));
  EXPECT_EQ(g.isr_calls, 1);
  // WDH still pending: no list is walked.
  put_td(td(1), kIn, buf(1), 20);
  put_ed(kIntEd, 0, 1, {td(1)});
  ohci_pass();
  EXPECT_EQ(cc(td(1)), 0xFu);
  // The title takes the done list: the next pass walks again.
  write(Ohci::kInterruptStatus, Ohci::kWdh | Ohci::kRhsc | Ohci::kSf);
  ohci_pass();
  EXPECT_EQ(cc(td(1)), 0u);
  EXPECT_EQ(ld32(kHcca + 0x84), td(1));
}

// The title's USB driver and the controller thread at once. The driver polls the status: on WDH it
// takes the done list, puts its TDs back at the tail of the bulk queue (the old dummy tail becomes a
// TD, the taken TD the new dummy), sets BLF and acknowledges WDH; on every round it also clears SF
// and RHSC, which the thread keeps setting. A clear of one status bit that undid the thread's WDH
// would leave a posted done list unannounced, and the next pass would overwrite it: its TDs would
// be lost. However the two interleave, every TD stays either queued or on the posted done list.
TEST_F(OhciTest, NoDoneListIsLostWhileTheTitleAcknowledges) {
  constexpr uint32_t kBulkEd = 0x101300;
  constexpr int kCirculating = 4;  // plus the dummy tail
  constexpr int kRounds = 2000000;
  constexpr int kLists = 3000;
  ohci_host_ops().call_isr = [](int) { return 1; };
  // Device address 5 has no pad: every TD retires at once with no error.
  std::vector<uint32_t> tds;
  for (int i = 0; i < kCirculating; ++i) {
    put_td(td(i), kIn, 0, 0);
    tds.push_back(td(i));
  }
  put_ed(kBulkEd, 5, 1, tds);
  st32(kBulkEd + 4, td(kCirculating));  // the dummy tail
  st32(td(kCirculating - 1) + 8, td(kCirculating));
  write(Ohci::kBulkHeadEd, kBulkEd);
  start(Ohci::kBle);

  std::atomic<bool> driver_done{false};
  std::thread controller([&] {
    while (!driver_done.load()) ohci_pass();
  });
  int lists = 0;
  // The rounds count from the first done list: a controller thread that starts late (a loaded
  // machine) is waited for, up to the wait limit.
  const auto limit = std::chrono::steady_clock::now() + kTestWaitLimit;
  for (int round = 0; round < kRounds && lists < kLists; round += lists > 0 ? 1 : 0) {
    if (lists == 0 && std::chrono::steady_clock::now() > limit) break;
    if (ohci_reg_read(hc, Ohci::kInterruptStatus, 4) & Ohci::kWdh) {
      for (uint32_t t = ld32(kHcca + 0x84); t != 0;) {
        const uint32_t next = ld32(t + 8);
        const uint32_t tail = ld32(kBulkEd + 4) & ~0xFu;
        put_td(tail, kIn, 0, 0);
        st32(tail + 8, t);
        st32(kBulkEd + 4, t);
        t = next;
      }
      ++lists;
      ohci_reg_write(hc, Ohci::kCommandStatus, Ohci::kBlf, 4);
      ohci_reg_write(hc, Ohci::kInterruptStatus, Ohci::kWdh, 4);
    }
    ohci_reg_write(hc, Ohci::kInterruptStatus, Ohci::kSf | Ohci::kRhsc, 4);
  }
  driver_done.store(true);
  controller.join();

  EXPECT_GT(lists, 0) << "no done list within " << kTestWaitLimit.count() << " ms";
  int held = 0;
  const uint32_t tail = ld32(kBulkEd + 4) & ~0xFu;
  EXPECT_EQ(ld32(kBulkEd + 8) & 1u, 0u);  // not halted
  for (uint32_t t = ld32(kBulkEd + 8) & ~0xFu; t != tail && held <= kCirculating; t = ld32(t + 8)) {
    ++held;
  }
  if (read(Ohci::kInterruptStatus) & Ohci::kWdh) {
    for (uint32_t t = ld32(kHcca + 0x84); t != 0 && held <= kCirculating; t = ld32(t + 8)) ++held;
  }
  EXPECT_EQ(held, kCirculating) << "after " << lists << " done lists";
}

// A status nobody acknowledges is delivered again and again; the thread never gives up, so a
// title that comes back to its pads finds them working.
TEST_F(OhciTest, UnacknowledgedInterruptsKeepComing) {
  recreate();
  start();
  for (int i = 0; i < 400; ++i) ohci_pass();
  EXPECT_EQ(g.isr_calls, 400);
  g.isr_acks = true;
  put_td(td(0), kIn, buf(0), 20);
  put_ed(kIntEd, 0, 1, {td(0)});
  st32(kHcca, kIntEd);
  write(Ohci::kInterruptStatus, 0x7F);
  ohci_pass();
  EXPECT_EQ(cc(td(0)), 0u);
  EXPECT_EQ(g.isr_calls, 401);
}

TEST_F(OhciTest, SecondPadArrivesAfterTheFirstIsConfigured) {
  OhciConfig two;
  two.wanted = 2;
  recreate(two);
  start();
  ohci_pass();
  EXPECT_EQ(hc->HcRhPortStatus[2], 0x10101u);
  for (int i = 0; i < 60; ++i) ohci_pass();
  EXPECT_EQ(ohci_attached_pads(), 1);  // pad 0 is not configured yet
  xid_pad(0).configuration = 1;
  xid_pad(0).address = 1;
  for (int i = 0; i < 50; ++i) ohci_pass();
  EXPECT_EQ(ohci_attached_pads(), 1);
  ohci_pass();
  EXPECT_EQ(ohci_attached_pads(), 2);
  EXPECT_EQ(hc->HcRhPortStatus[3], 0x10101u);
  // The new pad answers at address 0 until it gets its own.
  EXPECT_EQ(ohci_find_pad(0), 1);
  EXPECT_EQ(ohci_find_pad(0x81), 0);
}

TEST_F(OhciTest, ControllerGoneAndBack) {
  recreate();
  start();
  ohci_pass();
  xid_pad(0).address = 3;
  xid_pad(0).configuration = 1;
  ohci_pass();  // a controller was seen
  g.xinput = false;
  g.now += 1000;
  hc->HcInterruptStatus = 0;
  ohci_pass();
  EXPECT_EQ(hc->HcRhPortStatus[2] & 3u, 0u);
  EXPECT_NE(hc->HcRhPortStatus[2] & 0x10000u, 0u);
  EXPECT_EQ(xid_pad_address(0), 0);
  EXPECT_EQ(ohci_find_pad(0), -1);  // TDs to it find no device
  g.xinput = true;
  g.now += 1000;
  ohci_pass();
  EXPECT_EQ(hc->HcRhPortStatus[2] & 1u, 1u);
  EXPECT_EQ(ohci_find_pad(0), 0);
}

// The title's pad feed gets the same state as the reports, with a new packet on every change, and
// the motor speeds the title sends reach the host pad.
TEST_F(OhciTest, FeedFollowsTheHostPad) {
  constexpr uint32_t kState = 0x500000, kFeedback = 0x500100;
  g.pad.buttons = 0x1000;
  g.packet = 10;
  pad_feed_pump(ohci_pad_feed());
  EXPECT_EQ(call_std(Usb_PadOpen, guest_data::PadDeviceType, 0u, 0u, 0u), 16);
  const uint32_t handle = c.g_eax;
  ASSERT_NE(handle, 0u);
  call_std(Usb_PadGetState, handle, kState);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kState), 10u);
  EXPECT_EQ(ld8(kState + 6), 255);
  g.pad.buttons = 0x2000;
  g.packet = 11;
  pad_feed_pump(ohci_pad_feed());
  call_std(Usb_PadGetState, handle, kState);
  EXPECT_EQ(ld32(kState), 11u);
  EXPECT_EQ(ld8(kState + 6), 0);
  EXPECT_EQ(ld8(kState + 7), 255);
  // Rumble.
  st16(kFeedback + 66, 0x4000);
  st16(kFeedback + 68, 0x0200);
  call_std(Usb_PadSetState, handle, kFeedback);
  pad_feed_pump(ohci_pad_feed());
  ASSERT_EQ(g.rumble.size(), 1u);
  EXPECT_EQ(g.rumble[0], (std::vector<int>{0, 0x4000, 0x0200}));
  pad_feed_pump(ohci_pad_feed());
  EXPECT_EQ(g.rumble.size(), 1u);  // sent once per send
  // Unplugged: the title reads no state.
  g.xinput = false;
  g.now += 1000;
  pad_feed_pump(ohci_pad_feed());
  call_std(Usb_PadGetState, handle, kState);
  EXPECT_EQ(c.g_eax, UsbPad::kNotConnected);
}

// A mouse click between two feed passes stays in the feed until the title read it.
TEST_F(OhciTest, FeedKeepsAClickUntilTheTitleReadIt) {
  constexpr uint32_t kState = 0x500000;
  g.xinput = false;
  MkbHostOps m;
  m.in_front = [] { return true; };
  m.now_ms = [] { return static_cast<double>(g.now); };
  m.start_thread = [] {
    mkb_set_thread_running(true);
    return true;
  };
  MkbConfig on;
  on.enabled = true;
  MkbCapture* capture = mkb_capture_create(on, m);
  mkb_capture_set_current(capture);
  pad_host_ops().mkb_enabled = [] { return mkb_start() == 1; };
  pad_host_ops().mkb_fill = [](int reader, int port, PadState* record) {
    return mkb_fill_pad_state_for(reader, port, record);
  };
  ASSERT_EQ(mkb_start(), 1);
  pad_feed_pump(ohci_pad_feed());
  EXPECT_EQ(call_std(Usb_PadOpen, guest_data::PadDeviceType, 0u, 0u, 0u), 16);
  const uint32_t handle = c.g_eax;
  mkb_on_mouse(0, 0, true, 0x1 | 0x2, 0);  // Mouse1 clicked: right trigger
  for (int i = 0; i < 5; ++i) {
    g.now += 4;
    pad_feed_pump(ohci_pad_feed());
  }
  call_std(Usb_PadGetState, handle, kState);
  EXPECT_EQ(ld8(kState + 13), 255);
  // The report reader takes it independently.
  uint8_t report[20];
  xid_input_report(0, report, 20);
  EXPECT_EQ(report[11], 255);
  xid_input_report(0, report, 20);
  EXPECT_EQ(report[11], 0);
  g.now += 4;
  pad_feed_pump(ohci_pad_feed());  // the title read it: taken
  g.now += 4;
  pad_feed_pump(ohci_pad_feed());
  call_std(Usb_PadGetState, handle, kState);
  EXPECT_EQ(ld8(kState + 13), 0);
  mkb_capture_destroy(capture);
}


// The switches are read once, into the settings a device is created with.
TEST_F(OhciTest, SettingsFromTheSwitches) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> env;
    OhciConfig want;
  };
  const auto config = [](bool trace, int active, int wanted, int ndp, int port, bool stats,
                         bool hotplug) {
    OhciConfig c;
    c.trace = trace;
    c.active = active;
    c.wanted = wanted;
    c.ndp = ndp;
    c.first_port = port;
    c.stats = stats;
    c.hotplug = hotplug;
    return c;
  };
  const std::vector<Case> cases = {
      {{}, config(false, 0, 1, 4, -1, false, true)},
      {{{"RECOMP_USB_TRACE", "0"}, {"RECOMP_USB_STATS", "0"}},
       config(true, 0, 1, 4, -1, true, true)},
      {{{"RECOMP_USB_HC", "1"}, {"RECOMP_USB_HOTPLUG", "0"}},
       config(false, 1, 1, 4, -1, false, false)},
      {{{"RECOMP_USB_HC", "2"}, {"RECOMP_USB_PORT", "0"}}, config(false, 0, 1, 4, 0, false, true)},
      {{{"RECOMP_USB_PADS", "3"}, {"RECOMP_USB_NDP", "2"}, {"RECOMP_USB_PORT", "7"}},
       config(false, 0, 3, 2, 7, false, true)},
  };
  const char* const pad_names[] = {"RECOMP_RUMBLE", "RECOMP_INPUT_DIAG", "RECOMP_KEYBOARD"};
  for (const char* n : pad_names) test_setenv(n, nullptr);
  EXPECT_TRUE(ohci_config_from_switches().rumble);
  EXPECT_FALSE(ohci_config_from_switches().input_diag);
  EXPECT_FALSE(ohci_config_from_switches().keyboard);
  test_setenv("RECOMP_RUMBLE", "0");
  test_setenv("RECOMP_INPUT_DIAG", "1");
  test_setenv("RECOMP_KEYBOARD", "1");
  EXPECT_FALSE(ohci_config_from_switches().rumble);
  EXPECT_TRUE(ohci_config_from_switches().input_diag);
  EXPECT_TRUE(ohci_config_from_switches().keyboard);
  for (const char* n : pad_names) test_setenv(n, nullptr);
  EXPECT_EQ(ohci_config_from_switches().pad_script.press, "");
  test_setenv("RECOMP_PAD_SCRIPT", "0:a");
  test_setenv("RECOMP_PAD_LIVE", "live.txt");
  test_setenv("RECOMP_PAD_PRESS", "0x10,1000");
  const PadScriptConfig script = ohci_config_from_switches().pad_script;
  EXPECT_EQ(script.script, "0:a");
  EXPECT_EQ(script.live_path, "live.txt");
  EXPECT_EQ(script.press, "0x10,1000");
  for (const char* n : {"RECOMP_PAD_SCRIPT", "RECOMP_PAD_LIVE", "RECOMP_PAD_PRESS"}) test_setenv(n, nullptr);
  const char* const names[] = {"RECOMP_USB_TRACE", "RECOMP_USB_STATS", "RECOMP_USB_HC",
                               "RECOMP_USB_HOTPLUG", "RECOMP_USB_PORT", "RECOMP_USB_PADS",
                               "RECOMP_USB_NDP"};
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    for (const char* n : names) test_setenv(n, nullptr);
    for (const auto& [name, value] : cases[i].env) test_setenv(name, value);
    const OhciConfig got = ohci_config_from_switches();
    const OhciConfig& want = cases[i].want;
    EXPECT_EQ(got.trace, want.trace);
    EXPECT_EQ(got.active, want.active);
    EXPECT_EQ(got.wanted, want.wanted);
    EXPECT_EQ(got.ndp, want.ndp);
    EXPECT_EQ(got.first_port, want.first_port);
    EXPECT_EQ(got.stats, want.stats);
    EXPECT_EQ(got.hotplug, want.hotplug);
  }
  for (const char* n : names) test_setenv(n, nullptr);
}

// A device knows only its own settings: more pads than ports raise the ports, and a first port
// past the last one is the last one.
TEST_F(OhciTest, PortsFollowThePads) {
  OhciConfig c;
  c.wanted = 3;
  c.ndp = 2;
  c.first_port = 7;
  recreate(c);
  EXPECT_EQ(ohci_ndp(), 3);
  EXPECT_EQ(hc->HcRhDescriptorA, 0x203u);
  EXPECT_EQ(hc->HcRhPortStatus[3], 0u);
  start();
  ohci_pass();
  EXPECT_EQ(ohci_attached_pads(), 1);
  EXPECT_EQ(hc->HcRhPortStatus[2], 0x10101u);
}

// A device not made current is not the one the register pages reach; destroying the current
// device leaves none.
TEST_F(OhciTest, CurrentDevice) {
  OhciDevice* other = ohci_create(OhciConfig{}, ops_);
  EXPECT_EQ(ohci_current(), device_);
  EXPECT_EQ(ohci_controller_at(kOhciBase1 + 8), ohci_controller(1));
  ohci_destroy(other);
  EXPECT_EQ(ohci_current(), device_);
  ohci_destroy(device_);
  device_ = nullptr;
  EXPECT_EQ(ohci_current(), nullptr);
  EXPECT_FALSE(ohci_enabled());
  EXPECT_FALSE(ohci_trace());
  EXPECT_EQ(ohci_controller_at(kOhciBase0), nullptr);
  EXPECT_EQ(ohci_tick_ms(), 0u);
}

// The scripted input belongs to the device: its settings come with the device's, and a new device
// starts its script afresh.
TEST_F(OhciTest, ScriptedPressOfTheDeviceReachesItsReports) {
  OhciConfig pressing;
  pressing.pad_script.press = "0x10,1000";
  recreate(pressing);
  uint8_t report[20];
  ASSERT_EQ(xid_input_report(0, report, 20), 20);
  EXPECT_EQ(report[2] & 0x10, 0x10);
  xid_input_report(1, report, 20);
  EXPECT_EQ(report[2] & 0x10, 0);  // pad 0 only
  recreate();
  xid_input_report(0, report, 20);
  EXPECT_EQ(report[2] & 0x10, 0);
}

// The controllers' interrupt routine may be an unplaced function, by its synthetic address: the
// check before the run and the run resolve it alike.
using OhciIsrTest = InterruptsTest;

TEST_F(OhciIsrTest, UnplacedInterruptRoutineRuns) {
  FakeGuestFunction& isr = fake_unplaced("Ohci_TestUnplacedIsr").pops(8).returns(1);
  const uint32_t routine = unplaced_guest_address("Ohci_TestUnplacedIsr");
  ASSERT_NE(routine, 0u);
  const uint32_t object = connect(kOhciVector, routine, 0xC0DE, kObj);
  EXPECT_EQ(ohci_run_isr(0), 1);
  ASSERT_EQ(isr.count(), 1u);
  EXPECT_EQ(isr.call(0).args[0], object);
  EXPECT_EQ(isr.call(0).args[1], 0xC0DEu);
}

}  // namespace
