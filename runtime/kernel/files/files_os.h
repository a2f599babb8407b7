// The host-system seam of the file system: folders, character sets, the partition images, and the
// handful of host file calls the file exports are built on (open, positioned reads and writes,
// sizes and ends, facts and times, deletion, renames, directory scans, close).
//
// Paths handed across this seam are UTF-8 with '\' separators. The Windows side converts them to
// UTF-16 for the wide file API and answers as that API does. The POSIX side reads '\' as '/' and
// answers with the same values: the Windows error numbers, attributes and times, the Windows
// creation dispositions and sharing (kept among the handles of this process). Names are matched
// as the console's file systems match them, without regard to ASCII case: where a name does not
// exist as written, the POSIX side takes the entry of its folder that differs from it only in
// ASCII case (the first such in byte order), and it drops the trailing dots and blanks of a path's
// last name, as the Windows path rules do. A name created there keeps the case it was given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// ---- folders, character sets, partition images --------------------------------------------------

// The user's local application-data folder as the shell reports it; "" when it cannot tell.
std::string files_os_local_appdata();
// The current directory without a trailing separator.
std::string files_os_current_dir();
// The absolute form of a path (the path itself when the host cannot tell).
std::string files_os_full_path(const std::string& path);
// Creates a folder with every missing parent; errors are ignored.
void files_os_create_dir_tree(const std::string& path);
// Creates one folder level; errors are ignored.
void files_os_create_dir(const std::string& path);
bool files_os_is_directory(const std::string& path);
bool files_os_exists(const std::string& path);
// Bytes of the title's ANSI code page to UTF-8 (ASCII stays as it is).
std::string files_os_ansi_to_utf8(const char* bytes, size_t n);
// Opens (creating when absent) a partition image and writes `size` bytes at `offset`; false when
// the file cannot be opened or written. The rest of the file stays untouched.
bool files_os_image_write(const std::string& path, uint64_t offset, const uint8_t* data,
                          size_t size);
// Opens (creating when absent) a partition image, marks it sparse where the file system allows
// and sets its length; false when it cannot be opened.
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

// Opens as the host's CreateFile does: access and sharing bits, a creation disposition
// (kHostCreateNew ...) and the flags and attributes above.
uint64_t files_os_open(const std::string& path, uint32_t access, uint32_t share,
                       uint32_t disposition, uint32_t flags);
// Closes any host handle (a file's, or another host object's).
void files_os_close(uint64_t handle);
// The final path of an open handle, every link followed: without a leading "\\?\" and, longer
// than 3 characters, without a trailing '\'; "" when the host cannot tell.
std::string files_os_final_path(uint64_t handle);
// The facts of an open file, and of a path without opening it.
bool files_os_facts(uint64_t handle, FileFacts* facts);
bool files_os_path_facts(const std::string& path, FileFacts* facts);
bool files_os_size(uint64_t handle, uint64_t* size);
// Reads or writes at `offset`, or at the current position when it is null; either way the
// position then lies past the bytes moved. A read at or past the end of the file delivers 0
// bytes and does not fail.
bool files_os_read(uint64_t handle, void* buffer, uint32_t length, const uint64_t* offset,
                   uint32_t* got);
bool files_os_write(uint64_t handle, const void* buffer, uint32_t length, const uint64_t* offset,
                    uint32_t* written);
bool files_os_position(uint64_t handle, uint64_t* position);
// Sets the position from the start of the file (a negative one fails).
bool files_os_seek(uint64_t handle, int64_t position);
// Ends the file at its current position (cutting or extending it).
bool files_os_set_end_here(uint64_t handle);
// Sets the space the file system keeps for the file: a size below the file's length cuts it.
bool files_os_set_allocation(uint64_t handle, int64_t size);
// Creation, last-access and last-write times (100 ns since 1601); 0 leaves a time as it is. The
// result is not reported: the exports do not look at it.
void files_os_set_times(uint64_t handle, const int64_t times[3]);
// Deletes the file or empty folder once it is closed (or no longer does): on Windows at the close
// of its last handle, on POSIX at the close of this handle. A folder that is not empty is refused.
bool files_os_set_delete(uint64_t handle, bool remove);
// Renames the open file (at host path `from`) to `to`, replacing an existing file when asked.
bool files_os_rename(uint64_t handle, const std::string& from, const std::string& to,
                     bool replace);
void files_os_flush(uint64_t handle);
// Space of the volume that holds `dir`, in bytes: the whole, and what this user may take.
bool files_os_disk_space(const std::string& dir, uint64_t* total, uint64_t* available);

// Directory scans. The pattern is a folder, '\' and a mask ('*' and '?' as the host reads them);
// a scan may list "." and ".." too. The first entry and a scan handle, or 0 when nothing matches.
struct FilesOsEntry {
  std::string name;  // in the title's ANSI code page
  FileFacts facts;
};
uint64_t files_os_find_first(const std::string& pattern, FilesOsEntry* entry);
bool files_os_find_next(uint64_t scan, FilesOsEntry* entry);
void files_os_find_close(uint64_t scan);

// The text by which the host compares two paths: lower case on a host whose names ignore case
// (Windows), the path as it is where they do not.
std::string files_os_path_key(const std::string& path);
