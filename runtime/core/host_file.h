// Files the programs read and write by themselves (the settings and bindings files, the log, the
// crash report, the screenshots), named by their UTF-8 host path (host_path.h) of any length.
//
// On Windows every call goes to the system's wide file calls with the path in its long form
// ("\\?\" before the absolute, normalised path, host_long_path), which take paths beyond the 260
// characters that the narrow calls and the C runtime's narrow fopen are held to. Elsewhere they
// are the C library's and POSIX calls.
//
// A file made anew never writes through a link: it is made where nothing is, and whatever had
// its name (an old file, a link) is replaced by it in one step (a link itself, never the file it
// leads to); a folder of its name stays and the file is not made.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// Opens the file at `path` as a C stream, as fopen does with `mode` ("r", "rb", "w", "wb", "a",
// "ab"). "w" makes the file anew (see above); "a" appends to it, making it when it is missing.
// Null when it cannot be opened. On Windows its handle is not handed to programs started later.
FILE* host_file_open(const char* path, const char* mode);

enum class HostFileRead {
  kRead,       // *content holds the whole file
  kMissing,    // nothing of that name (or no folder of the path) exists
  kNotOpened,  // it exists but cannot be opened for reading (a folder, refused, in use)
  kFailed,     // it opened, but a read failed or it is too large to hold: *content is partial
};
// Appends the whole file at `path` to *content, read in binary.
HostFileRead host_file_read(const char* path, std::string* content);

// Writes `size` bytes as the whole content of the file at `path`: into a new copy beside it of
// this writer's own, "<path>.new-<writer>" (host_file_writer_id; another name is taken where
// something has that one), made where nothing is, which then takes the file's place in one step.
// No two writers, of one program or of two, ever write into one copy, and nothing another writer
// made is touched (an older version's "<path>.new" included). A failed step leaves the file as it
// was and no copy of this write behind (a copy written in part, on a full volume say, goes too),
// and writes one line on standard error (in the game program without a console, the log),
// beginning with `tag`, that says which file was not written, which step failed and the system's
// error. True when the file holds the data.
bool host_file_write_whole(const char* path, const void* data, size_t size, const char* tag);

// This writer's part of the names of its new copies: its process's and its thread's numbers,
// "<process>-<thread>".
std::string host_file_writer_id();

// Opens a file made anew at `path` for writing in binary, made only where nothing has the name
// (never over another file, never through a link). Null when it cannot be made;
// host_file_last_exists() then tells whether something has the name.
FILE* host_file_open_new(const char* path);

// Closes a stream of host_file_open_new and removes the file it made (on Windows by its handle,
// whatever has taken the name meanwhile).
void host_file_discard(FILE* f, const char* path);

// Puts the file `from` in the place of `to` in one step (a file or link named `to` is replaced,
// never followed). False when it could not.
bool host_file_replace(const char* from, const char* to);

// Removes the file at `path` itself, never what a link there leads to: on Windows it is judged
// first (HostEntry below), and a link that the system's calls would follow (a Unix link under
// Wine) stays. True when nothing of that name is left.
bool host_file_remove(const char* path);

// Whether the last failed call above failed because nothing of the name (or no folder on the
// way) exists.
bool host_file_last_missing();

// Whether the last failed call above failed because another program held the file open: Windows
// refuses to replace a file then, and a later try may succeed. Never on a POSIX host, which lets
// an open file be replaced.
bool host_file_last_busy();

// Whether the last failed call above failed because something has the name already.
bool host_file_last_exists();

// The system's error of the last failed call above, as text for a line ("error 5: access
// denied" on Windows, the C library's text elsewhere).
std::string host_file_error_text();

// What a folder to be made at `path` (UTF-8, of any length) meets, as the system's calls find it
// without making anything: a folder there, or the folders on its way as far as they exist, each a
// folder. "\\" counts as a separator on every host (the kernel's file layer takes paths so), and a
// relative path is taken from the current folder.
enum class HostFolderSpot {
  kMakeable,   // a folder is there, or what is missing of the path can be made in the nearest
               // folder on its way that exists (also where a part cannot be looked at: the making
               // then decides)
  kFileThere,  // something that is no folder (a file) has the path's name
  kBelowFile,  // a part of the path above it is no folder (or a link on its way leads below a
               // file)
  kNoRoot,     // its drive or share does not exist
  kLinkNowhere,  // a link at its name or on its way leads nowhere (what it names is missing, or
                 // it leads round to itself): the system makes no folder there and shows no link
};
HostFolderSpot host_folder_spot(const char* path);

