/*
 * Plays the device side of a USB gamepad for the controller's transfer descriptors.
 * ohci_process_td finds the pad by address and stores a SETUP packet; the first IN on endpoint 0
 * runs it through ohci_control_request, and that and later INs hand out the reply in pieces. An IN
 * on another endpoint builds a fresh input report, and an OUT may carry rumble to the host pad.
 * All of it works on the XidState from ohci_xid(), which must exist before any call here.
 */
#include "runtime/input/xid.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "runtime/input/pad_script.h"
#include "runtime/input/pad_state.h"

namespace {

// The lengths of these tables are repeated as plain numbers in ohci_control_request, so a change
// of size has to be made in both places.
const uint8_t kDeviceDescriptor[18] = {0x12, 0x01, 0x10, 0x01, 0x00, 0x00, 0x00, 0x08, 0x5E,
                                       0x04, 0x89, 0x02, 0x21, 0x01, 0x00, 0x00, 0x00, 0x01};
const uint8_t kConfigDescriptor[32] = {
    0x09, 0x02, 0x20, 0x00, 0x01, 0x01, 0x00, 0x80, 0x32,  // configuration
    0x09, 0x04, 0x00, 0x00, 0x02, 0x58, 0x42, 0x00, 0x00,  // interface
    0x07, 0x05, 0x81, 0x03, 0x20, 0x00, 0x04,              // interrupt IN
    0x07, 0x05, 0x02, 0x03, 0x20, 0x00, 0x04,              // interrupt OUT
};
const uint8_t kXidDescriptor[16] = {0x10, 0x42, 0x00, 0x01, 0x01, 0x02, 0x14, 0x06,
                                    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const uint8_t kInputCaps[20] = {0x00, 0x14, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const uint8_t kOutputCaps[6] = {0x00, 0x06, 0xFF, 0xFF, 0xFF, 0xFF};


// Setup fields are little-endian: bytes 00 42 read as 0x4200.
uint16_t setup_word(const uint8_t* s, int at) {
  return static_cast<uint16_t>(s[at] | (s[at + 1] << 8));
}

uint64_t tick() { return ohci_tick_ms(); }

}  // namespace

XidState::XidState() {
  for (XidPadDevice& p : pads) {
    p = XidPadDevice{};
    // -1 means the request has not run; 0 would mean an empty reply that is ready.
    p.in_length = -1;
  }
}

// The mask keeps the index inside the four pads, so 4 wraps to pad 0.
XidPadDevice& xid_pad(int pad) { return ohci_xid().pads[pad & 3]; }

uint8_t xid_pad_address(int pad) { return xid_pad(pad).address; }
bool xid_pad_configured(int pad) { return xid_pad(pad).configuration != 0; }
// Takes the pad back to address 0 without a configuration, so it must be enumerated again.
void xid_pad_forget(int pad) {
  XidPadDevice& p = xid_pad(pad);
  p.address = 0;
  p.configuration = 0;
}

XidStats xid_stats() {
  const XidState& x = ohci_xid();
  // The counters are loaded one after another, so they need not belong to the same instant.
  return {x.reports.load(), x.setups.load(), x.out0.load(), x.out_n.load()};
}

int xid_copy_descriptor(uint8_t* buffer, int capacity, const uint8_t* data, int length,
                        int w_length) {
  // The shortest of the three limits wins: an 18-byte descriptor asked for with w_length 8 gives
  // its first 8 bytes. A negative limit gives 0.
  const int n = std::max(0, std::min({capacity, length, w_length}));
  if (n > 0) std::memcpy(buffer, data, static_cast<size_t>(n));
  return n;
}

// Fills 20 bytes: a zero, the length, two button bytes, eight analog bytes and four little-endian
// axes. Returns 0 and writes nothing if the buffer is smaller.
int xid_input_report(int pad, uint8_t* buffer, int capacity) {
  XidState& x = ohci_xid();
  const uint8_t press = pad_press_mask(x.script);
  if (capacity < static_cast<int>(kXidReportSize)) return 0;
  std::memset(buffer, 0, kXidReportSize);
  buffer[1] = kXidReportSize;
  const OhciConfig& config = ohci_config();
  if (config.input_diag) {
    const uint64_t now = tick();
    uint64_t& last = x.diag_last;
    // At most one line a second, whichever pad's report is being built; the state shown is that of
    // pad 0.
    if (now - last > 1000) {
      last = now;
      PadState d{};
      const uint32_t r = pad_get_state(0, &d);
      std::fprintf(stderr,
                   "  [INPUT] kbd_env=%d window_has_RETURN=%d InputGetState=%lu buttons=0x%04X\n",
                   config.keyboard ? 1 : 0, keyboard_key_down(0x0D) ? 1 : 0,
                   static_cast<unsigned long>(r), r == 0 ? d.buttons : 0);
    }
  }
  const uint8_t mask = (pad & 3) == 0 ? press : 0;
  PadState s{};
  // Without a pad state the report is still valid: sticks and analog values stay zero, and the
  // scripted press still reaches pad 0.
  if (pad_get_state(static_cast<uint32_t>(pad & 3), &s) != 0) {
    buffer[2] = mask;
  } else {
    buffer[2] = static_cast<uint8_t>((s.buttons & 0xFF) | mask);
    buffer[3] = static_cast<uint8_t>(s.buttons >> 8);
    std::memcpy(buffer + 4, s.analog, 8);
    const int16_t axes[4] = {s.thumb_lx, s.thumb_ly, s.thumb_rx, s.thumb_ry};
    for (int i = 0; i < 4; ++i) {
      buffer[12 + 2 * i] = static_cast<uint8_t>(axes[i] & 0xFF);
      // Widened as unsigned so that the sign is not shifted in: -2 is 0xFFFE and goes out as FE
      // FF.
      buffer[13 + 2 * i] = static_cast<uint8_t>((static_cast<uint16_t>(axes[i]) >> 8) & 0xFF);
    }
  }
  // Runs last, on the finished report, so the script acts on top of the live input.
  pad_script_apply(x.script, pad & 3, buffer);
  return kXidReportSize;
}

// Returns the number of reply bytes, 0 for a request accepted without data, or -1, which the
// caller turns into a STALL.
int ohci_control_request(int pad, const uint8_t* setup, uint8_t* data, int capacity) {
  XidPadDevice& p = xid_pad(pad);
  const uint8_t type = setup[0];
  const uint8_t request = setup[1];
  const uint16_t value = setup_word(setup, 2);
  const uint16_t length = setup_word(setup, 6);
  const bool to_host = (type & 0x80) != 0;
  // Bits 5 and 6 choose the request family and bit 7 the direction: 0xA1 gives 1, a class request
  // to the host.
  switch ((type >> 5) & 3) {
    case 0:  // standard
      switch (request) {
        case 0:
          if (to_host && capacity >= 2) {
            data[0] = data[1] = 0;
            return 2;
          }
          return -1;
        // Clear feature, set feature and set interface are accepted but change nothing.
        case 1:
        case 3:
        case 11:
          return 0;
        case 5:
          // Runs while the status IN is handled, after the pad was looked up by its old address;
          // the next transfer must use the new one.
          p.address = static_cast<uint8_t>(value & 0x7F);
          return 0;
        case 6:
          // The high byte of value is the descriptor type: 0x0100 asks for the device, 0x0200 for
          // the configuration. Other types, strings among them, stall.
          if ((value >> 8) == 1) {
            return xid_copy_descriptor(data, capacity, kDeviceDescriptor, 18, length);
          }
          if ((value >> 8) == 2) {
            return xid_copy_descriptor(data, capacity, kConfigDescriptor, 32, length);
          }
          return -1;
        case 8:
          if (to_host && capacity > 0) {
            data[0] = p.configuration;
            return 1;
          }
          return -1;
        case 9:
          p.configuration = static_cast<uint8_t>(value & 0xFF);
          return 0;
        default:
          return -1;
      }
    case 1:  // class
      if (request == 1 && to_host) {
        uint8_t report[kXidReportSize];
        if (xid_input_report(pad, report, kXidReportSize) == 0) return -1;
        return xid_copy_descriptor(data, capacity, report, kXidReportSize, length);
      }
      return -1;
    case 2:  // vendor
      if (!to_host) return 0;
      if (request == 6 && (value >> 8) == 0x42) {
        return xid_copy_descriptor(data, capacity, kXidDescriptor, 16, length);
      }
      if (request == 1 && (value >> 8) == 1) {
        return xid_copy_descriptor(data, capacity, kInputCaps, 20, length);
      }
      if (request == 1 && (value >> 8) == 2) {
        return xid_copy_descriptor(data, capacity, kOutputCaps, 6, length);
      }
      return -1;
    default:
      return -1;
  }
}

// Carries out one descriptor and returns its condition code. Depending on the path, it also writes
// the buffer pointer back to show how far the transfer got.
uint32_t ohci_process_td(OhciController* r, uint32_t ed_info, uint32_t td) {
  const uint32_t control = ohci_bus_read32(td);
  const uint32_t cbp = ohci_bus_read32(td + 4);
  const uint32_t be = ohci_bus_read32(td + 12);
  const uint32_t dp = (control >> 19) & 3;
  const uint32_t endpoint = (ed_info >> 7) & 0xF;
  // be is the address of the last byte, not one past it: 0x1000 to 0x1013 is 20 bytes. A cbp of 0
  // stands for an empty packet.
  const int length = (cbp != 0 && be >= cbp) ? static_cast<int>(be - cbp + 1) : 0;
  const int pad = ohci_find_pad(ed_info & 0x7F);
  if (pad < 0) return kOhciCcNoError;
  XidPadDevice& p = xid_pad(pad);
  const bool trace = ohci_trace();
  XidState& xid = ohci_xid();
  if (trace && xid.td_logged.fetch_add(1) < 80) {
    std::fprintf(stderr, "  [OHCI%d] TD %08X dp=%u ep=%u cbp=%08X be=%08X len=%d\n",
                 static_cast<int>(r->index), td, dp, endpoint, cbp, be, length);
  }
  int transferred = 0;
  const bool is_in = dp == 2;
  if (dp == 0) {
    xid.setups.fetch_add(1);
    if (length >= 8) {
      const uint8_t* bytes = ohci_bus_ptr(cbp, 8);
      if (bytes == nullptr) return kOhciCcNoError;
      // Copied because the reply is built at a later descriptor. A new SETUP also drops whatever
      // was left of the previous reply.
      std::memcpy(p.setup, bytes, 8);
      p.in_length = -1;
      p.in_offset = 0;
      p.setup_valid = true;
      if (trace) {
        std::fprintf(stderr, "  [OHCI%d] SETUP %02X %02X value %04X index %04X len %u\n",
                     static_cast<int>(r->index), p.setup[0], p.setup[1], setup_word(p.setup, 2),
                     setup_word(p.setup, 4), setup_word(p.setup, 6));
      }
      transferred = 8;
    }
  } else if (dp == 1 || dp == 3) {
    const uint8_t* bytes = length > 5 ? ohci_bus_ptr(cbp, 6) : nullptr;
    const bool set_report = p.setup_valid && p.setup[0] == 0x21 && p.setup[1] == 0x09;
    if (bytes != nullptr && (endpoint != 0 || set_report)) {
      // Byte 1 is the report's length, which must cover both motors: 00 06 00 80 00 01 gives left
      // 0x8000 and right 0x0100.
      if (ohci_config().rumble && bytes[0] == 0 && bytes[1] > 5) {
        const uint16_t left = static_cast<uint16_t>(bytes[2] | (bytes[3] << 8));
        const uint16_t right = static_cast<uint16_t>(bytes[4] | (bytes[5] << 8));
        if (trace) {
          std::fprintf(stderr, "  [OHCI%d] rumble pad %d left %u right %u (ep %u)\n",
                       static_cast<int>(r->index), pad, left, right, endpoint);
        }
        pad_set_rumble(static_cast<uint32_t>(pad), left, right);
      }
    }
    if (endpoint != 0) {
      xid.out_n.fetch_add(1);
    } else {
      xid.out0.fetch_add(1);
      // An OUT on endpoint 0 closes the request; later INs there do nothing until the next SETUP.
      p.setup_valid = false;
    }
    transferred = length;
  } else if (endpoint != 0) {
    xid.reports.fetch_add(1);
    uint8_t report[32];
    xid_input_report(pad, report, 32);
    transferred = std::min(length, static_cast<int>(kXidReportSize));
    if (transferred > 0) {
      uint8_t* out = ohci_bus_ptr(cbp, static_cast<uint32_t>(transferred));
      if (out != nullptr) std::memcpy(out, report, static_cast<size_t>(transferred));
    }
  } else {
    if (!p.setup_valid) return kOhciCcNoError;
    // The request runs once and its reply is then served in parts: 32 bytes read through 8-byte
    // buffers leave from offsets 0, 8, 16 and 24.
    if (p.in_length == -1) {
      p.in_length = ohci_control_request(pad, p.setup, p.in_data, 64);
      if (p.in_length < 0) {
        std::fprintf(stderr,
                     "  [OHCI%d] STALL: unhandled control request %02X %02X value %04X index "
                     "%04X len %u\n",
                     static_cast<int>(r->index), p.setup[0], p.setup[1], setup_word(p.setup, 2),
                     setup_word(p.setup, 4), setup_word(p.setup, 6));
        p.in_length = -1;
        // After a STALL the pad waits for a new SETUP instead of running the refused request
        // again.
        p.setup_valid = false;
        return kOhciCcStall;
      }
      p.in_offset = 0;
    }
    const int n = std::min(length, p.in_length - p.in_offset);
    // Once the reply is used up this is 0, which also serves as the empty status packet.
    transferred = std::max(n, 0);
    if (transferred > 0) {
      uint8_t* out = ohci_bus_ptr(cbp, static_cast<uint32_t>(transferred));
      if (out != nullptr) {
        std::memcpy(out, p.in_data + p.in_offset, static_cast<size_t>(transferred));
      }
    }
    p.in_offset += transferred;
    if (trace && n > 0) {
      std::fprintf(stderr, "  [OHCI%d] IN ep0 %d bytes (%d/%d)\n", static_cast<int>(r->index),
                   transferred, p.in_offset, p.in_length);
    }
  }
  // 0 tells the driver that the whole buffer was used; otherwise it gets the next free address, so
  // 20 bytes into 32 at 0x1000 leave 0x1014.
  ohci_bus_write32(td + 4, transferred < length ? cbp + static_cast<uint32_t>(transferred) : 0);
  if (is_in && transferred < length) {
    // Bit 18 is the descriptor's buffer rounding flag: with it a short IN is a normal end, without
    // it a data underrun.
    return (control & (1u << 18)) ? kOhciCcNoError : kOhciCcDataUnderrun;
  }
  return kOhciCcNoError;
}
