// The frames of the title that reached the screen. The presentation path notes every frame it
// shows (the Direct3D 11 back end once the swap chain took a present, the framebuffer window once
// it painted a frame the title flipped); the game program asks when the title's entry point
// returns: the console's title never returns, and one that returns before it showed a single
// frame did not run.
#pragma once

#include <cstdint>

// Notes a frame shown; any thread.
void frame_presented_note();
// The frames shown so far; any thread.
uint64_t frames_presented();
