// Test support: the title run the way the game program runs it, over the title image that
// title_image_writer.h makes (with the choices of title_image_choices.h): the program's own
// start-up steps (boot.h), then the title's entry point on the calling thread, which becomes the
// title's main thread. Shared by the run's test and its benchmark. Once per process: the run
// leaves the guest memory, the kernel and the devices as the title left them.
//
// Calls can be watched: the guest-function table's entry of a function is wrapped (the wrapper
// counts, times and then runs the function), which changes nothing the title sees.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "program/testing/title_image_writer.h"

// The calls of one watched function.
struct TitleRunWatch {
  const char* name = nullptr;
  uint32_t guest = 0;
  std::atomic<uint64_t> calls{0};
  std::atomic<uint64_t> nanoseconds{0};  // spent inside it, its callees included
  std::mutex lock;
  std::map<uint32_t, uint64_t> by_object;  // calls by the ECX they were given
  // Called before each call, on the thread that makes it, as the function is entered (its
  // arguments in place), and after each call with the call's own time; both are set before the
  // run starts (null: none). What the first one runs of the title's code leaves the registers and
  // the stack as the function expects them on entry.
  void (*before_call)(TitleRunWatch& watch) = nullptr;
  void (*after_call)(TitleRunWatch& watch, uint64_t nanoseconds) = nullptr;
};

struct TitleRunImage {
  bool tls_directory = true;  // false: the image carries no thread-local storage directory
  TitleImageResult image;
  // The code address the image gave an unplaced function that its tables bind (0: none).
  uint32_t bound_address(const char* function) const;
};

// Makes the image and runs the program's start-up steps up to the title's entry point: the
// environment defaults, the memory layout over the image, the kernel over the game folder
// `game_dir` (empty: the game's files are not there), the kernel log in `kernel_log`. The GPU
// draws through the back end `gpu_install` installs, as the program's start-up does (none: the
// software renderer).
//
// The run's own folder `app_data` stands in for the user's local application data (LOCALAPPDATA
// on Windows, HOME on other hosts, which the kernel reads for it), and RECOMP_SAVE_DIR is unset:
// the save folder, its partition images, the cache and the user data all go there, never into
// the user's own save folder. False when the layout could not be built, or when the kernel's
// save folder or user-data folder lies outside `app_data` (the line printed names it).
bool title_run_boot(TitleRunImage& run, const std::string& game_dir, const std::string& app_data,
                    const std::string& kernel_log, void (*gpu_install)() = nullptr);

// Wraps the table's entry of the function at `guest` (after title_run_boot, before the entry
// point runs). At most eight functions; null when `guest` is no entry of the table.
TitleRunWatch* title_run_watch(const char* name, uint32_t guest);

// Runs the title's entry point on this thread; `stop` runs on another thread meanwhile, again and
// again, and answers once the run has done what it was for, and the application is then asked to
// end (its exit request is set; the main routine's wait for good ends the run). Returns when the
// title's main thread has ended.
//
// The run waits for states one after another (frames begun, a dump whole, a line in a file), all
// within `limit`: at each look `stop` names in `awaited` the state it waits for now (with what it
// saw of it). At the limit the application is asked to end all the same, the line "title run
// <run>: waited <limit> s for <awaited>; it never came" goes to standard output (which no case
// moves) and into `missed` (without the run's name), and the answer is false; so too, with a line
// of its own, when the title's main thread ends first. True when `stop` answered.
//
// Once the application is asked to end, the title's main thread has kTitleRunEndLimit to end; a
// run whose main thread is still running then says so in a line on standard output and ends the
// process with code 1 (title_run_end): nothing after it could run.
inline constexpr std::chrono::seconds kTitleRunEndLimit{10};
bool title_run_enter(const char* run, std::chrono::seconds limit,
                     const std::function<bool(std::string& awaited)>& stop,
                     std::string* missed = nullptr);
// The same without a limit (the benchmark's run, which no test limit holds).
void title_run_enter(const std::function<bool()>& stop);

// Ends the process with `code`, its standard streams flushed. On Windows it ends the way the game
// program ends (process_end: TerminateProcess of itself, with the code of a failure told
// meanwhile if one was), never by ExitProcess: under Wine that runs the graphics libraries' exit
// handlers after the process's other threads were ended wherever they were (the GPU's device
// thread, Wine's own threads of the Direct3D device), and on a loaded machine one of them failed
// an assertion of the GL dispatch library there, so that a run whose cases had all passed ended
// with a crash. Every process of a title-run test program ends here: its first process, a death
// test's child, a child run.
[[noreturn]] void title_run_end(int code);

// Once a case has moved standard error (descriptor 2) to a file of the run's folder: the system's
// standard-error handle, which the C runtime set to that file, is the one of descriptor `original`
// again (nothing on the host). Wine's desktop process, when a window of this process starts it,
// is given this process's standard handles and keeps them for as long as it runs (seen holding a
// case's file open, so the run's folder could not be removed). The C runtime keeps writing
// descriptor 2 to the file.
void title_run_system_stderr_back(int original);
