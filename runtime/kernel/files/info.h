// File information, directory scans and device controls: NtQueryInformationFile,
// NtSetInformationFile (times, delete, position, sizes, rename), NtQueryVolumeInformationFile
// (free space of the save folder's volume), NtQueryDirectoryFile (one entry per call, with a
// mask), NtFsControlFile and NtDeviceIoControlFile (DVD device, disk geometry and partition
// information).
//
// No Windows header: the host calls go through files_os.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "runtime/kernel/files/files_os.h"
#include "runtime/kernel/kernel_bridge.h"

inline constexpr uint32_t kScanTableSize = 64;
inline constexpr uint32_t kVolumeUnitBytes = 16384;

// Guest record images (times rounded to 2 s); each returns its size.
size_t file_basic_record(const FileFacts& f, uint8_t* out);        // 40 bytes
size_t file_standard_record(const FileFacts& f, uint8_t* out);     // 24 bytes
size_t file_network_open_record(const FileFacts& f, uint8_t* out); // 56 bytes
// FILE_DIRECTORY_INFORMATION: 64 bytes and the name when it fits in `length`; the full size.
size_t file_directory_record(const FileFacts& f, const std::string& name, uint8_t* out,
                             size_t length);
size_t volume_size_record(uint64_t total_bytes, uint64_t available_bytes, uint8_t* out);  // 24
size_t disk_geometry_record(uint8_t* out);                      // 24 bytes
size_t partition_information_record(uint64_t size, uint8_t* out);  // 32 bytes

// The host scan pattern of a directory and a guest mask (mask_len bytes, none when null): false
// for a mask that holds a separator or a colon, or is made only of dots and blanks (it would
// reach outside the directory), or a pattern of kHostPathMax units or more.
bool directory_scan_pattern(const std::string& dir, const char* mask, size_t mask_len,
                            std::string* out);

// Drops the directory scan of a handle (file_close).
void scan_state_drop(uint64_t handle);
// For tests: the listing calls waiting now for another call on the same handle to end.
int directory_scans_waiting();

std::span<const KernelBridgeEntry> kernel_bridges_info();
void bridge_NtQueryInformationFile();
void bridge_NtSetInformationFile();
void bridge_NtQueryVolumeInformationFile();
void bridge_NtQueryDirectoryFile();
void bridge_NtFsControlFile();
void bridge_NtDeviceIoControlFile();
