// The host-system seam of the file system: folders, character sets and the partition images.
// Paths handed across this seam are UTF-8; the Windows side converts them to UTF-16 for the wide
// file API, the POSIX side (used by the host tests) reads '\' as '/'.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

// Read-only files for the read overlays: a host descriptor, or -1 when the file cannot be opened
// (shared for reading). Positioned reads give the number of bytes delivered.
intptr_t files_os_open_read(const std::string& path);
size_t files_os_pread(intptr_t file, uint64_t offset, void* buffer, size_t size);
// The length of an open file; false when the host cannot tell.
bool files_os_size(intptr_t file, uint64_t* size);
void files_os_close_read(intptr_t file);
