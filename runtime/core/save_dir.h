// RECOMP_SAVE_DIR as both programs read it: the game program's kernel takes the folder it names
// for the title's user data (UDATA, TDATA, TitleCache), and the launcher's Saves folder button
// opens the saves there. One reading, so that the button leads where the game keeps the saves.
// No Windows header.
#pragma once

#include <cstddef>
#include <string>

// The longest value taken, in UTF-16 units (the system's count; 164 with the terminator): the
// title's paths under the folder must fit the system's 259 characters.
inline constexpr size_t kSaveDirMaxUnits = 163;

struct SaveDirReading {
  bool named = false;             // the variable is set and not empty
  std::string folder;             // the folder taken (UTF-8), empty when none is
  const char* refusal = nullptr;  // why a value named was not taken
};

// The reading of the variable's value (UTF-8; null when unset): an empty value names nothing; a
// value of more than kSaveDirMaxUnits units is refused ("too long for the paths under it", or
// "conversion failed (longer than MAX_PATH?)" beyond the system's 259); a value taken has every
// '/' made '\' and, when it is longer than 3 characters, one trailing backslash removed.
SaveDirReading save_dir_read(const char* value);
