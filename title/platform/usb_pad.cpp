// Stand-ins for the USB library's gamepad routines that the title calls: which ports hold a
// gamepad, opening and closing a port's handle, reading a pad's state and sending motor speeds.
// The pads are whatever the host side put into the pad feed (runtime/core/usb_pad_feed.h); a send
// is recorded there and completes at once.
#include "runtime/core/guest.h"
#include "runtime/core/usb_pad_feed.h"
#include "title/platform/usb_pad.h"
#include "title/symbols/platform.h"

namespace {

static_assert(UsbPad::kPorts == kUsbPadFeedPorts, "the feed has a record for every port");

// The port of a handle the open routine could have given, or -1.
int usb_handle_port(uint32_t handle) {
  const uint32_t port = handle - UsbPad::kHandleBase;
  return port < UsbPad::kPorts ? static_cast<int>(port) : -1;
}

}  // namespace

// (device type): EAX = bit p set for each port p that holds a gamepad; 0 for any other device type.
GUEST_FUNCTION(0x2E79BD, Usb_PadDeviceQuery) {
  uint32_t type = c.arg(0);
  c.g_eax = type == guest_data::PadDeviceType ? usb_pad_feed_present() : 0;
  c.ret(4);
}

// (device type, port, slot, polling parameters): EAX = the port's handle, or 0 when the type is
// not the gamepad, no pad is in the port or the port is already open.
GUEST_FUNCTION(0x2E7C58, Usb_PadOpen) {
  uint32_t type = c.arg(0);
  uint32_t port = c.arg(1);
  uint32_t handle = 0;
  if (type == guest_data::PadDeviceType && port < UsbPad::kPorts &&
      usb_pad_feed_open(static_cast<int>(port)))
    handle = UsbPad::kHandleBase + port;
  c.g_eax = handle;
  c.ret(16);
}

// (handle): gives the port back; an unknown handle is ignored.
GUEST_FUNCTION(0x2E7CAE, Usb_PadClose) {
  usb_pad_feed_close(usb_handle_port(c.arg(0)));
  c.ret(4);
}

// (handle, state record): the packet number and the gamepad state (22 bytes); EAX = 0, or 1167
// with the record untouched when the handle is not open or its pad was unplugged.
GUEST_FUNCTION(0x2E7CBA, Usb_PadGetState) {
  uint32_t handle = c.arg(0);
  uint32_t out = c.arg(1);
  uint32_t packet = 0;
  UsbPadGamepad pad{};
  if (!usb_pad_feed_read(usb_handle_port(handle), &packet, &pad)) {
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
  if (!usb_pad_feed_send(usb_handle_port(handle), left, right)) {
    st32(rec + UsbPadFeedback::kStatus, UsbPad::kNotConnected);
    c.g_eax = UsbPad::kNotConnected;
    c.ret(8);
    return;
  }
  st32(rec + UsbPadFeedback::kStatus, UsbPad::kSuccess);
  c.g_eax = UsbPad::kPending;
  c.ret(8);
}
