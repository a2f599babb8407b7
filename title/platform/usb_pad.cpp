// Stand-ins for the USB library's gamepad routines that the title calls: which ports hold a
// gamepad, opening and closing a port's handle, reading a pad's state and sending motor speeds.
// The pads are whatever the host side put into the feed records (usb_pad_feed.h); a send is
// recorded there and completes at once.
#include <mutex>

#include "runtime/core/guest.h"
#include "title/platform/usb_pad.h"
#include "title/platform/usb_pad_feed.h"

namespace {

struct PortRecord {
  bool connected = false;
  bool open = false;  // a handle is out for the port
  uint32_t packet = 0;
  UsbPadGamepad pad{};
  UsbPadRumble rumble{};
};

std::mutex s_lock;
PortRecord s_ports[kUsbPorts];

bool valid_port(int port) { return port >= 0 && port < static_cast<int>(kUsbPorts); }

// The port of an open handle, or -1.
int open_port(uint32_t handle) {
  uint32_t port = handle - kUsbPadHandleBase;
  if (port >= kUsbPorts || !s_ports[port].open) return -1;
  return static_cast<int>(port);
}

}  // namespace

// --- host side ----------------------------------------------------------------------------------

void usb_pad_feed_set(int port, uint32_t packet, const UsbPadGamepad& pad) {
  if (!valid_port(port)) return;
  std::lock_guard<std::mutex> hold(s_lock);
  PortRecord& r = s_ports[port];
  r.connected = true;
  r.packet = packet;
  r.pad = pad;
}

void usb_pad_feed_clear(int port) {
  if (!valid_port(port)) return;
  std::lock_guard<std::mutex> hold(s_lock);
  s_ports[port].connected = false;
}

UsbPadRumble usb_pad_rumble_get(int port) {
  if (!valid_port(port)) return UsbPadRumble{};
  std::lock_guard<std::mutex> hold(s_lock);
  return s_ports[port].rumble;
}

void usb_pad_feed_reset() {
  std::lock_guard<std::mutex> hold(s_lock);
  for (PortRecord& r : s_ports) r = PortRecord{};
}

// --- guest side ---------------------------------------------------------------------------------

// (device type): EAX = bit p set for each port p that holds a gamepad; 0 for any other device type.
GUEST_FUNCTION(0x2E79BD, Usb_PadDeviceQuery) {
  uint32_t type = c.arg(0);
  uint32_t mask = 0;
  if (type == kUsbGamepadDeviceType) {
    std::lock_guard<std::mutex> hold(s_lock);
    for (uint32_t p = 0; p < kUsbPorts; ++p) {
      if (s_ports[p].connected) mask |= 1u << p;
    }
  }
  c.g_eax = mask;
  c.ret(4);
}

// (device type, port, slot, polling parameters): EAX = the port's handle, or 0 when the type is
// not the gamepad, no pad is in the port or the port is already open.
GUEST_FUNCTION(0x2E7C58, Usb_PadOpen) {
  uint32_t type = c.arg(0);
  uint32_t port = c.arg(1);
  uint32_t handle = 0;
  if (type == kUsbGamepadDeviceType && port < kUsbPorts) {
    std::lock_guard<std::mutex> hold(s_lock);
    PortRecord& r = s_ports[port];
    if (r.connected && !r.open) {
      r.open = true;
      handle = kUsbPadHandleBase + port;
    }
  }
  c.g_eax = handle;
  c.ret(16);
}

// (handle): gives the port back; an unknown handle is ignored.
GUEST_FUNCTION(0x2E7CAE, Usb_PadClose) {
  uint32_t handle = c.arg(0);
  {
    std::lock_guard<std::mutex> hold(s_lock);
    int port = open_port(handle);
    if (port >= 0) s_ports[port].open = false;
  }
  c.ret(4);
}

// (handle, state record): the packet number and the gamepad state (22 bytes); EAX = 0, or 1167
// with the record untouched when the handle is not open or its pad was unplugged.
GUEST_FUNCTION(0x2E7CBA, Usb_PadGetState) {
  uint32_t handle = c.arg(0);
  uint32_t out = c.arg(1);
  bool have = false;
  uint32_t packet = 0;
  UsbPadGamepad pad{};
  {
    std::lock_guard<std::mutex> hold(s_lock);
    int port = open_port(handle);
    if (port >= 0 && s_ports[port].connected) {
      have = true;
      packet = s_ports[port].packet;
      pad = s_ports[port].pad;
    }
  }
  if (!have) {
    c.g_eax = kUsbNotConnected;
    c.ret(8);
    return;
  }
  st32(out + kUsbStatePacket, packet);
  uint32_t g = out + kUsbStateGamepad;
  st16(g + 0, pad.buttons);
  for (uint32_t i = 0; i < 8; ++i) st8(g + 2 + i, pad.analog[i]);
  st16(g + 10, static_cast<uint16_t>(pad.left_x));
  st16(g + 12, static_cast<uint16_t>(pad.left_y));
  st16(g + 14, static_cast<uint16_t>(pad.right_x));
  st16(g + 16, static_cast<uint16_t>(pad.right_y));
  c.g_eax = kUsbSuccess;
  c.ret(8);
}

// (handle, feedback record): sends the two motor speeds. The request is taken as pending (EAX =
// 997, as the library answers an accepted request) and completes at once: the record's status
// becomes 0. Without an open handle to a present pad, status and EAX are 1167.
GUEST_FUNCTION(0x2E7D2D, Usb_PadSetState) {
  uint32_t handle = c.arg(0);
  uint32_t rec = c.arg(1);
  uint16_t left = ld16(rec + kUsbFeedbackLeftMotor);
  uint16_t right = ld16(rec + kUsbFeedbackRightMotor);
  bool sent = false;
  {
    std::lock_guard<std::mutex> hold(s_lock);
    int port = open_port(handle);
    if (port >= 0 && s_ports[port].connected) {
      UsbPadRumble& r = s_ports[port].rumble;
      r.left = left;
      r.right = right;
      ++r.sends;
      sent = true;
    }
  }
  if (!sent) {
    st32(rec + kUsbFeedbackStatus, kUsbNotConnected);
    c.g_eax = kUsbNotConnected;
    c.ret(8);
    return;
  }
  st32(rec + kUsbFeedbackStatus, kUsbSuccess);
  c.g_eax = kUsbPending;
  c.ret(8);
}
