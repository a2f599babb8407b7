// Stand-in for the start-up code of the title image's runtime library (the image's entry point).
//
// The entry point creates the title's first system thread through the kernel's
// PsCreateSystemThreadEx import; the kernel replacement runs that first thread on the calling
// thread. The thread's start-up routine runs the title's global initialisers and then the title's
// main routine, both reached by guest address; until those are translated the lookup finds
// nothing and the kit reports the call and goes on.
#pragma once

#include <cstdint>

// The image's entry point (from its header).
inline constexpr uint32_t kCrtEntryPoint = 0x26D329;
// The thread start-up routine that the entry point hands to the kernel (a stdcall routine of two
// arguments: the thread's start routine and its context).
inline constexpr uint32_t kCrtThreadStartup = 0x26D3E0;
// Where the thread start-up routine finds the title's global initialisers and its main routine.
inline constexpr uint32_t kCrtGlobalInitialisers = 0x26D440;
inline constexpr uint32_t kCrtTitleMainRoutine = 0x26D4A0;
// Stack size the entry point asks for (the first thread runs on the caller's stack).
inline constexpr uint32_t kCrtMainThreadStack = 0x10000;
// Kernel ordinal of PsCreateSystemThreadEx.
inline constexpr uint32_t kCrtOrdinalCreateThread = 255;

// --- host side ----------------------------------------------------------------------------------
// The image's code calls its kernel imports through fixed slots of its thunk table. This stand-in
// is not derived from the image, so start-up tells it which slot imports PsCreateSystemThreadEx:
// it scans the table (count words at thunk_table) as the loader left it, before the kernel
// replacement rewrites the slots, and remembers the first slot whose word is 0x80000000 | 255.
void crt_startup_note_imports(uint32_t thunk_table, uint32_t count);
// Guest address of that slot; 0 when the table imports no PsCreateSystemThreadEx.
uint32_t crt_startup_thread_import();
