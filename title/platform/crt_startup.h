// Stand-in for the start-up code of the title image's runtime library (the image's entry point,
// Crt_Start).
//
// The entry point creates the title's first system thread through the title's own import of the
// kernel's PsCreateSystemThreadEx; the kernel replacement runs that first thread on the calling
// thread. The thread's start-up routine (Crt_ThreadStartup) sets the title's x87 control word
// (single precision), then runs the title's global initialisers (Crt_RunInitialisers) and the
// title's main routine, TitleMain, both called by name. Only this thread runs at single precision:
// a thread the title creates later starts from the start-up control word 0x037F.
#pragma once

#include <cstdint>

namespace CrtStart {
// Stack size the entry point asks for (the first thread runs on the caller's stack).
inline constexpr uint32_t kMainThreadStack = 0x10000;
// Kernel ordinal of PsCreateSystemThreadEx.
inline constexpr uint32_t kCreateThreadOrdinal = 255;
// The title's x87 control word: every exception masked and round to nearest, as the start-up word
// 0x037F, with precision control 00 (24 bits). The title's float code is written for it.
inline constexpr uint32_t kTitleFpuControlWord = 0x007F;
}  // namespace CrtStart
