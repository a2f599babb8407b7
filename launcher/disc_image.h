// The Xbox disc-image reader: finds the game partition of a full or trimmed image, reads its
// volume descriptor and lists the directory tree into the job's file list, each file with its
// size and its byte offset in the image (the copy reads the data from there later).
//
// Portable: all reads go through `read_at` on the job's image handle.
#pragma once

#include <cstdint>

#include "launcher/install_job.h"

inline constexpr uint32_t kDiscSectorBytes = 2048;

// Where the game partition may start, tried in this order: a trimmed image, then the game
// partition of full images of the three disc layouts.
inline constexpr uint64_t kDiscPartitionOffsets[4] = {0, 0x18300000, 0xFD90000, 0x2080000};

// The volume descriptor sits 0x10000 bytes into the partition: 20 bytes of magic, then the root
// directory's start sector and size.
inline constexpr uint64_t kDiscVolumeOffset = 0x10000;
inline constexpr char kDiscVolumeMagic[] = "MICROSOFT*XBOX*MEDIA";  // 20 bytes, no terminator used
inline constexpr uint32_t kDiscVolumeReadBytes = 28;

// Directory entries: left and right links (4-byte units; left 0xFFFF marks padding), start
// sector, size, attributes (0x10 = directory), name length, name.
inline constexpr uint32_t kDiscEntryFixedBytes = 14;
inline constexpr uint16_t kDiscEntryPadding = 0xFFFF;
inline constexpr uint8_t kDiscAttrDirectory = 0x10;

// Limits of a listing: one directory block, the nesting, and all directory blocks of one listing
// together (a tree that points back into itself cannot make the listing read or hold more).
inline constexpr uint32_t kDiscMaxDirectoryBytes = 0x4000000;
inline constexpr int kDiscMaxDepth = 32;
inline constexpr uint64_t kDiscMaxListingBytes = 128ull * 1024 * 1024;

// Tries each candidate partition offset; the first whose volume descriptor carries the magic
// becomes job->partition_offset and gives the root directory's sector and size. False when none.
bool disc_image_find_volume(InstallJob* job, uint32_t* root_sector, uint32_t* root_size);

// Lists the directory at `sector` (relative to the partition) of `size` bytes and its
// subdirectories into the job's file list; `prefix` is its relative path (empty for the root),
// `depth` 0 for the root. Directories nested deeper than 32 levels, and a directory whose block
// was already read in this listing, are left out silently. False when a directory cannot be read,
// is above 64 MiB, the listing's directories together pass 128 MiB, the list cannot grow, a path
// passes 259 characters (the job's message then says so), or Cancel was pressed.
bool disc_image_list_dir(InstallJob* job, uint32_t sector, uint32_t size, const wchar_t* prefix,
                         int depth);
