// The host-system seam of the file system: folders, character sets, the partition images, and the
// handful of host file calls the file exports are built on (open, positioned reads and writes,
// sizes and ends, facts and times, deletion, renames, directory listings, duplicates, close).
//
// Paths handed across this seam are UTF-8 with '\' separators. The Windows side converts them to
// UTF-16 for the wide file API and answers as that API does. The POSIX side reads '\' as '/' and
// answers with the same values: the Windows error numbers, attributes and times, the Windows
// creation dispositions and sharing (kept among the handles of this process). Names are matched
// as the console's file systems match them, without regard to ASCII case: where a name does not
// exist as written, the POSIX side takes the entry of its folder that differs from it only in
// ASCII case (the first such in byte order), and a name that ends in one dot and is not found
// either way is looked for without that dot, as the Windows path rules drop it from the names of a
// path. Paths are taken as written otherwise: the trailing dots and blanks that the Windows path
// rules drop from a last name are the callers' to drop from the names they are handed (the
// guest's), so that a folder whose own name ends in one is found as it is. A name created there
// keeps the case it was given.
//
// Confinement. The calls that take a FilesOsReach ask it about the final path (every link followed,
// in the form files_os_final_path gives) of what they would make, change or hand out, while the
// host holds that thing open, and act only on what it accepts: a refused call changes nothing and
// fails with kHostErrorOutside. An open that finds no such name asks it about the folder it looked
// in (on Windows the deepest folder on the path that exists), and fails so too when that folder
// lies outside: a name missing there answers as a name there that exists. The POSIX side walks a
// path one name at a time from descriptors, never letting the host follow a link (it reads each
// link and walks its text in its place), and makes, renames and removes relative to the descriptor
// of the folder it judged. The Windows side judges the handle it opened before it cuts the file,
// makes a file only by a create of a new name (never through a link as the last name), judges what
// it made through the handle its create gave (never by the name again), and removes again a file
// or folder that it made and then found outside, by its final path while that still holds it.
// Neither side removes a name that no longer holds what it made. A rename or a deletion
// acts on the handle's own file or not at all: a host that acts by the name a file was opened by
// (Wine does) must find that name still leading to the file.
//
// Handles. A host handle stays valid until the last call that uses it has returned: a close while
// another thread reads, writes or renames through the handle ends the host's handle only when
// that call does, so the host cannot hand its value (or its descriptor) to another open meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/kernel/kernel_log.h"

// The judge of a confined call (see Confinement): true when the final path handed to it may be
// reached.
using FilesOsReach = std::function<bool(const std::string& final_path)>;

// The runs of `text` between any of the characters of `separators`, empty runs left out: the
// names of a path, the entries of a list.
inline std::vector<std::string> text_fields(const std::string& text, const char* separators) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of(separators, start);
    if (end == std::string::npos) end = text.size();
    if (end > start) fields.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return fields;
}

// A name of a folder under which a host side keeps a file that cannot have its own there for the
// moment: "~<k>.<name>", the first that is free (a rename found outside that cannot go back tries
// k from 0 to kFilesOsFreeNames - 1; a change of case under Wine tries on until one is free).
inline constexpr int kFilesOsFreeNames = 16;
inline std::string files_os_free_name(int k, const std::string& name) {
  return "~" + std::to_string(k) + "." + name;
}

// Says in the kernel log where a rename that was found outside, and could not go back to `was`
// (another program took that name meanwhile), left the file: under the free name `kept` beside it,
// or ("" ) where it went, `went`, when no free name could be had.
inline void files_os_rename_kept(const std::string& went, const std::string& was,
                                 const std::string& kept) {
  if (!kept.empty()) {
    kernel_log(kKernelLogWarn, "FILE",
               "rename to %s found outside; its old name %s was taken meanwhile, kept as %s",
               went.c_str(), was.c_str(), kept.c_str());
  } else {
    kernel_log(kKernelLogError, "FILE",
               "rename to %s found outside; its old name %s was taken meanwhile and no free name "
               "beside it could be had: left there",
               went.c_str(), was.c_str());
  }
}

