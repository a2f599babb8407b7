/*
 * Keeps the title's feed and the host pads in step, one pass at a time, with what must be
 * remembered between passes held in the caller's PadFeed. Earlier presses are checked off before
 * new states are published.
 */
#include "runtime/input/pad_feed.h"

#include <cstdint>
#include <cstring>

#include "runtime/core/usb_pad_feed.h"
#include "runtime/input/mkb.h"
#include "runtime/input/pad_state.h"

void pad_feed_pump(PadFeed& feed) {
  // Presses the title has read are taken.
  if (feed.press_first != 0) {
    const uint32_t read = usb_pad_feed_last_read(0);
    // One unsigned comparison tests both ends of the range. With presses in packets 10 to 12, a
    // read of 11 gives 1 <= 2 and is taken; 9 wraps to 0xFFFFFFFF and is not.
    if (read - feed.press_first <= feed.press_last - feed.press_first) {
      mkb_feed_taken();
      feed.press_first = feed.press_last = 0;
    }
  }
  for (uint32_t port = 0; port < 4; ++port) {
    PadFeed::Port& f = feed.ports[port];
    PadState s{};
    if (pad_get_state_for(kMkbFeed, port, &s) == 0) {
      UsbPadGamepad g{};
      g.buttons = s.buttons;
      std::memcpy(g.analog, s.analog, sizeof g.analog);
      g.left_x = s.thumb_lx;
      g.left_y = s.thumb_ly;
      g.right_x = s.thumb_rx;
      g.right_y = s.thumb_ry;
      usb_pad_feed_set(static_cast<int>(port), s.packet, g);
      f.present = true;
      if (port == 0 && mkb_feed_pending()) {
        if (feed.press_first == 0) feed.press_first = s.packet;
        feed.press_last = s.packet;
      }
    } else if (f.present) {
      usb_pad_feed_clear(static_cast<int>(port));
      f.present = false;
    }
    const UsbPadRumble rumble = usb_pad_rumble_get(static_cast<int>(port));
    if (rumble.sends != f.rumble_sends) {
      f.rumble_sends = rumble.sends;
      pad_set_rumble(port, rumble.left, rumble.right);
    }
  }
}
