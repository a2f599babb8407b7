// The wait of the title's main routine once its application has run: on the console the guest
// spins on one jump for good. The default waits for good without using a processor; the game
// program replaces it (to end when nothing of it is on screen) and tests do (to get control back).
#pragma once

namespace TitleMainIdle {
using WaitFn = void (*)();
extern WaitFn wait;
}  // namespace TitleMainIdle
