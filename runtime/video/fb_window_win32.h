// The Windows side of the framebuffer window, for registration and tests.
#pragma once

#include <windows.h>

// Fills fb_host_ops() with the window thread's start.
void fb_window_register_host();
// The open window, or null (read on any thread; set by the window thread).
HWND fb_window_handle();
