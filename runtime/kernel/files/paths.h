// Xbox paths, storage locations and symbolic links.
//
// The title names its files with Xbox object paths: device paths ("\Device\CdRom0\...",
// "\Device\Harddisk0\PartitionN\..."), drive-letter paths ("D:\...", "T:\...") and the same with
// the "\??\" prefix. xbox_path_to_host turns every such path into a host path inside one of three
// host folders: the game folder (the installed game files), the save folder (the user's local
// application data with "\marrowkeep" appended, holding TitleData, UserData, Cache, SystemData
// and the partition images) and the user-data folder (RECOMP_SAVE_DIR, else the save folder).
//
// Translation is confined to those folders: a path that no prefix row knows, a path whose rest
// holds a ".." component, a drive or stream colon or a DOS device name, and a result longer than
// a host path may be are refused (the opener answers with an object-path status). Drive letters
// bound by IoCreateSymbolicLink are rewritten to their targets first, at most 8 times in a row.
//
// Host paths are UTF-8 strings with '\' separators. No Windows header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "runtime/kernel/kernel_bridge.h"

// Longest host path in UTF-16 units, terminator included.
inline constexpr size_t kHostPathMax = 260;
// UTF-16 units of a UTF-8 host path (a four-byte sequence is two units).
size_t host_path_units(const std::string& path);

// Target folder of a prefix row.
enum XboxPathTarget : uint32_t { kXboxTargetGame = 0, kXboxTargetSave = 1, kXboxTargetUser = 2 };

struct XboxPathPrefix {
  const char* prefix;
  uint32_t target;      // XboxPathTarget
  const char* subfolder;  // "\Name" or null
  const char* key;        // "/Name" or null
};
// The 23 rows, first match wins.
std::span<const XboxPathPrefix> xbox_path_prefix_table();

// Path kinds, named as the missing-file report prints them.
enum XboxPathKind : int {
  kXboxPathUnknown = 0,
  kXboxPathGame = 1,
  kXboxPathHdd = 2,
  kXboxPathUser = 3,
  kXboxPathDevice = 4,
};
const char* xbox_path_kind_word(int kind);

// Sets the three folders and the legacy flags, creates the folders and the partition images and
// registers the file system's shut-down and watchdog hooks. Runs once; game_dir may be null (the
// current directory).
void paths_init(const char* game_dir);
bool paths_initialised();
const std::string& paths_game_dir();
const std::string& paths_save_dir();
const std::string& paths_user_dir();

// The host path of an Xbox path; false for a missing argument, a path outside the known folders,
// a hostile rest, a link chain longer than 8, or a result of kHostPathMax units or more.
bool xbox_path_to_host(const char* xbox, std::string* out);
// Rewrites a drive-letter path through its symbolic link; true only when the result matches a row.
bool xbox_path_normalise(const char* path, char* dst, size_t capacity);
// Prefix length when path begins with prefix (ASCII case ignored), else 0.
size_t xbox_path_prefix_match(const char* path, const char* prefix);
// As above, with the boundary rule of user-data rows (end of path or '\' after the prefix).
size_t xbox_path_row_match(const char* path, const XboxPathPrefix& row);
// The partition digit of "\Device\Harddisk0\PartitionN" with at most one trailing separator.
char partition_device_number(const char* path);
bool partition_image_path(const char* path, std::string* out);
int xbox_path_kind(const char* path);
// True when every component of a relative host path may be opened inside a confined folder: no
// "..", nothing made only of dots and blanks (but "."), no ':' and no DOS device name. The path is
// the host's text (UTF-8, after the code-page conversion), as the host will see it.
bool host_rest_is_safe(const char* rest);
// A guest's relative host path without trailing separators, and with the trailing dots and blanks
// of its last name dropped as the Windows path rules drop them ("a\\b. ." becomes "a\\b"); a last
// name made only of dots and blanks is left as it is. Only the guest's names are trimmed so: the
// folders they are joined to are taken as they are.
std::string guest_name_trimmed(std::string rest);

// The symbolic-link table.
inline constexpr int kSymlinkCount = 32;
struct SymbolicLinkEntry {
  char name[64];
  char target[128];
  uint32_t in_use;
};
// The target of the in-use entry with exactly this name, or null.
const char* symlink_lookup(const char* name);
// Index of the in-use entry with exactly this name, or -1.
int symlink_index(const char* name);
const SymbolicLinkEntry& symlink_entry(int index);
// Status of adding / removing a link by host strings (the bridges' core).
uint32_t symlink_create(const char* name, const char* target);
uint32_t symlink_delete(const char* name);

// The calling thread's last translated host path.
const std::string& last_host_path();

// The 512-byte partition table sector written at byte 2048 of "Partition0.img".
void partition_table_build(uint8_t* sector);
// Writes the table sector into the image.
bool partition_image_create(const std::string& path);
// Length of PartitionN.img, N = 1..5.
uint64_t partition_image_length(int n);

// Pseudo-handles of the object namespace. An opened link that the table holds reads back its own
// target through kSymlinkHandleBase + index; any other link reads as "\Device\CdRom0".
inline constexpr uint32_t kSymlinkPseudoHandle = 0xDEAD0001;
inline constexpr uint32_t kSymlinkHandleBase = 0xDEAD0100;
inline constexpr uint32_t kDirectoryPseudoHandle = 0xBEEF0010;

std::span<const KernelBridgeEntry> kernel_bridges_paths();
void bridge_IoCreateSymbolicLink();
void bridge_IoDeleteSymbolicLink();
void bridge_NtOpenSymbolicLinkObject();
void bridge_NtQuerySymbolicLinkObject();
void bridge_NtCreateDirectoryObject();
void bridge_NtOpenDirectoryObject();
void bridge_NtQueryDirectoryObject();

// For tests: sets the folders directly (marks the paths initialised), clears the legacy flags,
// the link table and the NtQuerySymbolicLinkObject message count.
void paths_set_for_test(const std::string& game, const std::string& save, const std::string& user);
void paths_reset_for_test();