#ifdef _WIN32
// A name judged before it is removed or entered: opened itself, for deletion, and its final path
// (the system's GetFinalPathNameByHandleW) held against `own`, the path it has in its folder (see
// host_own_path). Windows opens a link itself (a symbolic link, a junction), so its final path is
// its own and removing it removes the link. Wine shows a Unix link to a Windows program as what it
// leads to, and every call by the link's name acts on that: a delete, a rename, and the removal of
// a handle opened without following links all delete or move the file or folder it leads to. Such
// a link has a final path that is not its own: kLink, which remove() refuses.
// The system's error "the operation stopped at a symbolic link" (ERROR_STOPPED_ON_SYMLINK), which
// a removal that refuses a link answers.
inline constexpr unsigned long kHostErrorLink = 681;

class HostEntry {
 public:
  enum Kind {
    kMissing,  // nothing of that name (or no folder of the path)
    kFile,     // a file, or a link of Windows' own (held itself: remove() removes the link only)
    kFolder,   // a folder that is no link: what is in it goes before it can go
    kLink,     // a link the system's calls follow (its handle holds what it leads to)
    kFailed,   // it could not be opened for deletion (error() says why)
  };
  // `path` and `own` in the long form (host_long_path).
  HostEntry(const std::wstring& path, const std::wstring& own);
  ~HostEntry();
  HostEntry(const HostEntry&) = delete;
  HostEntry& operator=(const HostEntry&) = delete;

  Kind kind() const { return kind_; }
  unsigned long error() const { return error_; }
  // Whether what the handle holds is a reparse point (a link of Windows' own, held itself).
  bool reparse_point() const { return (attributes_ & 0x400) != 0; }  // FILE_ATTRIBUTE_REPARSE_POINT
  // Whether it is read-only, which remove() changes first.
  bool read_only() const { return (attributes_ & 0x1) != 0; }  // FILE_ATTRIBUTE_READONLY
  // Removes what the handle holds, the read-only attribute cleared first: a file, a link of
  // Windows' own itself, an empty folder. False with error() set (ERROR_DIR_NOT_EMPTY for a folder
  // with something in it; kHostErrorLink for kLink, which is never removed so).
  bool remove();

 private:
  void* handle_ = nullptr;  // HANDLE
  Kind kind_ = kFailed;
  unsigned long error_ = 0;
  unsigned long attributes_ = 0;
};

// The path that the entry at `path` (any form) has when it is no link: the final path of the
// folder it lies in, a backslash and its name. Empty when that folder cannot be opened.
std::wstring host_own_path(const std::wstring& path);

// The system's final path of what a handle (HANDLE) holds, in the long form ("\\?\C:\..."), of any
// length: where it leads, links and all, on the volume's drive. Empty when the system gives none.
std::wstring host_final_path(void* handle);

// Whether two paths of the system's final form name the same, compared as Windows compares names
// (without regard to letter case).
bool host_same_path(const std::wstring& a, const std::wstring& b);

// The names in the folder at `path` (long form), listed through a handle of it whose final path
// is `own`, without "." and "..". False (and no names) when it is not that folder, a link, or
// cannot be listed; the system's error is then the last error.
bool host_folder_names(const std::wstring& path, const std::wstring& own,
                       std::vector<std::wstring>* names);

// The long form of a path for the system's wide calls: "\\?\" and the absolute path with "." and
// ".." resolved and every "/" made "\" ("\\?\UNC\" for a share); a path already in that form as it
// is. A device name ("NUL") and what the system cannot make absolute stay as they are.
std::wstring host_long_path(const std::wstring& path);
std::wstring host_long_path(const char* utf8_path);

// The system's words for an error code, in UTF-8, without the line end and the closing full stop;
// empty when the system has none.
std::string host_error_words(unsigned long error);

// UTF-8 and UTF-16 both ways (the programs' narrow paths are UTF-8, host_path.h); empty for an
// empty text or one that does not convert.
std::wstring host_wide(const char* utf8);
std::string host_utf8(const wchar_t* wide);

