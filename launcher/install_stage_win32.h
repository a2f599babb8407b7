// The folder of the new copy, "<game folder>.installing", and its states: taken for a job (its
// lock file), put right at a start (a copy set aside put back into a free place, the rest
// removed), the new copy taking the game folder's place, and closed at the job's end. The rule
// that keeps a copy is here: a copy is put back only into a free place, and a copy aside is
// removed only once the game folder holds the game. Windows only.
#pragma once

#include <windows.h>

#include <string>

#include "launcher/install_job.h"
#include "launcher/install_removal_win32.h"
#include "program/install_aside.h"
#include "runtime/core/host_file.h"

namespace installer {

// Why a whole copy that lies aside was not put in the game folder's place (game_place_judged,
// program/install_aside.h, tells what lies there).
enum class Aside {
  kNone,
  kFolderThere,  // a folder that holds other files, not put there by the installer
  kPartThere,    // a folder that holds part of a copy of the game files (its list is not whole)
  kUnlistedThere,  // a folder that holds a copy without its list (put there by hand, or by a
                   // launcher before the lists): the installed copy, which an install replaces
  kMountThere,   // a folder where another volume or file system is mounted (which no rename moves)
  kMountFileThere,  // a file where another file is mounted (a file bound there)
  kFileThere,    // a file of the game folder's name
  kLinkThere,    // a link that could not be removed
  kUnopenable,   // something that cannot be opened (the error says why)
  kHeld,         // an empty folder or something another program holds (the error says why)
  kNotPutBack,   // the place is free, and the rename into it was refused (the error says why)
};

// "<game folder>.installing" and what it holds; all paths in the long form, each with its own path
// (host_own_path) beside it, against which what lies there is judged before it is renamed or
// removed.
struct Stage {
  std::wstring game;      // the game folder
  std::wstring own_game;  // its own path
  std::wstring root;      // the folder of the new copy, beside it
  std::wstring own_root;  // its own path, once it is judged a folder of its own
  HANDLE lock = INVALID_HANDLE_VALUE;
  bool keep = false;  // the copies aside stay as they are (none could be put back, see `aside`)
  Removal left;       // what the removal of the copies left there
  // The whole copy that lies aside and could not be put back (keep), and why; empty when the
  // copies kept aside are parts of copies only.
  std::wstring aside;
  Aside aside_why = Aside::kNone;
  DWORD aside_error = 0;

