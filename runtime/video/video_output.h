// The video output as one device: the framebuffer window's shared state and captures, the host
// movie player's flag and path, the host services of both and the video switches, read once when
// the device is created. The kernel's hooks and the windows' threads work on the current device;
// with none, the hooks do nothing.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/video/fb_window.h"
#include "runtime/video/fmv_player.h"

// The video switches as the device reads them.
struct VideoConfig {
  bool window = false;               // RECOMP_FB_WINDOW: the framebuffer window is wanted
  bool fixed_set = false;            // RECOMP_FB_VA is set: the window shows this address only
  uint32_t fixed_address = 0;
  int window_scale = 2;              // RECOMP_WINDOW_SCALE
  bool fullscreen = false;           // RECOMP_FULLSCREEN
  bool close_keeps_running = false;  // RECOMP_CLOSE_KEEPS_RUNNING
  std::string dump;                  // RECOMP_FB_DUMP; empty: no dumps
  int64_t dump_every = 0;            // RECOMP_FB_WINDOW_DUMP_EVERY
  bool key_trace = false;            // RECOMP_KEY_TRACE
  bool d3d_present = false;          // RECOMP_D3D_PRESENT
  bool present_vsync = true;         // RECOMP_PRESENT_VSYNC
  bool present_point = false;        // RECOMP_PRESENT_FILTER begins with "P" or "p"
  std::string movie_dump;            // RECOMP_FMV_DUMP; empty: no movie dumps
};
VideoConfig video_config_from_switches();

// Who touches what: config is set at creation and only read after; the framebuffer and movie
// records say which thread writes which field. The windows' threads keep the device they were
// started for: destroy a device only once its window thread and movie have ended.
struct VideoOutput {
  VideoConfig config;
  FbDevice fb;
  FmvDevice fmv;
};

struct VideoHostOps {
  FbHostOps fb;
  FmvHostOps fmv;
};

// A new device with its switches and host services; not current.
VideoOutput* video_output_create(const VideoConfig& config, const VideoHostOps& ops);
// Destroys a device (the current one is first made none).
void video_output_destroy(VideoOutput* output);
void video_output_set_current(VideoOutput* output);
VideoOutput* video_output_current();
