// One writer per save folder. Two game programs on one save folder would both write its partition
// images and saves, each over what the other wrote; the second one is therefore refused.
//
// A program claims a folder by holding a lock file in it ("torvale.lock") open without sharing and
// marked to be deleted when its last handle closes: while the claiming process runs (however it
// ends) no other process can open the file, and the file system itself decides which names are
// one folder (the case of the letters, short names, links). Windows only.
#pragma once

#include <string>

enum class SaveClaim {
  kClaimed,        // this process holds the folder (also when it already held it)
  kHeldElsewhere,  // another process holds it
  kNotClaimed,     // the lock file could not be made (the folder is missing or not writable)
};

// Claims the folder (UTF-8) for this process for the rest of its run.
SaveClaim save_folder_claim(const std::string& folder);

// The text of the box that refuses a second game program on a held folder.
inline std::string save_folder_held_text(const std::string& folder) {
  return "The game is already running with this save folder:\n" + folder +
         "\n\nSwitch to the game that is running, or close it before you start the game again.";
}
