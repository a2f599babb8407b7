// The title's pad feed (the USB library's gamepad stand-ins) fed from the same pad state as the
// emulated gamepads' reports: every controller pass publishes each port's state with its packet
// number, clears a port whose pad went away, and passes the motor speeds the title sent on to the
// host pad. Short presses of the mouse and keyboard stay in the published state until the title
// has read a state that carried them.
#pragma once

// One pass over the four ports (controller thread).
void pad_feed_pump();
// Forgets the ports' last states and rumble counts (tests).
void pad_feed_reset();
