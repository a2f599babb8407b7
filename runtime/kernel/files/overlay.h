// Read overlays: chosen byte ranges of a game file replaced at read time, the file on disk
// unchanged. With RECOMP_READ_OVERLAY naming a folder, every opened file is looked up there under
// its own name with ".ovl" appended; a valid overlay file is attached to the host handle, every
// read of that handle is patched with the overlay's bytes, and the close detaches it.
//
// Overlay file, little-endian: "ROVL", version 1 (u32), span count N (u32, 1..0x100000), N span
// records {u64 offset in the game file, u32 length, u32 reserved}, then the replacement bytes of
// every span back to back. Spans are sorted and do not overlap (touching is allowed), and the file
// must hold every replacement byte; anything else is not valid and patches nothing.
//
// The folder takes at most 259 UTF-16 units (a host path with its terminator), an overlay file's
// path at most 519: the system's characters, whatever bytes their UTF-8 text takes. A longer one
// is not used, with a warning in the kernel log.
//
// Without any attached overlay, read_overlay_present and read_overlay_apply return after one
// atomic load. No Windows header: the overlay file is read through files_os.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr int kOverlayTableSize = 16;
inline constexpr uint32_t kOverlaySpanMax = 0x100000;
// Longest path of an overlay file, in UTF-16 units.
inline constexpr size_t kOverlayPathMax = 519;

// Called after every successful file open with the host handle and the host path.
void read_overlay_attach(uint64_t handle, const std::string& host_path);
// Patches `count` bytes just read at `position` of the handle's game file.
void read_overlay_apply(uint64_t handle, uint64_t position, uint8_t* buffer, size_t count);
// Called after a handle is duplicated: the duplicate reads through the handle's overlay (it is the
// same file), which stays attached until the last of them is closed.
void read_overlay_share(uint64_t handle, uint64_t duplicate);
// Called when a handle is closed (and before every attach): the overlay is detached from it, and
// freed once no handle reads through it.
void read_overlay_detach(uint64_t handle);
bool read_overlay_present(uint64_t handle);
// Number of attached overlays.
int read_overlay_count();

// For tests: forgets the folder (read again at the next attach) and detaches everything.
void read_overlay_reset_for_test();
