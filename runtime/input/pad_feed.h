// The title's pad feed (the USB library's gamepad stand-ins) fed from the same pad state as the
// emulated gamepads' reports: every controller pass publishes each port's state with its packet
// number, clears a port whose pad went away, and passes the motor speeds the title sent on to the
// host pad. Short presses of the mouse and keyboard stay in the published state until the title
// has read a state that carried them.
#pragma once

#include <cstdint>

// What the feed remembers between passes; the USB device holds one.
struct PadFeed {
  struct Port {
    bool present = false;
    uint32_t rumble_sends = 0;
  };
  Port ports[4];
  // Port 0's published packets that carried mouse-and-keyboard presses: [first, last]; 0 = none.
  uint32_t press_first = 0, press_last = 0;
};

// One pass over the four ports (controller thread).
void pad_feed_pump(PadFeed& feed);
