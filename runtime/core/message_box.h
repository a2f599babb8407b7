// The programs' message boxes (the game program's and the launcher's). Before a box is shown its
// caption and text go to standard error as well: without a display the box returns at once and
// leaves nothing on screen, and a run over ssh or one whose output goes to a log then still says
// what the box said.
#pragma once

// `owner` is the owning window (a window handle) or null, `type` the system's MB_ flags; the
// answer is the system's (the button pressed, 0 when the box could not be shown).
int message_box(void* owner, const wchar_t* text, const wchar_t* caption, unsigned type);
int message_box(void* owner, const char* text, const char* caption, unsigned type);