// ---- folders, character sets, partition images --------------------------------------------------

// The user's local application-data folder as the shell reports it; "" when it cannot tell.
std::string files_os_local_appdata();
// The current directory without a trailing separator.
std::string files_os_current_dir();
// The absolute form of a path (the path itself when the host cannot tell).
std::string files_os_full_path(const std::string& path);
// Creates a folder with every missing parent; errors are ignored. On Windows the levels are those
// of the path as the system names it, its "." and ".." resolved by the text first (the system's
// own reading), so that "D:\\a\\x\\..\\b" makes no "x".
void files_os_create_dir_tree(const std::string& path);
// Creates one folder level; true when it was made or exists. With `reach`, the folder that will
// hold it is judged first (on POSIX) and what was made afterwards: a folder made outside is removed
// again. What is judged, and removed, is what the host's create made (on Windows through the
// create's own handle, which holds the folder at the name made, host_folder_make; on POSIX in the
// folder it was made in), never what the name leads to afterwards: another program may have moved
// the new folder away and put a link at its name, also while the host was making it (under Wine,
// whose server opens a folder it made by its name).
bool files_os_create_dir(const std::string& path, const FilesOsReach& reach = nullptr);
bool files_os_is_directory(const std::string& path);
bool files_os_exists(const std::string& path);
// Bytes of the title's ANSI code page to UTF-8 (ASCII stays as it is).
std::string files_os_ansi_to_utf8(const char* bytes, size_t n);
// Opens (creating when absent) a partition image and writes `size` bytes at `offset`; false when
// the file cannot be opened or written, its name is a link (which is not followed), or it is no
// plain file of one name (a pipe, socket or device, which is never opened for writing, so neither
// waited on nor shown a writer, or a file with a second name, which may lie outside). The rest of
// the file stays untouched.
bool files_os_image_write(const std::string& path, uint64_t offset, const uint8_t* data,
                          size_t size);
// Opens (creating when absent) a partition image, marks it sparse where the file system allows
// and sets its length; false when it cannot be opened or is refused as above.
bool files_os_image_set_length(const std::string& path, uint64_t length);

// ---- host file calls ----------------------------------------------------------------------------

// Values of the host file API (the Windows numbers), which every host side takes and gives.
inline constexpr uint32_t kHostCreateNew = 1;
inline constexpr uint32_t kHostCreateAlways = 2;
inline constexpr uint32_t kHostOpenExisting = 3;
inline constexpr uint32_t kHostOpenAlways = 4;
inline constexpr uint32_t kHostTruncateExisting = 5;

inline constexpr uint32_t kHostGenericRead = 0x80000000;
inline constexpr uint32_t kHostGenericWrite = 0x40000000;
inline constexpr uint32_t kHostGenericAll = 0x10000000;
inline constexpr uint32_t kHostReadData = 0x1;
inline constexpr uint32_t kHostWriteData = 0x2;
inline constexpr uint32_t kHostAppendData = 0x4;
inline constexpr uint32_t kHostReadAttributes = 0x80;
inline constexpr uint32_t kHostWriteAttributes = 0x100;
inline constexpr uint32_t kHostDelete = 0x10000;

inline constexpr uint32_t kHostShareRead = 1;
inline constexpr uint32_t kHostShareWrite = 2;
inline constexpr uint32_t kHostShareDelete = 4;
inline constexpr uint32_t kHostShareAll = 7;

// Flags and attributes of an open, and attributes of files.
inline constexpr uint32_t kHostAttributeReadOnly = 0x1;
inline constexpr uint32_t kHostAttributeDirectory = 0x10;
inline constexpr uint32_t kHostAttributeArchive = 0x20;
inline constexpr uint32_t kHostAttributeNormal = 0x80;
inline constexpr uint32_t kHostAttributeReparsePoint = 0x400;  // a link
inline constexpr uint32_t kHostFlagOpenReparsePoint = 0x00200000;  // a link itself, not its target
inline constexpr uint32_t kHostFlagBackupSemantics = 0x02000000;   // folders open too
inline constexpr uint32_t kHostFlagNoBuffering = 0x20000000;

