// One writer per save folder. Two game programs on one save folder would both write its partition
// images and saves, each over what the other wrote; the second one is therefore refused.
//
// A program claims a folder (the save folder, and the user-data folder of RECOMP_SAVE_DIR) with
// two marks, taken right after the kernel has its folders and held until the process ends
// (however it ends):
//  - a named object of the system keyed by the folder's final path, as the host compares paths
//    (letter case, links and short names make no other key): every game program of this session
//    finds it, wherever the folder lies;
//  - the lock file "torvale.lock" in the folder's root, open without sharing, which game programs
//    of other sessions or other computers (a folder on a network share) find too. It is made only
//    where no name of the title reaches: the save folder's root beside the partition images, and
//    the user-data folder's root unless that lies in a folder the title's drives lead to (the game
//    folder, T:, U:, Z: and the partitions' folders), where the title would list it. Where it is
//    made its name is one of the program's own files (files_own_file_add): the title, which a
//    folder open of a partition device leads to the save folder's root, neither sees it nor makes
//    a file under its name. The program makes it anew (it never opens an existing file to be
//    deleted) and deletes it at its close; a file of that name already there (left by a program
//    that could not delete its own) is held the same way and left as it is.
// A name "torvale.lock" taken by a folder or a link refuses the game as a held folder does: no
// lock can be made there, and another program would run on the folder unseen. A lock file that
// cannot be made (a read-only folder, a file of that name this user may not open) is told on
// standard error and in the kernel log, and the game goes on; where the folder takes no new file
// (a read-only one) the line says that saves cannot be written there. Windows only.
#pragma once

#include <string>

enum class SaveClaim {
  kClaimed,        // this process holds the folder (also when it already held it)
  kHeldElsewhere,  // another game program holds it
  kNameTaken,      // its lock's name is taken by something that is not a file
  kNotClaimed,     // nothing could be claimed (the folder cannot be opened, say)
};

struct SaveClaimAnswer {
  SaveClaim claim = SaveClaim::kNotClaimed;
  // What could not be done and why, when something could not ("" when all was done): the lock
  // file not made (kClaimed, kNotClaimed), or what has the lock's name (kNameTaken).
  std::string why;
  // The lock file could not be made because the folder takes no new file (it is read-only, or
  // this user may not write there): nor can the title write its saves there.
  bool unwritable = false;
};

// The name of the lock file in a claimed folder's root.
inline constexpr char kSaveLockName[] = "torvale.lock";

// Claims the folder (UTF-8, as the kernel's paths give it) for this process for the rest of its
// run. The kernel's paths must be set (the folders the title reaches are judged by them).
SaveClaimAnswer save_folder_claim(const std::string& folder);

// The line on standard error (and in the kernel log) that tells why a folder was not claimed as
// it should have been ("" when nothing is to be told).
std::string save_folder_claim_line(const std::string& folder, const SaveClaimAnswer& answer);

// The line that tells that the partition images of the save folder could not be made to their
// sizes (a full volume, say), with the volume's free space; "" when they all have their sizes.
std::string save_folder_images_line(const std::string& save_folder);

// The text of the box that refuses a second game program on a held folder.
inline std::string save_folder_held_text(const std::string& folder) {
  return "The game is already running with this save folder:\n" + folder +
         "\n\nSwitch to the game that is running, or close it before you start the game again.";
}

// The text of the box that refuses a folder whose lock's name is taken (`what`: "a folder", ...).
inline std::string save_folder_name_taken_text(const std::string& folder, const std::string& what) {
  return "The game cannot claim this save folder:\n" + folder + "\n\nIts " + kSaveLockName +
         " is " + what +
         ", not the game's lock file. Move it out of the folder, then start the game again.";
}
