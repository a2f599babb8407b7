// The Direct3D 11 back end's developer diagnostics without Direct3D: the text of the frame trace
// (clears, draws and their texture stages), the TGA header of the target dumps, the brightness
// means of the bloom probe and the luminance monitor, and the monitor's jump rule. The files go
// to the GPU dump folder (RECOMP_GPU_DUMP_DIR, else the current folder, shared with the software
// renderer); the trigger file "dump.now" lies beside that folder, in its parent. No Windows
// header: tested on both hosts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/gpu/d3d11/d3d11_logic.h"
#include "runtime/gpu/gpu_backend.h"

inline constexpr char kGpuDumpTrigger[] = "dump.now";

// The trigger file's path for a dump folder (null or empty: the current folder, whose trigger
// lies in the current folder too).
std::string dump_trigger_path(const char* dump_folder);

// A dump file's path in a dump folder: the name alone when the folder is empty, else the folder
// with a "/" added unless it ends in one (or in "\\").
std::string dump_folder_path(const std::string& folder, const char* name);

// The file of the HLSL text of the `number`-th vertex program translated (from 0), of `count`
// instructions, in the shader dump folder (RECOMP_VSH_DUMP_DIR): the folder, a backslash and
// "vsh%03d_%uins.hlsl", whole, however long (the writer refuses one past the system's limit).
std::string vsh_dump_path(const std::string& folder, int number, uint32_t count);

// The frame trace: which frames are traced into which file of the dump folder, with the targets
// of a dumped frame and the trap's copies. A frame is traced when a dump is pending (the bloom
// probe asked for one: "<prefix>frame.txt"), every frame with the trap on ("t0.txt" and "t1.txt"
// by the frame's parity), or when the trigger file is there (it is consumed: "frame.txt"). The
// back end's record holds one; only its device thread uses it.
struct FrameTrace {
  std::string folder;  // the dump folder; empty: the current folder
  bool refused = false;  // a file's path there passed the system's limit, which was said once
  bool trap = false;   // RECOMP_GPU_TRAP
  std::FILE* file = nullptr;  // the open trace of this frame; null: not traced
  bool dump_this_frame = false;  // the frame's targets are dumped at its end
  char dump_prefix[16] = {};     // of the dumped frame's files
  bool dump_pending = false;     // the next frame is dumped
  bool trap_pending = false;     // the trap went off: its traces are copied at the frame's end
  uint32_t trap_hits = 0;
  uint32_t bloom_triggers = 0;    // dumps the bloom probe asked for (at most 4)
  uint32_t bloom_next_frame = 0;  // the first frame it may ask again
  char name[32] = {};
};
// The bloom probe's finding in a frame: the brightest of its watched targets. Above 1 it asks
// for the next frame to be dumped ("b<n>_" files), at most four times, 90 frames apart at least.
void frame_trace_bloom(FrameTrace& trace, uint32_t frame, double brightest);
// The luminance monitor's finding with the trap on: the picture went dark (mean below 1 after
// above 5) sets the trap off, for the first six hits.
void frame_trace_luma(FrameTrace& trace, double mean, double previous);
// The path of the file `name` in the trace's dump folder, whole (dump_folder_path); empty when it
// passes the system's 259 characters: the file is not written, and the first time one line says
// so ("[gpu] RECOMP_GPU_DUMP_DIR <folder>: ...", dump_path_fits). Every file of the folder goes
// through it: the traces, the trap's copies and the back end's target dumps.
std::string frame_trace_file(FrameTrace& trace, const char* name);
// Opens the trace of a frame when one is wanted.
void frame_trace_begin(FrameTrace& trace, uint32_t frame);
// Ends a traced frame: the present line; for a dumped frame a line for each target used in the
// frame and `dump(context, index, file name)` for it; otherwise, when the trap went off, the
// frame's trace and the one before are copied as "hit<n>_cur.txt" and "hit<n>_prev.txt".
void frame_trace_end(FrameTrace& trace, uint32_t frame, uint32_t present_address,
                     const TargetInfo* targets, int count,
                     void (*dump)(void* context, int index, const char* file_name), void* context);