// Host errors the file exports tell apart.
inline constexpr uint32_t kHostErrorInvalidFunction = 1;
inline constexpr uint32_t kHostErrorFileNotFound = 2;
inline constexpr uint32_t kHostErrorPathNotFound = 3;
inline constexpr uint32_t kHostErrorAccessDenied = 5;
inline constexpr uint32_t kHostErrorSharingViolation = 32;
inline constexpr uint32_t kHostErrorFileExists = 80;
inline constexpr uint32_t kHostErrorInvalidParameter = 87;
inline constexpr uint32_t kHostErrorDirNotEmpty = 145;
inline constexpr uint32_t kHostErrorAlreadyExists = 183;
// Refused by the call's FilesOsReach: it would have reached outside (an application-defined error,
// bit 29 set, which the host never gives).
inline constexpr uint32_t kHostErrorOutside = 0x20000005;
// Refused under a FilesOsReach: an open that would write or cut a file that has a second name (a
// hard link, whose other names no final path tells: one may lie outside).
inline constexpr uint32_t kHostErrorSecondName = 0x20000006;

// What the host tells about a file, for the guest records.
struct FileFacts {
  int64_t creation = 0, last_access = 0, last_write = 0;  // 100-ns host times, not rounded
  uint64_t size = 0;
  uint32_t attributes = 0;
  uint32_t links = 1;
};

// Host file handles are 64-bit values: 0 is none, and all ones is never handed out. The calls
// below answer false (or 0) on failure, the host error then in files_os_last_error().
uint32_t files_os_last_error();

// The rounds of an open that may make its file (open-if, overwrite-if, supersede) in which the name
// is opened as it is and, where it is not there, made by a create of a new name: each round that
// fails found the name made by another program just before the create, and gone again just
// before the next open. Once they are spent, the open fails as one of a name in another program's
// hands (kHostErrorSharingViolation), never with a collision, which only a create answers.
inline constexpr int kFilesOsOpenRounds = 8;

// Opens as the host's CreateFile does: access and sharing bits, a creation disposition
// (kHostCreateNew ...) and the flags and attributes above. With `reach`, the folder that will hold
// a new file and the file or folder the open reaches are judged (see Confinement) before anything
// is made, cut or handed out: an overwriting disposition opens the file without cutting it, and the
// cut follows, through the handle, once the handle is judged. As on Windows, an overwriting open
// cuts an existing file whatever its access (a read-only file refuses it). With `reach`, a file
// with more than one name is not opened to be written or cut (kHostErrorSecondName). The POSIX
// side opens only files and folders for data: a pipe, socket or device is refused (access denied)
// and never waited on.
uint64_t files_os_open(const std::string& path, uint32_t access, uint32_t share,
                       uint32_t disposition, uint32_t flags, const FilesOsReach& reach = nullptr);
// Closes any host handle (a file's, or another host object's). False (with the host error) when
// the close was to delete the file (its handle marked, and no other handle of the file left open)
// and the host could not (a read-only volume): the file stays. A deletion that waits for another
// handle of the file (another program's, whatever its access) is no failure. A host that says
// nothing of a refusal (Wine) is asked afterwards whether the file is still there with no other
// handle of it open (Wine's server lists every handle of every program it runs), or on a volume
// that takes no change.
bool files_os_close(uint64_t handle);
// A second handle of an open file or folder, as the host duplicates one (any other host object is
// duplicated as the host does): the same file with the same access, sharing its position and its
// deletion mark with the first, as duplicates on Windows share their file. Each handle's close ends
// only that handle; the file stays open, as its sharing says, until both are closed.
bool files_os_duplicate(uint64_t handle, uint64_t* out);
// The final path of an open handle, every link followed: without a leading "\\?\" and, longer
// than 3 characters, without a trailing '\'; "" when the host cannot tell.
std::string files_os_final_path(uint64_t handle);
// The facts of an open file, and of a path without opening it.
bool files_os_facts(uint64_t handle, FileFacts* facts);
bool files_os_path_facts(const std::string& path, FileFacts* facts);
bool files_os_size(uint64_t handle, uint64_t* size);
// Reads or writes at `offset`, or at the current position when it is null; either way the
// position then lies past the bytes moved. A read at or past the end of the file delivers 0
// bytes and does not fail. A write stores every byte or fails: a host that stores fewer and
// answers success (Wine on a full volume) is asked again for the rest, and one that then stores
// nothing fails the write with disk full (112); `written` tells what was stored.
bool files_os_read(uint64_t handle, void* buffer, uint32_t length, const uint64_t* offset,
                   uint32_t* got);
