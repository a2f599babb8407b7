#include "runtime/input/pad_feed.h"

#include <cstdint>
#include <cstring>

#include "runtime/core/usb_pad_feed.h"
#include "runtime/input/mkb.h"
#include "runtime/input/pad_state.h"

namespace {

struct FeedPort {
  bool present = false;
  uint32_t rumble_sends = 0;
};
FeedPort s_ports[4];
// Port 0's published packets that carried mouse-and-keyboard presses: [first, last]; 0 = none.
uint32_t s_press_first = 0, s_press_last = 0;

}  // namespace

void pad_feed_pump() {
  // Presses the title has read are taken.
  if (s_press_first != 0) {
    const uint32_t read = usb_pad_feed_last_read(0);
    if (read - s_press_first <= s_press_last - s_press_first) {
      mkb_feed_taken();
      s_press_first = s_press_last = 0;
    }
  }
  for (uint32_t port = 0; port < 4; ++port) {
    FeedPort& f = s_ports[port];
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
        if (s_press_first == 0) s_press_first = s.packet;
        s_press_last = s.packet;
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

void pad_feed_reset() {
  for (FeedPort& f : s_ports) f = FeedPort{};
  s_press_first = s_press_last = 0;
}
