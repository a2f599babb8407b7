// Near-plane clipping and the triangle rasterisers of the software renderer. Triangles transformed
// on the processor are clipped against the eye plane (and the viewport's near depth), then either
// handed to the back end as pre-transformed vertices or queued as raster jobs; at the end of each
// primitive the queued jobs are rasterised into the colour surface and the software depth buffer,
// by the device thread alone or by bands of rows shared with worker threads
// (RECOMP_RASTER_THREADS). A second, simpler rasteriser draws the flat or nearest-texel
// triangles of screen-space draws.
// Device thread; the workers run only inside raster_flush. No Windows header.
#pragma once

#include <cstdint>

#include "runtime/gpu/software/sw_render.h"

inline constexpr uint32_t kRasterJobCapacity = 2048;
inline constexpr uint32_t kRasterSingleThreadPixels = 8192;
inline constexpr uint32_t kRasterMaxThreads = 16;

// Clips a transformed triangle and passes each resulting triangle to raster_triangle_setup.
void clip_near_triangle(const TransformedVertex& a, const TransformedVertex& b,
                        const TransformedVertex& c);
// Hands the triangle to the back end or queues a raster job.
void raster_triangle_setup(const TransformedVertex& a, const TransformedVertex& b,
                           const TransformedVertex& c);
// Rasterises every queued job and returns when all are done.
void raster_flush();
// The screen-space rasteriser: flat colour, or the nearest stage-0 texel at the weighted (u, v)
// in texels when uv is given.
void raster_screen_triangle(const float xs[3], const float ys[3], uint32_t colour,
                            const float (*uv)[2]);
// The thread count (1 to 16), starting the workers at the first call.
int raster_thread_count();
// The current primitive draws without texture coordinates (stage 0 does not texture it).
void raster_set_untextured(bool untextured);
// The depth of the viewport's near plane (the z of the viewport offset).
void raster_set_near_z(float nz);

// For tests: stops the workers; the next flush decides the thread count from this number (as the
// device's RECOMP_RASTER_THREADS; -1: the processor's count less 4).
void raster_threads_for_test(int threads);
// For tests: the register combiners are ignored (as the device's RECOMP_NO_COMBINERS).
void raster_no_combiners_for_test(bool on);
// For tests: the next worker threads fail to start after this many were started (-1: never).
void raster_fail_workers_after_for_test(int started);
// For tests: every column of a job's rows is tested instead of the runs found by bisection.
void raster_span_skip_for_test(bool on);
// For tests: the four-pixel path of plain untextured draws is used (the default) or every pixel
// goes through the one-pixel path.
void raster_fast_path_for_test(bool on);
// For tests: plain untextured draws go eight pixels at a time where the processor has AVX2 (the
// default) or four at a time.
void raster_wide_path_for_test(bool on);
// For tests: draws textured by stage 0 alone with a 32-bit A8R8G8B8 texture go four pixels at a
// time (the default) or through the one-pixel path.
void raster_textured_path_for_test(bool on);
// The row loops of draws through the register combiners: the one-pixel path, or the flush's
// decoded program several pixels at a time over SSE2, AVX2 or AVX-512.
enum class CombinerRows { kOnePixel, kSse2, kAvx2, kAvx512 };
// For tests: the widest row loop draws through the combiners may use (the default: kAvx512).
void raster_combiner_path_for_test(CombinerRows widest);
// The one that draws them now: the widest allowed that the processor runs.
CombinerRows raster_combiner_rows();
// The eight-pixel path can run on this processor.
bool raster_wide_path_available();
