// The video library's entry point for the game program.
#pragma once

// Fills the points of the framebuffer window (the memory layout's title, the console's surface,
// start and flip hooks), of the host movie player (the kernel's open and return-to-firmware
// questions) and the start-up point that creates the video output. Called by the program before
// the environment defaults.
void video_register();
// Creates the video output from the switches, with the Windows services behind it, and makes it
// current for the rest of the run (once; later calls do nothing). The start-up point, after the
// environment defaults.
void video_init();
