// The start-up steps that put the title's code, the guest memory and the kernel in place, shared
// by the game program (main_win32.cpp, which prints its start-up lines between them) and by the
// tests that run the title the way the program does. No Windows header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Steps 13-14 before the layout: installs the title's guest-function table and its table of
// unplaced functions, and registers the runtime's hooks that must be in place before the memory
// layout is built and before any guest code runs.
void boot_install_title();

// Step 14: builds the guest memory layout from the image (default.xbe, read whole), binds the
// unplaced functions that the image's tables hold, and gives the title's globals of unknown
// address the guest heap. False when the layout could not be built.
bool boot_memory_layout(const uint8_t* image, size_t size);

// After boot_memory_layout: why the title of the image cannot run as the layout laid it out, as
// the end of a sentence about the file ("none of its 3 sections ..."), or empty when it can. The
// layout goes on over what it cannot place and prints a warning; this is the start-up's verdict
// on those warnings: no section placed, a section left without its data, the kernel thunk table
// outside guest memory or outside the image (base .. base + image size).
std::string boot_layout_cannot_run(const uint8_t* image, size_t size);

// Step 18: the kernel replacement and the paths of the game folder.
void boot_kernel(const char* game_dir);

// Step 19: the thunk bridge. It also records the slot of each imported ordinal, through which the
// entry point's stand-in creates the title's first thread. Answers why the title cannot run when
// not one kernel import was resolved (as the end of a sentence about the file), else empty.
std::string boot_thunk_bridge();

// Steps 21-22: the guest main thread's stack (its ESP) and the flat index of the guest-function
// table. False when the flat table could not be allocated (indirect calls then use the index or
// the binary search).
bool boot_main_thread();