bool files_os_write(uint64_t handle, const void* buffer, uint32_t length, const uint64_t* offset,
                    uint32_t* written);
bool files_os_position(uint64_t handle, uint64_t* position);
// Sets the position from the start of the file (a negative one fails).
bool files_os_seek(uint64_t handle, int64_t position);
// Ends the file at its current position (cutting or extending it). A file grows by space of its
// own, as a file that is not sparse does on Windows: growth past the free space of the volume
// fails (disk full, 112) and the file keeps its length.
bool files_os_set_end_here(uint64_t handle);
// Sets the space the file system keeps for the file: a size below the file's length cuts it.
bool files_os_set_allocation(uint64_t handle, int64_t size);
// Creation, last-access and last-write times (100 ns since 1601); 0 leaves a time as it is. The
// handle needs the right to write attributes (kHostWriteAttributes, GENERIC_WRITE or GENERIC_ALL),
// as on Windows. A file with a second name keeps its times (kHostErrorSecondName): it may be a
// file outside, and is never written. The result is not reported: the exports do not look at it.
void files_os_set_times(uint64_t handle, const int64_t times[3]);
// Deletes the file or empty folder once it is closed (or no longer does): at the close of its last
// handle, when this handle was still marked at its own close. The handle needs the right to delete;
// a folder that is not empty is refused. What is deleted is the file itself: a name that no longer
// leads to it (the file renamed or removed meanwhile, a folder above it swapped) is left alone.
bool files_os_set_delete(uint64_t handle, bool remove);
// Renames the open file to `to`, replacing an existing file (not a folder) when asked. As on
// Windows, a handle without the right to delete renames only when every open handle of the file
// shares deletion (else the sharing violation); a file that a handle holds open or that is
// read-only is not replaced (access denied); a name that differs from the file's own only in case
// gives the file that case. With `reach`, the target (the final path of the folder that will hold
// it, '\' and its name) is judged while that folder is held, and again where the file went: found
// outside, the file goes back (on POSIX with the file it replaced); where another program took its
// old name meanwhile, it stays in its old folder under a free name (files_os_free_name), and the
// kernel log says so (files_os_rename_kept).
bool files_os_rename(uint64_t handle, const std::string& to, bool replace,
                     const FilesOsReach& reach = nullptr);
// Finishes the renames that the last run of the program left half done, and notes the renames of
// this run that take two host steps, in the file kFilesOsRenameNote of the save folder `folder`.
// Where the host cannot give a file a name that differs from its own only in case (Wine), the
// Windows side renames through a free name of the folder, noted until the rename is done: a
// process that ends between the two steps leaves the note, and this call (made by paths_init with
// the save folder, before the title runs) gives the file its name. `reach` judges which renames
// are noted and finished (paths_init's: those within the save folders, so that no note renames a
// file of the game folder). The note is the program's own file: opened only as a plain file of one
// name (never through a link), written only when it is the program's (empty, or a note), and
// removed only through the handle that wrote it; the guest's calls never reach it. The POSIX side
// renames in one step and notes nothing. An empty `folder` notes nothing from then on (tests).
inline constexpr char kFilesOsRenameNote[] = "renames.note";
void files_os_renames_finish(const std::string& folder, const FilesOsReach& reach);
void files_os_flush(uint64_t handle);
// Space of the volume that holds `dir`, in bytes: the whole, and what this user may take.
bool files_os_disk_space(const std::string& dir, uint64_t* total, uint64_t* available);

