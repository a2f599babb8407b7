// Registration of the video library in the game program.
#include "runtime/core/memory_layout.h"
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

void video_register() {
  fb_window_register_host();
  layout_hooks().fb_set_title = fb_set_title;
  ConsoleHooks& console = console_hooks();
  console.fb_set_address = fb_set_address;
  console.fb_window_start = fb_window_start;
  console.fb_note_flip = fb_note_flip;
  console.fb_set_row_factor = fb_set_row_factor;
  console.fb_capture_surface = fb_capture_surface;
#if RECOMP_VIDEO_PLAYER
  fmv_register_host();
#endif
  open_hooks().fmv_host_playing = fmv_host_playing;
  open_hooks().fmv_host_start = fmv_host_start;
  processor_hooks().fmv_host_playing = fmv_host_playing;
}
