// Removals that never go through a link, nor into a mount.
//
// The installer removes what it finds in folders that other programs may have touched (the earlier
// copy, what a stopped install left, the other release's files). Each name is judged before it is
// removed (HostEntry, runtime/core/host_file.h) and a folder is entered only when it is no link, so
// nothing outside those folders is removed. Under Wine a Unix link shows to Windows programs as
// what it leads to, and every call of the system by its name follows it: the delete, the rename
// and the removal of a handle opened without following links all remove or move the file or folder
// it leads to. There it is removed by the host's own tool, which unlinks the name itself.
// Windows only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace installer {

// Under Wine: removes the entry at `path` (a long path) with the host's rm, which unlinks a link
// itself and never follows one: the Unix link that is `path` (`tree` false), or the folder that is
// `path` with what is in it (`tree` true; a link inside is removed itself, never entered). Wine
// starts a Unix program without a handle to wait on, so the wait is for the name to be gone. False
// (the entry stays) when not under Wine, when the tool cannot be started, or when the name is
// still there after kUnixUnlinkWaitMs.
bool unix_remove(const std::wstring& path, bool tree);

// What a removal left: how many names stay, and why the first of them does.
struct Removal {
  uint64_t left = 0;
  DWORD error = 0;
  void note(DWORD why) {
    if (left++ == 0) error = why;
  }
};

// Where a removal may go: the volume of the folder it clears, and none of the folders on which
// another volume or file system is mounted. On Windows such a folder is a reparse point (removed
// itself, as a link is), and its volume's serial number is another; under Wine it is a plain
// folder, of another serial number only when it is another file system (a bind mount of a folder
// of the same one has the same), and only the host's table of mounts names every one.
class RemovalScope {
 public:
  // `folder` (a long path): the folder whose volume the removal stays on. The mount points are
  // those of the moment: a rename of a folder moves what is mounted inside it.
  explicit RemovalScope(const std::wstring& folder);
  // Whether the folder at `path`, whose own path is `own`, is where another volume or file system
  // is mounted.
  bool mounted_on(const std::wstring& path, const std::wstring& own) const;

 private:
  std::vector<std::wstring> mounts_;
  DWORD serial_ = 0;
  bool serial_known_ = false;
};

// Removes the entry at `path` (a long path) whose own path is `own` (host_own_path): a file, a
// link itself (never what it leads to), or a folder with everything in it, unless another volume
// or file system is mounted on it (`scope`): that one is neither entered nor removed. What cannot
// be removed stays, noted in `r`. Under Wine a name that the host's file system holds and Windows
// names cannot (a '"', a '*' in it), which the system lists but opens by no path of that name, is
// opened by the short name the system lists for it: a file or a folder of that name is removed by
// its handle, a link by the host's tool by its Unix name, as any link.
void entry_remove(const std::wstring& path, const std::wstring& own, const RemovalScope& scope,
                  Removal* r, bool short_named = false);

}  // namespace installer
