// Whether a frame of the title has reached the screen. The presentation path notes every frame it
// shows (the Direct3D 11 back end once the swap chain took a present, the framebuffer window once
// it painted a frame the title flipped); the game program asks when the title's entry point
// returns: the console's title never returns, and one that returns before it showed a single
// frame did not run.
#pragma once

// Notes a frame shown; any thread.
void frame_presented_note();
// Whether any frame was shown so far; any thread.
bool frame_presented();
