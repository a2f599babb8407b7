// The Xbox disc-image reader.
#include "launcher/disc_image.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>
#include <unordered_set>

#include "launcher/install_worker.h"

// Finds the game partition in an Xbox disc image and walks its directory tree into the job's file
// list. disc_image_find_volume has to succeed before a listing: it sets the partition_offset that
// list_dir adds to each sector, and returns the root block to start from. One Listing is passed
// through the whole recursion, so visited sectors and the byte total count across the tree, not
// per directory.
bool disc_image_find_volume(InstallJob* job, uint32_t* root_sector, uint32_t* root_size) {
  for (uint64_t partition : kDiscPartitionOffsets) {
    uint8_t vd[kDiscVolumeReadBytes];
    // A failed read only rules out this offset, since a small image may end before the later ones.
    if (!read_at(job->image, partition + kDiscVolumeOffset, vd, sizeof vd)) continue;
    if (std::memcmp(vd, kDiscVolumeMagic, 20) != 0) continue;
    job->partition_offset = partition;
    std::memcpy(root_sector, vd + 20, 4);
    std::memcpy(root_size, vd + 24, 4);
    return true;
  }
  return false;
}

namespace {

// What one listing has read so far, across all its directories.
struct Listing {
  std::unordered_set<uint32_t> read_sectors;  // start sectors of the blocks already read
  uint64_t bytes_read = 0;
};

uint16_t rd16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t rd32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

bool list_dir(InstallJob* job, Listing& listing, uint32_t sector, uint32_t size,
              const wchar_t* prefix, int depth) {
  // Returning true leaves out this directory alone; false would end the whole listing.
  if (size == 0 || depth > kDiscMaxDepth) return true;
  if (size > kDiscMaxDirectoryBytes) return false;
  if (install_cancelled(job)) return false;
  // A block that was read already (a subdirectory pointing back at an ancestor or at another
  // directory) adds nothing but a loop.
  try {
    if (!listing.read_sectors.insert(sector).second) return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (listing.bytes_read + size > kDiscMaxListingBytes) return false;
  listing.bytes_read += size;

  // Bounds the walk even if links loop within the block: 2048 bytes allow 2048 / 14 + 1 = 147
  // pops.
  const uint32_t max_pops = size / kDiscEntryFixedBytes + 1;
  const uint32_t stack_cap = 2 * max_pops;
  uint8_t* block = static_cast<uint8_t*>(std::malloc(size));
  uint32_t* stack = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * stack_cap));
  // The sector is widened before multiplying, as sector 0x200000 already lies 4 GiB in.
  bool ok = block != nullptr && stack != nullptr &&
            read_at(job->image,
                    static_cast<uint64_t>(sector) * kDiscSectorBytes + job->partition_offset,
                    block, size);

  uint32_t top = 0, pops = 0;
  if (ok) stack[top++] = 0;
  while (ok && top > 0 && pops < max_pops) {
    uint32_t off = stack[--top];
    ++pops;
    if (static_cast<uint64_t>(off) + kDiscEntryFixedBytes > size) continue;
    const uint8_t* e = block + off;
    uint16_t left = rd16(e), right = rd16(e + 2);
    if (left == kDiscEntryPadding) continue;
    uint8_t name_len = e[13];
    if (static_cast<uint64_t>(off) + kDiscEntryFixedBytes + name_len > size) continue;
    // Links count 4-byte units, so 5 means byte 20, and 0 means no child. They are pushed before
    // the name check, so an unusable name drops its own entry but not its siblings.
    if (left != 0 && top < stack_cap) stack[top++] = static_cast<uint32_t>(left) * 4;
    if (right != 0 && top < stack_cap) stack[top++] = static_cast<uint32_t>(right) * 4;

    // Holds the longest name, 255 characters, plus the terminator.
    wchar_t name[256];
    for (uint32_t i = 0; i < name_len; ++i) name[i] = static_cast<wchar_t>(e[kDiscEntryFixedBytes + i]);
    name[name_len] = 0;
    if (!image_name_usable(name)) continue;

    // A path the installer cannot hold fails the listing: cut, it would name another file.
    wchar_t path[kLauncherPathChars];
    if (!listed_path_join(job, prefix, name, path)) {
      ok = false;
      break;
    }

    uint32_t entry_sector = rd32(e + 4);
    uint32_t entry_size = rd32(e + 8);
    if (e[12] & kDiscAttrDirectory) {
      ok = list_dir(job, listing, entry_sector, entry_size, path, depth + 1);
    } else {
      ok = file_list_add(job, path, entry_size,
                         static_cast<uint64_t>(entry_sector) * kDiscSectorBytes +
                             job->partition_offset);
    }
    if (ok && install_cancelled(job)) ok = false;
  }
  // Reached on every path after the allocations; free accepts null if one of them failed.
  std::free(stack);
  std::free(block);
  return ok;
}

}  // namespace

bool disc_image_list_dir(InstallJob* job, uint32_t sector, uint32_t size, const wchar_t* prefix,
                         int depth) {
  Listing listing;
  return list_dir(job, listing, sector, size, prefix, depth);
}
