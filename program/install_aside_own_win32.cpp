// The list of a copy's files made one of the game program's own files in the game folder; see
// install_aside.h.
#include "program/install_aside.h"
#include "runtime/core/host_file.h"
#include "runtime/kernel/files/open.h"

void copy_list_own_file_add(const std::string& game_dir) {
  files_own_file_add(game_dir + "\\" + host_utf8(kCopyListName));
}
