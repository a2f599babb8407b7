// Registration of the video library in the game program.
#include "runtime/core/memory_layout.h"
#include "runtime/core/startup_hooks.h"
#include "runtime/kernel/console.h"
#include "runtime/kernel/files/open.h"
#include "runtime/kernel/processor.h"
#include "runtime/video/fb_window.h"
#include "runtime/video/fb_window_win32.h"
#include "runtime/video/fmv_player.h"
#if RECOMP_VIDEO_PLAYER
#include "runtime/video/fmv_player_win32.h"
#endif
#include "runtime/video/video.h"
#include "runtime/video/video_output.h"

void video_init() {
  if (video_output_current() != nullptr) return;
  VideoHostOps ops;
  ops.fb = fb_window_host_ops();
#if RECOMP_VIDEO_PLAYER
  ops.fmv = fmv_player_host_ops();
#endif
  // The device lives for the rest of the run: the hooks and the windows' threads use it.
  video_output_set_current(video_output_create(video_config_from_switches(), ops));
}

void video_register() {
  startup_hooks().video_init = video_init;
  layout_hooks().fb_set_title = fb_set_title;
  ConsoleHooks& console = console_hooks();
  console.fb_set_address = fb_set_address;
  console.fb_window_start = fb_window_start;
  console.fb_note_flip = fb_note_flip;
  console.fb_set_row_factor = fb_set_row_factor;
  console.fb_capture_surface = fb_capture_surface;
  open_hooks().fmv_host_playing = fmv_host_playing;
  open_hooks().fmv_host_start = fmv_host_start;
  processor_hooks().fmv_host_playing = fmv_host_playing;
}
