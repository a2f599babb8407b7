// The kernel replacement's levelled log: one line per message with the local time, the level name
// and the area's tag, written to the kernel log file between kernel_init and kernel_shutdown and
// to standard error outside that period.
//
//   [12:34:56.789] INFO  [THUNK ] === Xbox Kernel Replacement Layer ready ===
//
// Callable from any thread at any time. A message above the threshold is dropped after one
// comparison, before anything is formatted.
#pragma once

inline constexpr int kKernelLogError = 0;
inline constexpr int kKernelLogWarn = 1;
inline constexpr int kKernelLogInfo = 2;
inline constexpr int kKernelLogDebug = 3;
inline constexpr int kKernelLogTrace = 4;

// printf-style message at `level` with the area's tag (e.g. "THUNK", "HAL", "SYNC").
void kernel_log(int level, const char* tag, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));

// "ERROR", "WARN ", "INFO ", "DEBUG", "TRACE"; "?????" for any other level.
const char* kernel_log_level_name(int level);

// Opening (a step of kernel_init): the file named by XBOX_KERNEL_LOG when it is set and not empty,
// else "xbox_kernel.log", truncated; standard error when it cannot be created. XBOX_LOG_LEVEL,
// when set, becomes the threshold (atoi rules, clamped to 0..4).
void kernel_log_open();
// Closing (a step of kernel_shutdown): the file is closed; later lines go to standard error.
void kernel_log_close();

// The highest level written: INFO (2) from process start until the log is opened.
int kernel_log_threshold();
// Sets the threshold (clamped to 0..4); for tests, which share one process.
void kernel_log_threshold_set(int level);
