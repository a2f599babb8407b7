// The video library's entry point for the game program.
#pragma once

// Fills the points of the framebuffer window (the memory layout's title, the console's surface,
// start and flip hooks) and of the host movie player (the kernel's open and return-to-firmware
// questions), with the Windows services behind them. Called by the program before the
// environment defaults.
void video_register();
