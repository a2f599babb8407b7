/*
 * Turns the video switches into a device and publishes one device at a time through an atomic
 * pointer. Creating and publishing are separate steps, so a device is filled in before other
 * threads can find it.
 */
#include "runtime/video/video_output.h"

#include <atomic>

#include "runtime/core/env_switches.h"

namespace {

// The current device: set at start-up (or by a test), read by the hooks and the windows' threads.
std::atomic<VideoOutput*> s_current{nullptr};

}  // namespace

VideoConfig video_config_from_switches() {
  VideoConfig c;
  c.window = env_set(EnvSwitch::kFbWindow);
  c.fixed_set = env_set(EnvSwitch::kFbVa);
  c.fixed_address = static_cast<uint32_t>(env_int(EnvSwitch::kFbVa));
  c.window_scale = static_cast<int>(env_int(EnvSwitch::kWindowScale));
  c.fullscreen = env_flag(EnvSwitch::kFullscreen);
  c.close_keeps_running = env_set(EnvSwitch::kCloseKeepsRunning);
  // An unset switch gives null, which must not be assigned to a std::string; the field then stays
  // empty.
  if (const char* dump = env_text(EnvSwitch::kFbDump)) c.dump = dump;
  c.dump_every = env_int(EnvSwitch::kFbWindowDumpEvery);
  c.key_trace = env_flag(EnvSwitch::kKeyTrace);
  c.d3d_present = env_flag(EnvSwitch::kD3dPresent);
  c.present_vsync = env_flag(EnvSwitch::kPresentVsync);
  const char* filter = env_text(EnvSwitch::kPresentFilter);
  // Only the first letter counts: "point" gives true, "linear" or an unset switch false.
  c.present_point = filter != nullptr && (filter[0] == 'P' || filter[0] == 'p');
  if (const char* dump = env_text(EnvSwitch::kFmvDump)) c.movie_dump = dump;
  return c;
}

VideoOutput* video_output_create(const VideoConfig& config, const VideoHostOps& ops) {
  auto* o = new VideoOutput;
  o->config = config;
  o->fb.ops = ops.fb;
  o->fmv.ops = ops.fmv;
  return o;
}

void video_output_destroy(VideoOutput* output) {
  if (output == nullptr) return;
  // A failed exchange overwrites expected, so a copy keeps output intact for the delete; another
  // current device stays current.
  VideoOutput* expected = output;
  s_current.compare_exchange_strong(expected, nullptr);
  delete output;
}

void video_output_set_current(VideoOutput* output) {
  // Pairs with the acquire load below: whoever sees the pointer sees the filled-in device.
  s_current.store(output, std::memory_order_release);
}

VideoOutput* video_output_current() { return s_current.load(std::memory_order_acquire); }
