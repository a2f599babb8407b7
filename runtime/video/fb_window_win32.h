// The Windows side of the framebuffer window, for registration and tests.
#pragma once

#include <windows.h>

#include "runtime/video/fb_window.h"

// The window thread's start, for a video output's host services.
FbHostOps fb_window_host_ops();
// The current video output's open window, or null (read on any thread; set by the window thread).
HWND fb_window_handle();
