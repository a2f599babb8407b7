// File information records and the scan pattern (see info.h).
#include "runtime/kernel/files/info.h"

#include <cstring>

#include "runtime/kernel/files/files_os.h"
#include "runtime/kernel/files/open.h"
#include "runtime/kernel/files/paths.h"

namespace {

// Stores the low byte first whatever the host's byte order, and needs no alignment: 0x12345678
// becomes 78 56 34 12.
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void put64(uint8_t* p, uint64_t v) {
  put32(p, static_cast<uint32_t>(v));
  put32(p + 4, static_cast<uint32_t>(v >> 32));
}
// Rounds up to a multiple of 4096: 0 stays 0, 1 gives 4096, 4097 gives 8192.
uint64_t round_4k(uint64_t size) { return (size + 4095) & ~uint64_t{4095}; }
void put_times(const FileFacts& f, uint8_t* p) {
  put64(p, static_cast<uint64_t>(fat_time_round(f.creation)));
  put64(p + 8, static_cast<uint64_t>(fat_time_round(f.last_access)));
  put64(p + 16, static_cast<uint64_t>(fat_time_round(f.last_write)));
  // The fourth slot, the change time, is filled from the last write as well.
  put64(p + 24, static_cast<uint64_t>(fat_time_round(f.last_write)));
}

}  // namespace

size_t file_basic_record(const FileFacts& f, uint8_t* out) {
  std::memset(out, 0, 40);
  put_times(f, out);
  put32(out + 32, f.attributes);
  return 40;
}

size_t file_standard_record(const FileFacts& f, uint8_t* out) {
  std::memset(out, 0, 24);
  put64(out, round_4k(f.size));
  put64(out + 8, f.size);
  put32(out + 16, f.links);
  out[20] = 0;
  out[21] = (f.attributes & 0x10) ? 1 : 0;
  return 24;
}

size_t file_network_open_record(const FileFacts& f, uint8_t* out) {
  std::memset(out, 0, 56);
  put_times(f, out);
  put64(out + 32, round_4k(f.size));
  put64(out + 40, f.size);
  put32(out + 48, f.attributes);
  return 56;
}

// Returns the full size even when out is shorter, so a caller must compare the result with length.
// The name is copied whole or not at all: with length 70 and a 10-byte name, the 64-byte head and
// 6 zero bytes are written and 74 is returned.
size_t file_directory_record(const FileFacts& f, const std::string& name, uint8_t* out,
                             size_t length) {
  uint8_t head[64] = {};
  put_times(f, head + 8);
  // Here the file size comes before the rounded size, the reverse of the standard and network open
  // records.
  put64(head + 40, f.size);
  put64(head + 48, round_4k(f.size));
  put32(head + 56, f.attributes);
  put32(head + 60, static_cast<uint32_t>(name.size()));
  std::memset(out, 0, length);
  std::memcpy(out, head, length < 64 ? length : 64);
  if (length >= 64 + name.size()) std::memcpy(out + 64, name.data(), name.size());
  return 64 + name.size();
}

size_t volume_size_record(uint64_t total_bytes, uint64_t available_bytes, uint8_t* out) {
  put64(out, total_bytes / kVolumeUnitBytes);
  put64(out + 8, available_bytes / kVolumeUnitBytes);
  put32(out + 16, 32);
  put32(out + 20, 512);
  return 24;
}

// Writes constants only, so the reply does not depend on the host's disk.
size_t disk_geometry_record(uint8_t* out) {
  std::memset(out, 0, 24);
  put64(out, 1216);
  put32(out + 8, 11);
  put32(out + 12, 255);
  put32(out + 16, 63);
  put32(out + 20, 512);
  return 24;
}

size_t partition_information_record(uint64_t size, uint8_t* out) {
  std::memset(out, 0, 32);
  put64(out + 8, size);
  put32(out + 20, 1);
  out[24] = 6;
  out[25] = 1;
  out[26] = 1;
  return 32;
}

bool directory_scan_pattern(const std::string& dir, const char* mask, size_t mask_len,
                            std::string* out) {
  std::string pattern = dir;
  // A null mask scans everything, but an empty one adds only the backslash.
  if (mask != nullptr) {
    for (size_t i = 0; i < mask_len; ++i) {
      if (mask[i] == '\0') {  // a NUL ends the mask
        mask_len = i;
        break;
      }
      if (mask[i] == '\\' || mask[i] == '/' || mask[i] == ':') return false;
    }
    // A mask made only of dots and blanks resolves to the folder itself or, as "..", to the one
    // above it on the host: refused.
    const std::string text = files_os_ansi_to_utf8(mask, mask_len);
    if (!text.empty() && text.find_first_not_of(". ") == std::string::npos) return false;
    pattern += "\\" + text;
  } else {
    pattern += "\\*";
  }
  size_t units = 0;
  // Counts the UTF-16 units of the UTF-8 text: one for each byte that is not a continuation byte,
  // and one more for a four-byte sequence, which needs a surrogate pair. C3 A9 counts 1, F0 9F 98
  // 80 counts 2.
  for (unsigned char ch : pattern) units += ((ch & 0xC0) != 0x80) + (ch >= 0xF0);
  if (units >= kHostPathMax) return false;
  *out = std::move(pattern);
  return true;
}
