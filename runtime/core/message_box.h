// The programs' message boxes (the game program's and the launcher's). Before a box is shown its
// caption and text go to standard error as well: without a display the box returns at once and
// leaves nothing on screen, and a run over ssh or one whose output goes to a log then still says
// what the box said.
//
// A box breaks its text into lines between words only: a word wider than the screen (a long path)
// made the box wider than the screen, its ends off it. Such a word is cut into pieces that fit the
// screen, each on a line of its own, before the box is shown (standard error gets the text as it
// was given). The pieces are narrower than the lines the box lays out, so that it never breaks them
// again.
//
// A box sizes its text control to what its lines measure, and the control clips what it draws;
// under Wine some letters are drawn wider than they measure, and the end of such a line was cut
// off ("and" read "anc"). Once the box has laid itself out, its text control is widened to all
// that its text draws, and the box with it.
#pragma once

// The line break put between the pieces of a word cut to fit. The programs' own texts break their
// lines with "\n" alone, so that what a box shows can be told from the text it was given.
inline constexpr wchar_t kBoxBreak[] = L"\r\n";

// `owner` is the owning window (a window handle) or null, `type` the system's MB_ flags; the
// answer is the system's (the button pressed, 0 when the box could not be shown).
int message_box(void* owner, const wchar_t* text, const wchar_t* caption, unsigned type);
int message_box(void* owner, const char* text, const char* caption, unsigned type);
