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

// One presentation, owned by the window thread: its Direct3D objects and its settings.
struct D3dPresent;
struct D3dPresentOptions {
  bool vsync = true;          // present with vertical sync (which then paces the window loop)
  bool point_filter = false;  // scale with point filtering instead of linear
};
D3dPresent* d3d_present_create(const D3dPresentOptions& options);
// Releases everything and frees the presentation.
void d3d_present_destroy(D3dPresent* p);
// Sets up presentation for the window (an HWND); 1 when set up, 0 when the window stays on GDI.
int d3d_present_init(D3dPresent* p, void* window, uint32_t frame_width, uint32_t frame_height);
// Presentation is set up and has not failed since.
bool d3d_present_active(const D3dPresent* p);
// Presents the picture (frame-size 0x00RRGGBB words); 1 when a vsync-paced present succeeded.
int d3d_present_frame(D3dPresent* p, const uint32_t* image);
// Releases the Direct3D objects (the window thread's end, a failed set-up); the settings stay.
void d3d_present_shutdown(D3dPresent* p);
// The sync interval in use (1 with vertical sync) and the filter, as the presentation was made.
int d3d_present_vsync(const D3dPresent* p);
bool d3d_present_point_filter(const D3dPresent* p);

// The frame drawn into the back buffer (resized to the client area first), not yet presented;
// false when not active or when the resize failed (presentation then ends for good).
bool d3d_present_draw(D3dPresent* p, const uint32_t* image);
// For tests: the back buffer's pixels as B8G8R8A8 words (its size in *width, *height); false
// while presentation is not active.
bool d3d_present_read_back(D3dPresent* p, uint32_t* out, uint32_t capacity, uint32_t* width,
                           uint32_t* height);
