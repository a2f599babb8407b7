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

// Under Wine the removals go through the host's own remover beside the launcher (the program
// launcher/install_host_remover.c, built for the host): every name is removed through the
// descriptor of the folder that holds it, which the remover opened itself (the first one a handle
// the launcher judged), never by a path resolved again, never through a link, and never into or on
// a mount, whatever another program puts in the removal's way meanwhile. Without it (on Windows,
// or where it is missing) the removal takes the system's own calls, below.
inline constexpr wchar_t kHostRemoverName[] = L"torvale_host_remove";
// For the tests of the removal by the system's own calls, which Windows takes (and which know the
// holds of Windows programs on a file): the host's remover is not used while this is set.
inline bool g_removal_by_windows = false;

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
  // Reads the host's table of mounts again: before a folder is entered, so that a mount made
  // while the removal runs is found too.
  void refresh();
  // Whether the entry at `path` (a folder or a file), whose own path is `own`, is where another
  // volume or file system is mounted (mounted_at, program/install_aside.h).
  bool mounted_on(const std::wstring& path, const std::wstring& own) const;

 private:
  std::vector<std::wstring> mounts_;
  unsigned long serial_ = 0;
  bool serial_known_ = false;
};

// Removes the entry at `path` (a long path) whose own path is `own` (host_own_path): a file, a
// link itself (never what it leads to), or a folder with everything in it, unless it is where
// another volume or file system is mounted (`scope`, whose table of mounts is read again before
// each folder is entered): a mounted folder is neither entered nor removed, and a mounted file
// neither changed nor removed. What cannot be removed stays, noted in `r`.
void entry_remove(const std::wstring& path, const std::wstring& own, RemovalScope& scope,
                  Removal* r);
// The same for the entry `name` of the folder at `folder` (own path `own_folder`), as its listing
// gives it. Under Wine a name that the host's file system holds and Windows cannot use (a folder's
// that ends in a dot or a blank, one with a line end, a '"', a '*' or a backslash in it), which the
// system lists but opens by no path, is first given a free name of the installer's own by the
// host's tool (a link is not followed, a mount point not moved), and then removed by that name.
void name_remove(const std::wstring& folder, const std::wstring& own_folder,
                 const std::wstring& name, RemovalScope& scope, Removal* r);

}  // namespace installer
