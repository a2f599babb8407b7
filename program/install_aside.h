// Where the launcher's install makes the new copy of the game files and, for the moment of the
// change, puts the installed one: the folder "<game folder>.installing" beside the game folder.
// The launcher makes and clears it (launcher/install_stage_win32.cpp); a launcher stopped between
// the change's two renames (a kill, a power cut) leaves a whole copy there, and the game folder
// without one, until a start of the launcher puts the copy back. The game program tells a player
// so when it finds no game files.
//
// Here too is the one judgement of a copy of the game files (whole, part of one, or neither) and
// of what lies in the game folder's place, by which both programs decide and tell what lies where:
// the launcher's start (which copy it puts back, and whether a copy aside may go), its dialog's
// line, "/import", and the game program's box. Windows only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr wchar_t kInstallStageSuffix[] = L".installing";
// The lock file that makes the folder the installer's, held without sharing while an install runs.
inline constexpr wchar_t kInstallStageLock[] = L"torvale_install.lock";
// The new copy once it is whole and judged, and the earlier copy while it is replaced.
inline constexpr wchar_t kInstallStageNew[] = L"new";
inline constexpr wchar_t kInstallStageOld[] = L"old";

// --- the list of a copy's files -----------------------------------------------------------------
//
// Each copy the launcher's install makes holds, beside the game's files, the list of its files and
// their sizes, written and flushed with the copy before it may take the game folder's place. The
// game never sees it: the game program makes it one of its own files (files_own_file_add, which no
// listing of the title shows and no call of the title's reaches). A copy is whole only when every
// file its list names is there with its size; a copy with no list (put there by hand) is judged by
// its default.xbe, which tells of no other file: the game starts from it, but it is never the
// reason another copy goes, and a start puts it back only where no listed copy is whole.
// The list has no size limit: it is read line by line, each line at most as long as the longest the
// writer writes.
inline constexpr wchar_t kCopyListName[] = L"torvale_files.list";
// The game program's making of the list one of its own files in the game folder `game_dir` (UTF-8,
// as the program names the folder), before its kernel's file layer starts: the title's listings of
// the game folder leave it out and every call of the title's on its name, by any spelling, answers
// as for a name that is not there (files_own_file_add, runtime/kernel/files/open.h). Defined in
// install_aside_own_win32.cpp, which the game program links with the kernel (the launcher, which
// has no kernel, does not).
void copy_list_own_file_add(const std::string& game_dir);
// The list's first line, and the form of the others: "<size in bytes> <relative path>" with
// backslashes, UTF-8, each line ending in LF; its last line "end <number of files>", so that a list
// cut short, or that lost a line, is no list of a whole copy. Each file is named once. A list whose
// lines all end in CR LF (an editor on Windows may save it so) reads as the same list.
inline constexpr char kCopyListHead[] = "Torvale game files, list 1";
// One file's line of the list.
std::string copy_list_line(uint64_t size, const std::wstring& relative_path);
// The list's last line.
std::string copy_list_end(uint64_t files);

enum class CopyJudged {
  kWhole,     // its list is whole and every file it names is there, a file of that size
  kUnlisted,  // no list, and its default.xbe is judged the game's US or European release: a copy
              // put there by hand or left by a launcher before the lists, whole as far as its
              // default.xbe tells, which says nothing of the other files
  kPart,      // a list is there, but not every file it names as listed, or it cannot be read
              // whole, or it is wrong (a file named twice, a count that is not that of its files):
              // part of a copy the launcher made (a removal stopped half way, a damaged disk)
  kOther,     // no list, and no default.xbe of the game's
};
// The judgement of the folder at `folder` (the long form of a folder of its own, no link) as a copy
// of the game files.
CopyJudged copy_judged(const std::wstring& folder);

// --- mounts -------------------------------------------------------------------------------------

// The serial number of the volume that holds the entry at `path` (opened itself, a link not
// followed); false when it cannot be opened.
bool volume_serial_at(const std::wstring& path, unsigned long* serial);
// Whether the entry at `path`, whose own path is `own` (host_own_path), is where another volume or
// file system is mounted: named by the host's table of mounts `mounts` (host_unix_mount_points:
// under Wine a mount point is a plain folder or file, of the same serial number for a bind mount
// of the same file system), or of a volume of another serial number than `serial` (that of the
// folder the entry lies in; none when null).
bool mounted_at(const std::wstring& path, const std::wstring& own,
                const std::vector<std::wstring>& mounts, const unsigned long* serial);

