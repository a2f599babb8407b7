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
inline constexpr const char kSaveDirLinkNowhere[] =
    "a link of its name or on its way leads nowhere, so no folder can be made there";
inline constexpr const char kSaveDirBlankName[] =
    "a name in it is only blanks and dots, which the system drops";
inline constexpr const char kSaveDirSystemForm[] =
    "it is in one of the system's own forms (\\\\?\\, \\\\.\\, \\??\\), not a folder's path";
inline constexpr const char kSaveDirDevice[] =
    "a name in it is a device's (CON, NUL, COM1 and the like), so no folder can be made there";
inline constexpr const char kSaveDirBadCharacter[] =
    "a name in it holds a character that no folder's name takes (< > : \" | ? * or a control "
    "character)";
inline constexpr const char kSaveDirLoneSurrogate[] =
    "it holds half of a UTF-16 character (a lone surrogate), which names no folder the programs "
    "can make";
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
// its backslash), one trailing backslash removed. Then each of its names but "." and ".." loses
// its trailing blanks and dots: the system drops them from a path's last name, so that the folder
// it makes of "D:\Saves " is "D:\Saves", while on the way to another name ("D:\Saves \UDATA", the
// title's folder in it) it keeps them and finds no folder. A last name of only blanks and dots
// goes with the separator before it ("D:\Saves\ " is "D:\Saves", "D:\ " is "D:\"); a value of
// nothing else is refused (kSaveDirBlankName), and a name of only blanks and dots on the way stays
// as it is (for save_dir_take to refuse).
// A value that holds a lone surrogate (as save_dir_variable gives it) is refused
// (kSaveDirLoneSurrogate), never taken with another character in its place.
SaveDirReading save_dir_read(const char* value);

// The reading both programs act on: save_dir_read, and then a value taken is refused where no
// folder can be made, first by its text: one in the system's own forms "\\?\", "\\.\" and
// "\??\" (kSaveDirSystemForm: the title's paths under it would not be read as paths), one of only
// separators (kSaveDirNoFolder: "\" is the current drive's root, under which the title's
// "\\UDATA" would name a share, and "\\" and longer name no folder), one with a name of only
// blanks and dots (kSaveDirBlankName), one with a name that is a device's (kSaveDirDevice: "NUL",
// "nul.txt", "D:\saves\CON"), one with a character that no name takes (kSaveDirBadCharacter: a ':'
// other than a drive's); then, as the host's calls find it without making anything
// (host_folder_spot), one that a file has the name of (kSaveDirFileThere), one below a file
// (kSaveDirBelowFile), one on a drive or share that does not exist (kSaveDirNoRoot) and one with a
// link that leads nowhere at its name or on its way (kSaveDirLinkNowhere).
SaveDirReading save_dir_take(const char* value);

// RECOMP_SAVE_DIR's value as both programs read it (UTF-8), false when it is unset or empty. On
// Windows it is read as the system keeps it, in UTF-16, and turned into UTF-8 unit by unit: a lone
// surrogate (half of a character, which no UTF-8 text holds) becomes the three bytes of its own
// code, so that save_dir_read refuses the value rather than take a folder named with U+FFFD in
// its place (as the conversions of the C runtime and the system's do).
bool save_dir_variable(std::string* value);

// A value for a line of text: each lone surrogate in it shown as U+FFFD.
std::string save_dir_shown(const char* value);
