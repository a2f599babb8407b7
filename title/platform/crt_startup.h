// Stand-in for the start-up code of the title image's runtime library (the image's entry point,
// Crt_Start).
//
// The entry point creates the title's first system thread through the title's own import of the
// kernel's PsCreateSystemThreadEx; the kernel replacement runs that first thread on the calling
// thread. The thread's start-up routine (Crt_ThreadStartup) runs the title's global initialisers
// (Crt_RunInitialisers) and then the title's main routine, TitleMain, both called by name.
#pragma once

#include <cstdint>

namespace CrtStart {
// Stack size the entry point asks for (the first thread runs on the caller's stack).
inline constexpr uint32_t kMainThreadStack = 0x10000;
// Kernel ordinal of PsCreateSystemThreadEx.
inline constexpr uint32_t kCreateThreadOrdinal = 255;
}  // namespace CrtStart
