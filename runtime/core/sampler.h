// Sampling profiler (RECOMP_SAMPLE): about once a millisecond every thread of the process is
// suspended and its host instruction address recorded; every 10 seconds a report on standard
// error names, per thread, the host functions (translated guest functions included, by their
// symbols) that took the time. With RECOMP_SAMPLE_CALLERS naming a function, the callers of that
// function are recorded and reported too.
//
// The report is portable and works over a symbol resolver; the sampling itself is Windows only.
#pragma once

#include <cstddef>
#include <cstdint>

// One sample: the thread's index in the thread table (in caller mode: the stack depth) and the
// host instruction address.
struct SamplerSample {
  uint16_t thread;
  uint16_t reserved[3];
  uint64_t address;
};
static_assert(sizeof(SamplerSample) == 16, "16-byte samples");

inline constexpr size_t kSamplerMaxSamples = 4194304;  // 64 MB of samples per report period
inline constexpr size_t kSamplerMaxCallers = 65536;
inline constexpr size_t kSamplerMaxThreads = 64;
inline constexpr size_t kSamplerReportRows = 14;  // rows printed per thread
inline constexpr size_t kSamplerNameMax = 63;     // characters of a row's name

// Resolves a host address to its symbol: name (at most name_size - 1 characters, terminated),
// symbol start and displacement. False when the address has no symbol.
using SamplerResolver = bool (*)(void* user, uint64_t address, char* name, size_t name_size,
                                 uint64_t* start, uint64_t* displacement);

// True for a wait function: a name starting with "Nt" or "Zw", or containing "Wait", "Sleep" or
// "Delay".
bool sampler_is_wait_function(const char* name);

// Prints one report of samples[0, count) on standard error (the samples are sorted in place). The
// thread column shows thread_ids[index] (an index beyond thread_count shows itself); in caller
// mode it shows the depth, and threads that were mostly waiting are listed too.
void sampler_report_samples(SamplerSample* samples, size_t count, const uint32_t* thread_ids,
                            size_t thread_count, bool caller_mode, SamplerResolver resolve,
                            void* user);

// --- Windows ------------------------------------------------------------------------------------
// Called by start-up when RECOMP_SAMPLE is set: prepares and starts the sampler thread (once).
// At the process's exit the thread leaves its loop between two steps.
void sampler_start();
// Prints one report from the sample buffer, resolving symbols with the system's symbol services.
void sampler_report();

// The steps of the sampling loop, for tests that drive it without the thread and its period.
// sampler_prepare records the program image and the watched range (RECOMP_SAMPLE_CALLERS) and
// allocates the buffers; false when the sample buffer cannot be allocated.
bool sampler_prepare();
// Watches [low, high) for callers as RECOMP_SAMPLE_CALLERS does (an empty range watches nothing).
void sampler_watch(uint64_t low, uint64_t high);
// Thread table from a snapshot of the process's threads; a thread that ended is no longer sampled
// and leaves the table at the period's end.
void sampler_refresh_threads();
void sampler_sweep();       // one sample of each known thread
void sampler_period_end();  // the report(s) of the period; empties the buffers
size_t sampler_sample_count();
size_t sampler_caller_count();
const SamplerSample* sampler_callers();  // the callers recorded in this period
size_t sampler_thread_count();
uint32_t sampler_thread_id(size_t index);
bool sampler_thread_live(size_t index);  // false once the thread ended