// Directory listings. The entries of the open folder `folder` whose names match `mask`
// (files_mask_matches), read through the handle itself, never by a path: they are those of the
// folder the handle holds, wherever it is now. "." and ".." may be among them. The handle needs the
// right to list the folder (read data, GENERIC_READ or GENERIC_ALL), as on Windows; false (with
// the host error) for a handle that is no folder or may not list it. A link in the folder is
// described as a link (kHostAttributeReparsePoint, no size), never by what it leads to.
struct FilesOsEntry {
  std::string name;  // in the title's ANSI code page
  FileFacts facts;
};
bool files_os_list(uint64_t folder, const std::string& mask, std::vector<FilesOsEntry>* entries);

// Whether a listing's mask takes a name (both UTF-8): '*' stands for any run of characters, '?'
// for one, other characters for themselves without regard to ASCII case; "*.*" takes every name,
// as on Windows. The match takes time in proportion to the product of the two lengths at most,
// whatever the mask.
inline bool files_mask_matches(const std::string& mask, const std::string& name) {
  if (mask == "*.*") return true;
  const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  const auto continues = [&](size_t at) {
    return at < name.size() && (static_cast<unsigned char>(name[at]) & 0xC0) == 0x80;
  };
  constexpr size_t kNone = std::string::npos;
  size_t m = 0, n = 0, star = kNone, resume = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      star = m++;
      resume = n;
    } else if (m < mask.size() && mask[m] == '?') {
      ++m;
      for (++n; continues(n); ++n) {}
    } else if (m < mask.size() && lower(mask[m]) == lower(name[n])) {
      ++m;
      ++n;
    } else if (star != kNone) {  // the last star takes one character more
      m = star + 1;
      for (++resume; continues(resume); ++resume) {}
      n = resume;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

// The text by which the host compares two paths: upper case by the host's own rule for file names
// on a host whose names ignore case (Windows, and Wine: each UTF-16 unit by the system's table, so
// beyond ASCII too, but no letter beyond the basic plane), the path as it is where they do not.
std::string files_os_path_key(const std::string& path);

// ---- for tests ----------------------------------------------------------------------------------

// The host calls that act, at which tests play out a race deterministically: the hook runs just
// before the host call (after the checks the seam makes before that call), with the handle it uses
// (0 for none) and the seam path it makes or renames to ("" for none). kCreate comes only where the
// name is not there (an open-if of a name that is opens it without one), before the create of each
// round (kFilesOsOpenRounds); kOpenAgain just before a round after the first looks at the name
// again, once a create found it taken (on Windows before the open, on POSIX before the look that
// leads to it); kMade just after the host made a folder, before the seam looks at what it made;
// kRemove also before a file or folder the seam made and found outside is removed again (with the
// path it goes by). kList comes just before the host reads a folder's entries for a listing,
// kDescribe while a listing describes one of them (with its name; on Windows with the entry open),
// kLook just before the seam looks again at a name that an open did not find (on Windows before
// each of the three looks that tell a link to nothing: the search for the name, the name tried
// again, the search again; on POSIX once the walk found the name missing), with the path.
enum class FilesOsStep {
  kCreate,
  kMade,
  kOpenAgain,
  kRename,
  kRemove,
  kRead,
  kWrite,
  kList,
  kDescribe,
  kLook
};
struct FilesOsTestHooks {
  void (*before)(FilesOsStep step, uint64_t handle, const std::string& path) = nullptr;
};
inline FilesOsTestHooks& files_os_test_hooks() {
  static FilesOsTestHooks hooks;
  return hooks;
}
inline void files_os_step(FilesOsStep step, uint64_t handle, const std::string& path) {
  if (const auto before = files_os_test_hooks().before) before(step, handle, path);
}
// The closes waiting, now, to look whether the deletion they made was carried out (until no brief
// handle of the seam is open; always 0 where no close waits so).
int files_os_deletion_looks_waiting();
