// The host movie player: with RECOMP_FMV_HOST a ".wmv" movie the title opens is also played on
// the host, in its own window, through the Direct3D-8-style device layer. This header is the
// portable half: the playing flag and the path the kernel's hooks touch, the frame clock, the
// colour conversions of the decoded samples, the player loop over its host services and the BMP
// dump. Media Foundation, the window and the drawing are in fmv_player_win32.cpp.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "runtime/core/host_path.h"

struct VideoOutput;

// The longest movie path, in characters (UTF-16 units; the path itself is UTF-8 text).
inline constexpr size_t kFmvPathChars = 259;

// These work on the current video output: without one no movie starts and none plays.

// Starts the player thread on a copy of the path: 0 when started; -1 when the path is empty or
// longer than 259 characters (one line says so: "  [VIDEO] <path> is not played: its path
// passes 259 characters"), a movie already plays, or the thread could not be created.
int fmv_host_start(const char* path);
// 1 while the player plays a movie, else 0.
int fmv_host_playing();
// The player thread's end: not playing, for the kernel and for the movie decoder's stand-ins.
// Only the player thread clears the flag, once it has released everything, so a movie started
// next never meets the objects of the one before.
void fmv_playing_clear();
// The player's window closed: the loop stops at its next pass.
void fmv_request_stop();
// The path of the movie being played (written before its thread starts; "" without an output).
const char* fmv_path();

// Host services: the player thread's start for a video output (true when created; it plays the
// output's movie).
struct FmvHostOps {
  bool (*start_thread)(VideoOutput* output) = nullptr;
};

// The movie player's part of the video output. The kernel's hooks start a movie and ask whether
// one plays; the player thread reads the path and the stop request and ends the playing.
struct FmvDevice {
  std::atomic<int> playing{0};
  std::atomic<int> stop{0};
  char path[kHostPathBytes] = {};  // written before the player thread starts
  FmvHostOps ops;
  bool rows_probed = false;  // the first decoded sample was checked (player threads, one at a time)
};

// --- the frame clock ---------------------------------------------------------------------------

enum FmvFormat : int { kFmvRgb32 = 0, kFmvNv12 = 1, kFmvYuy2 = 2 };

// Seconds per frame from the stream's frame rate (numerator / denominator): denominator /
// numerator when both are present and give a positive finite time, else 1/30.
double fmv_frame_duration(bool has_rate, uint32_t numerator, uint32_t denominator);
// Seconds of the movie from its presentation duration in 100-ns units, else 60.
double fmv_duration_seconds(bool has_duration, uint64_t hundred_ns);
// Seconds between two tick counts in milliseconds, with the fraction kept.
double fmv_elapsed_seconds(uint64_t now_ms, uint64_t last_ms);

// The clock of one open movie.
struct FmvClock {
  double clock = 0;            // seconds since playback began
  double next_frame_time = 0;  // when the next sample is due
  double frame_duration = 1.0 / 30;
  bool end_of_stream = false;
  bool frame_ready = false;
};

// The samples of a movie as the clock reads them: read one (-1 end or failure, 0 none, 1 a
// frame, which then sets frame ready) and upload the current frame.
struct FmvSampleSource {
  int (*read_frame)(void* context) = nullptr;
  void (*upload)(void* context) = nullptr;
  void* context = nullptr;
};

// Advances the clock by dt seconds and reads every sample that came due (several when the player
// runs late); -1 at the end of the stream (or without a source), 1 when a frame is ready (and was
// uploaded), else 0.
int fmv_advance(FmvClock& clock, double dt, const FmvSampleSource& source);

// The smallest power of two at or above n (1 for 0).
uint32_t next_power_of_two(uint32_t n);

// --- colour conversion -------------------------------------------------------------------------

// One pixel of the full-range approximation of BT.601: 0xFFRRGGBB.
uint32_t fmv_yuv_pixel(int y, int u, int v);

// The decoded sample of one frame: its bytes and the reader's row stride in bytes.
struct FmvSample {
  const uint8_t* bytes = nullptr;
  size_t length = 0;
  uint32_t stride = 0;
};

// NV12: the Y plane of height rows, then the interleaved U, V plane at half vertical resolution,
// both at the stride. The chroma plane starts after the rows the buffer holds for the luma plane
// (the decoder may pad the height; the buffer holds 3/2 of those rows). False, with the frame
// untouched, when the stride or the buffer is too small for the frame.
bool fmv_convert_nv12(const FmvSample& s, uint32_t width, uint32_t height, uint32_t* frame);
// YUY2: rows of Y0 U Y1 V groups at the stride. False when they do not fit the buffer.
bool fmv_convert_yuy2(const FmvSample& s, uint32_t width, uint32_t height, uint32_t* frame);
// RGB32: min(length / stride, height) rows, last row first when bottom-up. False when the stride
// is below width x 4.
bool fmv_copy_rgb32(const FmvSample& s, uint32_t width, uint32_t height, bool bottom_up,
                    uint32_t* frame);

// --- the player loop ---------------------------------------------------------------------------

// What one pass of the player needs from the host: its window's messages, the tick count, the
// clock of the open movie, drawing the frame and dumping it.
struct FmvLoopOps {
  void* context = nullptr;  // handed to every service
  void (*pump_messages)(void* context) = nullptr;
  uint64_t (*now_ms)(void* context) = nullptr;
  int (*advance)(void* context, double dt) = nullptr;  // fmv_advance on the open movie
  void (*draw)(void* context) = nullptr;                // clear, scene, the quad, present
  void (*write_bmp)(void* context, const char* path) = nullptr;
  void (*sleep_ms)(void* context, uint32_t ms) = nullptr;
};
// Plays until the movie ends or a stop is asked for; with a dump prefix the 60th and the
// 80th presented frames are written to "PREFIX.60.bmp" and "PREFIX.80.bmp", the prefix whole
// however long. Gives the number of presented frames.
uint32_t fmv_play_loop(const FmvLoopOps& ops, const char* dump_prefix);

// Writes the frame as a 24-bit bottom-up BMP, whole (bmp24_write), and prints its line; false
// without a ready frame or a size, or when the file cannot be written. A failed write says so in
// one line, the first time only: *failure_told, the caller's and kept across its dumps, records
// that the line was given.
bool fmv_write_bmp(const char* path, const uint32_t* frame, uint32_t width, uint32_t height,
                   bool frame_ready, bool* failure_told);
