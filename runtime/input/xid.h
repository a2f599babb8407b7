// The emulated Xbox gamepad (vendor 0x045E, product 0x0289) behind the root-hub ports: answers
// the transfer descriptors the controller thread hands over (SETUP, control data, interrupt IN and
// OUT), enumerates with the standard, HID and XID vendor requests, builds the 20-byte input
// report from the port's pad state and scripted input, and passes the 6-byte rumble report on to
// the host pad.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/input/ohci.h"
#include "runtime/input/pad_script.h"

struct XidPadDevice {
  uint8_t address;
  uint8_t configuration;
  uint8_t setup[8];
  bool setup_valid;
  uint8_t in_data[64];
  int32_t in_length;  // -1: the request has not run yet
  int32_t in_offset;
};

inline constexpr uint32_t kXidReportSize = 20;
inline constexpr uint32_t kXidRumbleSize = 6;

// Condition codes.
inline constexpr uint32_t kOhciCcNoError = 0, kOhciCcStall = 4, kOhciCcDataUnderrun = 9;

uint32_t ohci_process_td(OhciController* r, uint32_t ed_info, uint32_t td);
int ohci_control_request(int pad, const uint8_t* setup, uint8_t* data, int capacity);
int xid_input_report(int pad, uint8_t* buffer, int capacity);
int xid_copy_descriptor(uint8_t* buffer, int capacity, const uint8_t* data, int length,
                        int w_length);

uint8_t xid_pad_address(int pad);
bool xid_pad_configured(int pad);
void xid_pad_forget(int pad);
XidPadDevice& xid_pad(int pad);

// Statistics of the controller (reports, setups, OUT on endpoint 0, OUT on other endpoints).
struct XidStats {
  unsigned long reports, setups, out0, out_n;
};
XidStats xid_stats();

// The gamepads' part of the USB device (OhciDevice::xid): the pads and the counters. The
// controller thread (and the trap, for the pads' enumeration) works on them.
struct XidState {
  XidPadDevice pads[4];
  std::atomic<unsigned long> reports{0}, setups{0}, out0{0}, out_n{0};
  std::atomic<int> td_logged{0};
  uint64_t diag_last = 0;
  PadScript script;  // scripted input laid over the reports
  XidState();
};
// The current USB device's gamepads (there must be one).
XidState& ohci_xid();
