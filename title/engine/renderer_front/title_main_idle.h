// The wait of the title's main routine once the application has run: the guest spins on one jump
// for good; the host waits without using a processor. The game program and tests replace it (the
// program to end when nothing is on screen, tests to get control back).
#pragma once

namespace TitleMainIdle {
using WaitFn = void (*)();
extern WaitFn wait;
}  // namespace TitleMainIdle
