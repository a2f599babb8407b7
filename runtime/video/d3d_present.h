// Direct3D 11 presentation of the framebuffer window: with RECOMP_D3D_PRESENT the window's
// 640 x 480 picture is uploaded into a texture each frame and drawn letterboxed by one
// full-screen triangle, with optional vertical sync (which then paces the window loop). Any
// set-up failure leaves the window on GDI. Only the window thread uses it. The viewport's
// arithmetic is portable; the rest is d3d_present_win32.cpp.
#pragma once

#include <cstdint>

struct D3dPresentViewport {
  float x, y, width, height;
};
// The letterboxed viewport of a frame in a client area: scale s = min(client / frame) per axis as
// floats, centred.
D3dPresentViewport d3d_present_viewport(uint32_t client_width, uint32_t client_height,
                                        uint32_t frame_width, uint32_t frame_height);

// RECOMP_D3D_PRESENT is set, not empty and does not begin with "0" (read once).
bool d3d_present_enabled();
// Sets up presentation for the window (an HWND); 1 when set up, 0 when the window stays on GDI.
int d3d_present_init(void* window, uint32_t frame_width, uint32_t frame_height);
// Presentation is set up and has not failed since.
bool d3d_present_active();
// Presents the picture (frame-size 0x00RRGGBB words); 1 when a vsync-paced present succeeded.
int d3d_present_frame(const uint32_t* image);
// Releases everything (the window thread's end, a failed set-up).
void d3d_present_shutdown();
// The sync interval in use (1 with vertical sync) and the filter ("linear" or "point"), as the
// set-up read them.
int d3d_present_vsync();
bool d3d_present_point_filter();

// The frame drawn into the back buffer (resized to the client area first), not yet presented;
// false when not active or when the resize failed (presentation then ends for good).
bool d3d_present_draw(const uint32_t* image);
// For tests: RECOMP_D3D_PRESENT is read again at the next question.
void d3d_present_reset_for_test();
// For tests: the back buffer's pixels as B8G8R8A8 words (its size in *width, *height); false
// while presentation is not active.
bool d3d_present_read_back(uint32_t* out, uint32_t capacity, uint32_t* width, uint32_t* height);