// Closes an open trace.
void frame_trace_close(FrameTrace& trace);

// The timed screenshot due `elapsed_ms` after the first present (the tick counter's 32-bit
// difference), the `next` of the switches' seconds: its path "<prefix>-<second>.bmp", or empty
// when none is due (no prefix, all taken, or not yet).
std::string timed_shot_path(const std::string& prefix, const std::vector<uint32_t>& seconds,
                            int next, uint32_t elapsed_ms);

// The back end's counters over a statistics window, and its report lines: milliseconds per frame
// outside present (with the draws), in present and in pacing; kicks, spins and device-thread
// passes per frame; frames per second and per-frame draws, triangles and texture checks, with the
// window's uploads, new shaders and skipped draws. `freq` is the tick counter's frequency.
struct FrameStats {
  uint32_t frames = 0;
  int64_t outside_ticks = 0, draw_ticks = 0, present_ticks = 0, pace_ticks = 0;
  uint32_t kicks = 0;
  int64_t spin_ticks = 0, longest_spin = 0, longest_pass_gap = 0;
  uint32_t draws = 0, tris = 0, tex_checks = 0, uploads = 0, upload_bytes = 0, new_shaders = 0;
  uint32_t skipped_draws = 0;  // draws not made (each counted once)
};
// The "[tm]" and "[tk]" lines.
std::string frame_stats_timing(const FrameStats& s, uint32_t passes, int64_t freq);
// The "[gpu]" line of a window of `elapsed` ticks.
std::string frame_stats_totals(const FrameStats& s, int64_t elapsed, int64_t freq);

// Where a sampled texture lies in a render target: its address, guest size and texel offset
// (all 0 when none).
struct TraceTargetHit {
  uint32_t address, width, height;
  float ox, oy;
};
using TraceTargetLookup = TraceTargetHit (*)(const GpuTextureDesc& texture);

// The trace lines of one draw.
std::string trace_draw_text(uint32_t target, uint32_t depth, const GpuDrawArgs& a,
                            TraceTargetLookup lookup);
// The trace line of one clear.
std::string trace_clear_text(uint32_t surface, const GpuStateSnapshot& s, uint32_t flags,
                             uint32_t colour, uint32_t zs);

// The 18-byte header of a 32-bit top-down TGA.
void tga_header(uint8_t out[18], uint32_t width, uint32_t height);
// The 54-byte header of a 32-bit top-down BMP (the screenshots and the texture dump).
void bmp32_header(uint8_t out[54], uint32_t width, uint32_t height);

// Writes rows of B8G8R8A8 pixels `row_pitch` bytes apart as a top-down 32-bit TGA (nothing when
// the file cannot be made).
void write_tga32(const char* path, const uint8_t* pixels, size_t row_pitch, uint32_t width,
                 uint32_t height);
// Writes rows of 32-bit pixels `row_pitch` bytes apart as a top-down 32-bit BMP with opaque
// alpha, blue first (red and blue swapped when `swap_red_blue`: R8G8B8A8 pixels), at a path of
// any length, in one step (host_file_write_whole: a failure leaves no file and a line on standard
// error). Answers whether the whole file was written.
bool write_bmp32(const char* path, const uint8_t* pixels, size_t row_pitch, uint32_t width,
                 uint32_t height, bool swap_red_blue);

// Mean of (red + green + blue) / 3 over every `step`-th pixel of every `step`-th row of B8G8R8A8
// pixels, divided by ⌈height/step⌉ × ⌈width/step⌉.
double sampled_brightness(const uint8_t* pixels, size_t row_pitch, uint32_t width, uint32_t height,
                          uint32_t step);
// Mean of (red + green + blue) / 3 over every 7th pixel of one row of `count` pixels.
double row_brightness(const uint8_t* row, uint32_t count);
// Whether a luminance mean jumped against the previous one (0: no previous).
bool luma_jump(double previous, double mean);

// The run-time compiler's message from its buffer of `size` bytes, which need not end in a zero:
// the bytes up to the first zero or the buffer's end.
std::string shader_message(const void* buffer, size_t size);