// --- the game folder's place --------------------------------------------------------------------

// What lies where the game folder `game_dir` (the long form) should be, as the rule that keeps a
// copy judges it: a copy aside is put back only into a free place, and removed only once the place
// holds a whole copy by its list.
enum class GamePlace {
  kFree,        // nothing, an empty folder, or a link (which goes itself, what it leads to staying)
  kHeld,        // something another program holds so that it cannot go meanwhile (`error` why)
  kWhole,       // a folder of its own that holds a whole copy of the game files, by its list
  kUnlisted,    // a folder that holds a copy without a list, its default.xbe the game's
                // (CopyJudged::kUnlisted): the installed copy, but no reason for one aside to go
  kPart,        // a folder that holds part of a copy the launcher made
  kOther,       // a folder that holds other files
  kMount,       // a folder where another volume or file system is mounted
  kMountFile,   // a file where another file is mounted (a file bound there)
  kFile,        // a file
  kUnopenable,  // something that cannot be opened (`error` says why)
};
struct GamePlaceJudged {
  GamePlace place = GamePlace::kFree;
  unsigned long error = 0;
  bool link = false;  // kFree: a link (under Wine a Unix link, removed by the host's own tool)
};
GamePlaceJudged game_place_judged(const std::wstring& game_dir);

// What lies aside beside `game_dir` (the game folder, in the long form), in the folders of its own
// (no links) "<game folder>.installing\new" and "...\old": nothing when the folder or its lock file
// is not the installer's, or while an install holds the lock file.
struct CopiesAside {
  // The copy a start of the launcher puts in the game folder's place: "new" when its list shows
  // it whole, else "old" when it is whole, by its list or, without one, by its default.xbe
  // (copy_judged); empty when neither is.
  std::wstring put_back;
  // "new" holds a copy without its list (CopyJudged::kUnlisted), which a start never puts back:
  // it stays until an install replaces it.
  bool unlisted_new = false;
};
CopiesAside install_copies_aside(const std::wstring& game_dir);
// The same of the installer's folder `root` (the long form) whose own path is `own_root`, its lock
// file not looked at (the launcher's start holds it).
CopiesAside copies_aside_in(const std::wstring& root, const std::wstring& own_root);
// The copy a start puts back (CopiesAside::put_back).
std::wstring install_copy_aside(const std::wstring& game_dir);

// --- the game files, as both programs tell them -------------------------------------------------

// What the game files beside a game folder are, as the launcher's dialog line tells it (after its
// start put right what it could) and as the game program's start tells it: the one judgement of
// the copies aside and of the game folder's place above, in one verdict.
enum class GameFilesVerdict {
  kNone,       // neither a copy of the game in the game folder nor a whole one aside (parts of
               // copies aside, which an install replaces, are not told)
  kInstalled,  // the game folder holds a copy: whole by its list, or without a list whole by its
               // default.xbe with no whole copy aside (whatever else lies aside stays until an
               // install replaces it)
  kPart,       // the game folder holds part of a copy the launcher made, and no whole copy lies
               // aside: a damaged copy, which the game cannot run
  kAside,      // a whole copy lies aside (`copy`), which a start of the launcher puts back once its
               // place is free (`place` tells what lies there)
  kAsideUnlisted,  // only a copy without its list lies aside, at `new`, and the game folder holds
                   // no copy: a start never puts it back, and an install replaces it
};
struct GameFilesJudged {
  GameFilesVerdict verdict = GameFilesVerdict::kNone;
  GamePlaceJudged place;  // of the game folder
  std::wstring copy;      // kAside: the copy aside (its path); kAsideUnlisted: `new`'s
};
// The game files of the game folder `game_dir` (the long form), and those a stopped install left
// beside it when `aside` (the game folder beside the programs; one RECOMP_GAME_DIR names has no
// installer's folder beside it).
GameFilesJudged game_files_judged(const std::wstring& game_dir, bool aside = true);
