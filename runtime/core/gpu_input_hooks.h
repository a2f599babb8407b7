// Registration point of what the Direct3D 11 back end asks of the input library: function
// pointers the input library fills at its registration (so that neither library needs the
// other), which the back end copies into its record when it is installed. While a point is null:
// no key-cap prompts, and the cursor stays visible over the game window.
#pragma once

#include <cstdint>

struct GpuInputHooks {
  // The title's 256 × 128 button image (BGRA words) enlarged by `scale` with key caps drawn in;
  // a new image the caller frees with std::free, or null.
  uint32_t* (*prompts_render_keycaps)(const uint32_t* title_image, int scale) = nullptr;
  // 1 when mouse-and-keyboard input is on.
  int (*mkb_start)() = nullptr;
  // True when no XInput pad answered.
  bool (*xinput_none_connected)() = nullptr;
  // True while mouse-and-keyboard capture is in force (any thread).
  bool (*mkb_capture_active)() = nullptr;
};
GpuInputHooks& gpu_input_hooks();
