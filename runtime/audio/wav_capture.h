// WAV capture of the audio output: every block the APU hands to the host output is also written
// to a 48 kHz stereo 16-bit WAV file whose header is kept at most a second behind its data, with
// an optional cap in seconds. Finished at exit, on a console control event or on the watchdog's
// request.
#pragma once

#include <cstdint>
#include <cstdio>

inline constexpr uint32_t kWavRate = 48000;
inline constexpr uint32_t kWavHeaderBytes = 44;

// The 44-byte header for the given number of stereo samples (the data size capped so that the
// RIFF size still fits 32 bits).
void wav_header(uint8_t out[kWavHeaderBytes], uint64_t samples);

// 1 when a capture was started (path not empty, none open, the file opened).
int wav_capture_open(const char* path, double seconds);
void wav_capture_write(const int16_t* samples, int count);
// Finishes the file (header, close, line); with the capture lock held by the caller.
void wav_capture_close();
// Takes the lock and closes (exit hook, console event).
void wav_capture_close_locked();
// 1 when the capture is closed (or none was open), 0 when the lock was not free within ms.
int audio_wav_flush_wait(int ms);
// Stereo samples written to the open (or last) capture.
uint64_t wav_capture_samples();

// Platform side: registers the exit hook and the console control handler once.
void wav_capture_platform_hooks();
// For tests: the stream the capture writes through (null: open the path).
void wav_capture_set_stream_for_test(std::FILE* f);
