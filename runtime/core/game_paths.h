// How long the paths of the game folder may be, for both programs: the game program's file layer
// (its start-up's reading of default.xbe, and the kernel's translation of the title's paths)
// opens its files by paths of at most 259 characters, the system's usual limit, so a game folder
// is of use only where the paths of the files the game opens in it fit. The game program tells a
// folder too long for that in its box, and the launcher in its dialog's line, at its install and
// at Play, all by this one definition. Lengths are in UTF-16 units, as the system counts them.
// No Windows header.
#pragma once

#include <cstddef>

// The longest path the game program opens.
inline constexpr size_t kGamePathUnits = 259;

// The names the length of a game folder is counted with: the folder beside the programs, and the
// file every game folder holds, which the game opens first.
inline constexpr const char kGameFilesFolderName[] = "game_files";
inline constexpr const char kGameXbeName[] = "default.xbe";

// Whether the game opens a file whose path inside a game folder of `folder_units` holds
// `inside_units` (the folder, a backslash and that path hold at most kGamePathUnits).
inline constexpr bool game_path_fits(size_t folder_units, size_t inside_units) {
  return folder_units + 1 + inside_units <= kGamePathUnits;
}

// The longest game folder: its default.xbe has a path of kGamePathUnits (247).
inline constexpr size_t kGameFolderMaxUnits = kGamePathUnits - 1 - (sizeof kGameXbeName - 1);
// The longest folder of the programs whose game_files is the game folder (236).
inline constexpr size_t kPortFolderMaxUnits =
    kGameFolderMaxUnits - 1 - (sizeof kGameFilesFolderName - 1);

static_assert(game_path_fits(kGameFolderMaxUnits, sizeof kGameXbeName - 1));
static_assert(!game_path_fits(kGameFolderMaxUnits + 1, sizeof kGameXbeName - 1));

// Why such a folder is of no use, in the words both programs tell it with: the end of a sentence
// that says the folder is too long for the game. A literal, so that the launcher's wide texts are
// made of it too (L"..." TORVALE_GAME_FOLDER_LIMIT_WORDS L"...").
#define TORVALE_GAME_FOLDER_LIMIT_WORDS                                                     \
  "the game opens its files only by paths of at most 259 characters, so the folder of the " \
  "game programs and the launcher may have at most 236 characters (its game_files folder 247)"
static_assert(kGamePathUnits == 259 && kPortFolderMaxUnits == 236 && kGameFolderMaxUnits == 247,
              "TORVALE_GAME_FOLDER_LIMIT_WORDS gives these numbers");
