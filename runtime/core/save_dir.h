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

// Why a value was refused, in the words of the kernel's warning ("RECOMP_SAVE_DIR <value>: <why>;
// using the default save dir").
inline constexpr const char kSaveDirTooLong[] = "too long for the paths under it";
inline constexpr const char kSaveDirNotConverted[] = "conversion failed (longer than MAX_PATH?)";
inline constexpr const char kSaveDirNoFolder[] = "it names no folder, only separators";
inline constexpr const char kSaveDirFileThere[] =
    "a file has that name, so no folder can be made there";
inline constexpr const char kSaveDirBelowFile[] =
    "it lies below a file, so no folder can be made there";
inline constexpr const char kSaveDirNoRoot[] =
    "its drive or share does not exist, so no folder can be made there";
// The kernel's alone: the folder was judged makeable, but the system refused to make it.
inline constexpr const char kSaveDirNotMade[] = "the folder could not be made";

struct SaveDirReading {
  bool named = false;             // the variable is set and not empty
  std::string folder;             // the folder taken (UTF-8), empty when none is
  const char* refusal = nullptr;  // why a value named was not taken
};

// The reading of the variable's value as text (UTF-8; null when unset): an empty value names
// nothing; a value of more than kSaveDirMaxUnits units is refused (kSaveDirTooLong, or
// kSaveDirNotConverted beyond the system's 259); a value taken has every '/' made '\' and, when it
// is longer than 3 characters (counted as the system counts them, not in bytes: "€a\" keeps
// its backslash), one trailing backslash removed.
SaveDirReading save_dir_read(const char* value);

// The reading both programs act on: save_dir_read, and then a value taken is refused where no
// folder can be made: one of only separators (kSaveDirNoFolder: "\\" and longer name no folder on
// Windows), and, as the host's calls find it without making anything (host_folder_spot), one
// that a file has the name of (kSaveDirFileThere), one below a file (kSaveDirBelowFile) and one
// on a drive or share that does not exist (kSaveDirNoRoot).
SaveDirReading save_dir_take(const char* value);