// A path by which the system starts a program or opens a file (CreateProcessW, ShellExecuteW: they
// take no path of 260 characters or more): `path` itself when it is shorter, else its short form
// (the volume's 8.3 names, GetShortPathNameW) when that is; empty when there is none.
std::wstring host_short_enough_path(const std::wstring& path);
// The short form of `path` (without the long form's prefix) whatever the path's length; empty when
// the system gives none shorter than 260 characters.
std::wstring host_short_path(const std::wstring& path);

// A path by which the system starts the program at `path` (CreateProcessW takes none of 260
// characters or more): `path` itself when it is shorter; else, on Windows, its short form when that
// is; empty when there is none. Under Wine 8 the short form is no way: its start of a program turns
// the path back into its long form in a buffer of 260 characters, which it leaves as it found it
// when the long form does not fit, so that the start fails or not by what that memory held.
std::wstring host_program_start_path(const std::wstring& path);

// Under Wine: starts the host's own program at `program` (its Windows path, "Z:\bin\rm" say) with
// the command line `command`, without waiting for it: Wine gives no handle of a Unix program to
// wait on, and its work shows a moment later. Its standard streams are a handle of the null device
// of their own: Wine closes, in the starting process, the descriptors it took for a Unix program's
// streams, and this process's own standard streams would go with them. False when it could not be
// started (the system's error is the last error).
bool host_unix_start(const wchar_t* program, std::wstring command);
// The same with the argument vector `args` (the program's name first), each argument handed to the
// program as it is (quoted as the system splits a command line back into arguments; no shell reads
// them), its standard output and error the file `output` (a HANDLE; null: the null device), and
// its standard input what the handle `input` holds (null: the null device). Wine hands the program
// a descriptor of what a handle holds, also of a folder (a handle opened with FILE_LIST_DIRECTORY),
// which the program may then act through.
bool host_unix_start(const wchar_t* program, const std::vector<std::wstring>& args,
                     void* output = nullptr, void* input = nullptr);

// Makes one folder at `path` (any form the system's wide calls take) by a create of a new name, as
// the system's CreateDirectoryW does, and answers the handle (a HANDLE) of what the create made,
// opened with `access` and sharing `share`: the folder is then known by that handle alone, never by
// its name again, which another program may have moved it away from and put a link at meanwhile
// (without FILE_SHARE_DELETE no Windows program can move or remove it while the handle is held; a
// program of the host's own under Wine can). Null with the system's error as the last error
// (ERROR_ALREADY_EXISTS where the name is taken, by anything: no host makes a folder through a link
// as the last name). Wine's server makes the folder and then opens it by its name, which another
// program may have swapped for a link meanwhile: a handle whose final path is not the name's own
// (the final path, taken before the create, of the folder that holds it, and the name) holds no
// folder this call made, and is answered as a name taken (ERROR_ALREADY_EXISTS). One whose final
// path is the name's own holds the folder at the name made, which under Wine may yet be a folder
// that another program put there after moving the new one away.
void* host_folder_make(const std::wstring& path, unsigned long access, unsigned long share);

// Whether the program runs under Wine (its ntdll names its version), where some of the system's
// calls act otherwise than on Windows (see above).
bool host_under_wine();

// Under Wine: where the host has a file system mounted (its table of mounts, /proc/self/mountinfo),
// each as the long form of its Windows path ("\\?\Z:\mnt\disc"), a mount point that no drive
// reaches left out. Wine shows a Unix mount point to Windows programs as a plain folder of the
// folder it lies in: no reparse point, its final path its own, and of a bind mount of a folder of
// the same file system not even another volume's serial number. Empty elsewhere, and when the table
// cannot be read.
std::vector<std::wstring> host_unix_mount_points();
// The same mounts, each with whether it takes no writes (mounted read-only, by its own options or
// its file system's).
struct HostUnixMount {
  std::wstring point;
  bool read_only = false;
};
std::vector<HostUnixMount> host_unix_mounts();

// Under Wine: whether the host runs this program as its root user (the host's table of the process
// tells its real user), whom the host's permission bits do not hold back. False elsewhere.
bool host_unix_root();

// The running program's full path in UTF-8, of any length; empty when the system gives none.
std::string host_program_path();

// Reopens a standard stream on the file at `path` as freopen does, the path in its long form; "w"
// makes the file anew as host_file_open does. Null when it could not.
FILE* host_file_reopen(const char* path, const char* mode, FILE* stream);
#endif
