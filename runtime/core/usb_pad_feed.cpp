// The pad feed record (usb_pad_feed.h).
#include "runtime/core/usb_pad_feed.h"

#include <mutex>

namespace {

// connected and open change independently: set and clear touch only connected, open and close
// touch only open, while read and send need both.
struct UsbPortRecord {
  bool connected = false;
  bool open = false;  // a handle is out for the port
  uint32_t packet = 0;
  UsbPadGamepad pad{};
  UsbPadRumble rumble{};
  uint32_t last_read = 0;  // packet number of the last state the title read
};

// Guards all of s_ports. It is not recursive, so a function holding it must not call another feed
// function.
std::mutex s_lock;
UsbPortRecord s_ports[kUsbPadFeedPorts];

bool valid_port(int port) { return port >= 0 && port < kUsbPadFeedPorts; }

}  // namespace

void usb_pad_feed_set(int port, uint32_t packet, const UsbPadGamepad& pad) {
  if (!valid_port(port)) return;
  std::lock_guard<std::mutex> hold(s_lock);
  UsbPortRecord& r = s_ports[port];
  r.connected = true;
  r.packet = packet;
  r.pad = pad;
}

void usb_pad_feed_clear(int port) {
  if (!valid_port(port)) return;
  std::lock_guard<std::mutex> hold(s_lock);
  // Only the flag drops. The open handle, last_read, the rumble record and the old packet and pad
  // stay, so a pad set again later is readable through the same handle.
  s_ports[port].connected = false;
}

uint32_t usb_pad_feed_last_read(int port) {
  if (!valid_port(port)) return 0;
  std::lock_guard<std::mutex> hold(s_lock);
  return s_ports[port].last_read;
}

UsbPadRumble usb_pad_rumble_get(int port) {
  if (!valid_port(port)) return UsbPadRumble{};
  std::lock_guard<std::mutex> hold(s_lock);
  return s_ports[port].rumble;
}

void usb_pad_feed_reset() {
  std::lock_guard<std::mutex> hold(s_lock);
  for (UsbPortRecord& r : s_ports) r = UsbPortRecord{};
}

uint32_t usb_pad_feed_present() {
  std::lock_guard<std::mutex> hold(s_lock);
  uint32_t mask = 0;
  // Pads in ports 0 and 2 give 1 | 4 = 5, whether or not those ports are open.
  for (int p = 0; p < kUsbPadFeedPorts; ++p)
    if (s_ports[p].connected) mask |= 1u << p;
  return mask;
}

bool usb_pad_feed_open(int port) {
  if (!valid_port(port)) return false;
  std::lock_guard<std::mutex> hold(s_lock);
  UsbPortRecord& r = s_ports[port];
  // One handle per port: a second open fails until usb_pad_feed_close, even if the pad was removed
  // and set again meanwhile.
  if (!r.connected || r.open) return false;
  r.open = true;
  return true;
}

void usb_pad_feed_close(int port) {
  if (!valid_port(port)) return;
  std::lock_guard<std::mutex> hold(s_lock);
  s_ports[port].open = false;
}

bool usb_pad_feed_read(int port, uint32_t* packet, UsbPadGamepad* pad) {
  if (!valid_port(port)) return false;
  std::lock_guard<std::mutex> hold(s_lock);
  UsbPortRecord& r = s_ports[port];
  if (!r.open || !r.connected) return false;
  *packet = r.packet;
  *pad = r.pad;
  // Noted under the same lock as the copy, so the host side never sees a packet number whose state
  // has not been copied out yet.
  r.last_read = r.packet;
  return true;
}

bool usb_pad_feed_send(int port, uint16_t left, uint16_t right) {
  if (!valid_port(port)) return false;
  std::lock_guard<std::mutex> hold(s_lock);
  UsbPortRecord& r = s_ports[port];
  if (!r.open || !r.connected) return false;
  r.rumble.left = left;
  r.rumble.right = right;
  ++r.rumble.sends;
  return true;
}
