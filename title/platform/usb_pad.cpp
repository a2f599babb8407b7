// Stand-ins for the USB library's gamepad routines that the title calls: which ports hold a
// gamepad, opening and closing a port's handle, reading a pad's state and sending motor speeds.
// The pads are whatever the host side put into the feed records (usb_pad_feed.h); a send is
// recorded there and completes at once.
#include <mutex>

#include "runtime/core/guest.h"
#include "title/platform/usb_pad.h"
#include "title/platform/usb_pad_feed.h"
#include "title/symbols/platform.h"

namespace {

struct UsbPortRecord {
  bool connected = false;
  bool open = false;  // a handle is out for the port
  uint32_t packet = 0;
  UsbPadGamepad pad{};
  UsbPadRumble rumble{};
  uint32_t last_read = 0;  // packet number of the last state the title read
};

std::mutex s_usb_pad_lock;
UsbPortRecord s_usb_ports[UsbPad::kPorts];

bool usb_valid_port(int port) { return port >= 0 && port < static_cast<int>(UsbPad::kPorts); }

// The port of an open handle, or -1.
int usb_open_port(uint32_t handle) {
  uint32_t port = handle - UsbPad::kHandleBase;
  if (port >= UsbPad::kPorts || !s_usb_ports[port].open) return -1;
  return static_cast<int>(port);
}

}  // namespace

// --- host side ----------------------------------------------------------------------------------

void usb_pad_feed_set(int port, uint32_t packet, const UsbPadGamepad& pad) {
  if (!usb_valid_port(port)) return;
  std::lock_guard<std::mutex> hold(s_usb_pad_lock);
  UsbPortRecord& r = s_usb_ports[port];
  r.connected = true;
  r.packet = packet;
  r.pad = pad;
}

void usb_pad_feed_clear(int port) {
  if (!usb_valid_port(port)) return;
  std::lock_guard<std::mutex> hold(s_usb_pad_lock);
  s_usb_ports[port].connected = false;
}

uint32_t usb_pad_feed_last_read(int port) {
  if (!usb_valid_port(port)) return 0;
  std::lock_guard<std::mutex> hold(s_usb_pad_lock);
  return s_usb_ports[port].last_read;
}

UsbPadRumble usb_pad_rumble_get(int port) {
  if (!usb_valid_port(port)) return UsbPadRumble{};
  std::lock_guard<std::mutex> hold(s_usb_pad_lock);
  return s_usb_ports[port].rumble;
}

void usb_pad_feed_reset() {
  std::lock_guard<std::mutex> hold(s_usb_pad_lock);
  for (UsbPortRecord& r : s_usb_ports) r = UsbPortRecord{};
}

// --- guest side ---------------------------------------------------------------------------------

// (device type): EAX = bit p set for each port p that holds a gamepad; 0 for any other device type.
GUEST_FUNCTION(0x2E79BD, Usb_PadDeviceQuery) {
  uint32_t type = c.arg(0);
  uint32_t mask = 0;
  if (type == guest_data::PadDeviceType) {
    std::lock_guard<std::mutex> hold(s_usb_pad_lock);
    for (uint32_t p = 0; p < UsbPad::kPorts; ++p) {
      if (s_usb_ports[p].connected) mask |= 1u << p;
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
  if (type == guest_data::PadDeviceType && port < UsbPad::kPorts) {
    std::lock_guard<std::mutex> hold(s_usb_pad_lock);
    UsbPortRecord& r = s_usb_ports[port];
    if (r.connected && !r.open) {
      r.open = true;
      handle = UsbPad::kHandleBase + port;
    }
  }
  c.g_eax = handle;
  c.ret(16);
}

// (handle): gives the port back; an unknown handle is ignored.
GUEST_FUNCTION(0x2E7CAE, Usb_PadClose) {
  uint32_t handle = c.arg(0);
  {
    std::lock_guard<std::mutex> hold(s_usb_pad_lock);
    int port = usb_open_port(handle);
    if (port >= 0) s_usb_ports[port].open = false;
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
    std::lock_guard<std::mutex> hold(s_usb_pad_lock);
    int port = usb_open_port(handle);
    if (port >= 0 && s_usb_ports[port].connected) {
      have = true;
      packet = s_usb_ports[port].packet;
      pad = s_usb_ports[port].pad;
      s_usb_ports[port].last_read = packet;
    }
  }
  if (!have) {
    c.g_eax = UsbPad::kNotConnected;
    c.ret(8);
    return;
  }
  st32(out + UsbPadState::kPacket, packet);
  st16(out + UsbPadState::kButtons, pad.buttons);
  for (uint32_t i = 0; i < 8; ++i) st8(out + UsbPadState::kAnalog + i, pad.analog[i]);
  st16(out + UsbPadState::kLeftX, static_cast<uint16_t>(pad.left_x));
  st16(out + UsbPadState::kLeftY, static_cast<uint16_t>(pad.left_y));
  st16(out + UsbPadState::kRightX, static_cast<uint16_t>(pad.right_x));
  st16(out + UsbPadState::kRightY, static_cast<uint16_t>(pad.right_y));
  c.g_eax = UsbPad::kSuccess;
  c.ret(8);
}

// (handle, feedback record): sends the two motor speeds. The request is taken as pending (EAX =
// 997, as the library answers an accepted request) and completes at once: the record's status
// becomes 0. Without an open handle to a present pad, status and EAX are 1167.
GUEST_FUNCTION(0x2E7D2D, Usb_PadSetState) {
  uint32_t handle = c.arg(0);
  uint32_t rec = c.arg(1);
  uint16_t left = ld16(rec + UsbPadFeedback::kLeftMotor);
  uint16_t right = ld16(rec + UsbPadFeedback::kRightMotor);
  bool sent = false;
  {
    std::lock_guard<std::mutex> hold(s_usb_pad_lock);
    int port = usb_open_port(handle);
    if (port >= 0 && s_usb_ports[port].connected) {
      UsbPadRumble& r = s_usb_ports[port].rumble;
      r.left = left;
      r.right = right;
      ++r.sends;
      sent = true;
    }
  }
  if (!sent) {
    st32(rec + UsbPadFeedback::kStatus, UsbPad::kNotConnected);
    c.g_eax = UsbPad::kNotConnected;
    c.ret(8);
    return;
  }
  st32(rec + UsbPadFeedback::kStatus, UsbPad::kSuccess);
  c.g_eax = UsbPad::kPending;
  c.ret(8);
}