  std::wstring lock_path() const { return root + L'\\' + kInstallStageLock; }
  std::wstring copying() const { return root + L"\\copying"; }  // the copy being made
  // The copy once whole and judged, and the earlier copy while it is replaced.
  std::wstring whole() const { return root + L'\\' + kInstallStageNew; }
  std::wstring old() const { return root + L'\\' + kInstallStageOld; }
  // What of a copy could not be removed, moved out of the way of the next install's copies.
  std::wstring left_over() const { return root + L"\\left"; }
  // The own path of one of those.
  std::wstring own(const std::wstring& path) const { return own_root + path.substr(root.size()); }
  // Whether one of those is a folder of its own, which may be renamed as a copy of the game files
  // (under Wine the rename of a link moves what it leads to).
  bool holds_copy(const std::wstring& path) const {
    return HostEntry(path, own(path)).kind() == HostEntry::kFolder;
  }
};

// The paths of the folder beside `game_dir`; false when it has none.
bool stage_paths(const wchar_t* game_dir, Stage* st);

enum class StageOpen { kOpened, kAbsent, kBusy, kInTheWay, kFailed };

// Takes the folder of the new copy for this job: made (with `create`) or found, and its lock file
// opened without sharing. A folder that exists without the lock file is not the installer's, unless
// it is empty (a launcher stopped between making it and making the lock file); one that is a link,
// or whose lock file is a link or a folder, is in the way.
StageOpen stage_open(Stage* st, bool create, DWORD* error);

// Whether the game folder holds a whole copy of the game files (game_place_judged).
bool game_holds_whole_copy(const Stage& st);

// What a stopped install left aside, put right by the rule that keeps a copy (the same judgements,
// copy_judged and game_place_judged of program/install_aside.h, by which the dialog's line, an
// install and the game program's box tell it). Only a whole copy is put back (the new one when its
// list shows it whole, else the old one when it is whole by its list or, without one, by its
// default.xbe: install_copies_aside), and only into a free place: nothing there, an empty folder
// (made again by an install started since), or a link (which goes itself; what it leads to stays,
// as stage_take_place leaves it). A game folder that holds a whole copy by its list is the
// installed one, and every copy aside goes with the rest. Otherwise every copy aside stays as it
// is (st->keep, with the whole one and why it was not put back in st->aside; none when they are
// parts of copies only), and so does what lies in the game folder's place; so do the others when
// the copy put back has no list (whole only as far as its default.xbe tells, it is no reason for
// another copy to go). True when a copy was put back.
bool stage_recover(Stage* st);

// Before the whole new copy of an install (in `copying`) is named `new`: the copies kept aside
// (st->keep) beside game files that are not a whole copy by their list, which an install replaces,
// make room for it, a whole copy lying where a start puts one back at every step. Those that a
// start would not put back go into `left` first; the one it would (st->aside), when it lies at
// `new`, is renamed `old`. Once the new copy is `new`, stage_kept_clear moves that one into `left`
// too. False (with the system's error) when one of them could not be moved; what was not moved
// stays where it was.
bool stage_kept_make_room(Stage* st, DWORD* error);
// Once the whole new copy is `new`: the copy kept at `old` goes into `left`, st->keep is cleared
// and the copies aside go with the rest at the job's end. False (with the system's error) when it
// could not be moved: the new copy then stays aside too (st->keep).
bool stage_kept_clear(Stage* st, DWORD* error);

// The copies in the folder of the new copy, removed: the one being made always, the others unless
// they are kept (st->keep), each only as far as it can be. A whole copy (`new`, `old`) first goes
// into the folder `left`: a start takes a copy under its own name for the game files to put back,
// so a removal stopped part way (a kill, a power cut, a file another program holds) must leave no
// part of one there. One that cannot be moved is removed where it is only beside a game folder
// that holds a whole copy (a start removes what stays of it then); else it stays whole. What of the
// copies stays (noted in st->left) goes into `left` too, whose content is removed as far as it can
// be, without a word: what stays there (a folder another volume is mounted on, a file no handle
// deletes) was told by the install that left it, and stands in the way of no later install. True
// when the copies' names are free for an install (kept copies aside).
bool stage_copies_remove(Stage* st);

// Ends the job's hold: removes the copies in the folder, then the lock file and the folder. When
// something stays (copies kept aside for the next start, what could not be removed), the lock file
// stays with it: the folder is still the installer's, and the next start of the launcher puts a
// kept copy back and removes the rest.
void stage_close(Stage* st);

// The message of an install that found the game files aside, where a stopped install left them,
// and could not put them back (`shown_root`: the folder of the new copy as the player names it).
void aside_told(InstallJob* job, const Stage& st, const wchar_t* game_dir,
                const wchar_t* shown_root);

// The end of every job that took the folder, however it ends: after an install, what of the
// earlier copy stays is told with the success.
struct StageHold {
  InstallJob* job;
  Stage* st;
  const wchar_t* shown_root;
  ~StageHold();
};

// The whole new copy takes the game folder's place: the installed copy goes aside, the new one
// takes its name, and the old one is removed with the folder of the new copy afterwards. Either
// rename failing leaves the installed copy in place. A game folder that is a link is removed itself
// (what it leads to stays as it is, as the rename of a link of Windows' own leaves it): under Wine
// its rename would move the folder it leads to, which the removal of the old copy would then empty.
bool stage_take_place(InstallJob* job, Stage* st, const wchar_t* game_dir);

}  // namespace installer
